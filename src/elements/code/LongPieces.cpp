#include "LongPieces.h"

#include <QUuid>

#include <algorithm>

namespace {

// Null while nothing is collected on this thread; literal() and comment() then return nullopt and
// their callers write the text out whole.
thread_local LongPieces *collecting = nullptr;

// A stand-in is these around the marker and the piece's number. A program never holds them as
// they are: literals escape them, and comments show U+FFFD for them.
constexpr QChar opening(0x0001);
constexpr QChar closing(0x0002);

// UTF-8 bytes of the form 10xxxxxx continue a character, so a cut in front of one would split it
// and change what the decoder makes of both halves.
bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xc0) == 0x80;
}

// What literalOf writes for these bytes, counted without writing it: the page needs the length of
// a literal of megabytes at every change.
qsizetype literalLength(QByteArrayView bytes, CodeLanguage language)
{
    // Must stay in step with the escapes of literalOf, or the lengths shown drift from the text
    // written. In C++ the bytes a, ?, ?, newline count 2 + 1 + 1 + 2 + 2 = 8.
    qsizetype length = 2; // the quotes
    char previous = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        if (byte >= 0x80 && language == Python) {
            // Characters past ASCII are escaped by what they decode to: counted by writing them,
            // a part at a time, each cut before the first byte of a character.
            qsizetype end = i;
            while (end < bytes.size() && static_cast<unsigned char>(bytes.at(end)) >= 0x80 && end - i < 65536)
                ++end;
            // The part may have ended inside a character at the size limit; taking the remaining
            // continuation bytes completes it.
            while (end < bytes.size() && isContinuation(bytes.at(end)))
                ++end;
            length += literalOf(bytes.sliced(i, end - i), Python).size() - 2;
            previous = bytes.at(end - 1);
            i = end;
            continue;
        }
        if (byte == '?' && previous == '?' && language == Cpp)
            length += 2;
        else if (byte == '"' || byte == '\\' || byte == '\n' || byte == '\t')
            length += 2;
        else if (byte < 0x20 || byte >= 0x80)
            length += 4;
        else
            length += 1;
        previous = bytes.at(i);
        ++i;
    }
    return length;
}

} // namespace

LongPieces::LongPieces()
    : marker(QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char(':'))
{ }

// Collections may nest: the previous one is remembered and put back by the destructor, so these
// objects must end in reverse order on the thread that made them. Clearing restarts the numbering
// under the same marker, so program text from an earlier run into the same object no longer
// matches its pieces.
LongPieces::Collecting::Collecting(LongPieces &into)
    : outer(collecting)
{
    into.pieces.clear();
    collecting = &into;
}

LongPieces::Collecting::~Collecting()
{
    collecting = outer;
}

bool LongPieces::operator==(const LongPieces &other) const
{
    return marker == other.marker && pieces == other.pieces;
}

std::optional<QString> LongPieces::add(Piece piece)
{
    // The number is the index the piece is about to get, so this has to come before the append.
    const QString standIn = opening + marker + QString::number(pieces.size()) + closing;
    const bool quoted = piece.isLiteral;
    pieces.append(std::move(piece));
    return quoted ? QLatin1Char('"') + standIn + QLatin1Char('"') : standIn;
}

std::optional<QString> LongPieces::literal(const QByteArray &bytes, CodeLanguage language)
{
    if (!collecting || bytes.size() < minSize)
        return std::nullopt;
    return collecting->add({true, language, bytes, {}});
}

std::optional<QString> LongPieces::comment(const QString &note)
{
    if (!collecting || note.size() < minSize)
        return std::nullopt;
    return collecting->add({false, Cpp, {}, note});
}

void LongPieces::searchCollected(const std::function<void(QStringView)> &search, qsizetype overlap)
{
    if (!collecting)
        return;
    constexpr qsizetype stretch = 64 * 1024;
    QString part;
    for (const Piece &piece : std::as_const(collecting->pieces)) {
        if (!piece.isLiteral) {
            search(piece.note);
            continue;
        }
        const QByteArrayView bytes(piece.bytes);
        for (qsizetype at = 0; at < bytes.size(); at += stretch) {
            // Each stretch starts up to overlap bytes early, so that a match across the border is
            // found if overlap is at least its length less one. With an overlap of 10, the second
            // stretch covers bytes 65526 to 131071. A match lying wholly in the overlap is seen
            // twice.
            const qsizetype from = std::max<qsizetype>(0, at - overlap);
            part = QString::fromLatin1(bytes.sliced(from, std::min(bytes.size(), at + stretch) - from));
            search(part);
        }
    }
}

QList<LongPieces::Segment> LongPieces::segments(QStringView line) const
{
    QList<Segment> parts;
    const QString start = opening + marker;
    qsizetype plain = 0;
    for (qsizetype at = line.indexOf(start); at >= 0; at = line.indexOf(start, at + 1)) {
        const qsizetype digits = at + start.size();
        const qsizetype end = line.indexOf(closing, digits);
        bool ok = false;
        const qsizetype index = end < 0 ? -1 : line.sliced(digits, end - digits).toLongLong(&ok);
        if (!ok || index < 0 || index >= pieces.size())
            continue;
        const Piece &piece = pieces.at(index);
        // A literal's stand-in takes the place of the literal with its quotes.
        const qsizetype from = piece.isLiteral ? at - 1 : at;
        const qsizetype to = piece.isLiteral ? end + 2 : end + 1;
        if (from < plain || to > line.size())
            continue;
        if (from > plain)
            parts.append(Segment {line.sliced(plain, from - plain), nullptr});
        parts.append(Segment {QStringView(), &piece});
        plain = to;
        // The loop's step then resumes the search exactly at the end of this piece.
        at = to - 1;
    }
    if (plain < line.size())
        parts.append(Segment {line.sliced(plain), nullptr});
    return parts;
}

qsizetype LongPieces::lengthOf(const Segment &segment)
{
    if (!segment.piece)
        return segment.text.size();
    const Piece &piece = *segment.piece;
    if (piece.isLiteral)
        return literalLength(piece.bytes, piece.language);
    // A note keeps one character for each, and one for a CR LF.
    return piece.note.size() - QStringView(piece.note).count(u"\r\n");
}

QString LongPieces::headOf(const Segment &segment, qsizetype count)
{
    if (!segment.piece)
        return segment.text.first(std::min(count, segment.text.size())).toString();
    const Piece &piece = *segment.piece;
    if (piece.isLiteral) {
        // A byte gives a character at least; the cut goes before the first byte of one.
        qsizetype size = std::min(count, piece.bytes.size());
        while (size < piece.bytes.size() && isContinuation(piece.bytes.at(size)))
            ++size;
        QString text = literalOf(QByteArrayView(piece.bytes).first(size), piece.language);
        if (size < piece.bytes.size())
            text.chop(1); // its own closing quote
        return text.first(std::min(count, text.size()));
    }
    // Line breaks written CR LF take one character for two: more of the note, until enough.
    for (qsizetype size = count + 8;; size *= 2) {
        const QString text = commentTextOf(QStringView(piece.note).first(std::min(size, piece.note.size())));
        if (text.size() > count || size >= piece.note.size())
            return text.first(std::min(count, text.size()));
    }
}

QString LongPieces::tailOf(const Segment &segment, qsizetype count)
{
    if (!segment.piece)
        return segment.text.last(std::min(count, segment.text.size())).toString();
    const Piece &piece = *segment.piece;
    if (piece.isLiteral) {
        qsizetype from = std::max<qsizetype>(0, piece.bytes.size() - count - 8);
        while (from > 0 && isContinuation(piece.bytes.at(from)))
            --from;
        // The byte before matters to C++: "??" is escaped after a "?".
        const char before = from > 0 ? piece.bytes.at(from - 1) : char(0);
        QString text = literalOf(QByteArrayView(piece.bytes).sliced(from), piece.language, before);
        if (from > 0)
            text.remove(0, 1); // its own opening quote
        return text.last(std::min(count, text.size()));
    }
    for (qsizetype size = count + 8;; size *= 2) {
        // Here the cut can halve a surrogate pair at the front; the surplus character demanded
        // below drops it.
        const QString text = commentTextOf(QStringView(piece.note).last(std::min(size, piece.note.size())));
        if (text.size() > count || size >= piece.note.size())
            return text.last(std::min(count, text.size()));
    }
}

// Returns nullopt when the line fits into head and tail together. Otherwise the two cannot
// overlap, and left counts the characters between them: of 1000 with a head of 100 and a tail of
// 20, 880.
std::optional<LongPieces::Shortened> LongPieces::shortened(QStringView line, qsizetype head,
                                                           qsizetype tail) const
{
    const QList<Segment> parts = segments(line);
    qsizetype total = 0;
    for (const Segment &part : parts)
        total += lengthOf(part);
    if (total <= head + tail)
        return std::nullopt;
    Shortened shown;
    shown.left = total - head - tail;
    for (const Segment &part : parts) {
        if (shown.head.size() >= head)
            break;
        shown.head += headOf(part, head - shown.head.size());
    }
    // Walks from the end, asking each segment just for what the tail still lacks.
    for (auto it = parts.crbegin(); it != parts.crend() && shown.tail.size() < tail; ++it)
        shown.tail.prepend(tailOf(*it, tail - shown.tail.size()));
    return shown;
}

QString LongPieces::expanded(const QString &program) const
{
    if (pieces.isEmpty())
        return program;
    QString whole;
    qsizetype lineStart = 0;
    // The bound is inclusive so that a program ending in a line break gets one last empty line,
    // which adds nothing; the break itself was already copied.
    while (lineStart <= program.size()) {
        qsizetype lineEnd = program.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = program.size();
        const QStringView line = QStringView(program).sliced(lineStart, lineEnd - lineStart);
        for (const Segment &part : segments(line)) {
            if (!part.piece)
                whole += part.text;
            else if (part.piece->isLiteral)
                whole += literalOf(part.piece->bytes, part.piece->language);
            else
                whole += commentTextOf(part.piece->note);
        }
        if (lineEnd < program.size())
            whole += QLatin1Char('\n');
        lineStart = lineEnd + 1;
    }
    return whole;
}

#include "CodeWriter.h"

#include "LongPieces.h"

#include "elements/model/OpenSslHelpers.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <optional>

bool CodeWriter::hasInput(int index) const
{
    return index >= 0 && index < inputs.size() && !inputs.at(index).isEmpty();
}

QString CodeWriter::input(int index) const
{
    if (hasInput(index))
        return inputs.at(index);
    return language == Cpp ? QStringLiteral("bytes()") : QStringLiteral("b\"\"");
}

QString CodeWriter::output(int index) const
{
    return index >= 0 && index < outputs.size() ? outputs.at(index) : QString();
}

void CodeWriter::line(const QString &statement)
{
    lines.append(statement);
}

void CodeWriter::comment(const QString &text)
{
    lines.append((language == Cpp ? QStringLiteral("// ") : QStringLiteral("# ")) + commentText(text));
}

QString CodeWriter::literal(const QByteArray &bytes) const
{
    if (std::optional<QString> standIn = LongPieces::literal(bytes, language))
        return *standIn;
    return literalOf(bytes, language);
}

QString literalOf(QByteArrayView bytes, CodeLanguage language, char before)
{
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out.append('"');
    char previous = before;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '?' && previous == '?' && language == Cpp) {
            // "??=" and its kind are trigraphs, which the compiler warns about.
            out.append("\\?");
        } else if (byte == '"' || byte == '\\') {
            out.append('\\').append(c);
        } else if (byte == '\n') {
            out.append("\\n");
        } else if (byte == '\t') {
            out.append("\\t");
        } else if (byte < 0x20 || (byte >= 0x80 && language == Cpp)) {
            out.append('\\').append(char('0' + (byte >> 6))).append(char('0' + ((byte >> 3) & 7)));
            out.append(char('0' + (byte & 7)));
        } else {
            out.append(c);
        }
        previous = c;
    }
    out.append('"');
    if (language == Cpp)
        return QString::fromLatin1(out);
    // Python reads the raw bytes back as UTF-8 text and escapes every character outside
    // ASCII, so that no editor, clipboard or line-break rule can change the program's text.
    // (The quote in front keeps a byte-order mark the decoder would drop at the start.)
    const QString decoded = QString::fromUtf8(out);
    QString ascii;
    ascii.reserve(decoded.size() + 8);
    const auto escape = [&ascii](char kind, char32_t c, int digits) {
        ascii.append(QLatin1Char('\\')).append(QLatin1Char(kind));
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            ascii.append(QLatin1Char("0123456789abcdef"[(c >> shift) & 0xf]));
    };
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        char32_t c = decoded.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < decoded.size() && decoded.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), decoded.at(++i).unicode());
        else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        if (c < 0x80)
            ascii.append(QChar(c));
        else if (c < 0x100)
            escape('x', c, 2);
        else if (c < 0x10000)
            escape('u', c, 4);
        else
            escape('U', c, 8);
    }
    return ascii;
}

void writeUnsupported(CodeWriter &writer, const QString &what)
{
    writer.helpers.insert(QStringLiteral("unsupported"));
    const QString target = writer.outputs.join(QStringLiteral(", "));
    const QString argument = writer.literal(what.toUtf8());
    if (writer.language == Cpp) {
        // Declared first, so that the statements of later elements still compile.
        if (!target.isEmpty())
            writer.lines.append(fillTemplate(u"bytes %1;", {target}));
        writer.lines.append(fillTemplate(u"unsupported(%1);", {argument}));
        return;
    }
    // Nothing of the element runs before the stop: what its abandoned form imported is not
    // needed, and could ask for a newer package than the program needs.
    if (writer.lines.isEmpty())
        writer.imports.clear();
    if (target.isEmpty()) {
        writer.lines.append(fillTemplate(u"unsupported(%1)", {argument}));
    } else {
        writer.lines.append(fillTemplate(u"%1 = unsupported(%2)", {target, argument}));
    }
}

void writeFailure(CodeWriter &writer, const QString &message)
{
    const QString argument = writer.literal(message.toUtf8());
    const QString target = writer.outputs.join(QStringLiteral(", "));
    if (writer.language == Cpp) {
        if (!target.isEmpty())
            writer.lines.append(fillTemplate(u"bytes %1;", {target}));
        writer.lines.append(fillTemplate(u"throw std::runtime_error(%1);", {argument}));
    } else {
        writer.lines.append(fillTemplate(u"raise ValueError(%1)", {argument}));
    }
}

void writeBytesAssignment(CodeWriter &writer, const QString &expression, int outputIndex)
{
    const QString name = writer.output(outputIndex);
    writer.lines.append(
        fillTemplate(writer.language == Cpp ? u"bytes %1 = %2;" : u"%1 = %2", {name, expression}));
}

void writeHexAssignment(CodeWriter &writer, const QByteArray &bytes, int outputIndex)
{
    constexpr qsizetype digitsPerLine = 64;
    const QString digits = QString::fromLatin1(bytes.toHex());
    const bool cpp = writer.language == Cpp;
    if (digits.size() <= digitsPerLine) {
        writeBytesAssignment(writer,
                             fillTemplate(cpp ? u"from_hex(\"%1\")" : u"bytes.fromhex(\"%1\")", {digits}),
                             outputIndex);
        return;
    }
    // Adjacent literals join into one, in both languages.
    writer.lines.append(
        fillTemplate(cpp ? u"bytes %1 = from_hex(" : u"%1 = bytes.fromhex(", {writer.output(outputIndex)}));
    for (qsizetype at = 0; at < digits.size(); at += digitsPerLine) {
        const bool last = at + digitsPerLine >= digits.size();
        writer.lines.append(QStringLiteral("    \"") + digits.mid(at, digitsPerLine) + QLatin1Char('"')
                            + (last ? (cpp ? QStringLiteral(");") : QStringLiteral(")")) : QString()));
    }
}

QString fillTemplate(QStringView pattern, const QStringList &values)
{
    QString out;
    out.reserve(pattern.size() + 16 * values.size());
    const auto digit = [&pattern](qsizetype i) {
        return i < pattern.size() && pattern.at(i) >= QLatin1Char('0') && pattern.at(i) <= QLatin1Char('9')
            ? pattern.at(i).unicode() - '0'
            : -1;
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const int first = pattern.at(i) == QLatin1Char('%') ? digit(i + 1) : -1;
        if (first < 1) {
            out.append(pattern.at(i));
            continue;
        }
        const int second = digit(i + 2);
        if (second >= 0 && first * 10 + second <= values.size()) {
            out.append(values.at(first * 10 + second - 1));
            i += 2;
        } else if (first <= values.size()) {
            out.append(values.at(first - 1));
            i += 1;
        } else {
            out.append(pattern.at(i));
        }
    }
    return out;
}

namespace {

bool isLineBreak(char32_t c)
{
    return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Characters that reorder the text around them on screen (and that compilers refuse).
bool isBidiControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString commentText(const QString &note)
{
    if (std::optional<QString> standIn = LongPieces::comment(note))
        return *standIn;
    return commentTextOf(note);
}

QString commentTextOf(QStringView note)
{
    QString out;
    out.reserve(note.size());
    for (qsizetype i = 0; i < note.size(); ++i) {
        const char16_t unit = note.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < note.size() && note.at(i + 1).isLowSurrogate()) {
            out.append(note.at(i)).append(note.at(i + 1)); // nothing past the BMP is changed
            ++i;
            continue;
        }
        const char32_t c = QChar::isSurrogate(unit) ? char32_t(QChar::ReplacementCharacter) : unit;
        if (c == '\r' && i + 1 < note.size() && note.at(i + 1) == QLatin1Char('\n'))
            continue; // one break, not two
        if (isLineBreak(c))
            out.append(QChar(0x21B5));
        else if (c == '\t')
            out.append(QLatin1Char(' '));
        else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || isBidiControl(c))
            out.append(QChar(0xFFFD));
        else if (c == '\\')
            out.append(QChar(0x29F5));
        else
            out.append(QChar(c));
    }
    // Read as a trigraph, "??/" at the end would join the next line to the comment.
    if (out.endsWith(QLatin1String("?\?/")))
        out.back() = QChar(0x2215);
    return out;
}

bool needsLegacyProvider(const QStringList &digestNames, const QStringList &cipherNames)
{
    // The fetches that fail are expected; they must not reach a later element error.
    const ErrorQueueMark probe;
    bool needsLegacy = false;
    for (const QString &name : digestNames) {
        if (name.isEmpty())
            continue;
        const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(
            EVP_MD_fetch(nullptr, name.toUtf8().constData(), "provider=default"), &EVP_MD_free);
        needsLegacy = needsLegacy || !md;
    }
    for (const QString &name : cipherNames) {
        if (name.isEmpty())
            continue;
        const std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> cipher(
            EVP_CIPHER_fetch(nullptr, name.toUtf8().constData(), "provider=default"), &EVP_CIPHER_free);
        needsLegacy = needsLegacy || !cipher;
    }
    return needsLegacy;
}

void writeLegacyProviderLoad(CodeWriter &writer, const QStringList &digestNames,
                             const QStringList &cipherNames)
{
    if (writer.language != Cpp)
        return;
    if (needsLegacyProvider(digestNames, cipherNames)) {
        writer.helpers.insert(QStringLiteral("legacy"));
        writer.lines.append(QStringLiteral("load_legacy_provider();"));
    }
}

void writeVerdict(CodeWriter &writer, const QString &whenTrue, const QString &whenFalse)
{
    const QString name = writer.output(0);
    const QStringList values {writer.literal((name + QStringLiteral(": ")).toUtf8()), name,
                              writer.literal(whenTrue.toUtf8()), writer.literal(whenFalse.toUtf8()),
                              writer.literal((name + QLatin1Char(':')).toUtf8())};
    if (writer.language == Cpp) {
        writer.helpers.insert(QStringLiteral("logic"));
        writer.line(fillTemplate(u"std::cout << %1 << (truthy(%2) ? %3 : %4) << std::endl;", values));
    } else {
        writer.line(fillTemplate(u"print(%5, %3 if any(%2) else %4)", values));
    }
}

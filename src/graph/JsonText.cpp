#include "JsonText.h"

#include <QCborValue>
#include <QJsonArray>
#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace graph {

namespace {

constexpr char16_t byteOrderMark = 0xfeff;

char hexDigit(unsigned value)
{
    return "0123456789abcdef"[value & 0xf];
}

// Nonzero for a UTF-16 unit or a UTF-8 byte that a JSON string does not hold as it is: a
// control character, the quote, the backslash, or anything past ASCII.
template<class Unit> unsigned escapedUnit(Unit u)
{
    return unsigned(u < 0x20) | unsigned(u >= 0x80) | unsigned(u == '"') | unsigned(u == '\\');
}

// Texts are mostly characters that JSON takes as they are; these go through in blocks, with a
// test and a copy that the compiler turns into vector instructions.
constexpr int plainBlock = 16;

template<class Unit> bool isPlainBlock(const Unit *block)
{
    unsigned escaped = 0;
    for (int i = 0; i < plainBlock; ++i)
        escaped |= escapedUnit(block[i]);
    return escaped == 0;
}

// The innermost LongStrings and LongStringReader alive on this thread.
thread_local LongStrings *activeLongStrings = nullptr;
thread_local LongStringReader *activeReader = nullptr;

// A random prefix for stand-ins, so that no text the user wrote is taken for one.
QString standInPrefix()
{
    return QChar(u'\x1') + QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char(':');
}

// The index a stand-in with `prefix` carries, or -1 when it is none of the `count` made.
qsizetype standInIndex(QStringView standIn, QStringView prefix, qsizetype count)
{
    if (!standIn.startsWith(prefix))
        return -1;
    const QStringView digits = standIn.sliced(prefix.size());
    bool ok = false;
    const qsizetype index = digits.toLongLong(&ok);
    return ok && index >= 0 && index < count && digits == QString::number(index) ? index : -1;
}

// Reads the inside of a JSON string as standard JSON does, into `sink` a UTF-16 unit at a time
// and runs of plain ASCII at once. False at anything else (a raw control character, malformed
// UTF-8, an unknown escape), or when the sink refuses.
template<class Sink> bool decodeJsonString(QByteArrayView bytes, Sink &sink)
{
    const auto *at = reinterpret_cast<const uchar *>(bytes.data());
    const auto *const end = at + bytes.size();
    while (at != end) {
        const uchar *const run = at;
        while (end - at >= plainBlock && isPlainBlock(at))
            at += plainBlock;
        while (at != end && !escapedUnit(*at))
            ++at;
        if (at != run && !sink.ascii(reinterpret_cast<const char *>(run), at - run))
            return false;
        if (at == end)
            break;
        const uchar first = *at++;
        if (first == '\\') {
            if (at == end)
                return false;
            char16_t unit = 0;
            switch (const uchar escape = *at++) {
            case '"':
            case '\\':
            case '/':
                unit = escape;
                break;
            case 'b':
                unit = u'\b';
                break;
            case 'f':
                unit = u'\f';
                break;
            case 'n':
                unit = u'\n';
                break;
            case 'r':
                unit = u'\r';
                break;
            case 't':
                unit = u'\t';
                break;
            case 'u': {
                const auto *digits = reinterpret_cast<const char *>(at);
                unsigned code = 0;
                if (end - at < 4 || std::from_chars(digits, digits + 4, code, 16).ptr != digits + 4)
                    return false;
                unit = char16_t(code);
                at += 4;
                break;
            }
            default:
                return false;
            }
            if (!sink.unit(unit))
                return false;
            continue;
        }
        // UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing past U+10FFFF.
        int more = 0;
        char32_t point = 0;
        if (first >= 0xc2 && first <= 0xdf) {
            more = 1;
            point = first & 0x1f;
        } else if (first >= 0xe0 && first <= 0xef) {
            more = 2;
            point = first & 0x0f;
        } else if (first >= 0xf0 && first <= 0xf4) {
            more = 3;
            point = first & 0x07;
        } else {
            return false;
        }
        if (end - at < more)
            return false;
        for (int i = 0; i < more; ++i) {
            const uchar next = *at++;
            if ((next & 0xc0) != 0x80)
                return false;
            point = point << 6 | (next & 0x3f);
        }
        if ((more == 2 && (point < 0x800 || QChar::isSurrogate(point)))
            || (more == 3 && (point < 0x10000 || point > 0x10ffff)))
            return false;
        if (more == 3) {
            if (!sink.unit(QChar::highSurrogate(point)) || !sink.unit(QChar::lowSurrogate(point)))
                return false;
        } else if (!sink.unit(char16_t(point))) {
            return false;
        }
    }
    return true;
}

struct CountingSink
{
    qsizetype units = 0;
    bool ascii(const char *, qsizetype size)
    {
        units += size;
        return true;
    }
    bool unit(char16_t)
    {
        ++units;
        return true;
    }
};

struct WritingSink
{
    char16_t *put;
    bool ascii(const char *run, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i)
            put[i] = uchar(run[i]);
        put += size;
        return true;
    }
    bool unit(char16_t unit)
    {
        *put++ = unit;
        return true;
    }
};

// Stops at the first unit that differs from `text`, which has been checked to be as long.
struct ComparingSink
{
    const char16_t *next;
    bool ascii(const char *run, qsizetype size)
    {
        unsigned differs = 0;
        for (qsizetype i = 0; i < size; ++i)
            differs |= unsigned(next[i] != uchar(run[i]));
        next += size;
        return differs == 0;
    }
    bool unit(char16_t unit) { return *next++ == unit; }
};

// The closing quote of the string whose inside starts at `from`, or -1: the first quote with an
// even number of backslashes before it.
qsizetype closingQuote(const char *data, qsizetype size, qsizetype from)
{
    for (qsizetype at = from; at < size;) {
        const auto *quote = static_cast<const char *>(std::memchr(data + at, '"', size - at));
        if (!quote)
            return -1;
        const qsizetype end = quote - data;
        qsizetype backslashes = 0;
        while (end - backslashes > from && data[end - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return end;
        at = end + 1;
    }
    return -1;
}

// Whether the string that ended before `at` is a member's name.
bool isKey(const char *data, qsizetype size, qsizetype at)
{
    while (at < size && (data[at] == ' ' || data[at] == '\n' || data[at] == '\r' || data[at] == '\t'))
        ++at;
    return at < size && data[at] == ':';
}

class Writer
{
public:
    // With `expected`, what is written is compared with it and let go in pieces.
    explicit Writer(const LongStrings *standIns, std::optional<QByteArrayView> expectedBytes = std::nullopt)
        : strings(standIns)
        , expected(expectedBytes)
    { }

    QByteArray text;

    // Whether all that was written is `expected`, whole.
    bool matched()
    {
        flush(true);
        return same && compared == expected->size();
    }

    void object(const QJsonObject &object, int depth)
    {
        text.append("{\n");
        const QByteArray indent(4 * (depth + 1), ' ');
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it != object.begin())
                text.append(",\n");
            text.append(indent);
            string(it.key());
            text.append(": ");
            value(it.value(), depth + 1);
            flush();
        }
        if (!object.isEmpty())
            text.append('\n');
        text.append(QByteArray(4 * depth, ' '));
        text.append('}');
    }

    void array(const QJsonArray &array, int depth)
    {
        text.append("[\n");
        const QByteArray indent(4 * (depth + 1), ' ');
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                text.append(",\n");
            text.append(indent);
            value(array.at(i), depth + 1);
            flush();
        }
        if (!array.isEmpty())
            text.append('\n');
        text.append(QByteArray(4 * depth, ' '));
        text.append(']');
    }

    void value(const QJsonValue &value, int depth)
    {
        switch (value.type()) {
        case QJsonValue::Bool:
            text.append(value.toBool() ? "true" : "false");
            break;
        case QJsonValue::Double:
            number(value);
            break;
        case QJsonValue::String: {
            const QString written = value.toString();
            const QString *standsFor = strings ? strings->text(written) : nullptr;
            string(standsFor ? *standsFor : written);
            break;
        }
        case QJsonValue::Array:
            array(value.toArray(), depth);
            break;
        case QJsonValue::Object:
            object(value.toObject(), depth);
            break;
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            text.append("null");
            break;
        }
    }

    // A value made from an integer keeps all its digits; a double is written as short as it
    // reads back, and one that is not finite as null (RFC 8259 has no other form for it).
    void number(const QJsonValue &value)
    {
        const QCborValue held = QCborValue::fromJsonValue(value);
        if (held.isInteger()) {
            text.append(QByteArray::number(held.toInteger()));
            return;
        }
        const double number = held.toDouble();
        text.append(std::isfinite(number) ? QByteArray::number(number, 'g', QLocale::FloatingPointShortest)
                                          : QByteArray("null"));
    }

    // Quoted, with the quote, the backslash and control characters escaped (in short forms
    // where JSON has them), everything else in UTF-8, and a surrogate without its partner as a
    // \u escape.
    void string(QStringView string)
    {
        qsizetype used = text.size();
        // Room for an ASCII text and its quotes, or a piece of it when comparing; more as escapes
        // and longer characters come.
        text.resize(used + (expected ? std::min(string.size(), flushSize) : string.size()) + 32);
        char *put = text.data() + used;
        // A step writes at most a block of plain characters or six bytes.
        const char *room = text.constData() + text.size() - 24;
        auto write = [&put](std::initializer_list<char> bytes) {
            for (char c : bytes)
                *put++ = c;
        };
        *put++ = '"';
        const char16_t *at = string.utf16();
        const char16_t *const end = at + string.size();
        // Qt's reader drops a byte-order mark that opens a string; escaped, it reads back.
        if (at != end && *at == byteOrderMark) {
            write({'\\', 'u', 'f', 'e', 'f', 'f'});
            ++at;
        }
        while (at != end) {
            if (put >= room) {
                used = put - text.constData();
                const qsizetype had = text.size();
                if (expected && used >= flushSize) {
                    text.resize(used);
                    flush();
                    used = 0;
                    text.resize(had);
                } else {
                    text.resize(had + had / 2 + 32);
                }
                put = text.data() + used;
                room = text.constData() + text.size() - 24;
            }
            if (end - at >= plainBlock && isPlainBlock(at)) {
                for (int i = 0; i < plainBlock; ++i)
                    put[i] = char(at[i]);
                put += plainBlock;
                at += plainBlock;
                continue;
            }
            const char16_t u = *at++;
            if (!escapedUnit(u)) {
                *put++ = char(u);
            } else if (u < 0x80) {
                switch (u) {
                case u'"':
                    write({'\\', '"'});
                    break;
                case u'\\':
                    write({'\\', '\\'});
                    break;
                case u'\b':
                    write({'\\', 'b'});
                    break;
                case u'\f':
                    write({'\\', 'f'});
                    break;
                case u'\n':
                    write({'\\', 'n'});
                    break;
                case u'\r':
                    write({'\\', 'r'});
                    break;
                case u'\t':
                    write({'\\', 't'});
                    break;
                default:
                    write({'\\', 'u', '0', '0', hexDigit(u >> 4), hexDigit(u)});
                }
            } else if (u < 0x800) {
                write({char(0xc0 | (u >> 6)), char(0x80 | (u & 0x3f))});
            } else if (QChar::isHighSurrogate(u) && at != end && QChar::isLowSurrogate(*at)) {
                const char32_t point = QChar::surrogateToUcs4(u, *at++);
                write({char(0xf0 | (point >> 18)), char(0x80 | ((point >> 12) & 0x3f)),
                       char(0x80 | ((point >> 6) & 0x3f)), char(0x80 | (point & 0x3f))});
            } else if (QChar::isSurrogate(u)) {
                write({'\\', 'u', hexDigit(u >> 12), hexDigit(u >> 8), hexDigit(u >> 4), hexDigit(u)});
            } else {
                write({char(0xe0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3f)), char(0x80 | (u & 0x3f))});
            }
        }
        *put++ = '"';
        text.resize(put - text.constData());
    }

private:
    // When comparing, what is written is let go once it is this long.
    static constexpr qsizetype flushSize = 64 * 1024;

    void flush(bool all = false)
    {
        if (!expected || (!all && text.size() < flushSize))
            return;
        same = same && expected->size() - compared >= text.size()
            && std::memcmp(expected->data() + compared, text.constData(), size_t(text.size())) == 0;
        compared += text.size();
        text.resize(0); // keeps its capacity for the next piece
    }

    const LongStrings *strings;
    std::optional<QByteArrayView> expected;
    qsizetype compared = 0;
    bool same = true;
};

} // namespace

LongStrings::LongStrings()
    : prefix(standInPrefix())
    , outer(activeLongStrings)
{
    activeLongStrings = this;
}

LongStrings::~LongStrings()
{
    activeLongStrings = outer;
}

QJsonValue LongStrings::value(const QString &text)
{
    if (!activeLongStrings || text.size() < minLength)
        return text;
    activeLongStrings->texts.append(text); // shared, not copied
    return activeLongStrings->prefix + QString::number(activeLongStrings->texts.size() - 1);
}

const QString *LongStrings::text(QStringView standIn) const
{
    const qsizetype index = standInIndex(standIn, prefix, texts.size());
    return index < 0 ? nullptr : &texts.at(index);
}

LongStringReader::LongStringReader(const QByteArray &text)
    : source(withOpeningMarksEscaped(text))
    , prefix(standInPrefix())
    , outer(activeReader)
{
    activeReader = this;
    const char *const data = source.constData();
    const qsizetype size = source.size();
    // The stand-in's first character written as JSON has it.
    written = "\\u0001" + prefix.sliced(1).toLatin1();
    qsizetype copied = 0;
    for (qsizetype at = 0; at < size;) {
        const auto *quote = static_cast<const char *>(std::memchr(data + at, '"', size - at));
        if (!quote)
            break;
        const qsizetype from = quote - data + 1;
        const qsizetype end = closingQuote(data, size, from);
        if (end < 0)
            break;
        at = end + 1;
        if (end - from < LongStrings::minLength || isKey(data, size, at))
            continue;
        CountingSink counting;
        if (!decodeJsonString(QByteArrayView(data + from, end - from), counting))
            continue;
        m_shortened.append(data + copied, from - copied);
        m_shortened.append(written).append(QByteArray::number(slices.size())).append('"');
        slices.append({from, end - from, counting.units});
        copied = at;
    }
    if (slices.isEmpty())
        m_shortened = source;
    else
        m_shortened.append(data + copied, size - copied);
}

LongStringReader::~LongStringReader()
{
    activeReader = outer;
}

const LongStringReader::Slice *LongStringReader::slice(QStringView standIn) const
{
    const qsizetype index = standInIndex(standIn, prefix, slices.size());
    return index < 0 ? nullptr : &slices.at(index);
}

QString LongStringReader::string(const QJsonValue &value, Capacity capacity)
{
    QString text = value.toString();
    if (activeReader) {
        if (std::optional<QString> decoded = activeReader->text(text, capacity))
            return std::move(*decoded);
    }
    return text;
}

QJsonValue LongStringReader::decoded(const QJsonValue &value)
{
    if (!activeReader || activeReader->slices.isEmpty())
        return value;
    // Nothing is rebuilt where nothing stands in.
    const auto decode = [](const auto &self, const QJsonValue &in) -> std::optional<QJsonValue> {
        if (in.isString()) {
            if (std::optional<QString> whole = activeReader->text(in.toString()))
                return QJsonValue(*whole);
        } else if (in.isArray()) {
            const QJsonArray original = in.toArray();
            QJsonArray array = original;
            bool changed = false;
            for (qsizetype i = 0; i < original.size(); ++i) {
                if (std::optional<QJsonValue> item = self(self, original.at(i))) {
                    array.replace(i, *item);
                    changed = true;
                }
            }
            if (changed)
                return array;
        } else if (in.isObject()) {
            const QJsonObject original = in.toObject();
            QJsonObject object = original;
            bool changed = false;
            for (auto it = original.constBegin(); it != original.constEnd(); ++it) {
                if (std::optional<QJsonValue> item = self(self, it.value())) {
                    object.insert(it.key(), *item);
                    changed = true;
                }
            }
            if (changed)
                return object;
        }
        return std::nullopt;
    };
    return decode(decode, value).value_or(value);
}

bool LongStringReader::heldIn(QByteArrayView text) const
{
    return !slices.isEmpty() && text.contains(written);
}

std::optional<QString> LongStringReader::text(QStringView standIn, Capacity capacity) const
{
    const Slice *found = slice(standIn);
    if (!found)
        return std::nullopt;
    QString text;
    text.reserve(capacity ? std::max(capacity(found->units), found->units) : found->units);
    text.resize(found->units);
    WritingSink writing {reinterpret_cast<char16_t *>(text.data())};
    decodeJsonString(QByteArrayView(source.constData() + found->from, found->size), writing);
    return text;
}

std::optional<bool> LongStringReader::equals(QStringView standIn, QStringView text) const
{
    const Slice *found = slice(standIn);
    if (!found)
        return std::nullopt;
    if (found->units != text.size())
        return false;
    ComparingSink comparing {text.utf16()};
    return decodeJsonString(QByteArrayView(source.constData() + found->from, found->size), comparing);
}

QByteArray withOpeningMarksEscaped(const QByteArray &text)
{
    const QByteArrayView mark("\xef\xbb\xbf");
    const char *const data = text.constData();
    const qsizetype size = text.size();
    // Found by its first byte, which is rare in a project text: undo reads texts of megabytes.
    const auto opensAString = [&](qsizetype at) {
        return at > 0 && data[at - 1] == '"' && QByteArrayView(data + at, size - at).startsWith(mark);
    };
    bool any = false;
    for (const char *at = data; !any && at;) {
        at = static_cast<const char *>(std::memchr(at, 0xef, data + size - at));
        if (at)
            any = opensAString(at++ - data);
    }
    if (!any)
        return text;
    QByteArray escaped;
    escaped.reserve(size + 64);
    qsizetype copied = 0;
    for (qsizetype at = 0; at < size;) {
        const auto *quote = static_cast<const char *>(std::memchr(data + at, '"', size - at));
        if (!quote)
            break;
        const qsizetype from = quote - data + 1;
        if (QByteArrayView(data + from, size - from).startsWith(mark)) {
            escaped.append(data + copied, from - copied).append("\\ufeff");
            copied = from + mark.size();
        }
        const qsizetype end = closingQuote(data, size, from);
        if (end < 0)
            break;
        at = end + 1;
    }
    escaped.append(data + copied, size - copied);
    return escaped;
}

QByteArray indentedJson(const QJsonObject &object, const LongStrings *strings)
{
    Writer writer(strings);
    writer.object(object, 0);
    writer.text.append('\n');
    return writer.text;
}

bool isIndentedJson(QByteArrayView bytes, const QJsonObject &object, const LongStrings *strings)
{
    Writer writer(strings, bytes);
    writer.object(object, 0);
    writer.text.append('\n');
    return writer.matched();
}

} // namespace graph

#include "JsonText.h"

#include <QCborValue>
#include <QJsonArray>
#include <QLocale>
#include <QUuid>

#include <cmath>

namespace graph {

namespace {

char hexDigit(unsigned value)
{
    return "0123456789abcdef"[value & 0xf];
}

// Texts are mostly characters that JSON takes as they are; these go through in blocks, with a
// test and a copy that the compiler turns into vector instructions.
constexpr int plainBlock = 16;

bool isPlain(const char16_t *block)
{
    unsigned escaped = 0;
    for (int i = 0; i < plainBlock; ++i) {
        const char16_t u = block[i];
        escaped |= unsigned(u < 0x20) | unsigned(u >= 0x80) | unsigned(u == u'"') | unsigned(u == u'\\');
    }
    return escaped == 0;
}

// The innermost LongStrings alive on this thread.
thread_local LongStrings *activeLongStrings = nullptr;

class Writer
{
public:
    explicit Writer(const LongStrings *standIns)
        : strings(standIns)
    { }

    QByteArray text;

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
        // Room for an ASCII text and its quotes; more as escapes and longer characters come.
        text.resize(used + string.size() + 32);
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
        while (at != end) {
            if (put >= room) {
                used = put - text.constData();
                text.resize(text.size() + text.size() / 2 + 32);
                put = text.data() + used;
                room = text.constData() + text.size() - 24;
            }
            if (end - at >= plainBlock && isPlain(at)) {
                for (int i = 0; i < plainBlock; ++i)
                    put[i] = char(at[i]);
                put += plainBlock;
                at += plainBlock;
                continue;
            }
            const char16_t u = *at++;
            if (u >= 0x20 && u < 0x80 && u != u'"' && u != u'\\') {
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
    const LongStrings *strings;
};

} // namespace

LongStrings::LongStrings()
    : prefix(QChar(u'\x1') + QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char(':'))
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
    if (!standIn.startsWith(prefix))
        return nullptr;
    bool ok = false;
    const qsizetype index = standIn.sliced(prefix.size()).toLongLong(&ok);
    return ok && index >= 0 && index < texts.size() && standIn == prefix + QString::number(index)
        ? &texts.at(index)
        : nullptr;
}

QByteArray indentedJson(const QJsonObject &object, const LongStrings *strings)
{
    Writer writer(strings);
    writer.object(object, 0);
    writer.text.append('\n');
    return writer.text;
}

} // namespace graph

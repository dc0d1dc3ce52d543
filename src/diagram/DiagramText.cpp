/*
 * Small string helpers for the labels of a diagram: they shorten, choose, sanitise and build text.
 * The functions share no state and return new strings, leaving their arguments as they were.
 */
#include "DiagramText.h"

#include <QJsonValue>

QString elideText(const QString &text, int n)
{
    if (text.size() <= n)
        return text;
    if (n <= 0)
        return QString();
    // One unit is kept free for the ellipsis: "abcdefgh" with n = 5 gives keep = 4 and "abcd…",
    // while n = 1 leaves the ellipsis alone.
    qsizetype keep = n - 1;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate() && text.at(keep).isLowSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}

QString firstOption(const QJsonObject &options, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue value = options.value(QLatin1String(key));
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
    }
    return QString();
}

QString drawableText(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // A complete pair is stepped over as a whole, so the surrogate test further down meets
        // only unpaired halves.
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        const bool control = (u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7f && u < 0xa0);
        if (control || c.isSurrogate() || u == 0xfffe || u == 0xffff)
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

namespace {

QString mappedDigits(qint64 value, const char16_t *digits)
{
    const QString decimal = QString::number(value);
    QString out;
    out.reserve(decimal.size());
    // A minus sign is no digit and is copied unchanged, so -12 becomes "-₁₂" with the subscript
    // digits.
    for (const QChar c : decimal)
        out += c.isDigit() ? QChar(digits[c.digitValue()]) : c;
    return out;
}

} // namespace

QString subscriptNumber(qint64 value)
{
    return mappedDigits(value, u"\u2080\u2081\u2082\u2083\u2084\u2085\u2086\u2087\u2088\u2089");
}

QString superscriptNumber(qint64 value)
{
    return mappedDigits(value, u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079");
}

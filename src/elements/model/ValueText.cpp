#include "ValueText.h"

#include <QStringList>

#include <algorithm>

QString hexDump(const QByteArray &bytes, qsizetype limit)
{
    const bool cut = limit >= 0 && bytes.size() > limit;
    const QByteArray shown = cut ? bytes.left(limit) : bytes;
    const QString digits = QString::fromLatin1(shown.toHex().toUpper());
    QStringList lines;
    for (qsizetype start = 0; start < digits.size(); start += 32) {
        QString line = digits.mid(start, 32);
        for (const int position : {24, 16, 8}) {
            if (position < line.size())
                line.insert(position, QLatin1Char(' '));
        }
        lines.append(line);
    }
    if (cut)
        lines.append(QStringLiteral("… %1 more bytes not shown").arg(bytes.size() - limit));
    lines.append(QStringLiteral("(%1 bytes)").arg(bytes.size()));
    return lines.join(QLatin1Char('\n'));
}

QString wrappedText(const QByteArray &bytes, qsizetype limit)
{
    qsizetype end = bytes.size();
    if (limit >= 0) {
        // Bounded in bytes and in line breaks, cut on a character boundary.
        end = std::min(end, limit);
        qsizetype breaks = 0;
        for (qsizetype i = 0; i < end; ++i) {
            if (bytes.at(i) == '\n' && ++breaks == 64) {
                end = i;
                break;
            }
        }
        for (int back = 0; back < 3 && end > 0 && end < bytes.size()
             && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80;
             ++back)
            --end;
    }
    const QString text = QString::fromUtf8(bytes.constData(), end);
    QStringList lines;
    for (const QString &part : text.split(QLatin1Char('\n'))) {
        if (part.isEmpty())
            lines.append(QString());
        for (qsizetype start = 0; start < part.size();) {
            // Never split a character made of two UTF-16 units.
            qsizetype length = std::min<qsizetype>(64, part.size() - start);
            if (length == 64 && start + length < part.size() && part.at(start + length - 1).isHighSurrogate())
                --length;
            lines.append(part.mid(start, length));
            start += length;
        }
    }
    if (end < bytes.size())
        lines.append(QStringLiteral("… %1 more bytes not shown").arg(bytes.size() - end));
    return lines.join(QLatin1Char('\n'));
}

QString quotedText(QStringView text, qsizetype limit)
{
    if (text.size() <= limit)
        return text.toString();
    qsizetype cut = std::max<qsizetype>(0, limit - 1);
    // Never between the two halves of a character.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.first(cut).toString() + QChar(0x2026);
}

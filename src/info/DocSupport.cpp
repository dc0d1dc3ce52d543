#include "DocSupport.h"

#include <QJsonValue>

QString optionString(const QJsonObject &options, const QString &key)
{
    const QJsonValue value = options.value(key);
    return value.isString() ? value.toString() : QString();
}

int optionNumber(const QJsonObject &options, const QString &key)
{
    const QJsonValue value = options.value(key);
    return value.isDouble() ? value.toInt() : 0;
}

bool optionBool(const QJsonObject &options, const QString &key, bool fallback)
{
    const QJsonValue value = options.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

QString topCategory(const QString &categoryPath)
{
    return categoryPath.section(QLatin1Char('/'), 0, 0);
}

QString lastWord(const QString &text)
{
    return text.section(QLatin1Char(' '), -1);
}

QString countOf(qint64 count, const QString &singular, const QString &plural)
{
    return QStringLiteral("%1 %2").arg(QString::number(count), count == 1 ? singular : plural);
}

QString byteCount(qint64 count)
{
    return countOf(count, QStringLiteral("byte"), QStringLiteral("bytes"));
}

#include "ValueSizeLimit.h"

#include <QSettings>
#include <QString>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

std::optional<qint64> &storedLimit()
{
    static std::optional<qint64> limit;
    return limit;
}

double &workShare()
{
    static double share = 1;
    return share;
}

} // namespace

void setWorkShare(double share)
{
    workShare() = share > 0 && share <= 1 ? share : 1;
}

qint64 allowedWork(qint64 bound)
{
    return workShare() == 1 ? bound : std::max<qint64>(1, qint64(double(bound) * workShare()));
}

qint64 valueSizeLimit()
{
    std::optional<qint64> &limit = storedLimit();
    if (!limit) {
        bool ok = false;
        const qint64 stored = QSettings().value(QLatin1String(valueSizeLimitSetting)).toLongLong(&ok);
        limit = ok && stored > 0 ? stored : defaultValueSizeLimit;
    }
    return *limit;
}

void setValueSizeLimit(qint64 bytes)
{
    storedLimit() = bytes > 0 ? bytes : defaultValueSizeLimit;
}

void requireValueSize(qint64 bytes)
{
    const qint64 limit = valueSizeLimit();
    if (bytes <= limit)
        return;
    const QString message
        = QStringLiteral("The result would be %1 bytes; values above %2 bytes are refused "
                         "(setting “%3”)")
              .arg(QString::number(bytes), QString::number(limit), QLatin1String(valueSizeLimitSetting));
    throw LimitExceeded(message.toStdString());
}

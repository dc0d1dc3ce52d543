#include "Startup.h"

#include "elements/model/OpenSslHelpers.h"

#include <QApplication>
#include <QIcon>

void setUpApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tembrix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tembrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/AppIcon-256.png")));
    loadProviders();
}

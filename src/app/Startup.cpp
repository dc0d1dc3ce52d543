#include "Startup.h"

#include "elements/model/OpenSslHelpers.h"

#include <QApplication>
#include <QIcon>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void setUpApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tembrix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tembrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/AppIcon-256.png")));
    loadProviders();
}

void keepLargeBlocksForReuse()
{
#if defined(__GLIBC__)
    // The largest threshold glibc accepts (32 MB where a long has eight bytes), and room above
    // it for the few copies of a long text that an edit makes.
    mallopt(M_MMAP_THRESHOLD, int(4 * 1024 * 1024 * sizeof(long)));
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
}

#include "app/AboutDialog.h"
#include "support/TestRegistry.h"
#include "theme/Constants.h"

#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResource>
#include <QTest>

#include <openssl/crypto.h>

#include <memory>

namespace {

// Resources are registered by static initialisation, before any application object.
const bool iconBeforeMain = QFile::exists(QStringLiteral(":/icon/AppIcon-256.png"));
const bool noticesBeforeMain = QFile::exists(QStringLiteral(":/legal/THIRD_PARTY_NOTICES.txt"));

QList<QDialog *> noticeWindows(QWidget *parent)
{
    QList<QDialog *> found;
    for (QDialog *dialog : parent->findChildren<QDialog *>(Qt::FindDirectChildrenOnly)) {
        if (dialog->windowTitle() == QLatin1String("Third-Party Licenses"))
            found << dialog;
    }
    return found;
}

QLabel *labelWith(QWidget *dialog, const QString &start)
{
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->text().startsWith(start))
            return label;
    }
    return nullptr;
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationVersion("1.0"); }
    void resourcesBeforeMain();
    void icon();
    void notices();
    void aboutDialog();
    void noticesWindows();
    void noticesFromAboutGoWithIt();
};

void TestAbout::resourcesBeforeMain()
{
    QVERIFY(iconBeforeMain);
    QVERIFY(noticesBeforeMain);
}

void TestAbout::icon()
{
    QResource resource(QStringLiteral(":/icon/AppIcon-256.png"));
    QVERIFY(resource.isValid());
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    QImage image(QStringLiteral(":/icon/AppIcon-256.png"));
    QCOMPARE(image.size(), QSize(256, 256));
    QVERIFY(image.hasAlphaChannel());
    // Transparent corners, an opaque middle: a picture, not an empty square.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(128, 128)), 255);
}

void TestAbout::notices()
{
    QResource resource(QStringLiteral(":/legal/THIRD_PARTY_NOTICES.txt"));
    QVERIFY(resource.isValid());
    QCOMPARE(resource.compressionAlgorithm(), QResource::ZlibCompression);
    QVERIFY(resource.size() < resource.uncompressedSize() / 2);

    QFile file(QStringLiteral(":/legal/THIRD_PARTY_NOTICES.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), resource.uncompressedSize());
    QVERIFY(bytes.contains("\r\n"));
    const QString text = QString::fromUtf8(bytes);
    QVERIFY(!text.contains(QChar::ReplacementCharacter));

    // The notices name the versions this program runs with, and carry the licence texts.
    const QString qt = QString::fromLatin1(qVersion());
    const QString openssl = QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION_STRING));
    QVERIFY2(text.contains(QStringLiteral("  - Qt %1 ").arg(qt)), qPrintable(qt));
    QVERIFY2(text.contains(QStringLiteral("  - OpenSSL %1: Apache-2.0").arg(openssl)), qPrintable(openssl));
    QVERIFY(text.contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")));
    QVERIFY(text.contains(QStringLiteral("GNU GENERAL PUBLIC LICENSE")));
    QVERIFY(text.contains(QStringLiteral("Apache License")));
    QVERIFY(text.contains(QString(78, QLatin1Char('=')) + QStringLiteral("\r\nOpenSSL ") + openssl));
}

void TestAbout::aboutDialog()
{
    QWidget parent;
    AboutDialog dialog(&parent);
    QCOMPARE(dialog.windowTitle(), QString("About Tembrix"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.styleSheet(), aboutStyleSheet);
    QCOMPARE(dialog.minimumWidth(), 500);
    QCOMPARE(dialog.maximumWidth(), 500);

    QLabel *name = labelWith(&dialog, "Tembrix");
    QVERIFY(name);
    QCOMPARE(name->font().pixelSize(), 22);
    QCOMPARE(name->font().weight(), QFont::Bold);

    QLabel *version = labelWith(&dialog, "Version");
    QVERIFY(version);
    QCOMPARE(version->text(), QString("Version 1.0"));
    QCOMPARE(version->objectName(), QString("secondary"));

    QVERIFY(labelWith(&dialog, rightsNotice));
    QVERIFY(rightsNotice.startsWith(QChar(0x00a9)));

    QLabel *built = labelWith(&dialog, "Built with");
    QVERIFY(built);
    QCOMPARE(built->text(),
             QStringLiteral("Built with Qt %1 (LGPL-3.0) and OpenSSL %2 (Apache-2.0).")
                 .arg(QString::fromLatin1(qVersion()),
                      QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION_STRING))));
    QCOMPARE(built->objectName(), QString("secondary"));
    QVERIFY(built->wordWrap());

    QPushButton *close = nullptr;
    QPushButton *licences = nullptr;
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Close"))
            close = button;
        if (button->text() == QStringLiteral("Third-Party Licenses\u2026"))
            licences = button;
    }
    QVERIFY(close && licences);
    QVERIFY(close->isDefault());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(licences, Qt::LeftButton);
    QCOMPARE(noticeWindows(&dialog).size(), 1);
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void TestAbout::noticesWindows()
{
    QWidget parent;
    showThirdPartyNotices(&parent);
    showThirdPartyNotices(&parent);
    const QList<QDialog *> windows = noticeWindows(&parent);
    QCOMPARE(windows.size(), 2);
    QDialog *first = windows.first();
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QCOMPARE(first->size(), QSize(760, 640));
    QCOMPARE(first->styleSheet(), aboutStyleSheet);

    auto *view = first->findChild<QPlainTextEdit *>();
    QVERIFY(view && view->isReadOnly());
    QVERIFY(view->toPlainText().startsWith(QStringLiteral("Third-party licences of Tembrix")));
    QVERIFY(!view->toPlainText().contains(QLatin1Char('\r')));

    // Close deletes the window.
    QPointer<QDialog> guard(first);
    QPushButton *close = nullptr;
    for (QPushButton *button : first->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Close"))
            close = button;
    }
    QVERIFY(close && close->isDefault());
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(noticeWindows(&parent).size(), 1);
}

void TestAbout::noticesFromAboutGoWithIt()
{
    QPointer<QDialog> notices;
    {
        AboutDialog dialog;
        showThirdPartyNotices(&dialog);
        notices = noticeWindows(&dialog).value(0);
        QVERIFY(notices);
    }
    QVERIFY(notices.isNull());
}

TEMBRIX_TEST(TestAbout)
#include "tst_about.moc"

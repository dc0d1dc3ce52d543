// The Info dock of the running application on a real X screen (Xvfb): after selecting a Text
// Source, after a click on a cipher in the palette, and while collapsed. The pictures are kept
// next to the test program.
#include "OnScreenSupport.h"
#include "app/MainWindow.h"
#include "app/NodePalette.h"
#include "app/PanelDock.h"
#include "app/Startup.h"
#include "graph/GraphScene.h"
#include "graph/GraphView.h"
#include "graph/NodeItem.h"
#include "info/InfoPanel.h"
#include "support/TestRegistry.h"
#include "theme/PanelTheme.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>

namespace {

QTreeWidgetItem *paletteEntry(QTreeWidget *tree, const QString &type)
{
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it) {
        if ((*it)->data(0, PaletteRole::TypeName).toString() == type)
            return *it;
    }
    return nullptr;
}

} // namespace

class TestInfoOnScreen : public QObject
{
    Q_OBJECT
public:
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void selectedTextSource();
    void paletteClickOnACipher();
    void collapsedDockCatchesUpWhenExpanded();

private:
    // The Info dock as it is on the screen now, saved under the name.
    QImage photograph(const QString &name);
    InfoPanel *panel() const;

    std::unique_ptr<MainWindow> window;
};

void TestInfoOnScreen::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    setUpApplication();
    QVERIFY(QSettings().fileName().startsWith(settingsHome()));
    window = std::make_unique<MainWindow>();
    QVERIFY(showMaximizedOnScreen(window.get()));
    QVERIFY(panel());
    QTRY_COMPARE(window->infoDock()->width(), 360);
}

void TestInfoOnScreen::cleanupTestCase()
{
    window.reset();
}

InfoPanel *TestInfoOnScreen::panel() const
{
    return window->infoDock()->findChild<InfoPanel *>(QStringLiteral("InfoPanel"));
}

QImage TestInfoOnScreen::photograph(const QString &name)
{
    return photographWidget(window.get(), window->infoDock(),
                            QStringLiteral(TEMBRIX_ARTIFACT_DIR "/") + name);
}

void TestInfoOnScreen::selectedTextSource()
{
    window->graphView()->createNodeAtCenter(QStringLiteral("Text Source"));
    QTRY_VERIFY(panel()->textBrowser()->toPlainText().contains(
        QStringLiteral("Provides the typed text as UTF-8 bytes.")));
    QVERIFY(panel()->isVisible());
    const QImage shot = photograph(QStringLiteral("info-text-source.png"));
    QCOMPARE(shot.width(), 360);
    // The panel's own background, the category badge and the white heading are on screen.
    QVERIFY(pixelsNear(shot, QColor(0x32, 0x32, 0x32), 2) > shot.width() * shot.height() / 2);
    const int badge = pixelsNear(shot, categoryStyle(QStringLiteral("Sources")).color);
    QVERIFY2(badge > 100, qPrintable(QString::number(badge)));
    QVERIFY(pixelsNear(shot, Qt::white, 40) > 50);
    // Text Source has no rating: no rating colours.
    QCOMPARE(pixelsNear(shot, QColor(0xd2, 0x99, 0x22), 6), 0);
}

void TestInfoOnScreen::paletteClickOnACipher()
{
    QTreeWidget *tree = window->nodePalette()->treeWidget();
    QTreeWidgetItem *entry = paletteEntry(tree, QStringLiteral("AES Encrypt"));
    QVERIFY(entry);
    // Expanded at once: an animated expansion moves the rows under the pointer.
    tree->setAnimated(false);
    for (QTreeWidgetItem *parent = entry->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    tree->scrollToItem(entry);
    QTRY_VERIFY(!tree->visualItemRect(entry).isEmpty()
                && tree->viewport()->rect().contains(tree->visualItemRect(entry).center()));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(entry).center());

    QTRY_VERIFY2(panel()->textBrowser()->toPlainText().contains(
                     QStringLiteral("Encrypts the plaintext with AES-128-CBC")),
                 qPrintable(panel()->textBrowser()->toPlainText().left(300)));
    QVERIFY(panel()->textBrowser()->toPlainText().contains(
        QStringLiteral("Drag it onto the model or double-click it in the list to add it.")));
    const QImage shot = photograph(QStringLiteral("info-palette-aes-encrypt.png"));
    // AES-128-CBC is rated "Use with care": its amber bar and title show.
    const int amber = pixelsNear(shot, QColor(0xd2, 0x99, 0x22), 6);
    QVERIFY2(amber > 40, qPrintable(QString::number(amber)));
    QVERIFY(pixelsNear(shot, categoryStyle(QStringLiteral("Symmetric Ciphers")).color) > 100);
}

void TestInfoOnScreen::collapsedDockCatchesUpWhenExpanded()
{
    PanelDock *dock = window->infoDock();
    window->graphView()->createNodeAtCenter(QStringLiteral("HexSource"));
    QTRY_VERIFY(panel()->textBrowser()->toPlainText().contains(
        QStringLiteral("Provides bytes written in hexadecimal")));

    dock->setCollapsed(true);
    QTRY_VERIFY(!panel()->isVisible());
    const QString before = panel()->pageHtml();
    window->graphView()->createNodeAtCenter(QStringLiteral("Random Bytes"));
    QCOMPARE(panel()->pageHtml(), before);

    dock->setCollapsed(false);
    QTRY_VERIFY(panel()->isVisible());
    QVERIFY(panel()->textBrowser()->toPlainText().contains(
        QStringLiteral("cryptographically secure random bytes")));
}

TEMBRIX_TEST(TestInfoOnScreen)

#include "tst_infoonscreen.moc"

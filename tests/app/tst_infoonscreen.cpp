// The Info dock of the running application on a real X screen (Xvfb): after selecting a Text
// Source, after a click on a cipher in the palette, with a rated cipher, signature and KDF, and
// while collapsed. The pictures are kept next to the test program.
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
#include <QGlyphRun>
#include <QImage>
#include <QJsonObject>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTreeWidget>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Pixels drawn in the colour over the background, antialiased edges included: a blend of the
// two with at least the given share of the colour.
int pixelsBlendedTowards(const QImage &image, const QColor &background, const QColor &color, double share)
{
    const double dr = color.red() - background.red();
    const double dg = color.green() - background.green();
    const double db = color.blue() - background.blue();
    const double length = dr * dr + dg * dg + db * db;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const double r = qRed(p) - background.red();
            const double g = qGreen(p) - background.green();
            const double b = qBlue(p) - background.blue();
            const double t = (r * dr + g * dg + b * db) / length;
            const double off = std::hypot(r - t * dr, g - t * dg, b - t * db);
            count += t >= share && off <= 30 ? 1 : 0;
        }
    }
    return count;
}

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
    void ratingIconsAreDrawn_data();
    void ratingIconsAreDrawn();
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

void TestInfoOnScreen::ratingIconsAreDrawn_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("color");
    QTest::newRow("cipher") << "AES Encrypt" << QJsonObject {{"cipher", "AES-256-CBC"}} << "Use with care"
                            << "\u26a0" << QColor(0xd2, 0x99, 0x22);
    QTest::newRow("signature") << "RSA Sign" << QJsonObject {{"digest", "SHA1"}, {"padding", "PSS"}}
                               << "Insecure"
                               << "\u2716" << QColor(0xff, 0x7b, 0x72);
    QTest::newRow("kdf") << "Argon2" << QJsonObject {{"variant", "ARGON2ID"}, {"memory", 19456}, {"iter", 2}}
                         << "Recommended"
                         << "\u2714" << QColor(0x3f, 0xb9, 0x50);
}

// Each rating's icon is a real glyph of the fonts on the system, not an empty box, and it is
// drawn in the rating's colour.
void TestInfoOnScreen::ratingIconsAreDrawn()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, options);
    QFETCH(QString, label);
    QFETCH(QString, icon);
    QFETCH(QColor, color);
    graph::GraphScene *scene = window->graphScene();
    const auto before = scene->nodes();
    window->graphView()->createNodeAtCenter(type);
    QTRY_COMPARE(scene->nodes().size(), before.size() + 1);
    graph::NodeItem *node = nullptr;
    for (graph::NodeItem *item : scene->nodes()) {
        if (!before.contains(item))
            node = item;
    }
    QVERIFY(node);
    node->model()->restore(QJsonObject {{"name", type}, {"options", options}});
    scene->clearSelection();
    node->setSelected(true);
    QTextBrowser *browser = panel()->textBrowser();
    QTRY_VERIFY2(browser->toPlainText().contains(icon + QLatin1Char(' ') + label),
                 qPrintable(browser->toPlainText().left(400)));
    browser->verticalScrollBar()->setValue(0);

    // The glyph: no font on the way (fallbacks included) draws it as .notdef, glyph 0.
    const QTextCursor found = browser->document()->find(icon + QLatin1Char(' ') + label);
    QVERIFY(!found.isNull());
    const QTextBlock block = found.block();
    const int from = found.selectionStart() - block.position();
    const QList<QGlyphRun> runs = block.layout()->glyphRuns(from, 1);
    QVERIFY(!runs.isEmpty());
    for (const QGlyphRun &run : runs) {
        QVERIFY2(!run.glyphIndexes().isEmpty(), qPrintable(run.rawFont().familyName()));
        for (const quint32 glyph : run.glyphIndexes())
            QVERIFY2(glyph != 0, qPrintable(run.rawFont().familyName() + QStringLiteral(" has no glyph")));
    }

    // The pixels: where the icon stands, the rating's colour is drawn.
    QTextCursor iconStart(browser->document());
    iconStart.setPosition(found.selectionStart());
    QTextCursor iconEnd(browser->document());
    iconEnd.setPosition(found.selectionStart() + 1);
    const QRect start = browser->cursorRect(iconStart);
    const QRect end = browser->cursorRect(iconEnd);
    const QPoint topLeft = browser->viewport()->mapTo(window->infoDock(), start.topLeft());
    const QRect iconRect(topLeft, QSize(end.left() - start.left(), start.height()));
    QVERIFY2(iconRect.width() >= 6, qPrintable(QString::number(iconRect.width())));
    const QImage shot
        = photograph(QStringLiteral("info-rating-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
    const QImage glyph = shot.copy(iconRect);
    // Ink: pixels that are not the rating box's background; coloured: close to the rating's colour
    // (the edges of the strokes are blended with the background).
    const int area = glyph.width() * glyph.height();
    const int ink = area - pixelsNear(glyph, QColor(0x2a, 0x2a, 0x2a), 12);
    const int coloured = pixelsBlendedTowards(glyph, QColor(0x2a, 0x2a, 0x2a), color, 0.4);
    qInfo("%s icon %s: %d of %d pixels inked, %d in %s", QTest::currentDataTag(), qPrintable(icon), ink, area,
          coloured, qPrintable(color.name()));
    QVERIFY2(ink >= 20 && coloured >= 15,
             qPrintable(QStringLiteral("%1 inked, %2 coloured").arg(ink).arg(coloured)));
    // A box would leave its middle empty; the icons ink around their centre.
    const QImage middle
        = glyph.copy(glyph.width() / 4, glyph.height() / 4, glyph.width() / 2, glyph.height() / 2);
    QVERIFY2(middle.width() * middle.height() - pixelsNear(middle, QColor(0x2a, 0x2a, 0x2a), 12) > 0,
             "nothing drawn in the middle of the icon");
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

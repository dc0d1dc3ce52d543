// Starts Tembrix the way main does, on a real X server (Xvfb), with a settings folder
// of its own, photographs the screen and checks what a user would see. The picture is
// kept next to the test program.
#include "OnScreenSupport.h"
#include "app/MainWindow.h"
#include "app/NodePalette.h"
#include "app/PanelDock.h"
#include "app/Startup.h"
#include "graph/GraphView.h"
#include "support/TestRegistry.h"
#include "theme/PanelTheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>

namespace {

bool near(QRgb a, const QColor &b, int tolerance = 12)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance
        && std::abs(qBlue(a) - b.blue()) <= tolerance;
}

QString describe(QRgb c)
{
    return QColor(c).name();
}

// Of nine points along the diagonal of the canvas, how many show its own dark colour
// (the others may fall on grid lines).
int canvasPoints(const QImage &shot, const QRect &canvas)
{
    int coloured = 0;
    for (int k = 1; k < 10; ++k) {
        const QPoint p(canvas.left() + canvas.width() * k / 10 + 3,
                       canvas.top() + canvas.height() * k / 10 + 3);
        coloured += near(shot.pixel(p), QColor(0x35, 0x35, 0x35), 6) ? 1 : 0;
    }
    return coloured;
}

} // namespace

class TestOnScreen : public QObject
{
    Q_OBJECT
public:
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void windowAsSeen();

private:
    std::unique_ptr<MainWindow> window;
    QImage shot;
};

void TestOnScreen::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    setUpApplication();
    // The settings land in the fresh folder, not in the home of whoever runs the test.
    const QString file = QSettings().fileName();
    QVERIFY2(file.startsWith(settingsHome()), qPrintable(file));
    QVERIFY(!QFile::exists(file));

    window = std::make_unique<MainWindow>();
    // Xvfb has no window manager to maximise the window; do what one would.
    window->setGeometry(window->screen()->availableGeometry());
    window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The docks take their widths once the window is laid out, and the screen shows the
    // canvas once it has been painted.
    QTRY_COMPARE(window->elementsDock()->width(), 260);
    QTRY_COMPARE(window->infoDock()->width(), 360);
    const QRect canvas(window->graphView()->viewport()->mapToGlobal(QPoint(0, 0)),
                       window->graphView()->viewport()->size());
    auto grab = [&] {
        shot = window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        return !shot.isNull() && canvasPoints(shot, canvas) >= 5;
    };
    QTRY_VERIFY(grab());
    const QString picture = QStringLiteral(TEMBRIX_ARTIFACT_DIR "/onscreen-mainwindow.png");
    QVERIFY(shot.save(picture));
    qInfo("screenshot: %s", qPrintable(picture));
}

void TestOnScreen::cleanupTestCase()
{
    window.reset();
}

void TestOnScreen::windowAsSeen()
{
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Untitled[*] \u2014 Tembrix"));
    QVERIFY(!window->isWindowModified());
    const QRect screenRect = window->screen()->geometry();
    const QRect frame = window->geometry();
    QVERIFY(screenRect.contains(frame.center()));
    QVERIFY(frame.width() >= 1200);

    auto onScreen = [&](QWidget *widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };

    // The three tabs, Model marked; the marked tab is painted in the panel colour.
    const QStringList tabTexts {"Model", "Diagram", "Code"};
    for (int i = 0; i < 3; ++i) {
        QAbstractButton *tab = window->tabGroup()->button(i);
        QVERIFY(tab && tab->isVisible());
        QCOMPARE(tab->text(), tabTexts.at(i));
        QVERIFY(screenRect.contains(onScreen(tab)));
    }
    QVERIFY(window->tabGroup()->button(0)->isChecked());
    const QRect model = onScreen(window->tabGroup()->button(0));
    QVERIFY2(near(shot.pixel(model.left() + 3, model.bottom() - 2), QColor(0x32, 0x32, 0x32), 3),
             qPrintable(describe(shot.pixel(model.left() + 3, model.bottom() - 2))));
    const QRect diagram = onScreen(window->tabGroup()->button(1));
    QVERIFY2(near(shot.pixel(diagram.left() + 3, diagram.bottom() - 2), QColor(0x26, 0x26, 0x26), 3),
             qPrintable(describe(shot.pixel(diagram.left() + 3, diagram.bottom() - 2))));

    // Both docks, expanded, each with its title as its tab, at their widths.
    for (PanelDock *dock : {window->elementsDock(), window->infoDock()}) {
        QVERIFY(dock->isVisible());
        QVERIFY(!dock->isCollapsed());
        QWidget *bar = dock->titleBarWidget();
        QVERIFY(bar && bar->isVisible());
        QList<QPushButton *> tabs;
        for (QPushButton *button : bar->findChildren<QPushButton *>()) {
            if (button->property("panelTab").toBool())
                tabs << button;
        }
        QCOMPARE(tabs.size(), 1);
        QCOMPARE(tabs.first()->text(), dock->windowTitle());
        QVERIFY(tabs.first()->isVisible());
        QVERIFY(screenRect.contains(onScreen(tabs.first())));
    }
    QCOMPARE(window->elementsDock()->windowTitle(), QString("Elements"));
    QCOMPARE(window->infoDock()->windowTitle(), QString("Info"));
    QCOMPARE(window->elementsDock()->width(), 260);
    QCOMPARE(window->infoDock()->width(), 360);
    QVERIFY(onScreen(window->elementsDock()).right() < onScreen(window->graphView()).left());
    QVERIFY(onScreen(window->infoDock()).left() > onScreen(window->graphView()).right());

    // The palette's categories in the theme's order, each badge painted in its colour.
    QTreeWidget *tree = window->nodePalette()->treeWidget();
    QVERIFY(tree->topLevelItemCount() >= 5);
    int checked = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = tree->topLevelItem(i);
        const QRect rect = tree->visualItemRect(row);
        if (rect.isEmpty() || rect.bottom() > tree->viewport()->height())
            continue;
        const QPoint badge = tree->viewport()->mapToGlobal(QPoint(rect.left() + 14, rect.center().y() - 6));
        const QColor expected = categoryStyle(row->text(0)).color;
        QVERIFY2(near(shot.pixel(badge), expected),
                 qPrintable(QStringLiteral("%1: %2, not %3")
                                .arg(row->text(0), describe(shot.pixel(badge)), expected.name())));
        ++checked;
    }
    QVERIFY(checked >= 5);

    // The canvas shows its own dark colour.
    const int canvasColoured = canvasPoints(shot, onScreen(window->graphView()->viewport()));
    QVERIFY2(canvasColoured >= 5, qPrintable(QString::number(canvasColoured)));

    // The zoom control sits at the right of the status bar.
    QVERIFY(window->zoomControl()->isVisible());
    QCOMPARE(window->zoomLevel()->text(), QString("100%"));
}

TEMBRIX_TEST(TestOnScreen)

#include "tst_onscreen.moc"

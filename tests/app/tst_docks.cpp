#include "app/PanelDock.h"
#include "support/TestRegistry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

CollapsedStrip *stripOf(PanelDock *dock)
{
    for (QWidget *child : dock->findChildren<QWidget *>()) {
        if (auto *strip = dynamic_cast<CollapsedStrip *>(child))
            return strip;
    }
    return nullptr;
}

QStackedWidget *stackOf(PanelDock *dock)
{
    return dock->findChild<QStackedWidget *>();
}

QList<QPushButton *> tabsOf(PanelDock *dock)
{
    QList<QPushButton *> tabs;
    for (QPushButton *button : dock->findChildren<QPushButton *>()) {
        if (button->property("panelTab").toBool())
            tabs << button;
    }
    return tabs;
}

// A main window with one dock on the left of two pages, named like the shell's.
struct Fixture
{
    QMainWindow window;
    PanelDock *dock;
    QLabel *first = new QLabel("first");
    QLabel *second = new QLabel("second");

    explicit Fixture(bool twoPages = true)
    {
        window.setCentralWidget(new QLabel("centre"));
        dock = new PanelDock(QStringLiteral("Elements"), first, &window);
        dock->setObjectName(QStringLiteral("elementsDock"));
        if (twoPages)
            dock->addPage(QStringLiteral("Info"), second);
        else
            delete second;
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    }
};

} // namespace

class TestDocks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init() { QSettings().clear(); }
    void construction();
    void collapseRemembersWidth();
    void collapseTwiceIsQuiet();
    void neverShownKeepsPresetWidth();
    void restorePage_data();
    void restorePage();
    void restoreCollapsed_data();
    void restoreCollapsed();
    void showPage();
    void tabClick();
    void stripClick();
    void sideFollowsArea();

private:
    QTemporaryDir settingsDir;
};

void TestDocks::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QCoreApplication::setOrganizationName("Tembrix");
    QCoreApplication::setApplicationName("Tembrix");
}

void TestDocks::construction()
{
    Fixture f;
    QCOMPARE(f.dock->windowTitle(), QString("Elements"));
    QCOMPARE(f.dock->features(), QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    QCOMPARE(f.dock->settingsKey("page"), QString("panels/elementsDock/page"));
    QCOMPARE(f.dock->settingsKey("collapsed"), QString("panels/elementsDock/collapsed"));
    QCOMPARE(f.dock->titleBarWidget()->objectName(), QString("panelTitleBar"));
    QCOMPARE(f.dock->expandedWidth, 280);
    QVERIFY(!f.dock->isCollapsed());

    const QList<QPushButton *> tabs = tabsOf(f.dock);
    QCOMPARE(tabs.size(), 2);
    QCOMPARE(tabs.at(0)->text(), QString("Elements"));
    QVERIFY(tabs.at(0)->isChecked());
    QVERIFY(!tabs.at(1)->isChecked());

    CollapsedStrip *strip = stripOf(f.dock);
    QVERIFY(strip);
    QCOMPARE(strip->text, QStringLiteral("Elements  \u00b7  Info"));
    QCOMPARE(strip->toolTip(), QStringLiteral("Expand Elements  \u00b7  Info"));
    QCOMPARE(strip->width(), 30);
    QVERIFY(strip->isHidden());
    // Nothing is written by building a dock.
    QVERIFY(QSettings().allKeys().isEmpty());
}

void TestDocks::collapseRemembersWidth()
{
    Fixture f;
    f.window.resize(1000, 600);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.window.resizeDocks({f.dock}, {300}, Qt::Horizontal);
    QTRY_COMPARE(f.dock->width(), 300);

    QSignalSpy spy(f.dock, &PanelDock::collapsedChanged);
    f.dock->setCollapsed(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(f.dock->isCollapsed());
    QCOMPARE(f.dock->expandedWidth, 300);
    QCOMPARE(f.dock->maximumWidth(), 30);
    QVERIFY(stripOf(f.dock)->isVisible());
    QVERIFY(!stackOf(f.dock)->isVisible());
    QCOMPARE(QSettings().value("panels/elementsDock/collapsed").toBool(), true);
    QTRY_COMPARE(f.dock->width(), 30);

    f.dock->toggleCollapsed();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QCOMPARE(QSettings().value("panels/elementsDock/collapsed").toBool(), false);
    QVERIFY(stackOf(f.dock)->isVisible());
    QCOMPARE(f.dock->titleBarWidget()->objectName(), QString("panelTitleBar"));
    QTRY_COMPARE(f.dock->width(), 300);
}

void TestDocks::collapseTwiceIsQuiet()
{
    Fixture f;
    f.dock->setCollapsed(true);
    QSettings().remove("panels/elementsDock/collapsed");
    QSignalSpy spy(f.dock, &PanelDock::collapsedChanged);
    f.dock->setCollapsed(true);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!QSettings().contains("panels/elementsDock/collapsed"));
    f.dock->setCollapsed(false);
    f.dock->setCollapsed(false);
    QCOMPARE(spy.count(), 1);
}

void TestDocks::neverShownKeepsPresetWidth()
{
    Fixture f;
    f.dock->expandedWidth = 260;
    f.dock->setCollapsed(true);
    QCOMPARE(f.dock->expandedWidth, 260);
}

void TestDocks::restorePage_data()
{
    QTest::addColumn<bool>("twoPages");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("nothing stored") << true << QVariant() << 0;
    QTest::newRow("page 1") << true << QVariant(1) << 1;
    QTest::newRow("page 0") << true << QVariant(0) << 0;
    QTest::newRow("negative") << true << QVariant(-1) << 0;
    QTest::newRow("one past the end") << true << QVariant(2) << 0;
    QTest::newRow("far out") << true << QVariant(99) << 0;
    QTest::newRow("not a number") << true << QVariant("two") << 0;
    QTest::newRow("one page only") << false << QVariant(1) << 0;
}

void TestDocks::restorePage()
{
    QFETCH(bool, twoPages);
    QFETCH(QVariant, stored);
    QFETCH(int, shown);
    if (stored.isValid())
        QSettings().setValue("panels/elementsDock/page", stored);

    Fixture f(twoPages);
    f.dock->restoreSettings(false);
    QCOMPARE(stackOf(f.dock)->currentIndex(), shown);
    QVERIFY(tabsOf(f.dock).at(shown)->isChecked());
    // Restoring writes no page back.
    QCOMPARE(QSettings().value("panels/elementsDock/page"), stored);
}

void TestDocks::restoreCollapsed_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("byDefault");
    QTest::addColumn<bool>("collapsed");
    QTest::addColumn<QVariant>("written");
    QTest::newRow("nothing stored, expanded by default") << QVariant() << false << false << QVariant();
    QTest::newRow("nothing stored, collapsed by default") << QVariant() << true << true << QVariant(true);
    QTest::newRow("stored false") << QVariant(false) << true << false << QVariant(false);
    QTest::newRow("stored true") << QVariant(true) << false << true << QVariant(true);
}

void TestDocks::restoreCollapsed()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, byDefault);
    QFETCH(bool, collapsed);
    QFETCH(QVariant, written);
    if (stored.isValid())
        QSettings().setValue("panels/elementsDock/collapsed", stored);

    Fixture f;
    QSignalSpy spy(f.dock, &PanelDock::collapsedChanged);
    f.dock->restoreSettings(byDefault);
    QCOMPARE(f.dock->isCollapsed(), collapsed);
    QCOMPARE(spy.count(), collapsed ? 1 : 0);
    QCOMPARE(QSettings().value("panels/elementsDock/collapsed").toBool(), written.toBool());
    QCOMPARE(QSettings().contains("panels/elementsDock/collapsed"), written.isValid());
}

void TestDocks::showPage()
{
    Fixture f;
    f.dock->setCollapsed(true);
    f.dock->showPage(5);
    f.dock->showPage(-1);
    QVERIFY(f.dock->isCollapsed());
    QVERIFY(!QSettings().contains("panels/elementsDock/page"));

    f.dock->showPage(1);
    QVERIFY(!f.dock->isCollapsed());
    QCOMPARE(stackOf(f.dock)->currentIndex(), 1);
    QVERIFY(tabsOf(f.dock).at(1)->isChecked());
    QVERIFY(!tabsOf(f.dock).at(0)->isChecked());
    QCOMPARE(QSettings().value("panels/elementsDock/page").toInt(), 1);
}

void TestDocks::tabClick()
{
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QPushButton *info = tabsOf(f.dock).at(1);
    QCOMPARE(info->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(info, Qt::LeftButton);
    QCOMPARE(stackOf(f.dock)->currentIndex(), 1);
    QVERIFY(info->isChecked());
    QCOMPARE(QSettings().value("panels/elementsDock/page").toInt(), 1);
    QTest::mouseClick(tabsOf(f.dock).at(0), Qt::LeftButton);
    QCOMPARE(stackOf(f.dock)->currentIndex(), 0);
    QCOMPARE(QSettings().value("panels/elementsDock/page").toInt(), 0);
}

void TestDocks::stripClick()
{
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.dock->setCollapsed(true);
    CollapsedStrip *strip = stripOf(f.dock);
    QTRY_VERIFY(strip->isVisible());
    QTest::mouseClick(strip, Qt::RightButton);
    QVERIFY(f.dock->isCollapsed());
    QTest::mouseClick(strip, Qt::LeftButton);
    QVERIFY(!f.dock->isCollapsed());

    // The collapse button in the title bar folds the dock again.
    QToolButton *button = f.dock->titleBarWidget()->findChild<QToolButton *>();
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QString("Collapse panel"));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(f.dock->isCollapsed());
}

void TestDocks::sideFollowsArea()
{
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    CollapsedStrip *strip = stripOf(f.dock);
    QVERIFY(!strip->onRight);
    f.window.addDockWidget(Qt::RightDockWidgetArea, f.dock);
    QTRY_VERIFY(strip->onRight);
    f.dock->setFloating(true);
    QTRY_VERIFY(strip->onRight);
    f.dock->setFloating(false);
    f.window.addDockWidget(Qt::LeftDockWidgetArea, f.dock);
    QTRY_VERIFY(!strip->onRight);
}

TEMBRIX_TEST(TestDocks)
#include "tst_docks.moc"

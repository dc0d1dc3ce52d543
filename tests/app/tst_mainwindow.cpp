#include "FakeModel.h"
#include "app/MainWindow.h"
#include "app/NodePalette.h"
#include "app/PanelDock.h"
#include "app/Startup.h"
#include "codegen/CodePanel.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/WindowedLineEdit.h"
#include "graph/GraphScene.h"
#include "graph/GraphView.h"
#include "graph/NodeItem.h"
#include "graph/ProjectFile.h"
#include "graph/SceneWatcher.h"
#include "graph/UndoHistory.h"
#include "support/TestRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

// Answers the window's questions from a script and records what it asked.
struct Script
{
    QStringList openAnswers;
    QStringList saveAnswers;
    QList<QMessageBox::StandardButton> answers;
    QStringList questions;
    QStringList warnings;
    QStringList saveProposals;

    ShellDialogs dialogs()
    {
        return {
            [this](QWidget *, const QString &caption, const QString &, const QString &filter) {
                questions << caption + QLatin1Char('|') + filter;
                return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
            },
            [this](QWidget *, const QString &caption, const QString &dir, const QString &filter) {
                saveProposals << caption + QLatin1Char('|') + dir + QLatin1Char('|') + filter;
                return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
            },
            [this](QWidget *, const QString &title, const QString &text, QMessageBox::StandardButtons,
                   QMessageBox::StandardButton) {
                questions << title + QLatin1Char('|') + text;
                return answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst();
            },
            [this](QWidget *, const QString &title, const QString &text) {
                warnings << title + QLatin1Char('|') + text;
            },
        };
    }
};

QAction *findAction(QMainWindow *window, const QString &menuTitle, const QString &text)
{
    for (QAction *menuAction : window->menuBar()->actions()) {
        if (menuAction->text() != menuTitle || !menuAction->menu())
            continue;
        for (QAction *action : menuAction->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

QStringList entryTexts(QMainWindow *window, const QString &menuTitle)
{
    QStringList texts;
    for (QAction *menuAction : window->menuBar()->actions()) {
        if (menuAction->text() == menuTitle && menuAction->menu()) {
            for (QAction *action : menuAction->menu()->actions())
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
    }
    return texts;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The field of an element's editor: the note under the options by its object name, else the
// first widget of the class.
QWidget *fieldIn(QWidget *editor, const QString &field)
{
    const QString note = QStringLiteral("elementDescription");
    for (QWidget *child : editor->findChildren<QWidget *>()) {
        if (field == note ? child->objectName() == note
                          : child->inherits(field.toLatin1().constData()) && child->objectName() != note)
            return child;
    }
    return nullptr;
}

// The entries a right click on the canvas at the point offers, read from the menu it opens.
QStringList canvasMenuAt(graph::GraphView *view, const QPointF &scenePoint)
{
    QStringList entries;
    auto read = [&entries, view] {
        // The menu of a field inside an element is shown on the canvas, in a proxy of its own.
        QMenu *menu = nullptr;
        const auto items = view->scene()->items();
        for (QGraphicsItem *item : items) {
            auto *proxy = qgraphicsitem_cast<QGraphicsProxyWidget *>(item);
            if (proxy && proxy->isVisible() && qobject_cast<QMenu *>(proxy->widget()))
                menu = static_cast<QMenu *>(proxy->widget());
        }
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            if (action->isVisible() && !action->isSeparator())
                entries << action->text();
        }
        menu->close();
    };
    const QPoint pos = view->mapFromScene(scenePoint);
    // As a right click comes: the press, which focuses a field, before the menu's event.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, pos);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, pos);
    // A menu that runs its own loop is read from inside it; one that only pops up, afterwards.
    QTimer::singleShot(0, view, read);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view->viewport(), &event);
    if (entries.isEmpty())
        read();
    QCoreApplication::processEvents();
    return entries;
}

// Counts how often the project is serialised: every serialisation saves every model.
class CountingModel : public FakeModel
{
public:
    CountingModel()
        : FakeModel(QStringLiteral("Counted"), QStringLiteral("Counted"))
    { }
    QJsonObject save() const override
    {
        ++saves;
        return FakeModel::save();
    }
    static inline int saves = 0;
};

// Right after an add from the palette, with the search field holding a word, the keys act on
// the new element: Delete removes it, and Undo takes the add back, not the word typed.
void keysActOnTheAddedElement(MainWindow *window, const std::function<void()> &add)
{
    graph::GraphScene *scene = window->graphScene();
    auto *search = window->nodePalette()->findChild<QLineEdit *>();
    QVERIFY(search);
    const QString word = search->text();
    QVERIFY(!word.isEmpty());
    const qsizetype before = scene->nodes().size();
    add();
    QCOMPARE(scene->nodes().size(), before + 1);
    QTRY_VERIFY(window->graphView()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QCOMPARE(scene->nodes().size(), before);

    // The add is a step of its own, as after a person's pause.
    QTRY_VERIFY(window->undoHistory()->currentText() == scene->save());
    add();
    QCOMPARE(scene->nodes().size(), before + 1);
    QTRY_VERIFY(window->graphView()->hasFocus());
    QAction *undo = findAction(window, "Edit", "Undo");
    QTRY_VERIFY(undo->isEnabled() && window->undoHistory()->currentText() == scene->save());
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Undo);
    QCOMPARE(scene->nodes().size(), before);
    QCOMPARE(search->text(), word);
}

QModelIndex indexOf(QTreeWidget *tree, QTreeWidgetItem *item)
{
    if (!item->parent())
        return tree->model()->index(tree->indexOfTopLevelItem(item), 0);
    return tree->model()->index(item->parent()->indexOfChild(item), 0, indexOf(tree, item->parent()));
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startUp();
    void mainTabSetting_data();
    void mainTabSetting();
    void tabsThroughViewMenu();
    void dockSettings();
    void collapseExpandAll();
    void menus_data();
    void menus();
    void redoShortcutsListedOnce();
    void shortcuts();
    void zoomControl();
    void zoomLabel_data();
    void zoomLabel();
    void undoRedo();
    void oneSerialisationPerChange();
    void codePageCatchesUpWhenShown();
    void unsavedChanges_data();
    void unsavedChanges();
    void saveAsProposal();
    void saveAsExtension_data();
    void saveAsExtension();
    void failedWriteKeepsFormerFile();
    void saveOverTheSizeLimit();
    void newFileIsPrivate();
    void badFiles_data();
    void badFiles();
    void partialLoadAsksBeforeReplacing();
    void openKeepsPathAfterCancel();
    void openingStartsAFreshHistory();
    void openShowsTheElements_data();
    void openShowsTheElements();
    void longProblemListsStayShort_data();
    void longProblemListsStayShort();
    void paletteDoubleClick();
    void paletteDrop();
    void helpMenu();
    void fieldUndoIsTheProjectsUndo_data();
    void fieldUndoIsTheProjectsUndo();
    void longTextKeepsItsSelectionOnlyWhileShown_data();
    void longTextKeepsItsSelectionOnlyWhileShown();

private:
    std::unique_ptr<MainWindow> makeWindow();
    // A shown window whose palette offers the one type of element.
    std::unique_ptr<MainWindow> windowOfOneType(const QString &type);
    QString path(const QString &name) const { return dir->filePath(name); }

    QTemporaryDir settingsDir;
    std::unique_ptr<QTemporaryDir> dir;
    Script script;
    // Registering the catalogue generates keys: once for all windows but the first.
    std::shared_ptr<graph::ModelRegistry> catalogue;
    std::shared_ptr<graph::ModelRegistry> registry;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    setUpApplication();
    QCOMPARE(QCoreApplication::organizationName(), QString("Tembrix"));
    QCOMPARE(QCoreApplication::applicationName(), QString("Tembrix"));
    QCOMPARE(QCoreApplication::applicationVersion(), QString("1.0"));
    QVERIFY(!QApplication::windowIcon().isNull());
    QVERIFY(QSettings().fileName().startsWith(settingsDir.path()));
    catalogue = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*catalogue);
    // The palette builds one model of every type per window; two types keep windows cheap.
    registry = std::make_shared<graph::ModelRegistry>();
    for (const QString name : {"Text Source", "HEX Result"}) {
        QVERIFY(catalogue->contains(name));
        registry->registerModel(catalogue->category(name), [this, name] { return catalogue->create(name); });
    }
}

void TestMainWindow::init()
{
    QSettings().clear();
    script = Script();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestMainWindow::cleanup()
{
    dir.reset();
}

std::unique_ptr<MainWindow> TestMainWindow::makeWindow()
{
    auto window = std::make_unique<MainWindow>(registry);
    window->setDialogs(script.dialogs());
    return window;
}

void TestMainWindow::startUp()
{
    // As main builds it: the window registers the catalogue itself.
    auto window = std::make_unique<MainWindow>();
    QCOMPARE(window->graphScene()->registry()->names(), catalogue->names());
    QCOMPARE(window->objectName(), QString("MainWindow"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Untitled[*] \u2014 Tembrix"));
    QVERIFY(!window->isWindowModified());
    QVERIFY(window->windowFilePath().isEmpty());
    QCOMPARE(window->pages()->count(), 3);
    QCOMPARE(window->pages()->currentIndex(), 0);
    QCOMPARE(window->pages()->widget(0), static_cast<QWidget *>(window->graphView()));
    QVERIFY(window->tabGroup()->button(0)->isChecked());
    QVERIFY(!window->zoomControl()->isHidden());
    QCOMPARE(window->zoomLevel()->text(), QString("100%"));
    QCOMPARE(window->elementsDock()->objectName(), QString("elementsDock"));
    QCOMPARE(window->infoDock()->objectName(), QString("infoDock"));
    QCOMPARE(window->dockWidgetArea(window->elementsDock()), Qt::LeftDockWidgetArea);
    QCOMPARE(window->dockWidgetArea(window->infoDock()), Qt::RightDockWidgetArea);
    QCOMPARE(window->elementsDock()->expandedWidth, 260);
    QCOMPARE(window->infoDock()->expandedWidth, 360);
    QVERIFY(!window->elementsDock()->isCollapsed());
    QVERIFY(!window->infoDock()->isCollapsed());
    // The catalogue is registered before the scene: every type is in the palette.
    QCOMPARE(
        window->nodePalette()->treeWidget()->topLevelItemCount(),
        window->graphScene()->registry()->categories().isEmpty() ? 0 : [&] {
            QSet<QString> tops;
            for (const QString &c : window->graphScene()->registry()->categories())
                tops.insert(c.section('/', 0, 0));
            return int(tops.size());
        }());
    // Only the main tab is written at start-up; the docks write nothing until they change.
    QCOMPARE(QSettings().allKeys(), QStringList {"mainTabs/page"});
    QCOMPARE(QSettings().value("mainTabs/page").toInt(), 0);
    QVERIFY(!window->undoHistory()->canUndo());
}

void TestMainWindow::mainTabSetting_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("none") << QVariant() << 0;
    QTest::newRow("code") << QVariant(2) << 2;
    QTest::newRow("diagram") << QVariant(1) << 1;
    QTest::newRow("too large") << QVariant(7) << 0;
    QTest::newRow("negative") << QVariant(-1) << 0;
    QTest::newRow("not a number") << QVariant("code") << 0;
}

void TestMainWindow::mainTabSetting()
{
    QFETCH(QVariant, stored);
    QFETCH(int, shown);
    if (stored.isValid())
        QSettings().setValue("mainTabs/page", stored);
    auto window = makeWindow();
    QCOMPARE(window->pages()->currentIndex(), shown);
    QVERIFY(window->tabGroup()->button(shown)->isChecked());
    QCOMPARE(window->zoomControl()->isHidden(), shown != 0);
    QCOMPARE(QSettings().value("mainTabs/page"), QVariant(shown));
}

void TestMainWindow::tabsThroughViewMenu()
{
    auto window = makeWindow();
    const QStringList tabs {"Model", "Diagram", "Code"};
    for (int i : {1, 2, 0}) {
        QAction *entry = findAction(window.get(), "View", tabs.at(i));
        QVERIFY(entry);
        entry->trigger();
        QCOMPARE(window->pages()->currentIndex(), i);
        QVERIFY(window->tabGroup()->button(i)->isChecked());
        QCOMPARE(window->zoomControl()->isHidden(), i != 0);
        QCOMPARE(QSettings().value("mainTabs/page").toInt(), i);
    }
}

void TestMainWindow::dockSettings()
{
    QSettings().setValue("panels/infoDock/collapsed", true);
    auto window = makeWindow();
    QVERIFY(window->infoDock()->isCollapsed());
    QVERIFY(!window->elementsDock()->isCollapsed());
    QAction *info = findAction(window.get(), "View", "Info Panel");
    QAction *elements = findAction(window.get(), "View", "Elements Panel");
    QVERIFY(info && elements);
    QVERIFY(info->isCheckable() && !info->isChecked());
    QVERIFY(elements->isChecked());

    info->trigger();
    QVERIFY(!window->infoDock()->isCollapsed());
    QVERIFY(info->isChecked());
    QCOMPARE(QSettings().value("panels/infoDock/collapsed").toBool(), false);

    // A collapse made elsewhere moves the check mark too.
    window->elementsDock()->setCollapsed(true);
    QVERIFY(!elements->isChecked());
    QCOMPARE(QSettings().value("panels/elementsDock/collapsed").toBool(), true);

    // And the next start reads it back.
    auto again = makeWindow();
    QVERIFY(again->elementsDock()->isCollapsed());
    QVERIFY(!again->infoDock()->isCollapsed());
}

void TestMainWindow::collapseExpandAll()
{
    auto window = makeWindow();
    QAction *all = findAction(window.get(), "View", "Collapse / Expand All Panels");
    QVERIFY(all);
    window->infoDock()->setCollapsed(true);
    all->trigger();
    QVERIFY(window->elementsDock()->isCollapsed());
    QVERIFY(window->infoDock()->isCollapsed());
    all->trigger();
    QVERIFY(!window->elementsDock()->isCollapsed());
    QVERIFY(!window->infoDock()->isCollapsed());
    all->trigger();
    QVERIFY(window->elementsDock()->isCollapsed());
    QVERIFY(window->infoDock()->isCollapsed());
}

void TestMainWindow::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QList<QKeySequence>>("keys");
    using K = QList<QKeySequence>;
    const auto ctrl = [](int key) { return K {QKeySequence(Qt::CTRL | Qt::Key(key))}; };
    QTest::newRow("Load") << "Project" << QStringLiteral("Load\u2026")
                          << QKeySequence::keyBindings(QKeySequence::Open);
    QTest::newRow("Save") << "Project"
                          << "Save" << QKeySequence::keyBindings(QKeySequence::Save);
    QTest::newRow("Save As") << "Project" << QStringLiteral("Save As\u2026")
                             << QKeySequence::keyBindings(QKeySequence::SaveAs);
    QTest::newRow("Undo") << "Edit"
                          << "Undo" << QKeySequence::keyBindings(QKeySequence::Undo);
    QTest::newRow("Delete Selected") << "Edit"
                                     << "Delete Selected" << K {};
    QTest::newRow("Select All") << "Edit"
                                << "Select All" << K {};
    QTest::newRow("Elements Panel") << "View"
                                    << "Elements Panel" << ctrl(Qt::Key_1);
    QTest::newRow("Info Panel") << "View"
                                << "Info Panel" << ctrl(Qt::Key_5);
    QTest::newRow("Model") << "View"
                           << "Model" << ctrl(Qt::Key_2);
    QTest::newRow("Diagram") << "View"
                             << "Diagram" << ctrl(Qt::Key_3);
    QTest::newRow("Code") << "View"
                          << "Code" << ctrl(Qt::Key_4);
    QTest::newRow("Hide details") << "View"
                                  << "Hide Element Details" << ctrl(Qt::Key_BracketLeft);
    QTest::newRow("Show details") << "View"
                                  << "Show Element Details" << ctrl(Qt::Key_BracketRight);
    QTest::newRow("All panels") << "View"
                                << "Collapse / Expand All Panels" << ctrl(Qt::Key_Backslash);
    QTest::newRow("Zoom In") << "View"
                             << "Zoom In" << QKeySequence::keyBindings(QKeySequence::ZoomIn);
    QTest::newRow("Zoom Out") << "View"
                              << "Zoom Out" << QKeySequence::keyBindings(QKeySequence::ZoomOut);
    QTest::newRow("Actual Size") << "View"
                                 << "Actual Size" << ctrl(Qt::Key_0);
    QTest::newRow("About") << "Help"
                           << "About Tembrix" << K {};
    QTest::newRow("Licenses") << "Help" << QStringLiteral("Third-Party Licenses\u2026") << K {};
}

void TestMainWindow::menus()
{
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(QList<QKeySequence>, keys);
    auto window = makeWindow();
    QStringList bar;
    for (QAction *action : window->menuBar()->actions())
        bar << action->text();
    QCOMPARE(bar, (QStringList {"Project", "Edit", "View", "Help"}));

    QAction *action = findAction(window.get(), menu, entry);
    QVERIFY(action);
    QCOMPARE(action->shortcuts(), keys);
    if (entry == QLatin1String("About Tembrix"))
        QCOMPARE(action->menuRole(), QAction::AboutRole);
}

void TestMainWindow::redoShortcutsListedOnce()
{
    auto window = makeWindow();
    QCOMPARE(entryTexts(window.get(), "Edit"),
             (QStringList {"Undo", "Redo", "-", "Delete Selected", "Select All"}));
    QCOMPARE(entryTexts(window.get(), "View"),
             (QStringList {"Elements Panel", "Info Panel", "-", "Model", "Diagram", "Code", "-",
                           "Hide Element Details", "Show Element Details", "-",
                           "Collapse / Expand All Panels", "-", "Zoom In", "Zoom Out", "Actual Size"}));
    QList<QKeySequence> expected {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Redo)) {
        if (!expected.contains(key))
            expected << key;
    }
    const QList<QKeySequence> redo = findAction(window.get(), "Edit", "Redo")->shortcuts();
    QCOMPARE(redo, expected);
    QCOMPARE(redo.count(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)), 1);
}

void TestMainWindow::shortcuts()
{
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    QTest::keySequence(window.get(), QKeySequence(QKeySequence::ZoomIn));
    QCOMPARE(window->zoomLevel()->text(), QString("110%"));
    QTest::keySequence(window.get(), QKeySequence(QKeySequence::ZoomOut));
    QTest::keySequence(window.get(), QKeySequence(QKeySequence::ZoomOut));
    QCOMPARE(window->zoomLevel()->text(), QString("90%"));
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_0));
    QCOMPARE(window->zoomLevel()->text(), QString("100%"));

    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_4));
    QCOMPARE(window->pages()->currentIndex(), 2);
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_2));
    QCOMPARE(window->pages()->currentIndex(), 0);
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_1));
    QVERIFY(window->elementsDock()->isCollapsed());
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_1));
    QVERIFY(!window->elementsDock()->isCollapsed());

    // Undo and redo from the keyboard.
    window->graphScene()->addNode("Text Source", QPointF(0, 0));
    QTRY_VERIFY(window->undoHistory()->canUndo());
    QTest::keySequence(window.get(), QKeySequence(QKeySequence::Undo));
    QCOMPARE(window->graphScene()->nodes().size(), 0);
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QCOMPARE(window->graphScene()->nodes().size(), 1);
}

void TestMainWindow::zoomControl()
{
    auto window = makeWindow();
    auto *control = window->zoomControl();
    QCOMPARE(control->objectName(), QString("zoomControl"));
    QCOMPARE(window->zoomLevel()->objectName(), QString("zoomLevel"));
    QList<QToolButton *> buttons = control->findChildren<QToolButton *>();
    QCOMPARE(buttons.size(), 2);
    QToolButton *out = buttons.at(0)->text() == QStringLiteral("\u2212") ? buttons.at(0) : buttons.at(1);
    QToolButton *in = out == buttons.at(0) ? buttons.at(1) : buttons.at(0);
    QCOMPARE(out->text(), QStringLiteral("\u2212"));
    QCOMPARE(in->text(), QString("+"));

    // The tips name the shortcuts as this platform writes them.
    auto native = [](const QKeySequence &key) { return key.toString(QKeySequence::NativeText); };
    QCOMPARE(out->toolTip(),
             QStringLiteral("Zoom out (%1)").arg(native(QKeySequence(QKeySequence::ZoomOut))));
    QCOMPARE(in->toolTip(), QStringLiteral("Zoom in (%1)").arg(native(QKeySequence(QKeySequence::ZoomIn))));
    QCOMPARE(window->zoomLevel()->toolTip(),
             QStringLiteral("Reset to 100% (%1)").arg(native(QKeySequence(Qt::CTRL | Qt::Key_0))));
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(out), static_cast<QAbstractButton *>(in),
                                    static_cast<QAbstractButton *>(window->zoomLevel())}) {
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(!button->toolTip().contains(QChar(0x2318))
                || QSysInfo::productType() == QLatin1String("macos"));
    }

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseClick(in, Qt::LeftButton);
    QTest::mouseClick(in, Qt::LeftButton);
    QCOMPARE(window->zoomLevel()->text(), QString("125%"));
    QTest::mouseClick(window->zoomLevel(), Qt::LeftButton);
    QCOMPARE(window->zoomLevel()->text(), QString("100%"));
    QTest::mouseClick(out, Qt::LeftButton);
    QCOMPARE(window->zoomLevel()->text(), QString("90%"));
    // Any change of the view's zoom reaches the label.
    window->graphView()->setZoom(0.67);
    QCOMPARE(window->zoomLevel()->text(), QString("67%"));
}

void TestMainWindow::zoomLabel_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("text");
    QTest::newRow("smallest") << 0.25 << "25%";
    QTest::newRow("a third") << 0.33 << "33%";
    QTest::newRow("two thirds") << 0.67 << "67%";
    QTest::newRow("actual") << 1.0 << "100%";
    QTest::newRow("half up") << 0.335 << "34%";
    QTest::newRow("largest") << 3.0 << "300%";
}

void TestMainWindow::zoomLabel()
{
    QFETCH(double, zoom);
    QFETCH(QString, text);
    auto window = makeWindow();
    window->updateZoomLabel(zoom);
    QCOMPARE(window->zoomLevel()->text(), text);
}

void TestMainWindow::undoRedo()
{
    auto window = makeWindow();
    QAction *undo = findAction(window.get(), "Edit", "Undo");
    QAction *redo = findAction(window.get(), "Edit", "Redo");
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    window->graphScene()->addNode("Text Source", QPointF(0, 0));
    QTRY_VERIFY(undo->isEnabled());
    QTRY_VERIFY(window->isWindowModified());
    QCOMPARE(window->windowTitle(), QStringLiteral("Untitled[*] \u2014 Tembrix"));
    QVERIFY(!redo->isEnabled());

    undo->trigger();
    QCOMPARE(window->graphScene()->nodes().size(), 0);
    QVERIFY(redo->isEnabled());
    // Back at the saved state: the mark goes once the watcher has run.
    QTRY_VERIFY(!window->isWindowModified());

    redo->trigger();
    QCOMPARE(window->graphScene()->nodes().size(), 1);
    QTRY_VERIFY(window->isWindowModified());
}

// The modified mark follows the project text the history takes; the title does not serialise
// the project a second time.
void TestMainWindow::oneSerialisationPerChange()
{
    auto counting = std::make_shared<graph::ModelRegistry>();
    counting->registerModel(QStringLiteral("Test"), [] { return std::make_unique<CountingModel>(); });
    MainWindow window(counting);
    window.setDialogs(script.dialogs());
    graph::NodeItem *node = window.graphScene()->addNode("Counted", QPointF(0, 0));
    QVERIFY(node);
    script.saveAnswers << path("counted.flow");
    QVERIFY(window.saveProjectAs());
    QVERIFY(!window.isWindowModified());

    QSignalSpy titleWatcher(window.findChild<SceneWatcher *>(QString(), Qt::FindDirectChildrenOnly),
                            &SceneWatcher::changed);
    QSignalSpy historyWatcher(window.undoHistory()->findChild<SceneWatcher *>(), &SceneWatcher::changed);
    QVERIFY(titleWatcher.isValid() && historyWatcher.isValid());
    // Moved away from the saved state, back onto it, away again.
    for (const auto &[x, modified] : {std::pair {40.0, true}, {0.0, false}, {80.0, true}}) {
        titleWatcher.clear();
        historyWatcher.clear();
        CountingModel::saves = 0;
        node->setPos(x, 0);
        QTRY_VERIFY(!titleWatcher.isEmpty() && !historyWatcher.isEmpty());
        QCOMPARE(CountingModel::saves, 1);
        QCOMPARE(window.isWindowModified(), modified);
    }
    window.undoHistory()->undo();
    QTRY_VERIFY(!window.isWindowModified());
    window.undoHistory()->redo();
    QTRY_VERIFY(window.isWindowModified());
    QVERIFY(window.saveProject());
    QVERIFY(!window.isWindowModified());
    QCOMPARE(readAll(path("counted.flow")), window.graphScene()->save());
}

// A hidden Code page does not generate while the model changes, and catches up when shown.
void TestMainWindow::codePageCatchesUpWhenShown()
{
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *code = window->findChild<CodePanel *>();
    QVERIFY(code);
    window->tabGroup()->button(2)->click();
    QTRY_VERIFY(code->isVisible());
    window->tabGroup()->button(0)->click();
    QVERIFY(!code->isVisible());
    const int generations = code->generations();
    QSignalSpy codeWatcher(code->findChild<SceneWatcher *>(), &SceneWatcher::changed);

    for (int i = 0; i < 3; ++i) {
        window->graphScene()->addNode("HEX Result", QPointF(0, 300 * i));
        QVERIFY(codeWatcher.wait(2000));
    }
    QCOMPARE(code->generations(), generations);
    QVERIFY(!code->code().contains(QLatin1String("HEX Result")));

    window->tabGroup()->button(2)->click();
    QTRY_COMPARE(code->generations(), generations + 1);
    QCOMPARE(code->code().count(QLatin1String("HEX Result")), 3);
}

void TestMainWindow::unsavedChanges_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written");

    for (const QString answer : {"Save", "Discard", "Cancel", "Save fails"}) {
        QTest::addRow("clean, %s", qPrintable(answer)) << "clean" << answer << false << true << false;
        QTest::addRow("modified, %s", qPrintable(answer))
            << "modified" << answer << true << (answer == "Save" || answer == "Discard")
            << (answer == "Save");
        QTest::addRow("untitled, %s", qPrintable(answer))
            << "untitled" << answer << true << (answer == "Save" || answer == "Discard")
            << (answer == "Save");
    }
}

void TestMainWindow::unsavedChanges()
{
    QFETCH(QString, state);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(bool, written);

    auto window = makeWindow();
    const QString project = path("project.flow");
    const QString fresh = path("fresh.flow");
    if (state != "untitled") {
        window->graphScene()->addNode("Text Source", QPointF(0, 0));
        script.saveAnswers << project;
        QVERIFY(window->saveProjectAs());
    }
    const QByteArray before = readAll(project);
    if (state != "clean")
        window->graphScene()->addNode("HEX Result", QPointF(300, 0));
    if (answer == "Save fails") {
        // A folder where the file should go cannot be written.
        if (state == "untitled") {
            script.saveAnswers << path("missing/fresh.flow");
        } else {
            QVERIFY(QFile::remove(project));
            QVERIFY(QDir().mkdir(project));
        }
    } else if (state == "untitled") {
        script.saveAnswers << fresh;
    }
    script.answers << (answer == "Discard"      ? QMessageBox::Discard
                           : answer == "Cancel" ? QMessageBox::Cancel
                                                : QMessageBox::Save);
    script.questions.clear();
    script.saveProposals.clear();

    QCOMPARE(window->close(), closed);
    QCOMPARE(!script.questions.isEmpty(), asked);
    if (asked) {
        const QString name
            = state == "untitled" ? QStringLiteral("this project") : QStringLiteral("project.flow");
        QCOMPARE(script.questions.first(),
                 QStringLiteral("Unsaved changes|Do you want to save the changes to %1?").arg(name));
    }
    // Saving an untitled project goes through the Save As dialog, a titled one does not.
    QCOMPARE(script.saveProposals.size(), asked && answer.startsWith("Save") && state == "untitled" ? 1 : 0);

    const QString target = state == "untitled" ? fresh : project;
    if (written) {
        QCOMPARE(readAll(target), window->graphScene()->save());
        QVERIFY(!window->isWindowModified());
    } else if (state == "untitled") {
        QVERIFY(!QFile::exists(fresh));
    } else if (answer != "Save fails") {
        QCOMPARE(readAll(project), before);
    }
    if (answer == "Save fails" && asked) {
        QCOMPARE(script.warnings.size(), 1);
        QVERIFY(script.warnings.first().startsWith("Save Project|Cannot write "));
        QVERIFY(window->isWindowModified());
    } else {
        QVERIFY(script.warnings.isEmpty());
    }
}

void TestMainWindow::saveAsProposal()
{
    auto window = makeWindow();
    QVERIFY(!window->saveProjectAs());
    QCOMPARE(script.saveProposals,
             QStringList {QStringLiteral("Save Project As|%1/Untitled.flow|Tembrix Projects (*.flow)")
                              .arg(QDir::homePath())});
    script.saveAnswers << path("one.flow");
    QVERIFY(window->saveProjectAs());
    QCOMPARE(window->windowTitle(), QStringLiteral("one.flow[*] \u2014 Tembrix"));
    QCOMPARE(window->windowFilePath(), path("one.flow"));
    // The next Save As proposes the current file; Save writes there without asking.
    QVERIFY(!window->saveProjectAs());
    QCOMPARE(script.saveProposals.last(),
             QStringLiteral("Save Project As|%1|Tembrix Projects (*.flow)").arg(path("one.flow")));
    const qsizetype proposals = script.saveProposals.size();
    window->graphScene()->addNode("Text Source", QPointF(0, 0));
    QVERIFY(window->saveProject());
    QCOMPARE(script.saveProposals.size(), proposals);
    QCOMPARE(readAll(path("one.flow")), window->graphScene()->save());
    // The mark goes at once, before the watcher has fired.
    QVERIFY(!window->isWindowModified());
}

void TestMainWindow::saveAsExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("asked");
    QTest::newRow("extension added") << "plain"
                                     << "" << 0 << "plain.flow" << false;
    QTest::newRow("other case kept") << "Mixed.Flow"
                                     << "" << 0 << "Mixed.Flow" << false;
    QTest::newRow("upper case kept") << "LOUD.FLOW"
                                     << "" << 0 << "LOUD.FLOW" << false;
    QTest::newRow("appended name exists, keep it") << "taken"
                                                   << "taken.flow" << int(QMessageBox::No) << "" << true;
    QTest::newRow("appended name exists, replace")
        << "taken"
        << "taken.flow" << int(QMessageBox::Yes) << "taken.flow" << true;
    // The dialog itself asked about a name typed whole.
    QTest::newRow("typed name exists") << "taken.flow"
                                       << "taken.flow" << 0 << "taken.flow" << false;
}

void TestMainWindow::saveAsExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(int, answer);
    QFETCH(QString, written);
    QFETCH(bool, asked);

    const QByteArray old("old content");
    if (!existing.isEmpty())
        QVERIFY(writeFile(path(existing), old));
    auto window = makeWindow();
    window->graphScene()->addNode("Text Source", QPointF(0, 0));
    script.saveAnswers << path(typed);
    if (answer)
        script.answers << QMessageBox::StandardButton(answer);

    QCOMPARE(window->saveProjectAs(), !written.isEmpty());
    QCOMPARE(script.questions.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(
            script.questions.first(),
            QStringLiteral("Save Project As|%1 already exists. Do you want to replace it?").arg(existing));
    if (written.isEmpty()) {
        QCOMPARE(readAll(path(existing)), old);
        QVERIFY(window->currentProjectPath().isEmpty());
    } else {
        QCOMPARE(readAll(path(written)), window->graphScene()->save());
        QCOMPARE(window->currentProjectPath(), path(written));
    }
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).size(),
             written.isEmpty() || written == existing ? 1 : (existing.isEmpty() ? 1 : 2));
}

void TestMainWindow::failedWriteKeepsFormerFile()
{
    auto window = makeWindow();
    window->graphScene()->addNode("Text Source", QPointF(0, 0));
    script.saveAnswers << path("kept.flow");
    QVERIFY(window->saveProjectAs());
    const QByteArray former = readAll(path("kept.flow"));
    QVERIFY(!former.isEmpty());

    for (int i = 0; i < 6; ++i)
        window->graphScene()->addNode("HEX Result", QPointF(300 * i, 400));
    QVERIFY(window->graphScene()->save().size() > former.size() + 100);

    // A disk that fills up part way: the file size limit stops the write half done.
    struct rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = rlim_t(former.size() + 10);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool result = window->saveProject();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!result);
    // The system's reason, so that the user knows to make room.
    QCOMPARE(
        script.warnings,
        QStringList {"Save Project|Cannot write kept.flow: " + QString::fromLocal8Bit(std::strerror(EFBIG))});
    QCOMPARE(readAll(path("kept.flow")), former);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList {"kept.flow"});
    window->updateWindowTitle();
    QVERIFY(window->isWindowModified());
    QCOMPARE(window->currentProjectPath(), path("kept.flow"));

    // Once there is room again the same save goes through.
    QVERIFY(window->saveProject());
    QCOMPARE(readAll(path("kept.flow")), window->graphScene()->save());
}

// A project that Open would refuse for its size is not written: the file keeps what it had,
// and opening it again gives that back.
void TestMainWindow::saveOverTheSizeLimit()
{
    auto window = makeWindow();
    graph::GraphScene *scene = window->graphScene();
    scene->addNode("Text Source", QPointF(0, 0));
    script.saveAnswers << path("big.flow");
    QVERIFY(window->saveProjectAs());
    const QByteArray former = readAll(path("big.flow"));

    // An ASCII text grows the project text by exactly its length: one byte over the limit.
    scene->setSceneData("filler", QString());
    const qint64 length = graph::ProjectFile::maxFileSize + 1 - scene->save().size();
    scene->setSceneData("filler", QString(length, QLatin1Char('x')));

    QVERIFY(!window->saveProject());
    QCOMPARE(
        script.warnings,
        QStringList {"Save Project|Cannot write big.flow: the project is larger than 256 MB, the most that "
                     "can be opened again. Shorten its largest texts or keys and save again."});
    QCOMPARE(readAll(path("big.flow")), former);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList {"big.flow"});

    // The work is still unsaved, so Open asks before it drops it.
    script.warnings.clear();
    script.answers << QMessageBox::Discard;
    script.openAnswers << path("big.flow");
    window->openProject();
    QVERIFY(script.questions.contains("Unsaved changes|Do you want to save the changes to big.flow?"));
    QVERIFY(script.warnings.isEmpty());
    QCOMPARE(window->currentProjectPath(), path("big.flow"));
    QCOMPARE(scene->save(), former);
    QVERIFY(!window->isWindowModified());
}

void TestMainWindow::newFileIsPrivate()
{
    auto window = makeWindow();
    script.saveAnswers << path("private.flow");
    QVERIFY(window->saveProjectAs());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions perms = QFile::permissions(path("private.flow"));
    QVERIFY(perms & QFileDevice::ReadOwner);
    QVERIFY(perms & QFileDevice::WriteOwner);
    QCOMPARE(perms & others, QFileDevice::Permissions());

    // A file the user already has keeps the permissions they gave it.
    QVERIFY(writeFile(path("shared.flow"), "x"));
    const QFileDevice::Permissions shared
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(path("shared.flow"), shared));
    script.saveAnswers << path("shared.flow");
    QVERIFY(window->saveProjectAs());
    QCOMPARE(QFile::permissions(path("shared.flow")) & (shared | others), shared);
}

void TestMainWindow::badFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("textParts");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("missing") << "missing"
                             << "Open Project" << QStringList {"Cannot read bad.flow"} << false;
    QTest::newRow("a directory") << "directory"
                                 << "Open Project" << QStringList {"Cannot read bad.flow"} << false;
    QTest::newRow("empty") << "empty"
                           << "Open Project"
                           << QStringList {"bad.flow could not be opened:\n\n",
                                           "The file is not a valid project"}
                           << false;
    QTest::newRow("not JSON") << "text"
                              << "Open Project"
                              << QStringList {"bad.flow could not be opened:\n\n",
                                              "The file is not a valid project"}
                              << false;
    QTest::newRow("JSON but no project")
        << "array"
        << "Open Project" << QStringList {"bad.flow could not be opened:", "not a valid project"} << false;
    // Neither may hold the window: a FIFO waits for a writer, a device may never end.
    QTest::newRow("a FIFO") << "fifo"
                            << "Open Project"
                            << QStringList {"Cannot read bad.flow: it is not a regular file"} << false;
    QTest::newRow("a device") << "device"
                              << "Open Project"
                              << QStringList {"Cannot read bad.flow: it is not a regular file"} << false;
    QTest::newRow("too large") << "huge"
                               << "Open Project"
                               << QStringList {"Cannot read bad.flow: it is larger than 256 MB"} << false;
    QTest::newRow("unknown element type") << "unknown"
                                          << "Project partly loaded"
                                          << QStringList {"Some parts of bad.flow could not be loaded:\n\n",
                                                          QStringLiteral("\u201cNo Such Element\u201d")}
                                          << true;
}

void TestMainWindow::badFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QStringList, textParts);
    QFETCH(bool, replaced);

    // A titled project with one element is open, and a second, unsaved edit is discarded
    // by the question that comes first.
    auto window = makeWindow();
    window->graphScene()->addNode("Text Source", QPointF(0, 0));
    script.saveAnswers << path("good.flow");
    QVERIFY(window->saveProjectAs());
    const QByteArray model = window->graphScene()->save();

    const QString bad = path("bad.flow");
    if (kind == "directory") {
        QVERIFY(QDir().mkdir(bad));
    } else if (kind == "empty") {
        QVERIFY(writeFile(bad, ""));
    } else if (kind == "text") {
        QVERIFY(writeFile(bad, "this is not a project\n"));
    } else if (kind == "array") {
        QVERIFY(writeFile(bad, "[1, 2, 3]"));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    } else if (kind == "device") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), bad));
    } else if (kind == "huge") {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(256) * 1024 * 1024 + 1)); // sparse: costs no disk
    } else if (kind == "unknown") {
        QByteArray project = model;
        QVERIFY(writeFile(bad,
                          project.replace("\"name\": \"Text Source\"", "\"name\": \"No Such Element\"")
                              .replace("\"name\":\"Text Source\"", "\"name\":\"No Such Element\"")));
        QVERIFY(readAll(bad) != model);
    }
    script.openAnswers << bad;
    window->openProject();

    QCOMPARE(script.warnings.size(), 1);
    const QString warning = script.warnings.first();
    QVERIFY2(warning.startsWith(title + QLatin1Char('|')), qPrintable(warning));
    for (const QString &part : textParts)
        QVERIFY2(warning.contains(part), qPrintable(warning));

    window->updateWindowTitle();
    QVERIFY(!window->isWindowModified());
    if (replaced) {
        QCOMPARE(window->currentProjectPath(), bad);
        QCOMPARE(window->windowTitle(), QStringLiteral("bad.flow[*] \u2014 Tembrix"));
        QCOMPARE(window->graphScene()->nodes().size(), 0);
    } else {
        // The model, its file and its saved state are as they were.
        QCOMPARE(window->currentProjectPath(), path("good.flow"));
        QCOMPARE(window->windowTitle(), QStringLiteral("good.flow[*] \u2014 Tembrix"));
        QCOMPARE(window->graphScene()->save(), model);
    }
}

void TestMainWindow::partialLoadAsksBeforeReplacing()
{
    auto window = makeWindow();
    window->graphScene()->addNode("Text Source", QPointF(0, 0));
    window->graphScene()->addNode("HEX Result", QPointF(400, 0));
    script.saveAnswers << path("good.flow");
    QVERIFY(window->saveProjectAs());
    QByteArray project = window->graphScene()->save();
    project.replace("\"HEX Result\"", "\"Future Element\"");
    QVERIFY(writeFile(path("partial.flow"), project));

    script.openAnswers << path("partial.flow");
    window->openProject();
    QCOMPARE(script.warnings.size(), 1);
    QVERIFY(script.warnings.first().startsWith("Project partly loaded|"));
    QCOMPARE(window->graphScene()->nodes().size(), 1);
    QCOMPARE(window->currentProjectPath(), path("partial.flow"));

    // Saving over it would drop the unknown element: the user is asked, and No keeps the file.
    script.questions.clear();
    script.answers << QMessageBox::No;
    QVERIFY(!window->saveProject());
    QCOMPARE(script.questions.size(), 1);
    QVERIFY(script.questions.first().startsWith("Save Project|partial.flow was only partly loaded."));
    QCOMPARE(readAll(path("partial.flow")), project);

    // Saving elsewhere asks nothing, and neither does a later save over the original.
    script.saveAnswers << path("elsewhere.flow");
    QVERIFY(window->saveProjectAs());
    QCOMPARE(script.questions.size(), 1);

    script.openAnswers << path("partial.flow");
    window->openProject();
    script.answers << QMessageBox::Yes;
    QVERIFY(window->saveProject());
    QCOMPARE(readAll(path("partial.flow")), window->graphScene()->save());
    script.questions.clear();
    window->graphScene()->addNode("HEX Result", QPointF(400, 300));
    QVERIFY(window->saveProject());
    QVERIFY(script.questions.isEmpty());
}

void TestMainWindow::openKeepsPathAfterCancel()
{
    auto window = makeWindow();
    script.saveAnswers << path("a.flow");
    QVERIFY(window->saveProjectAs());
    // The open dialog starts in the project's folder and a cancelled one changes nothing.
    window->openProject();
    QCOMPARE(script.questions.last(), QStringLiteral("Open Project|Tembrix Projects (*.flow)"));
    QCOMPARE(window->currentProjectPath(), path("a.flow"));

    // An unsaved edit asks first; Cancel stops the open before any dialog.
    window->graphScene()->addNode("Text Source", QPointF(0, 0));
    script.questions.clear();
    script.answers << QMessageBox::Cancel;
    script.openAnswers << path("other.flow");
    window->openProject();
    QCOMPARE(script.questions.size(), 1);
    QCOMPARE(script.openAnswers.size(), 1);
}

void TestMainWindow::openingStartsAFreshHistory()
{
    auto window = makeWindow();
    QAction *undo = findAction(window.get(), "Edit", "Undo");
    window->graphScene()->addNode("Text Source", QPointF(0, 0));
    script.saveAnswers << path("one.flow");
    QVERIFY(window->saveProjectAs());
    const QByteArray opened = readAll(path("one.flow"));

    // More edits, with steps to undo, then the file is opened over them.
    window->graphScene()->addNode("HEX Result", QPointF(400, 0));
    window->graphScene()->addNode("HEX Result", QPointF(400, 300));
    window->undoHistory()->capture();
    QVERIFY(undo->isEnabled());
    script.answers << QMessageBox::Discard;
    script.openAnswers << path("one.flow");
    window->openProject();
    QCOMPARE(window->currentProjectPath(), path("one.flow"));

    // Nothing of the former model can come back under this file's name.
    QVERIFY(!undo->isEnabled());
    QVERIFY(!window->undoHistory()->canRedo());
    undo->trigger();
    QCOMPARE(window->graphScene()->save(), opened);
    QVERIFY(window->saveProject());
    QCOMPARE(readAll(path("one.flow")), opened);
    // The open's own burst of changes records no step either.
    window->undoHistory()->capture();
    QVERIFY(!undo->isEnabled());
}

void TestMainWindow::openShowsTheElements_data()
{
    QTest::addColumn<QList<QPointF>>("places");
    QTest::addColumn<double>("zoomBefore");
    QTest::newRow("built while panned far away") << QList<QPointF> {{1900, 300}, {2150, 420}} << 1.0;
    QTest::newRow("opened while zoomed out") << QList<QPointF> {{1900, 300}, {2150, 420}} << 0.67;
    QTest::newRow("left of and above the origin") << QList<QPointF> {{-2600, -1900}, {-2300, -1700}} << 2.0;
    QTest::newRow("wider than the view") << QList<QPointF> {{-1200, 0}, {1200, 800}, {0, 400}} << 1.0;
}

// Wherever a project was built, opening it shows every element, at no more than 100 %.
void TestMainWindow::openShowsTheElements()
{
    QFETCH(QList<QPointF>, places);
    QFETCH(double, zoomBefore);
    {
        graph::GraphScene built(registry);
        for (const QPointF &place : places)
            built.addNode("Text Source", place);
        QVERIFY(writeFile(path("far.flow"), built.save()));
    }
    auto window = makeWindow();
    window->resize(1400, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    graph::GraphView *view = window->graphView();
    view->setZoom(zoomBefore);
    script.openAnswers << path("far.flow");
    window->openProject();
    QCOMPARE(window->graphScene()->nodes().size(), places.size());
    QVERIFY(view->zoom() <= 1.0);
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    for (graph::NodeItem *node : window->graphScene()->nodes())
        QVERIFY2(shown.contains(node->sceneBoundingRect()),
                 qPrintable(QStringLiteral("%1,%2 not in %3,%4 %5x%6 at %7")
                                .arg(node->pos().x())
                                .arg(node->pos().y())
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height())
                                .arg(view->zoom())));
    if (places.size() == 2)
        QCOMPARE(view->zoom(), 1.0);
}

void TestMainWindow::longProblemListsStayShort_data()
{
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<int>("lines"); // of the list in the message
    QTest::addColumn<QString>("last");
    QTest::newRow("a few") << 3 << 3 << "";
    QTest::newRow("just as many as shown") << 11 << 11 << "";
    QTest::newRow("one more than shown") << 12 << 11 << "and 2 more";
    QTest::newRow("many") << 400 << 11 << "and 390 more";
}

// A project with thousands of problems must not give a message taller than the screen.
void TestMainWindow::longProblemListsStayShort()
{
    QFETCH(int, duplicates);
    QFETCH(int, lines);
    QFETCH(QString, last);
    QByteArray project;
    {
        graph::GraphScene built(registry);
        for (int i = 0; i <= duplicates; ++i)
            built.addNode("HEX Result", QPointF(i * 200, 0),
                          QUuid::fromString(QStringLiteral("{5ca1ab1e-0000-0000-0000-000000000001}")));
        project = built.save();
    }
    QVERIFY(writeFile(path("twins.flow"), project));
    auto window = makeWindow();
    script.openAnswers << path("twins.flow");
    window->openProject();
    QCOMPARE(window->graphScene()->nodes().size(), duplicates + 1);
    QCOMPARE(script.warnings.size(), 1);
    const QStringList text = script.warnings.first().split("\n\n");
    QCOMPARE(text.size(), 2);
    const QStringList listed = text.last().split('\n');
    QCOMPARE(listed.size(), lines);
    QVERIFY(listed.first().startsWith("Two elements share the id"));
    if (!last.isEmpty())
        QCOMPARE(listed.last(), last);
}

void TestMainWindow::paletteDoubleClick()
{
    auto window = makeWindow();
    window->resize(1400, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTreeWidget *tree = window->nodePalette()->treeWidget();
    const QList<QTreeWidgetItem *> rows
        = tree->findItems("Text Source", Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(rows.size(), 1);
    // Expanded at once, not animated: the row is where it will stay.
    tree->setAnimated(false);
    tree->expandItem(rows.first()->parent());
    tree->setAnimated(true);
    QTRY_VERIFY(!tree->visualItemRect(rows.first()).isEmpty());
    const QPoint point = tree->visualItemRect(rows.first()).center();
    QCOMPARE(tree->itemAt(point), rows.first());
    QVERIFY(tree->viewport()->rect().contains(point));
    QSignalSpy activated(window->nodePalette(), &NodePalette::modelActivated);
    // A person's double click follows the press of its first click.
    const auto doubleClick = [&] {
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, point);
    };
    doubleClick();
    QCOMPARE(activated.count(), 1);

    QCOMPARE(window->graphScene()->nodes().size(), 1);
    graph::NodeItem *node = window->graphScene()->nodes().first();
    QCOMPARE(node->model()->name(), QString("Text Source"));
    QVERIFY(node->isSelected());
    const QPointF centre = window->graphView()->mapToScene(window->graphView()->viewport()->rect().center());
    QVERIFY2(QLineF(node->pos(), centre).length() < 200,
             qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                            .arg(node->pos().x())
                            .arg(node->pos().y())
                            .arg(centre.x())
                            .arg(centre.y())));

    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *search = window->nodePalette()->findChild<QLineEdit *>();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("Text"));
    QTRY_VERIFY(!tree->visualItemRect(rows.first()).isEmpty());
    QCOMPARE(tree->itemAt(point), rows.first());
    keysActOnTheAddedElement(window.get(), doubleClick);
}

void TestMainWindow::paletteDrop()
{
    auto window = makeWindow();
    window->resize(1400, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTreeWidget *tree = window->nodePalette()->treeWidget();
    QTreeWidgetItem *row = tree->findItems("HEX Result", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(row);
    // The palette's own payload, dropped on the canvas as a drag would.
    std::unique_ptr<QMimeData> data(tree->model()->mimeData({indexOf(tree, row)}));
    QVERIFY(data);
    QWidget *viewport = window->graphView()->viewport();
    const QPointF at(viewport->width() / 3, viewport->height() / 3);
    const auto dropIt = [&] {
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
    };
    dropIt();

    QCOMPARE(window->graphScene()->nodes().size(), 1);
    QCOMPARE(window->graphScene()->nodes().first()->model()->name(), QString("HEX Result"));

    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *search = window->nodePalette()->findChild<QLineEdit *>();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("HEX"));
    keysActOnTheAddedElement(window.get(), dropIt);
}

void TestMainWindow::helpMenu()
{
    auto window = makeWindow();
    QAction *licences = findAction(window.get(), "Help", QStringLiteral("Third-Party Licenses\u2026"));
    licences->trigger();
    licences->trigger();
    int windows = 0;
    for (QDialog *dialog : window->findChildren<QDialog *>()) {
        if (dialog->windowTitle() == QLatin1String("Third-Party Licenses"))
            ++windows;
    }
    QCOMPARE(windows, 2);

    // About runs modally and is gone when it returns.
    QString seen;
    QTimer::singleShot(0, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal) {
            seen = modal->windowTitle();
            static_cast<QDialog *>(modal)->accept();
        }
    });
    findAction(window.get(), "Help", "About Tembrix")->trigger();
    QCOMPARE(seen, QString("About Tembrix"));
    for (QDialog *dialog : window->findChildren<QDialog *>())
        QVERIFY(dialog->windowTitle() != QLatin1String("About Tembrix"));
}

std::unique_ptr<MainWindow> TestMainWindow::windowOfOneType(const QString &type)
{
    auto types = std::make_shared<graph::ModelRegistry>();
    types->registerModel(catalogue->category(type), [this, type] { return catalogue->create(type); });
    auto window = std::make_unique<MainWindow>(types);
    window->setDialogs(script.dialogs());
    window->resize(1400, 900);
    window->show();
    return window;
}

// Typing into a field of an element, Ctrl+Z in the field and then Ctrl+Z on the canvas: both
// go back through the one project history, so the typed text never comes back by itself.
void TestMainWindow::fieldUndoIsTheProjectsUndo_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("field"); // the class of the field, or the object name of the note
    QTest::addColumn<QString>("typed");
    QTest::newRow("Text Source text") << "Text Source" << "WindowedLineEdit"
                                      << "xyz";
    QTest::newRow("note under the options") << "Text Source"
                                            << "elementDescription"
                                            << "xyz";
    QTest::newRow("spin box") << "Random Bytes"
                              << "QSpinBox"
                              << "7";
    QTest::newRow("plain text field") << "Private Key"
                                      << "QPlainTextEdit"
                                      << "xyz";
}

void TestMainWindow::fieldUndoIsTheProjectsUndo()
{
    QFETCH(QString, type);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    auto window = windowOfOneType(type);
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    graph::GraphScene *scene = window->graphScene();
    graph::GraphView *view = window->graphView();
    graph::NodeItem *node = scene->addNode(type, view->mapToScene(QPoint(60, 60)));
    QVERIFY(node && node->proxy());
    // The element as it stands is where the history starts.
    window->undoHistory()->capture();
    window->undoHistory()->reset();
    const QByteArray before = scene->save();

    QWidget *editor = node->proxy()->widget();
    QWidget *target = fieldIn(editor, field);
    QVERIFY(target);
    const QPointF inField
        = node->proxy()->mapToScene(QPointF(target->mapTo(editor, target->rect().center())));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(inField));
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QTRY_COMPARE(window->undoHistory()->undoCount(), 1);
    const QByteArray afterTyping = scene->save();
    QVERIFY(afterTyping.contains(typed.toUtf8()));

    // Ctrl+Z in the field: the text goes back.
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(QKeySequence::Undo));
    QTRY_COMPARE(scene->save(), before);

    // Ctrl+Z on the canvas has nothing left to undo: the typed text stays gone.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(view->viewport()->width() - 20, view->viewport()->height() - 20));
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(QKeySequence::Undo));
    window->undoHistory()->capture();
    QCOMPARE(scene->save(), before);
    QVERIFY(!window->undoHistory()->canUndo());

    // The field's undo was the project's step: redo brings the typing back, once.
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QCOMPARE(scene->save(), afterTyping);
    QVERIFY(!window->undoHistory()->canRedo());

    // The field's own menu offers no undo of its own, but still its editing entries.
    node = scene->nodes().value(0);
    QVERIFY(node && node->proxy());
    editor = node->proxy()->widget();
    QWidget *again = fieldIn(editor, field);
    QVERIFY(again);
    const QStringList entries = canvasMenuAt(
        view, node->proxy()->mapToScene(QPointF(again->mapTo(editor, again->rect().center()))));
    QVERIFY2(entries.filter(QStringLiteral("Paste")).size() == 1, qPrintable(entries.join(", ")));
    QVERIFY2(entries.filter(QStringLiteral("Undo")).isEmpty(), qPrintable(entries.join(", ")));
    QVERIFY2(entries.filter(QStringLiteral("Redo")).isEmpty(), qPrintable(entries.join(", ")));
}

// Select All in a long text, a look at the Diagram tab and back: the field shows no selection,
// and one key adds one character, which the project's Undo and Redo take back and bring again.
void TestMainWindow::longTextKeepsItsSelectionOnlyWhileShown_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("Text Source text") << "WindowedLineEdit";
    QTest::newRow("note under the options") << "elementDescription";
}

void TestMainWindow::longTextKeepsItsSelectionOnlyWhileShown()
{
    QFETCH(QString, field);
    const QString type = QStringLiteral("Text Source");
    auto window = windowOfOneType(type);
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    graph::GraphScene *scene = window->graphScene();
    graph::GraphView *view = window->graphView();
    graph::NodeItem *node = scene->addNode(type, view->mapToScene(QPoint(60, 60)));
    QVERIFY(node && node->proxy());
    QWidget *editor = node->proxy()->widget();
    auto *edit = qobject_cast<WindowedLineEdit *>(fieldIn(editor, field));
    QVERIFY(edit);
    const QString text(30000, QLatin1Char('a'));
    edit->setWholeText(text);
    QVERIFY(edit->isWindowed());
    window->undoHistory()->capture();
    window->undoHistory()->reset();
    const QByteArray before = scene->save();

    const QPointF inField = node->proxy()->mapToScene(QPointF(edit->mapTo(editor, edit->rect().center())));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(inField));
    QTRY_VERIFY(edit->hasFocus());
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(QKeySequence::SelectAll));
    QVERIFY(edit->hasSelectedText());
    window->tabGroup()->button(1)->click();
    QTRY_VERIFY(!edit->hasFocus());
    window->tabGroup()->button(0)->click();
    QVERIFY(!edit->hasSelectedText());
    edit->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QCOMPARE(edit->wholeText().size(), text.size() + 1);
    QCOMPARE(edit->wholeText(), text + "x");

    QTRY_COMPARE(window->undoHistory()->undoCount(), 1);
    const QByteArray afterTyping = scene->save();
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(QKeySequence::Undo));
    QCOMPARE(scene->save(), before);
    window->undoHistory()->redo();
    QCOMPARE(scene->save(), afterTyping);
}

TEMBRIX_TEST(TestMainWindow)
#include "tst_mainwindow.moc"

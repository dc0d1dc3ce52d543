#include "MainWindow.h"
#include "elements/model/CryptoModel.h"
#include "ui_MainWindow.h"

#include "AboutDialog.h"
#include "NodePalette.h"
#include "PanelDock.h"
#include "codegen/CodePanel.h"
#include "diagram/Diagram.h"
#include "diagram/DiagramPanel.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/catalogue/PublicKey.h"
#include "graph/GraphScene.h"
#include "graph/GraphView.h"
#include "graph/JsonText.h"
#include "graph/ModelRegistry.h"
#include "graph/PlainMessageBox.h"
#include "graph/ProjectFile.h"
#include "graph/SaveLocation.h"
#include "graph/SceneWatcher.h"
#include "graph/UndoHistory.h"
#include "info/InfoPanel.h"
#include "theme/Constants.h"
#include "theme/PanelTheme.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString projectFilter = QStringLiteral("Tembrix Projects (*.flow)");
const QString tabSetting = QStringLiteral("mainTabs/page");

QString nativeShortcut(const QKeySequence &sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

// A message box lists at most this many items and says how many more there are, and cuts
// each line short: a project with thousands of problems would otherwise give a box taller
// than any screen, its buttons out of reach.
constexpr qsizetype listedItems = 10;
constexpr qsizetype longestListedLine = 200;

QString listForMessage(const QStringList &items)
{
    // Naming one more item takes no more room than saying that there is one.
    const bool cut = items.size() > listedItems + 1;
    QStringList lines;
    for (const QString &item : cut ? items.first(listedItems) : items) {
        lines << (item.size() > longestListedLine ? item.first(longestListedLine - 1) + QChar(0x2026) : item);
    }
    if (cut)
        lines << QStringLiteral("and %1 more").arg(items.size() - listedItems);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ShellDialogs ShellDialogs::standard()
{
    return {
        [](QWidget *parent, const QString &caption, const QString &dir, const QString &filter) {
            return QFileDialog::getOpenFileName(parent, caption, dir, filter);
        },
        graph::getSaveFileName,
        graph::plainQuestion,
        graph::plainWarning,
    };
}

namespace {

std::shared_ptr<graph::ModelRegistry> catalogue()
{
    auto registry = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*registry);
    return registry;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : MainWindow(nullptr, parent)
{ }

MainWindow::MainWindow(std::shared_ptr<graph::ModelRegistry> registry, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);

    if (!registry)
        registry = catalogue();

    scene = new graph::GraphScene(registry, this);
    view = new graph::GraphView(scene, nullptr);

    stack = new QStackedWidget;
    stack->addWidget(view);
    stack->addWidget(new DiagramPanel(scene));
    stack->addWidget(new CodePanel(scene));

    QWidget *tabBar = makePanelTitleBar();
    tabs = new QButtonGroup(tabBar);
    const QStringList tabTexts {QStringLiteral("Model"), QStringLiteral("Diagram"), QStringLiteral("Code")};
    for (int i = 0; i < tabTexts.size(); ++i) {
        QPushButton *tab = makePanelTab(tabTexts.at(i));
        tabs->addButton(tab, i);
        static_cast<QHBoxLayout *>(tabBar->layout())->insertWidget(i, tab, 0, Qt::AlignBottom);
    }

    auto *central = new QVBoxLayout(ui->centralwidget);
    central->setContentsMargins(0, 0, 0, 0);
    central->setSpacing(0);
    central->addWidget(tabBar);
    central->addWidget(stack);

    palette = new NodePalette(registry, nullptr);
    connect(palette, &NodePalette::modelActivated, view, &graph::GraphView::createNodeAtCenter);

    elements = new PanelDock(QStringLiteral("Elements"), palette, this);
    elements->setObjectName(QStringLiteral("elementsDock"));
    addDockWidget(Qt::LeftDockWidgetArea, elements);

    auto *infoPanel = new InfoPanel(scene);
    info = new PanelDock(QStringLiteral("Info"), infoPanel, this);
    info->setObjectName(QStringLiteral("infoDock"));
    connect(palette, &NodePalette::modelSelected, infoPanel, &InfoPanel::showModel);
    addDockWidget(Qt::RightDockWidgetArea, info);

    info->titleBarWidget()->ensurePolished();
    tabBar->setFixedHeight(info->titleBarWidget()->sizeHint().height());

    elements->expandedWidth = 260;
    info->expandedWidth = 360;
    elements->restoreSettings(false);
    info->restoreSettings(false);

    QTimer::singleShot(0, this, [this] {
        if (!elements->isCollapsed())
            resizeDocks({elements}, {260}, Qt::Horizontal);
        if (!info->isCollapsed())
            resizeDocks({info}, {360}, Qt::Horizontal);
    });

    buildEditMenu();
    buildViewMenu();
    buildHelpMenu();
    buildZoomControl();

    connect(tabs, &QButtonGroup::idClicked, this, &MainWindow::switchTab);
    bool isNumber = false;
    int page = QSettings().value(tabSetting, 0).toInt(&isNumber);
    if (!isNumber || page < 0 || page >= stack->count())
        page = 0;
    tabs->button(page)->click();

    addZoomEntries();

    setStyleSheet(mainWindowStyleSheet);

    finishProjectMenu();

    savedState = scene->save();
    auto *watcher = new SceneWatcher(scene, this);
    connect(watcher, &SceneWatcher::changed, this, &MainWindow::updateWindowTitle);
    // A move with the mouse is recorded only on release, after the watcher has fired.
    connect(history, &UndoHistory::changed, this, &MainWindow::updateWindowTitle);
    updateWindowTitle();
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::switchTab(int index)
{
    stack->setCurrentIndex(index);
    zoomWidget->setVisible(index == 0);
    QSettings().setValue(tabSetting, index);
}

void MainWindow::buildEditMenu()
{
    QMenu *menu = menuBar()->addMenu(QStringLiteral("Edit"));
    history = new UndoHistory(scene, this);

    QAction *undo = menu->addAction(QStringLiteral("Undo"));
    undo->setShortcuts(QKeySequence::Undo);
    // Key pairs brought back by a step get their saved keys: generating new ones first
    // would only be thrown away.
    connect(undo, &QAction::triggered, history, [this] {
        const KeyGenerationDeferral restoring;
        history->undo();
    });

    QAction *redo = menu->addAction(QStringLiteral("Redo"));
    QList<QKeySequence> redoKeys {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Redo)) {
        if (!redoKeys.contains(key))
            redoKeys.append(key);
    }
    redo->setShortcuts(redoKeys);
    connect(redo, &QAction::triggered, history, [this] {
        const KeyGenerationDeferral restoring;
        history->redo();
    });

    auto updateEnabled = [this, undo, redo] {
        undo->setEnabled(history->canUndo());
        redo->setEnabled(history->canRedo());
    };
    updateEnabled();
    connect(history, &UndoHistory::changed, this, updateEnabled);

    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Delete Selected")), &QAction::triggered, view,
            &graph::GraphView::deleteSelection);
    connect(menu->addAction(QStringLiteral("Select All")), &QAction::triggered, view,
            &graph::GraphView::selectAll);
}

void MainWindow::buildViewMenu()
{
    viewMenu = menuBar()->addMenu(QStringLiteral("View"));

    auto panelEntry = [this](const QString &text, Qt::Key key, PanelDock *dock) {
        QAction *action = viewMenu->addAction(text);
        action->setCheckable(true);
        action->setShortcut(QKeySequence(Qt::CTRL | key));
        action->setChecked(!dock->isCollapsed());
        connect(action, &QAction::triggered, dock, &PanelDock::toggleCollapsed);
        connect(dock, &PanelDock::collapsedChanged, action, [action](bool c) { action->setChecked(!c); });
    };
    panelEntry(QStringLiteral("Elements Panel"), Qt::Key_1, elements);
    panelEntry(QStringLiteral("Info Panel"), Qt::Key_5, info);
    viewMenu->addSeparator();

    const QStringList tabTexts {QStringLiteral("Model"), QStringLiteral("Diagram"), QStringLiteral("Code")};
    const Qt::Key tabKeys[] = {Qt::Key_2, Qt::Key_3, Qt::Key_4};
    for (int i = 0; i < tabTexts.size(); ++i) {
        QAction *action = viewMenu->addAction(tabTexts.at(i));
        action->setShortcut(QKeySequence(Qt::CTRL | tabKeys[i]));
        connect(action, &QAction::triggered, this, [this, i] { tabs->button(i)->click(); });
    }
    viewMenu->addSeparator();

    QAction *hide = viewMenu->addAction(QStringLiteral("Hide Element Details"));
    hide->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    connect(hide, &QAction::triggered, view, [this] { view->setDetailsHidden(true); });
    QAction *show = viewMenu->addAction(QStringLiteral("Show Element Details"));
    show->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
    connect(show, &QAction::triggered, view, [this] { view->setDetailsHidden(false); });
    viewMenu->addSeparator();

    QAction *all = viewMenu->addAction(QStringLiteral("Collapse / Expand All Panels"));
    all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backslash));
    connect(all, &QAction::triggered, this, [this] {
        const bool target = !(elements->isCollapsed() && info->isCollapsed());
        elements->setCollapsed(target);
        info->setCollapsed(target);
    });
    viewMenu->addSeparator();
}

void MainWindow::buildHelpMenu()
{
    QMenu *menu = menuBar()->addMenu(QStringLiteral("Help"));
    QAction *about = menu->addAction(QStringLiteral("About Tembrix"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] {
        AboutDialog dialog(this);
        dialog.exec();
    });
    connect(menu->addAction(QStringLiteral("Third-Party Licenses\u2026")), &QAction::triggered, this,
            [this] { showThirdPartyNotices(this); });
}

void MainWindow::buildZoomControl()
{
    zoomWidget = new QWidget;
    zoomWidget->setObjectName(QStringLiteral("zoomControl"));
    auto *layout = new QHBoxLayout(zoomWidget);
    layout->setContentsMargins(0, 2, 8, 2);
    layout->setSpacing(2);

    // The tips name the shortcuts the way this platform writes them.
    auto *out = new QToolButton;
    out->setText(QStringLiteral("\u2212"));
    out->setToolTip(QStringLiteral("Zoom out (%1)").arg(nativeShortcut(QKeySequence(QKeySequence::ZoomOut))));
    zoomButton = new QPushButton;
    zoomButton->setObjectName(QStringLiteral("zoomLevel"));
    zoomButton->setToolTip(
        QStringLiteral("Reset to 100% (%1)").arg(nativeShortcut(QKeySequence(Qt::CTRL | Qt::Key_0))));
    auto *in = new QToolButton;
    in->setText(QStringLiteral("+"));
    in->setToolTip(QStringLiteral("Zoom in (%1)").arg(nativeShortcut(QKeySequence(QKeySequence::ZoomIn))));
    for (QAbstractButton *button :
         {static_cast<QAbstractButton *>(out), static_cast<QAbstractButton *>(zoomButton),
          static_cast<QAbstractButton *>(in)}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
    }
    statusBar()->addPermanentWidget(zoomWidget, 0);

    connect(out, &QToolButton::clicked, view, &graph::GraphView::zoomOut);
    connect(in, &QToolButton::clicked, view, &graph::GraphView::zoomIn);
    connect(zoomButton, &QPushButton::clicked, view, &graph::GraphView::resetZoom);
    connect(view, &graph::GraphView::zoomChanged, this, &MainWindow::updateZoomLabel);
    updateZoomLabel(view->zoom());
}

void MainWindow::addZoomEntries()
{
    QAction *in = viewMenu->addAction(QStringLiteral("Zoom In"));
    in->setShortcuts(QKeySequence::ZoomIn);
    connect(in, &QAction::triggered, view, &graph::GraphView::zoomIn);
    QAction *out = viewMenu->addAction(QStringLiteral("Zoom Out"));
    out->setShortcuts(QKeySequence::ZoomOut);
    connect(out, &QAction::triggered, view, &graph::GraphView::zoomOut);
    QAction *actual = viewMenu->addAction(QStringLiteral("Actual Size"));
    actual->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(actual, &QAction::triggered, view, &graph::GraphView::resetZoom);
}

void MainWindow::finishProjectMenu()
{
    ui->actionLoad->setText(QStringLiteral("Load\u2026"));
    ui->actionLoad->setShortcuts(QKeySequence::Open);
    ui->actionSave->setShortcuts(QKeySequence::Save);
    auto *saveAs = new QAction(QStringLiteral("Save As\u2026"), this);
    saveAs->setShortcuts(QKeySequence::SaveAs);
    ui->menuProject->addAction(saveAs);
    connect(ui->actionLoad, &QAction::triggered, this, &MainWindow::openProject);
    connect(ui->actionSave, &QAction::triggered, this, &MainWindow::saveProject);
    connect(saveAs, &QAction::triggered, this, &MainWindow::saveProjectAs);
}

void MainWindow::updateZoomLabel(double zoom)
{
    zoomButton->setText(QStringLiteral("%1%").arg(std::lround(zoom * 100)));
}

void MainWindow::updateWindowTitle()
{
    const QString shown
        = projectPath.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(projectPath).fileName();
    setWindowTitle(QStringLiteral("%1[*] \u2014 Tembrix").arg(shown));
    setWindowFilePath(projectPath);
    // The history took this burst's project text already; serialising the scene again for
    // the title would double the cost of every edit of a large project.
    history->captureChange();
    setWindowModified(history->currentText() != savedState);
}

bool MainWindow::maybeSave()
{
    updateWindowTitle();
    if (!isWindowModified())
        return true;
    const QString name
        = projectPath.isEmpty() ? QStringLiteral("this project") : QFileInfo(projectPath).fileName();
    const QMessageBox::StandardButton answer
        = dialogs.question(this, QStringLiteral("Unsaved changes"),
                           QStringLiteral("Do you want to save the changes to %1?").arg(name),
                           QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return projectPath.isEmpty() ? saveProjectAs() : writeProject(projectPath);
    return answer == QMessageBox::Discard;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}

void MainWindow::openProject()
{
    if (!maybeSave())
        return;
    const QString dir = projectPath.isEmpty() ? QDir::homePath() : QFileInfo(projectPath).absolutePath();
    const QString path = dialogs.openFileName(this, QStringLiteral("Open Project"), dir, projectFilter);
    if (path.isEmpty())
        return;
    loadProjectFile(path);
}

bool MainWindow::loadProjectFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QByteArray content;
    if (const QString unreadable = graph::ProjectFile::readFile(path, content); !unreadable.isEmpty()) {
        dialogs.warning(this, QStringLiteral("Open Project"), unreadable);
        return false;
    }
    // Long texts are read where the file holds them, straight into the editors that keep them,
    // rather than through the copies Qt's parser would make of them.
    auto longStrings = std::make_unique<graph::LongStringReader>(content);
    // A file that is no project at all must not cost the user the model they have, so
    // the text is checked in full before the model is cleared.
    QString problem;
    std::optional<QJsonObject> project = graph::GraphScene::readProject(longStrings->shortened(), &problem);
    if (!project) {
        dialogs.warning(this, QStringLiteral("Open Project"),
                        QStringLiteral("%1 could not be opened:\n\n%2").arg(name, problem));
        return false;
    }
    QStringList problems = buildProject(*project);
    project.reset();
    QByteArray text = scene->save();
    // Should any value have been kept as it was read, without its long text, the project is
    // read again the plain way: nothing of the file may be lost.
    if (longStrings->heldIn(text)) {
        longStrings.reset();
        problems = buildProject(graph::GraphScene::readProject(content).value_or(QJsonObject()));
        text = scene->save();
    }
    longStrings.reset();
    content.clear();
    // Wherever the project was built, the user sees it at once.
    view->showAllElements();
    projectPath = path;
    savedState = std::move(text);
    // Open and Save meet at one limit: the user learns now, not at the first save, that what
    // the file holds cannot be saved as it is.
    if (savedState.size() > graph::ProjectFile::maxFileSize)
        problems << QStringLiteral("As it would be saved, the project is larger than %1 MB, the most that "
                                   "can be opened again: it cannot be saved until its largest texts or "
                                   "keys are shortened")
                        .arg(graph::ProjectFile::maxFileSize / (1024 * 1024));
    // Undo must not bring the former project back under this file's name.
    history->reset(savedState);
    partlyLoadedPath = problems.isEmpty() ? QString() : path;
    updateWindowTitle();
    if (!problems.isEmpty())
        dialogs.warning(this, QStringLiteral("Project partly loaded"),
                        QStringLiteral("Some parts of %1 could not be loaded:\n\n%2")
                            .arg(name, listForMessage(problems)));
    return true;
}

QStringList MainWindow::buildProject(const QJsonObject &project)
{
    scene->clear();
    QStringList problems;
    {
        const KeyGenerationDeferral restoring;
        problems = scene->loadProject(project);
    }
    // What no diagram of this project can show would only be written back with every save.
    return problems << Diagram::dropUnusableLayout(*scene);
}

bool MainWindow::saveProject()
{
    return projectPath.isEmpty() ? saveProjectAs() : writeProject(projectPath);
}

bool MainWindow::saveProjectAs()
{
    const QString proposed
        = projectPath.isEmpty() ? QDir::homePath() + QStringLiteral("/Untitled.flow") : projectPath;
    QString path = dialogs.saveFileName(this, QStringLiteral("Save Project As"), proposed, projectFilter);
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QStringLiteral(".flow"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".flow");
        // The dialog asked about the name as typed, not about this one.
        if (QFileInfo::exists(path)) {
            const QMessageBox::StandardButton answer
                = dialogs.question(this, QStringLiteral("Save Project As"),
                                   QStringLiteral("%1 already exists. Do you want to replace it?")
                                       .arg(QFileInfo(path).fileName()),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes)
                return false;
        }
    }
    return writeProject(path);
}

bool MainWindow::writeProject(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (!partlyLoadedPath.isEmpty() && QFileInfo(path) == QFileInfo(partlyLoadedPath)) {
        const QMessageBox::StandardButton answer = dialogs.question(
            this, QStringLiteral("Save Project"),
            QStringLiteral(
                "%1 was only partly loaded. Saving replaces it without the parts that could not be "
                "loaded. Do you want to replace it?")
                .arg(name),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
    }

    const QByteArray bytes = scene->save();
    // Open refuses a larger file: writing it would strand the work in a file that cannot be
    // opened again, so the file on disk stays as it was and the work stays in the window.
    if (bytes.size() > graph::ProjectFile::maxFileSize) {
        dialogs.warning(this, QStringLiteral("Save Project"),
                        QStringLiteral("Cannot write %1: the project is larger than %2 MB, the most that "
                                       "can be opened again. Shorten its largest texts or keys and save "
                                       "again.")
                            .arg(name, QString::number(graph::ProjectFile::maxFileSize / (1024 * 1024))));
        return false;
    }
    // The project holds private keys as entered: a new file is for its owner only.
    QString reason;
    if (!graph::ProjectFile::writeFile(path, bytes, &reason)) {
        dialogs.warning(this, QStringLiteral("Save Project"), graph::cannotWriteMessage(name, reason));
        return false;
    }
    projectPath = path;
    savedState = bytes;
    partlyLoadedPath.clear();
    updateWindowTitle();
    return true;
}

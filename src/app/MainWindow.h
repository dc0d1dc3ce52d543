#pragma once

#include <QMainWindow>
#include <QMessageBox>

#include <functional>
#include <memory>

namespace Ui {
class MainWindow;
}
namespace graph {
class GraphScene;
class GraphView;
class ModelRegistry;
} // namespace graph
class NodePalette;
class PanelDock;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class SceneWatcher;
class UndoHistory;

// The modal questions the window asks; replaceable so that they can be answered
// without a person at the screen.
struct ShellDialogs
{
    std::function<QString(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)>
        openFileName;
    std::function<QString(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)>
        saveFileName;
    std::function<QMessageBox::StandardButton(QWidget *parent, const QString &title, const QString &text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)>
        question;
    std::function<void(QWidget *parent, const QString &title, const QString &text)> warning;

    static ShellDialogs standard();
};

// The one window: Model, Diagram and Code tabs, the Elements and Info docks, the menus,
// the zoom control, project files and the unsaved-changes question.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Registers the whole element catalogue into a registry of its own.
    explicit MainWindow(QWidget *parent = nullptr);
    // Uses a registry that is already filled (one registration serves many windows).
    explicit MainWindow(std::shared_ptr<graph::ModelRegistry> registry, QWidget *parent = nullptr);
    ~MainWindow() override;

    void openProject();
    bool saveProject();
    bool saveProjectAs();
    bool writeProject(const QString &path);
    bool maybeSave();
    void updateWindowTitle();
    void updateZoomLabel(double zoom);

    void setDialogs(ShellDialogs replacement) { dialogs = std::move(replacement); }

    // For the shell's own tests and tools.
    graph::GraphScene *graphScene() const { return scene; }
    graph::GraphView *graphView() const { return view; }
    NodePalette *nodePalette() const { return palette; }
    PanelDock *elementsDock() const { return elements; }
    PanelDock *infoDock() const { return info; }
    QStackedWidget *pages() const { return stack; }
    QButtonGroup *tabGroup() const { return tabs; }
    QWidget *zoomControl() const { return zoomWidget; }
    QPushButton *zoomLevel() const { return zoomButton; }
    UndoHistory *undoHistory() const { return history; }
    QString currentProjectPath() const { return projectPath; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildEditMenu();
    void buildViewMenu();
    void buildHelpMenu();
    void buildZoomControl();
    void addZoomEntries();
    void finishProjectMenu();
    void switchTab(int index);
    bool loadProjectFile(const QString &path);
    // Clears the scene and builds a checked project into it; returns the problems met.
    QStringList buildProject(const QJsonObject &project);

    QString projectPath;
    QByteArray savedState;
    Ui::MainWindow *ui;
    graph::GraphScene *scene;

    graph::GraphView *view = nullptr;
    QStackedWidget *stack = nullptr;
    QButtonGroup *tabs = nullptr;
    NodePalette *palette = nullptr;
    PanelDock *elements = nullptr;
    PanelDock *info = nullptr;
    UndoHistory *history = nullptr;
    QMenu *viewMenu = nullptr;
    QWidget *zoomWidget = nullptr;
    QPushButton *zoomButton = nullptr;
    ShellDialogs dialogs = ShellDialogs::standard();
    // Set after a partial load: saving over that file drops what could not be loaded.
    QString partlyLoadedPath;
};

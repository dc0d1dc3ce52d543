#pragma once

#include <QDockWidget>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QMainWindow;
class QPainter;
class QStackedWidget;
class QToolButton;

// The arrow glyph of the collapse button and of the collapsed strip.
void drawDoubleChevron(QPainter *painter, const QPointF &point, bool pointsLeft, const QColor &color);

// The 30-pixel strip a collapsed dock shows: the panel's name written downwards.
class CollapsedStrip : public QWidget
{
public:
    explicit CollapsedStrip(QWidget *parent = nullptr);

    std::function<void()> onClick;
    bool onRight = false;
    QString text;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// A side dock with the shared dark title bar, one tab per page, and a collapsed state
// kept in the settings under its object name.
class PanelDock : public QDockWidget
{
    Q_OBJECT
public:
    PanelDock(const QString &title, QWidget *content, QMainWindow *window);

    void addPage(const QString &title, QWidget *content);
    bool isCollapsed() const { return collapsed; }
    void restoreSettings(bool collapsedByDefault);
    QString settingsKey(const QString &entry) const;
    void updateCollapseButton();

    // The width restored on expanding; set before restoreSettings.
    int expandedWidth = 280;

Q_SIGNALS:
    void collapsedChanged(bool collapsed);

public Q_SLOTS:
    void setCollapsed(bool collapsed);
    void toggleCollapsed();
    void showPage(int index);

private:
    QMainWindow *window;
    QStackedWidget *stack;
    QButtonGroup *tabs;
    QStringList titles;
    QWidget *titleBar;
    QWidget *emptyTitleBar;
    QToolButton *collapseButton;
    CollapsedStrip *strip;
    bool collapsed = false;
};

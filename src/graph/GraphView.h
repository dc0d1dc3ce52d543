#pragma once

#include <QGraphicsView>
#include <QPointF>
#include <QPointer>

#include <array>
#include <optional>

namespace graph {

class GraphScene;
class NodeItem;

// The model canvas: zoom ladder, panning, element drops, menus and output saving.
class GraphView : public QGraphicsView
{
    Q_OBJECT
public:
    static constexpr std::array<double, 14> zoomSteps {0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1.0,
                                                       1.1,  1.25, 1.5, 1.75, 2.0,  2.5, 3.0};

    explicit GraphView(GraphScene *scene, QWidget *parent = nullptr);

    double zoom() const;
    // Adds an element centred on the point, on a free spot that the view shows whole.
    void createNodeAt(const QString &modelName, const QPointF &scenePoint);
    void showSearchPopup(const QPoint &globalPoint, const QPointF &scenePoint);
    // Brings every element into view at the largest zoom step up to 100 % that shows them all
    // (the smallest step when none does); a hidden view does it when it is next shown.
    void showAllElements();

    // The file suffix proposed for an output value, from its port label and bytes.
    static QString outputSuffix(const QString &label, const QByteArray &value);
    // The proposed base name: the description, else the label, made file-safe.
    static QString outputBaseName(const QString &description, const QString &label);
    // Replaces the file atomically; false when the old file had to stay, with the system's reason.
    static bool writeOutput(const QString &path, const QByteArray &value, QString *reason = nullptr);

Q_SIGNALS:
    void zoomChanged(double zoom);

public Q_SLOTS:
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void resetZoom();
    void createNodeAtCenter(const QString &modelName);
    void deleteSelection();
    void selectAll();
    void setDetailsHidden(bool hidden);
    void saveOutput(graph::NodeItem *node, int port);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    bool editorHasFocus() const;
    QPointF newElementPosition(NodeItem *node, const QPointF &centre) const;
    std::optional<QPointF> nearestFreeSpotInView(NodeItem *node, const QPointF &corner,
                                                 const QRectF &shown) const;
    void fitElements();

    QPointer<GraphScene> m_scene;
    bool m_centred = false;
    bool m_fitPending = false;
};

} // namespace graph

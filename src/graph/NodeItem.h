#pragma once

#include "NodeModel.h"

#include <QFont>
#include <QGraphicsObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

class QGraphicsProxyWidget;

namespace graph {

class GraphScene;

struct PortRef
{
    PortType type = PortType::In;
    int index = 0;
    friend bool operator==(const PortRef &, const PortRef &) = default;
};

class NodeItem;

// A port of a particular element, as a wire drag finds it under the pointer.
struct PortHit
{
    NodeItem *node = nullptr;
    PortRef port;
};

// One placed element: owns its model and shows its parameter editor.
class NodeItem : public QGraphicsObject
{
    Q_OBJECT
public:
    enum { Type = UserType + 1 };

    static constexpr double headerHeight = 28;
    static constexpr double rowHeight = 24;
    static constexpr double bottomMargin = 5;
    static constexpr double editorTop = 30;

    NodeItem(std::unique_ptr<NodeModel> model, const QUuid &id);
    ~NodeItem() override;

    int type() const override { return Type; }

    NodeModel *model() const { return m_model.get(); }
    QUuid id() const { return m_id; }
    bool isCollapsed() const { return m_collapsed; }
    bool isHiddenInDiagram() const { return m_hiddenInDiagram; }
    QSizeF size() const { return m_size; }
    // The status strip at the bottom: its height (0 when none is shown) and its lines,
    // the last one cut short with an ellipsis when the message is too long for the strip.
    double statusStripHeight() const { return m_stripHeight; }
    QStringList statusLines() const { return m_statusLines; }
    bool isStatusCut() const { return m_statusCut; }
    QRectF sceneRectangle() const { return QRectF(pos(), m_size); }

    void layout();
    std::optional<PortRef> portAt(const QPointF &point, double radius) const;
    QPointF portPosition(PortType type, int index) const;
    void setCollapsed(bool collapsed);
    void setHiddenInDiagram(bool hidden);
    void setHighlightedPort(const std::optional<PortRef> &port);
    std::optional<PortRef> highlightedPort() const { return m_highlightedPort; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    QRectF detailsButtonRect() const { return QRectF(m_size.width() - 23, 6, 18, 18); }
    QRectF diagramButtonRect() const { return detailsButtonRect().translated(-20, 0); }
    bool isHovered() const { return m_hovered; }
    bool isDetailsButtonHovered() const { return m_detailsButtonHovered; }
    bool isDiagramButtonHovered() const { return m_diagramButtonHovered; }
    bool isDraggingWire() const { return m_draggingWire; }
    QGraphicsProxyWidget *proxy() const { return m_proxy; }

    // The fonts of port labels and status messages, and of the caption.
    static QFont labelFont();
    static QFont titleFont();

    // Rising z values for pressed elements, shared by all of them.
    static inline double topZ = 1.0;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    GraphScene *graphScene() const;

    std::unique_ptr<NodeModel> m_model;
    QUuid m_id;
    QGraphicsProxyWidget *m_proxy = nullptr;
    QSizeF m_size;
    double m_stripHeight = 0;
    QStringList m_statusLines;
    bool m_statusCut = false;
    double m_inLabelWidth = 0;
    double m_outLabelWidth = 0;
    bool m_hovered = false;
    bool m_detailsButtonHovered = false;
    bool m_diagramButtonHovered = false;
    bool m_hiddenInDiagram = false;
    bool m_collapsed = false;
    bool m_draggingWire = false;
    // The press went to a header button: its release must not select.
    bool m_buttonPressed = false;
    std::optional<PortRef> m_highlightedPort;
};

} // namespace graph

#pragma once

#include <QGraphicsItem>
#include <QPainterPath>

namespace graph {

class NodeItem;

// The curve shared by wires and by the wire being dragged.
QPainterPath wirePath(const QPointF &start, const QPointF &end);

// One connection from (element, output) to (element, input).
class WireItem : public QGraphicsItem
{
public:
    enum { Type = UserType + 2 };

    WireItem(NodeItem *from, int outIndex, NodeItem *to, int inIndex);
    ~WireItem() override;

    int type() const override { return Type; }

    NodeItem *from() const { return m_from; }
    int outIndex() const { return m_outIndex; }
    NodeItem *to() const { return m_to; }
    int inIndex() const { return m_inIndex; }
    const QPainterPath &path() const { return m_path; }

    void updatePath();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    bool isHovered() const { return m_hovered; }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    NodeItem *m_from;
    int m_outIndex;
    NodeItem *m_to;
    int m_inIndex;
    QPainterPath m_path;
    bool m_hovered = false;
};

} // namespace graph

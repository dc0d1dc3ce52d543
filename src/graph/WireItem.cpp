#include "WireItem.h"

#include "GraphScene.h"
#include "NodeItem.h"
#include "theme/CanvasTheme.h"

#include <QPainter>
#include <QPainterPathStroker>

namespace graph {

QPainterPath wirePath(const QPointF &start, const QPointF &end)
{
    const double handle = std::max(std::abs(end.x() - start.x()) * 0.5, 40.0);
    QPainterPath path(start);
    path.cubicTo(QPointF(start.x() + handle, start.y()), QPointF(end.x() - handle, end.y()), end);
    return path;
}

WireItem::WireItem(NodeItem *from, int outIndex, NodeItem *to, int inIndex)
    : m_from(from)
    , m_outIndex(outIndex)
    , m_to(to)
    , m_inIndex(inIndex)
{
    setFlag(ItemIsSelectable);
    setAcceptHoverEvents(true);
    setZValue(-1);
    updatePath();
}

WireItem::~WireItem()
{
    if (auto *owner = qobject_cast<GraphScene *>(scene()))
        owner->itemLeaving(this);
}

QVariant WireItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSceneChange) {
        if (auto *owner = qobject_cast<GraphScene *>(scene()))
            owner->itemLeaving(this);
    }
    return QGraphicsItem::itemChange(change, value);
}

void WireItem::updatePath()
{
    prepareGeometryChange();
    m_path = wirePath(m_from->mapToScene(m_from->portPosition(PortType::Out, m_outIndex)),
                      m_to->mapToScene(m_to->portPosition(PortType::In, m_inIndex)));
}

QRectF WireItem::boundingRect() const
{
    return m_path.boundingRect().adjusted(-8, -8, 8, 8);
}

QPainterPath WireItem::shape() const
{
    QPainterPathStroker stroker;
    stroker.setWidth(12);
    return stroker.createStroke(m_path);
}

void WireItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    if (isSelected()) {
        painter->setPen(QPen(canvasLook::activeWireHalo, 9, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        painter->drawPath(m_path);
    }
    const QColor colour = m_hovered || isSelected() ? canvasLook::activeWire : canvasLook::wire;
    painter->setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter->drawPath(m_path);
}

void WireItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    m_hovered = true;
    update();
}

void WireItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    m_hovered = false;
    update();
}

} // namespace graph

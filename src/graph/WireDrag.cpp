#include "WireDrag.h"

#include "GraphScene.h"
#include "WireItem.h"
#include "theme/CanvasTheme.h"

#include <QGraphicsPathItem>
#include <QPen>
#include <QScopeGuard>

#include <utility>

namespace graph {

// The dashed curve under the pointer. Whoever takes it out of the scene, the drag
// hears of it and stops pointing at it.
class DragPathItem : public QGraphicsPathItem
{
public:
    explicit DragPathItem(WireDrag *owner)
        : m_owner(owner)
    { }
    ~DragPathItem() override
    {
        if (WireDrag *owner = std::exchange(m_owner, nullptr))
            owner->forgetPath();
    }
    void release() { m_owner = nullptr; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override
    {
        if (change == ItemSceneChange && scene()) {
            if (WireDrag *owner = std::exchange(m_owner, nullptr))
                owner->forgetPath();
        }
        return QGraphicsPathItem::itemChange(change, value);
    }

private:
    WireDrag *m_owner;
};

WireDrag::WireDrag(GraphScene &scene)
    : m_scene(scene)
{ }

WireDrag::~WireDrag()
{
    if (m_path)
        m_path->release();
}

QGraphicsPathItem *WireDrag::path() const
{
    return m_path;
}

void WireDrag::start(NodeItem *node, const PortRef &port, const QPointF &scenePoint)
{
    if (!node || !m_scene.m_links.contains(node))
        return;
    if (m_dragging)
        end();
    NodeItem *anchor = node;
    PortRef anchorPort = port;
    if (port.type == PortType::In) {
        if (WireItem *wire = m_scene.wireInto(node, port.index)) {
            anchor = wire->from();
            anchorPort = PortRef {PortType::Out, wire->outIndex()};
            m_liftedWire = wire;
            wire->hide();
            wire->from()->update();
            node->update();
        }
    }
    m_source = anchor;
    m_port = anchorPort;
    m_pressed = node;
    m_dragging = true;
    m_path = new DragPathItem(this);
    m_path->setPen(QPen(canvasLook::draggedWire, 2, Qt::DashLine, Qt::RoundCap, Qt::BevelJoin));
    m_path->setBrush(Qt::NoBrush);
    m_path->setZValue(1e9);
    m_scene.addItem(m_path);
    drawPath(scenePoint);
    setHoverTarget(portUnder(scenePoint));
}

void WireDrag::update(const QPointF &scenePoint)
{
    if (!m_dragging || !m_path)
        return;
    drawPath(scenePoint);
    setHoverTarget(portUnder(scenePoint));
}

void WireDrag::drawPath(const QPointF &scenePoint)
{
    const QPointF anchor = m_source->mapToScene(m_source->portPosition(m_port.type, m_port.index));
    m_path->setPath(m_port.type == PortType::Out ? wirePath(anchor, scenePoint)
                                                 : wirePath(scenePoint, anchor));
}

void WireDrag::finish(const QPointF &scenePoint)
{
    const std::optional<PortHit> target = portUnder(scenePoint);
    if (!m_dragging || !target) {
        WireItem *lifted = m_dragging ? std::exchange(m_liftedWire, nullptr) : nullptr;
        end();
        removeHeldWire(lifted);
        return;
    }
    const bool fromOutput = m_port.type == PortType::Out;
    NodeItem *from = fromOutput ? m_source : target->node;
    const int outIndex = fromOutput ? m_port.index : target->port.index;
    NodeItem *to = fromOutput ? target->node : m_source;
    const int inIndex = fromOutput ? target->port.index : m_port.index;
    if (m_liftedWire && m_liftedWire->to() == to && m_liftedWire->inIndex() == inIndex) {
        end(); // put back where it was: nothing changed
        return;
    }
    WireItem *lifted = std::exchange(m_liftedWire, nullptr);
    end();
    removeHeldWire(lifted);
    m_scene.connectPorts(from, outIndex, to, inIndex);
}

void WireDrag::end()
{
    setHoverTarget(std::nullopt);
    if (DragPathItem *path = std::exchange(m_path, nullptr)) {
        path->release();
        delete path;
    }
    if (WireItem *lifted = std::exchange(m_liftedWire, nullptr)) {
        lifted->show();
        lifted->from()->update();
        lifted->to()->update();
    }
    m_dragging = false;
    m_source = nullptr;
    m_pressed = nullptr;
}

// Taking a wire off an input never shoves the neighbours of the element that lost it.
void WireDrag::removeHeldWire(WireItem *wire)
{
    if (!wire)
        return;
    ++m_scene.m_placementHold;
    const auto release = qScopeGuard([this] { --m_scene.m_placementHold; });
    m_scene.removeWire(wire);
}

std::optional<PortHit> WireDrag::portUnder(const QPointF &scenePoint) const
{
    if (!m_dragging)
        return std::nullopt;
    for (NodeItem *node : std::as_const(m_scene.m_nodes)) {
        if (node == m_source)
            continue;
        const std::optional<PortRef> port = node->portAt(node->mapFromScene(scenePoint), 12);
        if (!port || port->type == m_port.type)
            continue;
        if (m_port.type == PortType::Out ? m_scene.reaches(node, m_source) : m_scene.reaches(m_source, node))
            continue;
        return PortHit {node, *port};
    }
    return std::nullopt;
}

void WireDrag::setHoverTarget(const std::optional<PortHit> &target)
{
    NodeItem *next = target ? target->node : nullptr;
    if (m_hoverTarget && m_hoverTarget != next)
        m_hoverTarget->setHighlightedPort(std::nullopt);
    m_hoverTarget = next;
    if (next)
        next->setHighlightedPort(target->port);
}

void WireDrag::forgetNode(NodeItem *node)
{
    if (m_hoverTarget == node)
        m_hoverTarget = nullptr;
    if (m_dragging && (node == m_source || node == m_pressed))
        end();
}

void WireDrag::forgetWire(WireItem *wire)
{
    if (wire == m_liftedWire)
        m_liftedWire = nullptr;
}

void WireDrag::forgetPath()
{
    if (DragPathItem *path = std::exchange(m_path, nullptr))
        path->release();
    end();
}

} // namespace graph

#pragma once

#include "NodeItem.h"

#include <QPointF>

#include <optional>

class QGraphicsPathItem;

namespace graph {

class GraphScene;
class WireItem;
class DragPathItem;

// Dragging a new wire from a port to a port of the other side. A wire picked up
// from an input stays in place, hidden, until the drop decides its fate, so that
// putting it back changes nothing.
class WireDrag
{
public:
    explicit WireDrag(GraphScene &scene);
    ~WireDrag();
    WireDrag(const WireDrag &) = delete;
    WireDrag &operator=(const WireDrag &) = delete;

    void start(NodeItem *node, const PortRef &port, const QPointF &scenePoint);
    void update(const QPointF &scenePoint);
    void finish(const QPointF &scenePoint);
    // Abandons the drag: the path goes and a lifted wire is shown again.
    void end();

    std::optional<PortHit> portUnder(const QPointF &scenePoint) const;
    void setHoverTarget(const std::optional<PortHit> &target);

    bool isActive() const { return m_dragging; }
    QGraphicsPathItem *path() const;
    NodeItem *hoverTarget() const { return m_hoverTarget; }
    WireItem *liftedWire() const { return m_liftedWire; }

    // What leaves the scene is never referred to again; losing either end ends the drag.
    void forgetNode(NodeItem *node);
    void forgetWire(WireItem *wire);
    void forgetPath();

private:
    void drawPath(const QPointF &scenePoint);
    void removeHeldWire(WireItem *wire);

    GraphScene &m_scene;
    NodeItem *m_source = nullptr;
    PortRef m_port;
    // The element whose port was pressed: the source, or the target of a lifted wire.
    NodeItem *m_pressed = nullptr;
    bool m_dragging = false;
    DragPathItem *m_path = nullptr;
    NodeItem *m_hoverTarget = nullptr;
    WireItem *m_liftedWire = nullptr;
};

} // namespace graph

#pragma once

#include "ModelRegistry.h"
#include "NodeItem.h"

#include <QGraphicsScene>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QUuid>

#include <memory>

namespace graph {

class WireItem;

// Holds the placed elements and their wires, keeps the graph rules and moves
// values along the wires.
class GraphScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit GraphScene(std::shared_ptr<ModelRegistry> registry, QObject *parent = nullptr);
    ~GraphScene() override;

    NodeItem *addNode(const QString &typeName, const QPointF &position, const QUuid &id = QUuid());
    WireItem *connectPorts(NodeItem *from, int outIndex, NodeItem *to, int inIndex);
    void transmit(WireItem *wire);
    void removeWire(WireItem *wire);
    void removeNode(NodeItem *node);
    void deleteSelected();
    void clear();

    bool reaches(NodeItem *start, NodeItem *target) const;
    WireItem *wireInto(NodeItem *node, int inIndex) const;
    bool isPortConnected(NodeItem *node, PortType type, int index) const;
    // The wires that start (Out) or end (In) at an element, in creation order.
    QList<WireItem *> wiresAt(NodeItem *node, PortType type) const;

    void setSceneData(const QString &key, const QJsonValue &value);
    const QJsonObject &sceneData() const { return m_sceneData; }

    QList<NodeItem *> nodes() const { return m_nodes; }
    const QList<WireItem *> &wires() const { return m_wires; }
    NodeItem *nodeById(const QUuid &id) const { return m_nodesById.value(id); }
    std::shared_ptr<ModelRegistry> registry() const { return m_registry; }
    bool isLoading() const { return m_loading; }

    // Placement on element rectangles.
    void nodeGeometryChanged(NodeItem *node);
    void resolveOverlap(NodeItem *node);
    QPointF freePosition(NodeItem *node, const QPointF &desired) const;

Q_SIGNALS:
    void nodeAdded(graph::NodeItem *node);
    void nodeRemoved(const QUuid &id);
    void wireAdded(graph::WireItem *wire);
    void wireRemoved();
    void nodeMoved(graph::NodeItem *node);
    void nodeChanged(graph::NodeItem *node);
    void sceneDataChanged();

private:
    struct Links
    {
        QList<WireItem *> in;
        QList<WireItem *> out;
    };
    enum class Delivery { ToSurvivors, None };

    void removeWireImpl(WireItem *wire, Delivery delivery, NodeItem *leaving);
    void removeNodeImpl(NodeItem *node, Delivery delivery);
    void outputChanged(NodeItem *node, int port);
    void drainPropagation();

    std::shared_ptr<ModelRegistry> m_registry;
    QList<NodeItem *> m_nodes;
    QList<WireItem *> m_wires;
    QHash<QUuid, NodeItem *> m_nodesById;
    QHash<QUuid, int> m_idUses;
    QHash<NodeItem *, Links> m_links;
    QJsonObject m_sceneData;
    bool m_loading = false;
    // While set, growing elements do not push their neighbours.
    int m_placementHold = 0;

    // Outputs announced but not yet delivered downstream, per element.
    QHash<NodeItem *, QList<int>> m_pendingPorts;
    QList<NodeItem *> m_pendingOrder;
    bool m_propagating = false;

    friend class NodeItem;
};

} // namespace graph

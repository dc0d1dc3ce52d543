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
#include <optional>

class QGraphicsPathItem;

namespace graph {

class WireItem;

// Holds the placed elements and their wires, keeps the graph rules and moves
// values along the wires.
class GraphScene : public QGraphicsScene
{
    Q_OBJECT
public:
    // Whether a load separates elements that overlap: a project file does, an
    // undo snapshot is put back exactly as it was.
    enum class Placement { SeparateOverlaps, AsSaved };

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

    // The project text; the same bytes for an unchanged scene.
    QByteArray save() const;
    // Adds a project to what the scene holds and returns the problems met. A text
    // that is not a project leaves the scene untouched and sets *ok to false.
    QStringList load(const QByteArray &text, bool *ok = nullptr,
                     Placement placement = Placement::SeparateOverlaps);
    // The project object of a text, checked as load() checks it before touching the
    // scene; nothing, and the message load() would give, when it is not a project.
    static std::optional<QJsonObject> readProject(const QByteArray &text, QString *problem = nullptr);
    // load() of a file's content; a file that cannot be read is a failed load.
    QStringList loadFile(const QString &path, bool *ok = nullptr);
    static const QHash<QString, QString> &formerTypeNames();
    // Makes the scene hold exactly the given project text (an undo snapshot),
    // keeping the elements that did not change. False when it is not a project.
    bool replaceContent(const QByteArray &text);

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

    // Dragging a wire from a port to a port of the other side.
    void startWireDrag(NodeItem *node, const PortRef &port, const QPointF &scenePoint);
    void updateWireDrag(const QPointF &scenePoint);
    void finishWireDrag(const QPointF &scenePoint);
    struct PortHit
    {
        NodeItem *node = nullptr;
        PortRef port;
    };
    std::optional<PortHit> portUnder(const QPointF &scenePoint) const;
    void setHoverTarget(const std::optional<PortHit> &target);
    bool isDraggingWire() const { return m_dragging; }
    QGraphicsPathItem *dragPath() const { return m_dragPath; }
    NodeItem *hoverTarget() const { return m_hoverTarget; }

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
    void drawDragPath(const QPointF &scenePoint);
    void endWireDrag();
    void removeHeldWire(WireItem *wire);
    bool restoreByDifference(const QJsonObject &root);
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

    NodeItem *m_dragSource = nullptr;
    PortRef m_dragPort;
    bool m_dragging = false;
    QGraphicsPathItem *m_dragPath = nullptr;
    NodeItem *m_hoverTarget = nullptr;
    // A wire lifted off an input stays in place, hidden, until the drop decides
    // its fate, so that putting it back changes nothing.
    WireItem *m_liftedWire = nullptr;

    friend class NodeItem;
};

} // namespace graph

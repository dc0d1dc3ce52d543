#pragma once

#include "ModelRegistry.h"
#include "NodeItem.h"

#include <QGraphicsScene>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QUuid>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsPathItem;

namespace graph {

class WireItem;
class WireDrag;

// Holds the placed elements and their wires, keeps the graph rules and moves
// values along the wires.
class GraphScene : public QGraphicsScene
{
    Q_OBJECT
public:
    // Whether a load moves elements stacked on the spot of another apart: a project file
    // does, an undo snapshot is put back exactly as it was.
    enum class Placement { SeparateStacked, AsSaved };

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
    // The walk behind reaches, over any links: appendNext(node, stack) pushes the elements that
    // node feeds, so that wires as they would stand can be walked too.
    template<typename AppendNext>
    static bool reachesAlong(NodeItem *start, NodeItem *target, AppendNext appendNext);
    WireItem *wireInto(NodeItem *node, int inIndex) const;
    bool isPortConnected(NodeItem *node, PortType type, int index) const;
    // The wires that start (Out) or end (In) at an element, in creation order.
    QList<WireItem *> wiresAt(NodeItem *node, PortType type) const;

    // The project text (ProjectFile); the same bytes for an unchanged scene.
    QByteArray save() const;
    // Adds a project to what the scene holds and returns the problems met. A text
    // that is not a project leaves the scene untouched and sets *ok to false.
    QStringList load(const QByteArray &text, bool *ok = nullptr,
                     Placement placement = Placement::SeparateStacked);
    // The project object of a text, checked as load() checks it before touching the
    // scene; nothing, and the message load() would give, when it is not a project.
    static std::optional<QJsonObject> readProject(const QByteArray &text, QString *problem = nullptr);
    // load() of a project that readProject gave, without reading its text again.
    QStringList loadProject(const QJsonObject &project, Placement placement = Placement::SeparateStacked);
    // load() of a file's content; a file that cannot be read, is not a regular file or
    // is too large to be a project is a failed load.
    QStringList loadFile(const QString &path, bool *ok = nullptr);
    static const QHash<QString, QString> &formerTypeNames();
    // Makes the scene hold exactly the given project text (an undo snapshot),
    // keeping the elements that did not change (SnapshotRestore). False when it is
    // not a project. *exact, when given, tells whether the scene now saves as the text.
    bool replaceContent(const QByteArray &text, bool *exact = nullptr);

    void setSceneData(const QString &key, const QJsonValue &value);
    const QJsonObject &sceneData() const { return m_sceneData; }

    QList<NodeItem *> nodes() const { return m_nodes; }
    const QList<WireItem *> &wires() const { return m_wires; }
    NodeItem *nodeById(const QUuid &id) const { return m_nodesById.value(id); }
    std::shared_ptr<ModelRegistry> registry() const { return m_registry; }
    bool isLoading() const { return m_loading; }

    // Placement on element rectangles.
    // Two elements whose top left corners lie closer than this on both axes look like one: the
    // later hides the caption of the earlier.
    static constexpr double stackedDistance = 28;
    static bool onOneSpot(const QPointF &a, const QPointF &b)
    {
        return std::abs(a.x() - b.x()) < stackedDistance && std::abs(a.y() - b.y()) < stackedDistance;
    }
    void nodeGeometryChanged(NodeItem *node);
    void resolveOverlap(NodeItem *node);
    // The room a free position keeps from the elements beside it, and from those above and below.
    static constexpr double sideRoom = 40;
    static constexpr double rowRoom = 24;
    QPointF freePosition(NodeItem *node, const QPointF &desired) const;
    // The same search with the blocking element found by the caller: the last one, in list
    // order, other than the element, whose rectangle meets the given one.
    using BlockerSearch = std::function<NodeItem *(NodeItem *node, const QRectF &rect)>;
    static QPointF freePosition(NodeItem *node, const QPointF &desired, const BlockerSearch &lastBlocker);

    // Dragging a wire from a port to a port of the other side (WireDrag).
    void startWireDrag(NodeItem *node, const PortRef &port, const QPointF &scenePoint);
    void updateWireDrag(const QPointF &scenePoint);
    void finishWireDrag(const QPointF &scenePoint);
    using PortHit = graph::PortHit;
    std::optional<PortHit> portUnder(const QPointF &scenePoint) const;
    void setHoverTarget(const std::optional<PortHit> &target);
    bool isDraggingWire() const;
    QGraphicsPathItem *dragPath() const;
    NodeItem *hoverTarget() const;

    // Moving elements with the mouse, from press to release: one edit, not one per pause.
    void beginElementMove(NodeItem *node);
    void endElementMove(NodeItem *node);
    bool isMovingElements() const;

    // A position on the canvas: the nearest point inside the scene rectangle.
    QPointF canvasPosition(const QPointF &position) const;

Q_SIGNALS:
    void nodeAdded(graph::NodeItem *node);
    void nodeRemoved(const QUuid &id);
    void wireAdded(graph::WireItem *wire);
    void wireRemoved();
    void nodeMoved(graph::NodeItem *node);
    void nodeChanged(graph::NodeItem *node);
    void sceneDataChanged();
    // A move of elements with the mouse has ended.
    void elementMoveFinished();

private:
    struct Links
    {
        QList<WireItem *> in;
        QList<WireItem *> out;
    };
    enum class Delivery { ToSurvivors, None };
    // Whether the scene deletes an item it drops, or whoever took it out of the scene keeps it.
    enum class Fate { Delete, Kept };

    // Called by the items when they leave the scene by any other way than the scene's own.
    void itemLeaving(NodeItem *node);
    void itemLeaving(WireItem *wire);

    // The graph rules a new wire must keep; the search for a cycle is left out only where the
    // caller knows that no path leads back from the target to the source.
    enum class CycleCheck { Search, KnownAcyclic };
    bool connectable(NodeItem *from, int outIndex, NodeItem *to, int inIndex,
                     CycleCheck cycleCheck = CycleCheck::Search) const;
    // A listed wire, not yet carrying its source's value.
    WireItem *makeWire(NodeItem *from, int outIndex, NodeItem *to, int inIndex);
    void deliver(WireItem *wire);
    void dropWire(WireItem *wire, Delivery delivery, NodeItem *leaving, Fate fate);
    void dropNode(NodeItem *node, Delivery delivery, Fate fate);
    void outputChanged(NodeItem *node, int port);
    void propagate();
    void drainPropagation();
    void holdPropagation();
    void releasePropagation();

    // While one lives, the scene is loading: elements do not push their neighbours and
    // announced outputs wait; its end hands them on, then placement resumes.
    class Rebuild
    {
    public:
        explicit Rebuild(GraphScene &scene);
        ~Rebuild();
        Q_DISABLE_COPY_MOVE(Rebuild)

    private:
        GraphScene &scene;
    };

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

    // Outputs announced but not yet delivered downstream, per element, and wires
    // made without a delivery whose source must still hand its value over.
    QHash<NodeItem *, QList<int>> m_pendingPorts;
    QList<NodeItem *> m_pendingOrder;
    QList<WireItem *> m_pendingWires;
    // While set, announced outputs wait: a restore delivers them once, at its end.
    int m_propagationHold = 0;
    bool m_propagating = false;

    std::unique_ptr<WireDrag> m_wireDrag;
    NodeItem *m_movingNode = nullptr;

    friend class NodeItem;
    friend class WireItem;
    friend class WireDrag;
    friend class ProjectFile;
    friend class ProjectLoader;
    friend class SnapshotRestore;
};

template<typename AppendNext>
bool GraphScene::reachesAlong(NodeItem *start, NodeItem *target, AppendNext appendNext)
{
    QList<NodeItem *> stack {start};
    QSet<NodeItem *> visited;
    while (!stack.isEmpty()) {
        NodeItem *node = stack.takeLast();
        if (node == target)
            return true;
        if (visited.contains(node))
            continue;
        visited.insert(node);
        appendNext(node, stack);
    }
    return false;
}

} // namespace graph

#include "GraphScene.h"

#include "JsonText.h"
#include "ProjectFile.h"
#include "ProjectLoader.h"
#include "SnapshotRestore.h"
#include "WireDrag.h"
#include "WireItem.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace graph {

GraphScene::GraphScene(std::shared_ptr<ModelRegistry> registry, QObject *parent)
    : QGraphicsScene(parent)
    , m_registry(std::move(registry))
    , m_wireDrag(std::make_unique<WireDrag>(*this))
{
    setSceneRect(-50000, -50000, 100000, 100000);
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

GraphScene::~GraphScene()
{
    const bool wasBlocked = blockSignals(true);
    ++m_placementHold;
    m_wireDrag->end();
    while (!m_nodes.isEmpty())
        dropNode(m_nodes.last(), Delivery::None, Fate::Delete);
    m_sceneData = QJsonObject();
    blockSignals(wasBlocked);
}

NodeItem *GraphScene::addNode(const QString &typeName, const QPointF &position, const QUuid &id)
{
    std::unique_ptr<NodeModel> model = m_registry ? m_registry->create(typeName) : nullptr;
    if (!model)
        return nullptr;
    NodeModel *rawModel = model.get();
    auto *node = new NodeItem(std::move(model), id);
    addItem(node);
    node->setPos(position);
    m_nodes.append(node);
    m_nodesById.insert(node->id(), node);
    ++m_idUses[node->id()];
    m_links.insert(node, Links());
    connect(rawModel, &NodeModel::outputChanged, this, [this, node](int port) { outputChanged(node, port); });
    connect(rawModel, &NodeModel::appearanceChanged, this, [this, node] { Q_EMIT nodeChanged(node); });
    node->layout();
    Q_EMIT nodeAdded(node);
    return node;
}

bool GraphScene::connectable(NodeItem *from, int outIndex, NodeItem *to, int inIndex,
                             CycleCheck cycleCheck) const
{
    if (!from || !to || from == to || !m_links.contains(from) || !m_links.contains(to))
        return false;
    if (outIndex < 0 || unsigned(outIndex) >= from->model()->portCount(PortType::Out))
        return false;
    if (inIndex < 0 || unsigned(inIndex) >= to->model()->portCount(PortType::In))
        return false;
    return cycleCheck == CycleCheck::KnownAcyclic || !reaches(to, from);
}

WireItem *GraphScene::connectPorts(NodeItem *from, int outIndex, NodeItem *to, int inIndex)
{
    if (!connectable(from, outIndex, to, inIndex))
        return nullptr;
    if (WireItem *existing = wireInto(to, inIndex)) {
        if (existing->from() == from && existing->outIndex() == outIndex)
            return existing;
        removeWire(existing);
    }
    WireItem *wire = makeWire(from, outIndex, to, inIndex);
    deliver(wire);
    Q_EMIT wireAdded(wire);
    return wire;
}

WireItem *GraphScene::makeWire(NodeItem *from, int outIndex, NodeItem *to, int inIndex)
{
    auto *wire = new WireItem(from, outIndex, to, inIndex);
    addItem(wire);
    m_wires.append(wire);
    m_links[from].out.append(wire);
    m_links[to].in.append(wire);
    from->update();
    to->update();
    return wire;
}

void GraphScene::transmit(WireItem *wire)
{
    if (wire && m_wires.contains(wire))
        deliver(wire);
}

void GraphScene::deliver(WireItem *wire)
{
    wire->to()->model()->setInput(wire->inIndex(), wire->from()->model()->output(wire->outIndex()));
}

void GraphScene::removeWire(WireItem *wire)
{
    // Compared as a pointer first: a wire that is already gone is never read.
    if (wire && m_wires.contains(wire))
        dropWire(wire, Delivery::ToSurvivors, nullptr, Fate::Delete);
}

void GraphScene::dropWire(WireItem *wire, Delivery delivery, NodeItem *leaving, Fate fate)
{
    NodeItem *from = wire->from();
    NodeItem *to = wire->to();
    const int inIndex = wire->inIndex();
    m_wireDrag->forgetWire(wire);
    m_links[from].out.removeOne(wire);
    m_links[to].in.removeOne(wire);
    m_wires.removeOne(wire);
    m_pendingWires.removeOne(wire);
    if (fate == Fate::Delete) {
        removeItem(wire);
        delete wire;
    }
    from->update();
    to->update();
    // An element on its way out never recomputes.
    if (delivery == Delivery::ToSurvivors && to != leaving)
        to->model()->setInput(inIndex, std::nullopt);
    Q_EMIT wireRemoved();
}

void GraphScene::removeNode(NodeItem *node)
{
    if (node && m_links.contains(node))
        dropNode(node, Delivery::ToSurvivors, Fate::Delete);
}

void GraphScene::dropNode(NodeItem *node, Delivery delivery, Fate fate)
{
    ++m_placementHold;
    const auto release = qScopeGuard([this] { --m_placementHold; });

    const Links links = m_links.value(node);
    for (WireItem *wire : links.in) {
        if (m_links.value(node).in.contains(wire))
            dropWire(wire, delivery, node, Fate::Delete);
    }
    for (WireItem *wire : links.out) {
        if (m_links.value(node).out.contains(wire))
            dropWire(wire, delivery, node, Fate::Delete);
    }
    m_wireDrag->forgetNode(node);
    if (m_movingNode == node)
        m_movingNode = nullptr;
    // A model that stays with whoever took its item hands the scene nothing more.
    disconnect(node->model(), nullptr, this, nullptr);

    const QUuid id = node->id();
    // Clearing removes from the end: found there at once.
    if (!m_nodes.isEmpty() && m_nodes.constLast() == node)
        m_nodes.removeLast();
    else
        m_nodes.removeOne(node);
    m_links.remove(node);
    m_pendingPorts.remove(node);
    m_pendingOrder.removeAll(node);
    if (--m_idUses[id] <= 0) {
        m_idUses.remove(id);
        m_nodesById.remove(id);
    } else if (m_nodesById.value(id) == node) {
        // Another element carries the same id: keep it findable.
        for (auto it = m_nodes.crbegin(); it != m_nodes.crend(); ++it) {
            if ((*it)->id() == id) {
                m_nodesById.insert(id, *it);
                break;
            }
        }
    }
    if (fate == Fate::Delete) {
        removeItem(node);
        delete node;
    }
    Q_EMIT nodeRemoved(id);
}

// QGraphicsScene::clear, removeItem and delete reach items without asking the
// scene; the items report it so that no list keeps a pointer to them.
void GraphScene::itemLeaving(NodeItem *node)
{
    if (m_links.contains(node))
        dropNode(node, Delivery::ToSurvivors, Fate::Kept);
}

void GraphScene::itemLeaving(WireItem *wire)
{
    const auto it = m_links.constFind(wire->from());
    if (it != m_links.constEnd() && it->out.contains(wire))
        dropWire(wire, Delivery::ToSurvivors, nullptr, Fate::Kept);
}

void GraphScene::deleteSelected()
{
    const auto firstPass = selectedItems();
    for (QGraphicsItem *item : firstPass) {
        if (auto *wire = qgraphicsitem_cast<WireItem *>(item))
            removeWire(wire);
    }
    const auto secondPass = selectedItems();
    for (QGraphicsItem *item : secondPass) {
        if (auto *node = qgraphicsitem_cast<NodeItem *>(item))
            removeNode(node);
    }
}

void GraphScene::clear()
{
    // Nobody stays, so nobody needs to hear that its inputs went away.
    ++m_placementHold;
    while (!m_nodes.isEmpty())
        dropNode(m_nodes.last(), Delivery::None, Fate::Delete);
    --m_placementHold;
    m_sceneData = QJsonObject();
}

bool GraphScene::reaches(NodeItem *start, NodeItem *target) const
{
    if (!start || !target)
        return false;
    return reachesAlong(start, target, [this](NodeItem *node, QList<NodeItem *> &stack) {
        const auto it = m_links.constFind(node);
        if (it == m_links.constEnd())
            return;
        for (WireItem *wire : it->out)
            stack.append(wire->to());
    });
}

WireItem *GraphScene::wireInto(NodeItem *node, int inIndex) const
{
    const auto it = m_links.constFind(node);
    if (it == m_links.constEnd())
        return nullptr;
    for (WireItem *wire : it->in) {
        if (wire->inIndex() == inIndex)
            return wire;
    }
    return nullptr;
}

bool GraphScene::isPortConnected(NodeItem *node, PortType type, int index) const
{
    const auto it = m_links.constFind(node);
    if (it == m_links.constEnd())
        return false;
    const bool in = type == PortType::In;
    const auto &list = in ? it->in : it->out;
    // A wire lifted by a drag already looks gone.
    WireItem *lifted = m_wireDrag->liftedWire();
    return std::any_of(list.cbegin(), list.cend(), [&](WireItem *wire) {
        return wire != lifted && (in ? wire->inIndex() : wire->outIndex()) == index;
    });
}

QList<WireItem *> GraphScene::wiresAt(NodeItem *node, PortType type) const
{
    const auto it = m_links.constFind(node);
    if (it == m_links.constEnd())
        return {};
    return type == PortType::In ? it->in : it->out;
}

void GraphScene::setSceneData(const QString &key, const QJsonValue &value)
{
    const QJsonValue before = m_sceneData.value(key);
    const bool remove
        = value.isNull() || value.isUndefined() || (value.isObject() && value.toObject().isEmpty());
    if (remove)
        m_sceneData.remove(key);
    else
        m_sceneData.insert(key, value);
    if (m_sceneData.value(key) != before)
        Q_EMIT sceneDataChanged();
}

// Values move downstream in topological order: an element passes its outputs on
// only after every changed input has arrived. Handing each value on depth-first
// would evaluate an element reached along several paths once per path (a costly
// derivation behind a diamond runs again and again) and recurse as deep as the
// graph is long; scheduled, each affected element evaluates once per changed input.
void GraphScene::outputChanged(NodeItem *node, int port)
{
    if (!m_links.contains(node))
        return;
    auto it = m_pendingPorts.find(node);
    if (it == m_pendingPorts.end()) {
        m_pendingPorts.insert(node, {port});
        m_pendingOrder.append(node);
    } else if (!it->contains(port)) {
        it->append(port);
    }
    propagate();
}

void GraphScene::propagate()
{
    if (m_propagating || m_propagationHold > 0)
        return;
    m_propagating = true;
    const auto done = qScopeGuard([this] { m_propagating = false; });
    drainPropagation();
}

void GraphScene::drainPropagation()
{
    while (!m_pendingOrder.isEmpty() || !m_pendingWires.isEmpty()) {
        // Everything downstream of the changed elements and of the sources of
        // undelivered wires, with its in-degree counted over wires inside that
        // part of the graph.
        QList<NodeItem *> affected = m_pendingOrder;
        QHash<NodeItem *, int> inDegree;
        for (NodeItem *root : std::as_const(affected))
            inDegree.insert(root, 0);
        for (WireItem *wire : std::as_const(m_pendingWires)) {
            if (!inDegree.contains(wire->from())) {
                inDegree.insert(wire->from(), 0);
                affected.append(wire->from());
            }
        }
        for (qsizetype i = 0; i < affected.size(); ++i) {
            for (WireItem *wire : std::as_const(m_links[affected[i]].out)) {
                auto found = inDegree.find(wire->to());
                if (found == inDegree.end()) {
                    inDegree.insert(wire->to(), 1);
                    affected.append(wire->to());
                } else {
                    ++*found;
                }
            }
        }

        QList<NodeItem *> ready;
        for (NodeItem *node : std::as_const(affected)) {
            if (inDegree.value(node) == 0)
                ready.append(node);
        }
        QList<NodeItem *> announced;
        for (qsizetype next = 0; next < ready.size(); ++next) {
            NodeItem *node = ready[next];
            if (!m_links.contains(node))
                continue;
            const QList<WireItem *> outgoing = m_links.value(node).out;
            const bool changed = m_pendingPorts.contains(node);
            const QList<int> ports = changed ? m_pendingPorts.take(node) : QList<int>();
            if (changed)
                m_pendingOrder.removeOne(node);
            for (WireItem *wire : outgoing) {
                const bool undelivered = m_pendingWires.removeOne(wire);
                if ((undelivered || ports.contains(wire->outIndex())) && m_links.contains(node)
                    && m_links[node].out.contains(wire))
                    deliver(wire);
            }
            if (changed)
                announced.append(node);
            for (WireItem *wire : outgoing) {
                auto found = inDegree.find(wire->to());
                if (found != inDegree.end() && --*found == 0)
                    ready.append(wire->to());
            }
        }
        // Downstream elements are announced before the ones that fed them.
        for (auto it = announced.crbegin(); it != announced.crend(); ++it) {
            if (m_links.contains(*it))
                Q_EMIT nodeChanged(*it);
        }
    }
}

void GraphScene::holdPropagation()
{
    ++m_propagationHold;
}

void GraphScene::releasePropagation()
{
    if (--m_propagationHold == 0)
        propagate();
}

GraphScene::Rebuild::Rebuild(GraphScene &owner)
    : scene(owner)
{
    scene.m_loading = true;
    ++scene.m_placementHold;
    scene.holdPropagation();
}

GraphScene::Rebuild::~Rebuild()
{
    scene.releasePropagation();
    scene.m_loading = false;
    --scene.m_placementHold;
}

void GraphScene::nodeGeometryChanged(NodeItem *node)
{
    const auto it = m_links.constFind(node);
    if (it == m_links.constEnd())
        return;
    for (WireItem *wire : it->in)
        wire->updatePath();
    for (WireItem *wire : it->out)
        wire->updatePath();
    Q_EMIT nodeMoved(node);
}

QPointF GraphScene::canvasPosition(const QPointF &position) const
{
    const QRectF bounds = sceneRect();
    auto clamp = [](double value, double low, double high) {
        return std::clamp(std::isnan(value) ? 0.0 : value, low, high);
    };
    return QPointF(clamp(position.x(), bounds.left(), bounds.right()),
                   clamp(position.y(), bounds.top(), bounds.bottom()));
}

QPointF GraphScene::freePosition(NodeItem *node, const QPointF &desired) const
{
    return freePosition(node, desired, [this](NodeItem *self, const QRectF &rect) {
        NodeItem *blocker = nullptr;
        for (NodeItem *other : m_nodes) {
            if (other != self && other->sceneRectangle().intersects(rect))
                blocker = other;
        }
        return blocker;
    });
}

QPointF GraphScene::freePosition(NodeItem *node, const QPointF &desired, const BlockerSearch &lastBlocker)
{
    QRectF candidate(desired, node ? node->size() : QSizeF());
    for (int step = 0; step < 100; ++step) {
        NodeItem *blocker = lastBlocker(node, candidate.adjusted(-sideRoom, -rowRoom, sideRoom, rowRoom));
        if (!blocker)
            break;
        candidate.moveTop(blocker->sceneRectangle().bottom() + rowRoom);
    }
    return candidate.topLeft();
}

void GraphScene::resolveOverlap(NodeItem *start)
{
    if (m_loading || m_placementHold > 0 || !m_links.contains(start))
        return;
    QList<NodeItem *> queue {start};
    int moves = 0;
    while (!queue.isEmpty() && moves < 200) {
        NodeItem *pushing = queue.takeFirst();
        const QRectF p = pushing->sceneRectangle();
        const QRectF grown = p.adjusted(-40, -24, 40, 24);
        for (NodeItem *other : m_nodes) {
            if (other == pushing || other == start)
                continue;
            const QRectF g = other->sceneRectangle();
            if (!g.intersects(grown))
                continue;
            const double dx
                = g.center().x() >= p.center().x() ? p.right() + 40 - g.left() : -(g.right() + 40 - p.left());
            const double dy
                = g.center().y() < p.top() ? -(g.bottom() + 24 - p.top()) : p.bottom() + 24 - g.top();
            if (std::abs(dy) * 1.5 >= std::abs(dx))
                other->moveBy(dx, 0);
            else
                other->moveBy(0, dy);
            ++moves;
            if (!queue.contains(other))
                queue.append(other);
        }
    }
}

void GraphScene::beginElementMove(NodeItem *node)
{
    if (m_links.contains(node))
        m_movingNode = node;
}

void GraphScene::endElementMove(NodeItem *node)
{
    if (!node || m_movingNode != node)
        return;
    m_movingNode = nullptr;
    Q_EMIT elementMoveFinished();
}

bool GraphScene::isMovingElements() const
{
    // A press whose release never came (the grab went elsewhere) holds nothing back.
    return m_movingNode && mouseGrabberItem() == m_movingNode;
}

QByteArray GraphScene::save() const
{
    return ProjectFile::write(*this);
}

QStringList GraphScene::load(const QByteArray &text, bool *ok, Placement placement)
{
    return ProjectFile::read(*this, text, ok, placement);
}

std::optional<QJsonObject> GraphScene::readProject(const QByteArray &text, QString *problem)
{
    return ProjectFile::check(text, problem);
}

QStringList GraphScene::loadProject(const QJsonObject &project, Placement placement)
{
    return ProjectLoader::load(*this, project, placement);
}

QStringList GraphScene::loadFile(const QString &path, bool *ok)
{
    QByteArray content;
    const QString problem = ProjectFile::readFile(path, content);
    if (problem.isEmpty())
        return load(content, ok);
    if (ok)
        *ok = false;
    return {problem};
}

const QHash<QString, QString> &GraphScene::formerTypeNames()
{
    return ProjectFile::formerTypeNames();
}

bool GraphScene::replaceContent(const QByteArray &text, bool *exact)
{
    if (exact)
        *exact = false;
    // Rebuilding hundreds of elements with their editors is slow; most edits
    // touch a few. Anything the difference cannot reproduce exactly is reloaded.
    bool applied = false;
    {
        // Long texts stay in `text` until the model that restores one decodes it.
        const LongStringReader longStrings(text);
        if (const std::optional<QJsonObject> project = readProject(longStrings.shortened()))
            applied = SnapshotRestore::apply(*this, *project, longStrings);
        else if (!readProject(text))
            return false;
    }
    if (applied && ProjectFile::writesAs(*this, text)) {
        if (exact)
            *exact = true;
        return true;
    }
    clear();
    bool ok = false;
    load(text, &ok, Placement::AsSaved);
    return ok;
}

void GraphScene::startWireDrag(NodeItem *node, const PortRef &port, const QPointF &scenePoint)
{
    m_wireDrag->start(node, port, scenePoint);
}

void GraphScene::updateWireDrag(const QPointF &scenePoint)
{
    m_wireDrag->update(scenePoint);
}

void GraphScene::finishWireDrag(const QPointF &scenePoint)
{
    m_wireDrag->finish(scenePoint);
}

std::optional<PortHit> GraphScene::portUnder(const QPointF &scenePoint) const
{
    return m_wireDrag->portUnder(scenePoint);
}

void GraphScene::setHoverTarget(const std::optional<PortHit> &target)
{
    m_wireDrag->setHoverTarget(target);
}

bool GraphScene::isDraggingWire() const
{
    return m_wireDrag->isActive();
}

QGraphicsPathItem *GraphScene::dragPath() const
{
    return m_wireDrag->path();
}

NodeItem *GraphScene::hoverTarget() const
{
    return m_wireDrag->hoverTarget();
}

} // namespace graph

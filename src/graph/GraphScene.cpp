#include "GraphScene.h"

#include "WireItem.h"

#include <QScopeGuard>
#include <algorithm>

namespace graph {

GraphScene::GraphScene(std::shared_ptr<ModelRegistry> registry, QObject *parent)
    : QGraphicsScene(parent)
    , m_registry(std::move(registry))
{
    setSceneRect(-50000, -50000, 100000, 100000);
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

GraphScene::~GraphScene()
{
    const bool wasBlocked = blockSignals(true);
    ++m_placementHold;
    while (!m_nodes.isEmpty())
        removeNodeImpl(m_nodes.last(), Delivery::None);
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

WireItem *GraphScene::connectPorts(NodeItem *from, int outIndex, NodeItem *to, int inIndex)
{
    if (!from || !to || from == to || !m_links.contains(from) || !m_links.contains(to))
        return nullptr;
    if (outIndex < 0 || unsigned(outIndex) >= from->model()->portCount(PortType::Out))
        return nullptr;
    if (inIndex < 0 || unsigned(inIndex) >= to->model()->portCount(PortType::In))
        return nullptr;
    if (reaches(to, from))
        return nullptr;

    if (WireItem *existing = wireInto(to, inIndex)) {
        if (existing->from() == from && existing->outIndex() == outIndex)
            return existing;
        removeWire(existing);
    }

    auto *wire = new WireItem(from, outIndex, to, inIndex);
    addItem(wire);
    m_wires.append(wire);
    m_links[from].out.append(wire);
    m_links[to].in.append(wire);
    from->update();
    to->update();
    transmit(wire);
    Q_EMIT wireAdded(wire);
    return wire;
}

void GraphScene::transmit(WireItem *wire)
{
    if (!wire)
        return;
    wire->to()->model()->setInput(wire->inIndex(), wire->from()->model()->output(wire->outIndex()));
}

void GraphScene::removeWire(WireItem *wire)
{
    removeWireImpl(wire, Delivery::ToSurvivors, nullptr);
}

void GraphScene::removeWireImpl(WireItem *wire, Delivery delivery, NodeItem *leaving)
{
    if (!wire || !m_links.contains(wire->from()))
        return;
    Links &fromLinks = m_links[wire->from()];
    if (!fromLinks.out.removeOne(wire))
        return;
    NodeItem *to = wire->to();
    NodeItem *from = wire->from();
    const int inIndex = wire->inIndex();
    m_links[to].in.removeOne(wire);
    m_wires.removeOne(wire);
    removeItem(wire);
    delete wire;
    from->update();
    to->update();
    // An element on its way out never recomputes.
    if (delivery == Delivery::ToSurvivors && to != leaving)
        to->model()->setInput(inIndex, std::nullopt);
    Q_EMIT wireRemoved();
}

void GraphScene::removeNode(NodeItem *node)
{
    removeNodeImpl(node, Delivery::ToSurvivors);
}

void GraphScene::removeNodeImpl(NodeItem *node, Delivery delivery)
{
    if (!node || !m_links.contains(node))
        return;
    ++m_placementHold;
    const auto release = qScopeGuard([this] { --m_placementHold; });

    const Links links = m_links.value(node);
    for (WireItem *wire : links.in)
        removeWireImpl(wire, delivery, node);
    for (WireItem *wire : links.out)
        removeWireImpl(wire, delivery, node);

    const QUuid id = node->id();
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
    removeItem(node);
    delete node;
    Q_EMIT nodeRemoved(id);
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
        removeNodeImpl(m_nodes.last(), Delivery::None);
    --m_placementHold;
    m_sceneData = QJsonObject();
}

bool GraphScene::reaches(NodeItem *start, NodeItem *target) const
{
    if (!start || !target)
        return false;
    QList<NodeItem *> stack{start};
    QSet<NodeItem *> visited;
    while (!stack.isEmpty()) {
        NodeItem *node = stack.takeLast();
        if (node == target)
            return true;
        if (visited.contains(node))
            continue;
        visited.insert(node);
        const auto it = m_links.constFind(node);
        if (it == m_links.constEnd())
            continue;
        for (WireItem *wire : it->out)
            stack.append(wire->to());
    }
    return false;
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
    return std::any_of(list.cbegin(), list.cend(),
                       [&](WireItem *wire) { return (in ? wire->inIndex() : wire->outIndex()) == index; });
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
    const bool remove = value.isNull() || value.isUndefined() || (value.isObject() && value.toObject().isEmpty());
    if (remove)
        m_sceneData.remove(key);
    else
        m_sceneData.insert(key, value);
    if (m_sceneData.value(key) != before)
        Q_EMIT sceneDataChanged();
}

// Values move downstream in topological order: an element passes its outputs on
// only after every changed input has arrived, so each affected element evaluates
// once per changed input wire and nothing recurses with the depth of the graph.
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
    if (m_propagating)
        return;
    m_propagating = true;
    const auto done = qScopeGuard([this] { m_propagating = false; });
    drainPropagation();
}

void GraphScene::drainPropagation()
{
    while (!m_pendingOrder.isEmpty()) {
        // Everything downstream of the changed elements, with its in-degree
        // counted over wires inside that part of the graph.
        QList<NodeItem *> affected = m_pendingOrder;
        QHash<NodeItem *, int> inDegree;
        for (NodeItem *root : std::as_const(affected))
            inDegree.insert(root, 0);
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
            if (m_pendingPorts.contains(node)) {
                QList<int> ports = m_pendingPorts.take(node);
                m_pendingOrder.removeOne(node);
                std::sort(ports.begin(), ports.end());
                for (WireItem *wire : outgoing) {
                    if (ports.contains(wire->outIndex()) && m_links.contains(node) && m_links[node].out.contains(wire))
                        transmit(wire);
                }
                announced.append(node);
            }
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

QPointF GraphScene::freePosition(NodeItem *node, const QPointF &desired) const
{
    QRectF candidate(desired, node ? node->size() : QSizeF());
    for (int step = 0; step < 100; ++step) {
        const QRectF grown = candidate.adjusted(-40, -24, 40, 24);
        NodeItem *blocker = nullptr;
        for (NodeItem *other : m_nodes) {
            if (other != node && other->sceneRectangle().intersects(grown))
                blocker = other;
        }
        if (!blocker)
            break;
        candidate.moveTop(blocker->sceneRectangle().bottom() + 24);
    }
    return candidate.topLeft();
}

void GraphScene::resolveOverlap(NodeItem *start)
{
    if (m_loading || m_placementHold > 0 || !m_links.contains(start))
        return;
    QList<NodeItem *> queue{start};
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
            const double dx = g.center().x() >= p.center().x() ? p.right() + 40 - g.left()
                                                                 : -(g.right() + 40 - p.left());
            const double dy = g.center().y() < p.top() ? -(g.bottom() + 24 - p.top()) : p.bottom() + 24 - g.top();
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

} // namespace graph

#include "GraphScene.h"

#include "WireItem.h"

#include <QFile>
#include <QFileInfo>
#include <QGraphicsPathItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPen>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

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
    if (wire == m_liftedWire)
        m_liftedWire = nullptr;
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

    if (m_hoverTarget == node)
        m_hoverTarget = nullptr;
    // A drag anchored at an element that goes away ends with it.
    if (m_dragging && m_dragSource == node)
        endWireDrag();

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
    QList<NodeItem *> stack {start};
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
    // A wire lifted by a drag already looks gone.
    return std::any_of(list.cbegin(), list.cend(), [&](WireItem *wire) {
        return wire != m_liftedWire && (in ? wire->inIndex() : wire->outIndex()) == index;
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
                    if (ports.contains(wire->outIndex()) && m_links.contains(node)
                        && m_links[node].out.contains(wire))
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

namespace {

QString bracedId(const QUuid &id)
{
    return id.toString(QUuid::WithBraces);
}

// A connection index: 0 when missing, nothing when present but not an int.
std::optional<int> portIndex(const QJsonObject &entry, QLatin1StringView key)
{
    const QJsonValue value = entry.value(key);
    if (value.isUndefined())
        return 0;
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || number != std::floor(number) || number < 0 || number > 1e9)
        return std::nullopt;
    return int(number);
}

} // namespace

const QHash<QString, QString> &GraphScene::formerTypeNames()
{
    static const QHash<QString, QString> names {{QStringLiteral("SHA256"), QStringLiteral("SHA2-256")}};
    return names;
}

QByteArray GraphScene::save() const
{
    QJsonArray nodes;
    for (NodeItem *node : m_nodes) {
        QJsonObject entry {
            {QStringLiteral("id"), bracedId(node->id())},
            {QStringLiteral("model"), node->model()->save()},
            {QStringLiteral("position"),
             QJsonObject {{QStringLiteral("x"), node->pos().x()}, {QStringLiteral("y"), node->pos().y()}}},
        };
        if (node->isCollapsed())
            entry.insert(QStringLiteral("collapsed"), true);
        if (node->isHiddenInDiagram())
            entry.insert(QStringLiteral("hiddenInDiagram"), true);
        nodes.append(entry);
    }
    QJsonArray connections;
    for (WireItem *wire : m_wires) {
        connections.append(QJsonObject {
            {QStringLiteral("out_id"), bracedId(wire->from()->id())},
            {QStringLiteral("out_index"), wire->outIndex()},
            {QStringLiteral("in_id"), bracedId(wire->to()->id())},
            {QStringLiteral("in_index"), wire->inIndex()},
        });
    }
    QJsonObject root {{QStringLiteral("nodes"), nodes}, {QStringLiteral("connections"), connections}};
    if (!m_sceneData.isEmpty())
        root.insert(QStringLiteral("sceneData"), m_sceneData);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QStringList GraphScene::loadFile(const QString &path, bool *ok)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {tr("Cannot read %1").arg(QFileInfo(path).fileName())};
    }
    return load(file.readAll(), ok);
}

std::optional<QJsonObject> GraphScene::readProject(const QByteArray &text, QString *problem)
{
    auto fail = [problem](const QString &reason) -> std::optional<QJsonObject> {
        if (problem)
            *problem = tr("The file is not a valid project (%1)").arg(reason);
        return std::nullopt;
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(error.errorString());
    if (!document.isObject())
        return fail(tr("it holds no project object"));
    QJsonObject root = document.object();
    if (!root.value(QStringLiteral("nodes")).isArray())
        return fail(tr("it has no list of elements"));
    const QJsonValue connectionsValue = root.value(QStringLiteral("connections"));
    if (!connectionsValue.isUndefined() && !connectionsValue.isArray())
        return fail(tr("its connections are not a list"));
    return root;
}

QStringList GraphScene::load(const QByteArray &text, bool *ok, Placement placement)
{
    // The whole text is checked before the scene is touched.
    QString problem;
    const std::optional<QJsonObject> project = readProject(text, &problem);
    if (ok)
        *ok = project.has_value();
    if (!project)
        return {problem};
    const QJsonObject &root = *project;

    QStringList messages;
    m_sceneData = root.value(QStringLiteral("sceneData")).toObject();

    // Nothing moves until every element and wire is in and has its final size.
    {
        m_loading = true;
        ++m_placementHold;
        const auto release = qScopeGuard([this] {
            m_loading = false;
            --m_placementHold;
        });

        const QRectF bounds = sceneRect();
        const QJsonArray nodes = root.value(QStringLiteral("nodes")).toArray();
        for (const QJsonValue &value : nodes) {
            const QJsonObject entry = value.toObject();
            const QJsonObject model = entry.value(QStringLiteral("model")).toObject();
            QString name = model.value(QStringLiteral("name")).toString();
            if (m_registry && !m_registry->contains(name) && formerTypeNames().contains(name))
                name = formerTypeNames().value(name);

            QUuid id = QUuid::fromString(entry.value(QStringLiteral("id")).toString());
            if (!id.isNull() && m_nodesById.contains(id)) {
                messages << tr("Two elements share the id %1; the later one got a new id").arg(bracedId(id));
                id = QUuid();
            }

            const QJsonObject position = entry.value(QStringLiteral("position")).toObject();
            const double x = position.value(QStringLiteral("x")).toDouble(0);
            const double y = position.value(QStringLiteral("y")).toDouble(0);
            auto clamp = [](double v, double low, double high) {
                return std::isnan(v) ? 0.0 : std::clamp(v, low, high);
            };
            const QPointF place(clamp(x, bounds.left(), bounds.right()),
                                clamp(y, bounds.top(), bounds.bottom()));
            const bool moved = !std::isfinite(x) || !std::isfinite(y) || place != QPointF(x, y);

            NodeItem *node = addNode(name, place, id);
            if (!node) {
                messages << tr("Unknown element type “%1”").arg(name);
                continue;
            }
            node->model()->restore(model);
            node->setCollapsed(entry.value(QStringLiteral("collapsed")).toBool());
            node->setHiddenInDiagram(entry.value(QStringLiteral("hiddenInDiagram")).toBool());
            if (moved)
                messages << tr("Element “%1” lay outside the canvas and was moved into it").arg(name);
        }

        int refused = 0;
        const QJsonArray connections = root.value(QStringLiteral("connections")).toArray();
        for (const QJsonValue &value : connections) {
            const QJsonObject entry = value.toObject();
            NodeItem *from = nodeById(QUuid::fromString(entry.value(QStringLiteral("out_id")).toString()));
            NodeItem *to = nodeById(QUuid::fromString(entry.value(QStringLiteral("in_id")).toString()));
            const std::optional<int> outIndex = portIndex(entry, QLatin1StringView("out_index"));
            const std::optional<int> inIndex = portIndex(entry, QLatin1StringView("in_index"));
            if (!outIndex || !inIndex || !connectPorts(from, *outIndex, to, *inIndex))
                ++refused;
        }
        if (refused > 0)
            messages << tr("%n connection(s) could not be restored", nullptr, refused);
    }

    if (placement == Placement::SeparateOverlaps) {
        const QList<NodeItem *> all = m_nodes;
        for (NodeItem *node : all) {
            if (!m_links.contains(node))
                continue;
            const QRectF rect = node->sceneRectangle();
            const bool overlaps = std::any_of(m_nodes.cbegin(), m_nodes.cend(), [&](NodeItem *other) {
                return other != node && other->sceneRectangle().intersects(rect);
            });
            if (overlaps)
                resolveOverlap(node);
        }
    }
    return messages;
}

bool GraphScene::replaceContent(const QByteArray &text)
{
    const std::optional<QJsonObject> project = readProject(text);
    if (!project)
        return false;
    // Rebuilding hundreds of elements with their editors is slow; most edits
    // touch a few. Anything the difference cannot reproduce exactly is reloaded.
    if (restoreByDifference(*project) && save() == text)
        return true;
    clear();
    bool ok = false;
    load(text, &ok, Placement::AsSaved);
    return ok;
}

namespace {

struct SavedElement
{
    QUuid id;
    QString name;
    QJsonObject model;
    QPointF position;
    bool collapsed = false;
    bool hidden = false;
};

QString wireKey(const QUuid &from, int outIndex, const QUuid &to, int inIndex)
{
    return QStringLiteral("%1 %2 %3 %4").arg(bracedId(from)).arg(outIndex).arg(bracedId(to)).arg(inIndex);
}

} // namespace

bool GraphScene::restoreByDifference(const QJsonObject &root)
{
    if (!m_registry || m_dragging)
        return false;
    for (auto it = m_idUses.cbegin(); it != m_idUses.cend(); ++it) {
        if (it.value() > 1)
            return false;
    }
    // Only a text this scene wrote itself is taken apart here.
    QList<SavedElement> targets;
    QSet<QUuid> targetIds;
    const QJsonArray nodes = root.value(QStringLiteral("nodes")).toArray();
    for (const QJsonValue &value : nodes) {
        const QJsonObject entry = value.toObject();
        SavedElement target;
        target.id = QUuid::fromString(entry.value(QStringLiteral("id")).toString());
        target.model = entry.value(QStringLiteral("model")).toObject();
        target.name = target.model.value(QStringLiteral("name")).toString();
        const QJsonObject position = entry.value(QStringLiteral("position")).toObject();
        const QJsonValue x = position.value(QStringLiteral("x"));
        const QJsonValue y = position.value(QStringLiteral("y"));
        target.position = QPointF(x.toDouble(), y.toDouble());
        target.collapsed = entry.value(QStringLiteral("collapsed")).toBool();
        target.hidden = entry.value(QStringLiteral("hiddenInDiagram")).toBool();
        if (target.id.isNull() || targetIds.contains(target.id) || !m_registry->contains(target.name)
            || !x.isDouble() || !y.isDouble() || !sceneRect().contains(target.position))
            return false;
        targetIds.insert(target.id);
        targets.append(target);
    }
    struct SavedWire
    {
        QUuid from;
        int outIndex;
        QUuid to;
        int inIndex;
    };
    QList<SavedWire> targetWires;
    QSet<QString> targetWireKeys;
    const QJsonArray connections = root.value(QStringLiteral("connections")).toArray();
    for (const QJsonValue &value : connections) {
        const QJsonObject entry = value.toObject();
        const std::optional<int> outIndex = portIndex(entry, QLatin1StringView("out_index"));
        const std::optional<int> inIndex = portIndex(entry, QLatin1StringView("in_index"));
        const SavedWire wire {
            QUuid::fromString(entry.value(QStringLiteral("out_id")).toString()), outIndex.value_or(-1),
            QUuid::fromString(entry.value(QStringLiteral("in_id")).toString()), inIndex.value_or(-1)};
        if (!targetIds.contains(wire.from) || !targetIds.contains(wire.to) || wire.outIndex < 0
            || wire.inIndex < 0)
            return false;
        targetWires.append(wire);
        targetWireKeys.insert(wireKey(wire.from, wire.outIndex, wire.to, wire.inIndex));
    }

    QSet<NodeItem *> kept;
    for (const SavedElement &target : std::as_const(targets)) {
        NodeItem *node = m_nodesById.value(target.id);
        if (node && node->model()->name() == target.name && node->model()->save() == target.model)
            kept.insert(node);
    }

    m_loading = true;
    ++m_placementHold;
    const auto release = qScopeGuard([this] {
        m_loading = false;
        --m_placementHold;
    });

    const QList<WireItem *> currentWires = m_wires;
    for (WireItem *wire : currentWires) {
        const bool stays = kept.contains(wire->from()) && kept.contains(wire->to())
            && targetWireKeys.contains(
                wireKey(wire->from()->id(), wire->outIndex(), wire->to()->id(), wire->inIndex()));
        if (!stays)
            removeWire(wire);
    }
    const QList<NodeItem *> currentNodes = m_nodes;
    for (NodeItem *node : currentNodes) {
        if (!kept.contains(node))
            removeNode(node);
    }

    QList<NodeItem *> ordered;
    for (const SavedElement &target : std::as_const(targets)) {
        NodeItem *node = m_nodesById.value(target.id);
        if (node && kept.contains(node)) {
            if (node->pos() != target.position)
                node->setPos(target.position);
        } else {
            node = addNode(target.name, target.position, target.id);
            if (!node)
                return false;
            node->model()->restore(target.model);
        }
        node->setCollapsed(target.collapsed);
        node->setHiddenInDiagram(target.hidden);
        ordered.append(node);
    }
    // The saved order decides the project text and the order of propagation.
    m_nodes = ordered;

    for (const SavedWire &target : std::as_const(targetWires)) {
        NodeItem *from = m_nodesById.value(target.from);
        NodeItem *to = m_nodesById.value(target.to);
        if (!connectPorts(from, target.outIndex, to, target.inIndex))
            return false;
    }
    QHash<WireItem *, qsizetype> rank;
    QList<WireItem *> orderedWires;
    for (const SavedWire &target : std::as_const(targetWires)) {
        WireItem *wire = wireInto(m_nodesById.value(target.to), target.inIndex);
        if (!wire || rank.contains(wire))
            return false;
        rank.insert(wire, orderedWires.size());
        orderedWires.append(wire);
    }
    if (orderedWires.size() != m_wires.size())
        return false;
    m_wires = orderedWires;
    auto byRank = [&rank](WireItem *a, WireItem *b) { return rank.value(a) < rank.value(b); };
    for (Links &links : m_links) {
        std::sort(links.in.begin(), links.in.end(), byRank);
        std::sort(links.out.begin(), links.out.end(), byRank);
    }

    const QJsonObject sceneData = root.value(QStringLiteral("sceneData")).toObject();
    if (sceneData != m_sceneData) {
        m_sceneData = sceneData;
        Q_EMIT sceneDataChanged();
    }
    return true;
}

void GraphScene::startWireDrag(NodeItem *node, const PortRef &port, const QPointF &scenePoint)
{
    if (!node || !m_links.contains(node))
        return;
    if (m_dragging)
        endWireDrag();
    NodeItem *anchor = node;
    PortRef anchorPort = port;
    if (port.type == PortType::In) {
        if (WireItem *wire = wireInto(node, port.index)) {
            anchor = wire->from();
            anchorPort = PortRef {PortType::Out, wire->outIndex()};
            m_liftedWire = wire;
            wire->hide();
            wire->from()->update();
            node->update();
        }
    }
    m_dragSource = anchor;
    m_dragPort = anchorPort;
    m_dragging = true;
    m_dragPath = new QGraphicsPathItem;
    QPen pen(QColor(200, 200, 200), 2, Qt::DashLine, Qt::RoundCap, Qt::BevelJoin);
    m_dragPath->setPen(pen);
    m_dragPath->setBrush(Qt::NoBrush);
    m_dragPath->setZValue(1e9);
    addItem(m_dragPath);
    drawDragPath(scenePoint);
    setHoverTarget(portUnder(scenePoint));
}

void GraphScene::updateWireDrag(const QPointF &scenePoint)
{
    if (!m_dragging || !m_dragPath)
        return;
    drawDragPath(scenePoint);
    setHoverTarget(portUnder(scenePoint));
}

void GraphScene::drawDragPath(const QPointF &scenePoint)
{
    const QPointF anchor
        = m_dragSource->mapToScene(m_dragSource->portPosition(m_dragPort.type, m_dragPort.index));
    m_dragPath->setPath(m_dragPort.type == PortType::Out ? wirePath(anchor, scenePoint)
                                                         : wirePath(scenePoint, anchor));
}

void GraphScene::finishWireDrag(const QPointF &scenePoint)
{
    const std::optional<PortHit> target = portUnder(scenePoint);
    if (!m_dragging || !target) {
        WireItem *lifted = m_dragging ? std::exchange(m_liftedWire, nullptr) : nullptr;
        endWireDrag();
        removeHeldWire(lifted);
        return;
    }
    const bool fromOutput = m_dragPort.type == PortType::Out;
    NodeItem *from = fromOutput ? m_dragSource : target->node;
    const int outIndex = fromOutput ? m_dragPort.index : target->port.index;
    NodeItem *to = fromOutput ? target->node : m_dragSource;
    const int inIndex = fromOutput ? target->port.index : m_dragPort.index;
    if (m_liftedWire && m_liftedWire->to() == to && m_liftedWire->inIndex() == inIndex) {
        endWireDrag(); // put back where it was: nothing changed
        return;
    }
    WireItem *lifted = std::exchange(m_liftedWire, nullptr);
    endWireDrag();
    removeHeldWire(lifted);
    connectPorts(from, outIndex, to, inIndex);
}

void GraphScene::endWireDrag()
{
    setHoverTarget(std::nullopt);
    delete m_dragPath;
    m_dragPath = nullptr;
    if (WireItem *lifted = std::exchange(m_liftedWire, nullptr)) {
        lifted->show();
        lifted->from()->update();
        lifted->to()->update();
    }
    m_dragging = false;
    m_dragSource = nullptr;
}

// Taking a wire off an input never shoves the neighbours of the element that lost it.
void GraphScene::removeHeldWire(WireItem *wire)
{
    if (!wire)
        return;
    ++m_placementHold;
    removeWire(wire);
    --m_placementHold;
}

std::optional<GraphScene::PortHit> GraphScene::portUnder(const QPointF &scenePoint) const
{
    if (!m_dragging)
        return std::nullopt;
    for (NodeItem *node : m_nodes) {
        if (node == m_dragSource)
            continue;
        const std::optional<PortRef> port = node->portAt(node->mapFromScene(scenePoint), 12);
        if (!port || port->type == m_dragPort.type)
            continue;
        if (m_dragPort.type == PortType::Out ? reaches(node, m_dragSource) : reaches(m_dragSource, node))
            continue;
        return PortHit {node, *port};
    }
    return std::nullopt;
}

void GraphScene::setHoverTarget(const std::optional<PortHit> &target)
{
    NodeItem *next = target ? target->node : nullptr;
    if (m_hoverTarget && m_hoverTarget != next)
        m_hoverTarget->setHighlightedPort(std::nullopt);
    m_hoverTarget = next;
    if (next)
        next->setHighlightedPort(target->port);
}

} // namespace graph

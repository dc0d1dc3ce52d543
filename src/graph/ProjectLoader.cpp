#include "ProjectLoader.h"

#include "JsonText.h"
#include "ProjectFile.h"
#include "WireItem.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRect>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace graph {

namespace {

using Wiring = ProjectLoader::Wiring;

// A wire can close a cycle at some moment of the load only when a path leads back from its
// target to its source through the wires that are or will be there: then both ends lie in one
// strongly connected component of the graph of all of them. The elements of such components
// (none in a project this program saved) are the only ones whose wires need the search.
QSet<NodeItem *> elementsOnCycles(const GraphScene &scene, const QList<Wiring> &wirings)
{
    QHash<NodeItem *, int> index;
    QList<NodeItem *> nodes;
    QList<QList<int>> next;
    auto indexOf = [&](NodeItem *node) {
        const auto found = index.constFind(node);
        if (found != index.cend())
            return *found;
        index.insert(node, int(nodes.size()));
        nodes.append(node);
        next.append(QList<int>());
        return int(nodes.size() - 1);
    };
    auto addEdge = [&](NodeItem *from, NodeItem *to) {
        if (from && to && from != to) {
            const int a = indexOf(from);
            const int b = indexOf(to);
            next[a].append(b);
        }
    };
    for (const WireItem *wire : scene.wires())
        addEdge(wire->from(), wire->to());
    for (const Wiring &wiring : wirings)
        addEdge(wiring.from, wiring.to);

    // Tarjan's algorithm, iterative: a long chain must not exhaust the stack.
    const int n = int(nodes.size());
    QList<int> order(n, -1);
    QList<int> low(n, 0);
    QList<bool> onStack(n, false);
    QList<int> stack;
    QList<std::pair<int, int>> calls; // element, next successor to look at
    QSet<NodeItem *> cyclic;
    int counter = 0;
    for (int start = 0; start < n; ++start) {
        if (order[start] >= 0)
            continue;
        calls.append({start, 0});
        while (!calls.isEmpty()) {
            auto &[v, edge] = calls.last();
            if (edge == 0 && order[v] < 0) {
                order[v] = low[v] = counter++;
                stack.append(v);
                onStack[v] = true;
            }
            if (edge < next[v].size()) {
                const int w = next[v][edge++];
                if (order[w] < 0)
                    calls.append({w, 0});
                else if (onStack[w])
                    low[v] = std::min(low[v], order[w]);
                continue;
            }
            const int done = v;
            calls.removeLast();
            if (!calls.isEmpty())
                low[calls.last().first] = std::min(low[calls.last().first], low[done]);
            if (low[done] != order[done])
                continue;
            const qsizetype top = stack.lastIndexOf(done);
            if (stack.size() - top > 1) {
                for (qsizetype i = top; i < stack.size(); ++i)
                    cyclic.insert(nodes[stack[i]]);
            }
            for (qsizetype i = top; i < stack.size(); ++i)
                onStack[stack[i]] = false;
            stack.resize(top);
        }
    }
    return cyclic;
}

// Element rectangles filed by the square cells they cover, so that looking for an element
// that overlaps another looks at its neighbours only.
class RectangleGrid
{
public:
    void place(NodeItem *node)
    {
        remove(node);
        const QRectF rect = node->sceneRectangle();
        const QRect span = cells(rect);
        if (qint64(span.width()) * span.height() > maxCells) {
            wide.insert(node);
        } else {
            for (int x = span.left(); x <= span.right(); ++x)
                for (int y = span.top(); y <= span.bottom(); ++y)
                    grid[key(x, y)].append(node);
        }
        placed.insert(node, span);
    }

    void remove(NodeItem *node)
    {
        const auto found = placed.constFind(node);
        if (found == placed.cend())
            return;
        const QRect span = *found;
        if (!wide.remove(node)) {
            for (int x = span.left(); x <= span.right(); ++x)
                for (int y = span.top(); y <= span.bottom(); ++y)
                    grid[key(x, y)].removeOne(node);
        }
        placed.remove(node);
    }

    // The elements whose rectangles meet the given one.
    QSet<NodeItem *> meeting(const QRectF &rect) const
    {
        QSet<NodeItem *> found;
        auto take = [&](NodeItem *other) {
            if (other->sceneRectangle().intersects(rect))
                found.insert(other);
        };
        for (NodeItem *other : wide)
            take(other);
        const QRect span = cells(rect);
        if (qint64(span.width()) * span.height() > maxCells) {
            for (auto it = placed.cbegin(); it != placed.cend(); ++it)
                take(it.key());
            return found;
        }
        for (int x = span.left(); x <= span.right(); ++x) {
            for (int y = span.top(); y <= span.bottom(); ++y) {
                for (NodeItem *other : grid.value(key(x, y)))
                    take(other);
            }
        }
        return found;
    }

private:
    static constexpr double cellSize = 512;
    static constexpr qint64 maxCells = 64;

    static int cell(double coordinate)
    {
        return int(std::clamp(std::floor(coordinate / cellSize), -1e6, 1e6));
    }
    static QRect cells(const QRectF &rect)
    {
        return QRect(QPoint(cell(rect.left()), cell(rect.top())),
                     QPoint(cell(rect.right()), cell(rect.bottom())));
    }
    static qint64 key(int x, int y) { return (qint64(x) << 32) ^ quint32(y); }

    QHash<qint64, QList<NodeItem *>> grid;
    QHash<NodeItem *, QRect> placed;
    QSet<NodeItem *> wide;
};

// Only elements stacked on an earlier one move, each down to a free place as a new element
// would (GraphScene::freePosition), so that every element of the file can be seen. Everything
// else stays where the file put it: a layout this program saved reopens exactly as it was, and
// an overlap someone left is theirs to change. The rectangles are looked up by place and
// follow every move.
void separateStacked(GraphScene &scene)
{
    RectangleGrid grid;
    const QList<NodeItem *> all = scene.nodes();
    QHash<NodeItem *, qsizetype> order;
    order.reserve(all.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
        grid.place(all[i]);
        order.insert(all[i], i);
    }
    const QMetaObject::Connection following = QObject::connect(&scene, &GraphScene::nodeMoved, &scene,
                                                               [&grid](NodeItem *node) { grid.place(node); });
    const auto done = qScopeGuard([&following] { QObject::disconnect(following); });
    auto lastMeeting = [&](NodeItem *node, const QRectF &rect) {
        NodeItem *last = nullptr;
        for (NodeItem *other : grid.meeting(rect)) {
            if (other != node && (!last || order.value(other) > order.value(last)))
                last = other;
        }
        return last;
    };
    for (NodeItem *node : all) {
        const QPointF corner = node->pos();
        constexpr double reach = GraphScene::stackedDistance;
        const QRectF near(corner - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
        const QSet<NodeItem *> around = grid.meeting(near);
        const bool stacked = std::any_of(around.cbegin(), around.cend(), [&](NodeItem *other) {
            return order.value(other) < order.value(node) && GraphScene::onOneSpot(other->pos(), corner);
        });
        if (stacked)
            node->setPos(scene.freePosition(node, corner, lastMeeting));
    }
}

} // namespace

QStringList ProjectLoader::load(GraphScene &scene, const QJsonObject &root, GraphScene::Placement placement)
{
    QStringList messages;
    // The values of other parts of the program are kept as read, long texts whole.
    scene.m_sceneData = LongStringReader::decoded(root.value(QStringLiteral("sceneData"))).toObject();

    // Nothing moves until every element and wire is in and has its final size, and nothing
    // evaluates before its inputs are wired: each element evaluates once, at the end.
    {
        const GraphScene::Rebuild rebuild(scene);

        QList<NodeItem *> loaded;
        {
            const DeferredEvaluation deferred;
            const QJsonArray nodes = root.value(QStringLiteral("nodes")).toArray();
            // Looked up once: a file may hold millions of elements of unknown types.
            const QString unknownType = GraphScene::tr("Unknown element type “%1”");
            loaded.reserve(nodes.size());
            for (const QJsonValue &value : nodes) {
                const ProjectFile::Element saved = ProjectFile::element(value.toObject());
                QString name = saved.name;
                if (scene.m_registry && !scene.m_registry->contains(name)
                    && ProjectFile::formerTypeNames().contains(name))
                    name = ProjectFile::formerTypeNames().value(name);

                QUuid id = saved.id;
                if (!id.isNull() && scene.m_nodesById.contains(id)) {
                    messages << GraphScene::tr("Two elements share the id %1; the later one got a new id")
                                    .arg(ProjectFile::bracedId(id));
                    id = QUuid();
                }

                const QPointF place = scene.canvasPosition(saved.position);
                NodeItem *node = scene.addNode(name, place, id);
                if (!node) {
                    messages << unknownType.arg(name);
                    continue;
                }
                loaded.append(node);
                if (loaded.size() % 64 == 0)
                    deliverPostedEvents();
                node->model()->restore(saved.model);
                messages << node->model()->restoreNotes();
                node->setCollapsed(saved.collapsed);
                node->setHiddenInDiagram(saved.hidden);
                if (place != saved.position)
                    messages << GraphScene::tr("Element “%1” lay outside the canvas and was moved into it")
                                    .arg(name);
            }
        }

        const QSet<NodeItem *> loadedSet(loaded.cbegin(), loaded.cend());
        const QJsonArray connections = root.value(QStringLiteral("connections")).toArray();
        QList<Wiring> wirings;
        wirings.reserve(connections.size());
        for (const QJsonValue &value : connections) {
            const ProjectFile::Connection saved = ProjectFile::connection(value.toObject());
            if (saved.outIndex && saved.inIndex)
                wirings.append(
                    {scene.nodeById(saved.from), *saved.outIndex, scene.nodeById(saved.to), *saved.inIndex});
            else
                wirings.append(Wiring());
        }
        const WirePlan plan = planWires(scene, wirings, elementsOnCycles(scene, wirings));
        for (WireItem *replaced : plan.replaced)
            scene.dropWire(replaced,
                           loadedSet.contains(replaced->to()) ? GraphScene::Delivery::None
                                                              : GraphScene::Delivery::ToSurvivors,
                           nullptr, GraphScene::Fate::Delete);
        for (const Wiring &wiring : plan.made)
            addWire(scene, wiring, loadedSet);
        if (plan.refused > 0)
            messages << GraphScene::tr("%n connection(s) could not be restored", nullptr, plan.refused);

        evaluateAll(scene, loaded);
    }

    if (placement == GraphScene::Placement::SeparateStacked)
        separateStacked(scene);
    return messages;
}

ProjectLoader::WirePlan ProjectLoader::planWires(const GraphScene &scene, const QList<Wiring> &wirings,
                                                 const QSet<NodeItem *> &onCycles)
{
    // What feeds each input, and the wires leaving each element, as they would stand.
    struct Feed
    {
        NodeItem *from;
        int outIndex;
        WireItem *wire; // the scene's own, until a wiring replaces it
        qsizetype made; // index into `made`, -1 for the scene's own
    };
    QHash<std::pair<NodeItem *, int>, Feed> feeds;
    QHash<NodeItem *, QList<NodeItem *>> next;
    for (WireItem *wire : scene.wires()) {
        feeds.insert({wire->to(), wire->inIndex()}, Feed {wire->from(), wire->outIndex(), wire, -1});
        next[wire->from()].append(wire->to());
    }
    // As GraphScene::reaches does, on the wires that would stand.
    const auto reaches = [&next](NodeItem *start, NodeItem *target) {
        return GraphScene::reachesAlong(start, target, [&next](NodeItem *node, QList<NodeItem *> &stack) {
            stack.append(next.value(node));
        });
    };

    WirePlan plan;
    QList<bool> kept; // per entry of plan.made: not replaced by a later one
    for (const Wiring &wiring : wirings) {
        const bool onCycle = onCycles.contains(wiring.from) && onCycles.contains(wiring.to);
        if (!scene.connectable(wiring.from, wiring.outIndex, wiring.to, wiring.inIndex,
                               GraphScene::CycleCheck::KnownAcyclic)
            || (onCycle && reaches(wiring.to, wiring.from))) {
            ++plan.refused;
            continue;
        }
        const std::pair<NodeItem *, int> input {wiring.to, wiring.inIndex};
        const auto found = feeds.find(input);
        if (found != feeds.end()) {
            if (found->from == wiring.from && found->outIndex == wiring.outIndex)
                continue; // that very wire is there already
            next[found->from].removeOne(wiring.to);
            if (found->wire)
                plan.replaced.append(found->wire);
            else
                kept[found->made] = false;
        }
        feeds.insert(input, Feed {wiring.from, wiring.outIndex, nullptr, plan.made.size()});
        next[wiring.from].append(wiring.to);
        plan.made.append(wiring);
        kept.append(true);
    }
    QList<Wiring> made;
    made.reserve(plan.made.size());
    for (qsizetype i = 0; i < plan.made.size(); ++i) {
        if (kept.at(i))
            made.append(plan.made.at(i));
    }
    plan.made = std::move(made);
    return plan;
}

void ProjectLoader::addWire(GraphScene &scene, const Wiring &wiring, const QSet<NodeItem *> &loaded)
{
    WireItem *wire = scene.makeWire(wiring.from, wiring.outIndex, wiring.to, wiring.inIndex);
    // An element that was there before hears its new input when propagation is released.
    if (!loaded.contains(wiring.to))
        scene.m_pendingWires.append(wire);
    Q_EMIT scene.wireAdded(wire);
}

void ProjectLoader::evaluateAll(GraphScene &scene, const QList<NodeItem *> &loaded)
{
    // Kahn's order over the wires among the given elements: each is taken once everything
    // that feeds it has been evaluated, whatever order the file listed them in.
    QHash<NodeItem *, int> waiting;
    waiting.reserve(loaded.size());
    for (NodeItem *node : loaded) {
        if (scene.m_links.contains(node))
            waiting.insert(node, 0);
    }
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        for (WireItem *wire : std::as_const(scene.m_links[it.key()].in)) {
            if (waiting.contains(wire->from()))
                ++it.value();
        }
    }
    QList<NodeItem *> ready;
    ready.reserve(waiting.size());
    for (NodeItem *node : loaded) {
        if (waiting.value(node, -1) == 0)
            ready.append(node);
    }
    QSet<NodeItem *> evaluated;
    evaluated.reserve(waiting.size());
    auto evaluateOne = [&scene, &evaluated](NodeItem *node) {
        if (!scene.m_links.contains(node) || evaluated.contains(node))
            return;
        evaluated.insert(node);
        QList<PortValue> values(node->model()->portCount(PortType::In));
        for (WireItem *wire : std::as_const(scene.m_links[node].in)) {
            if (wire->inIndex() >= 0 && wire->inIndex() < values.size())
                values[wire->inIndex()] = wire->from()->model()->output(wire->outIndex());
        }
        node->model()->setInputs(values);
    };
    for (qsizetype next = 0; next < ready.size(); ++next) {
        NodeItem *node = ready[next];
        evaluateOne(node);
        if (next % 64 == 63)
            deliverPostedEvents();
        if (!scene.m_links.contains(node))
            continue;
        for (WireItem *wire : std::as_const(scene.m_links[node].out)) {
            auto found = waiting.find(wire->to());
            if (found != waiting.end() && --*found == 0)
                ready.append(wire->to());
        }
    }
    // The wires form no cycle, so nothing is left; should anything be, it still evaluates once.
    for (NodeItem *node : loaded)
        evaluateOne(node);

    // Their announcements reached everyone they feed already.
    for (NodeItem *node : std::as_const(evaluated))
        scene.m_pendingPorts.remove(node);
    scene.m_pendingOrder.removeIf([&evaluated](NodeItem *node) { return evaluated.contains(node); });
}

void ProjectLoader::deliverPostedEvents()
{
    // Only a delivery of every type and receiver clears the delivered ones out of Qt's list.
    QCoreApplication::sendPostedEvents();
}

} // namespace graph

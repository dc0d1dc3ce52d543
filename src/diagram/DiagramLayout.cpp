#include "Diagram.h"
#include "LayerOrdering.h"
#include "NetworkSimplex.h"
#include "RoutePlan.h"
#include "RouteScore.h"
#include "ToleranceSort.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace {

constexpr double firstColumnX = 28;
// The narrowest gap between columns: wide enough for an arrow, and gaps widen for their
// port labels and tracks, so figures stay compact without crowding.
constexpr double minGap = 50;
constexpr double trackClearance = 14;
constexpr qsizetype mostNodesForAllCandidates = 400;
constexpr qsizetype mostNodesForEveryStart = 80;
// Passes over every pair of neighbours in a column; figures settle within two or three.
constexpr int reorderPasses = 4;
// The reordering places at most as many nodes, all trials together: each trial places the
// whole drawing, and a figure of 40 elements settles within a third of it.
constexpr qsizetype reorderNodePlacements = 12000;

// The x range a node and its note take relative to the node's own left edge.
std::pair<double, double> extentOf(const Diagram &d, const DiagramNode &node)
{
    double left = 0;
    double right = node.rect.width();
    const QRectF note = d.noteRect(node);
    if (!note.isNull()) {
        left = std::min(left, note.left() - node.rect.left());
        right = std::max(right, note.right() - node.rect.left());
    }
    return {left, right};
}

} // namespace

void assignInputSlots(DiagramNode &node, const QList<std::optional<double>> &sourceY,
                      Diagram::PortOrder portOrder)
{
    const qsizetype n = node.inputSides.size();
    node.inputSlots = QList<int>(n, 0);
    auto fed = [&](int port) { return sourceY.value(port); };
    if (portOrder == Diagram::PortOrder::BySource && node.kind == DiagramNode::Operator
        && node.symbol == QStringLiteral("\u2295") && n == 2 && fed(0) && fed(1) && *fed(1) > *fed(0))
        std::swap(node.inputSides[0], node.inputSides[1]);
    for (const PortSide side : {PortSide::Left, PortSide::Top, PortSide::Bottom}) {
        QList<int> ports;
        for (int i = 0; i < n; ++i) {
            if (node.sideOf(i) == side)
                ports.append(i);
        }
        if (portOrder == Diagram::PortOrder::BySource) {
            // A port without a source says "not before" both ways.
            toleranceSort(ports, [&](int a, int b) {
                if (!fed(a) || !fed(b))
                    return false;
                return side == PortSide::Top ? *fed(a) > *fed(b) : *fed(a) < *fed(b);
            });
        }
        for (qsizetype s = 0; s < ports.size(); ++s)
            node.inputSlots[ports.at(s)] = int(s);
    }
}

void Diagram::assignLayers()
{
    const qsizetype n = nodes.size();
    QList<QList<int>> incoming(n);
    for (qsizetype e = 0; e < edges.size(); ++e) {
        const DiagramEdge &edge = edges.at(e);
        if (edge.toNode >= 0 && edge.toNode < n && edge.fromNode >= 0 && edge.fromNode < n)
            incoming[edge.toNode].append(int(e));
    }
    enum State { New, Open, Done };
    QList<State> state(n, New);
    struct Frame
    {
        int node;
        qsizetype next;
        int deepest; // largest answer of the sources visited so far, -1 before any
    };
    // Depth-first without recursion, so that long chains cannot exhaust the stack.
    for (int root = 0; root < n; ++root) {
        if (state[root] != New)
            continue;
        QList<Frame> stack {{root, 0, -1}};
        state[root] = Open;
        while (!stack.isEmpty()) {
            Frame &frame = stack.last();
            if (frame.next < incoming[frame.node].size()) {
                const int source = edges.at(incoming[frame.node].at(frame.next++)).fromNode;
                if (state[source] == Done) {
                    frame.deepest = std::max(frame.deepest, nodes[source].layer);
                } else if (state[source] == Open) {
                    frame.deepest = std::max(frame.deepest, 0); // a cycle answers 0
                } else {
                    state[source] = Open;
                    stack.append({source, 0, -1});
                }
                continue;
            }
            const int answer = incoming[frame.node].isEmpty() ? 0 : frame.deepest + 1;
            nodes[frame.node].layer = answer;
            state[frame.node] = Done;
            stack.removeLast();
            if (!stack.isEmpty())
                stack.last().deepest = std::max(stack.last().deepest, answer);
        }
    }
}

void Diagram::layout()
{
    measureNodes();
    arrange(PortOrder::BySource);
}

QList<int> Diagram::layersNearConsumers() const
{
    QList<int> layers(nodes.size(), 0);
    QList<int> firstConsumer(nodes.size(), -1);
    QList<bool> fed(nodes.size(), false);
    for (qsizetype i = 0; i < nodes.size(); ++i)
        layers[i] = nodes.at(i).layer;
    for (const DiagramEdge &edge : edges) {
        fed[edge.toNode] = true;
        int &first = firstConsumer[edge.fromNode];
        const int layer = nodes.at(edge.toNode).layer;
        first = first < 0 ? layer : std::min(first, layer);
    }
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (!fed.at(i) && firstConsumer.at(i) > 0)
            layers[i] = firstConsumer.at(i) - 1;
    }
    return layers;
}

QList<int> Diagram::layersAsLateAsPossible() const
{
    QList<int> layers(nodes.size(), 0);
    QList<QList<int>> consumers(nodes.size());
    for (qsizetype i = 0; i < nodes.size(); ++i)
        layers[i] = nodes.at(i).layer;
    for (const DiagramEdge &edge : edges) {
        // Wires that run backwards, inside a cycle, keep their ends where they are.
        if (nodes.at(edge.toNode).layer > nodes.at(edge.fromNode).layer)
            consumers[edge.fromNode].append(edge.toNode);
    }
    // Consumers lie in later columns, so they are settled before the nodes that feed them.
    QList<int> order(nodes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return nodes.at(a).layer > nodes.at(b).layer; });
    for (const int i : std::as_const(order)) {
        if (consumers.at(i).isEmpty())
            continue;
        int first = std::numeric_limits<int>::max();
        for (const int consumer : consumers.at(i))
            first = std::min(first, layers.at(consumer));
        layers[i] = first - 1;
    }
    return layers;
}

QList<int> Diagram::layersOfShortestWires() const
{
    QList<std::pair<int, int>> forward;
    for (const DiagramEdge &edge : edges) {
        if (nodes.at(edge.toNode).layer > nodes.at(edge.fromNode).layer)
            forward.append({edge.fromNode, edge.toNode});
    }
    return layersOfLeastSpan(int(nodes.size()), forward);
}

void Diagram::arrange(PortOrder portOrder)
{
    const QList<QList<int>> parts = connectedParts();
    if (parts.size() > 1)
        stackParts(parts, portOrder);
    else
        arrangeConnected(portOrder, nodes.size());
}

void Diagram::arrangeConnected(PortOrder portOrder, qsizetype drawingNodes)
{
    // Candidates: the layering with inputs beside their boxes, as textbooks draw them, the
    // layers as assigned and the layers of least wire span where they differ (each kept only
    // when strictly better); a drawing of modest size also tries the second refinement of
    // the ordering. Each candidate is a whole placement, well under a millisecond for a figure.
    QList<int> given;
    for (const DiagramNode &node : std::as_const(nodes))
        given.append(node.layer);
    const QList<int> least = layersOfShortestWires();
    QList<QList<int>> layerings;
    QList<bool> refinements {false};
    if (edges.isEmpty()) {
        // Nothing to order: one node, or nodes that only stand in a column.
        layerings.append(given);
    } else if (drawingNodes <= mostNodesForAllCandidates) {
        // Boxes fed early but used late, such as the labels of a key schedule, may also
        // wait beside their consumers.
        for (const QList<int> &layers : {layersNearConsumers(), given, least, layersAsLateAsPossible()}) {
            if (!layerings.contains(layers))
                layerings.append(layers);
        }
        refinements.append(true);
    } else {
        // A large drawing has time for one placement, and the least span wins there by far:
        // on the bench's graphs of 500 and 2,000 elements 16-22 % fewer crossings than the
        // other layerings and less than half their wire length.
        layerings.append(least);
    }
    // The ordering's own count of crossings only approximates the routed wires': a figure
    // also tries each of its starts alone and keeps what the routed drawing prefers.
    const bool figure = !edges.isEmpty() && drawingNodes <= mostNodesForEveryStart;
    QList<OrderingStart> starts {OrderingStart::Best};
    if (figure)
        starts << OrderingStart::Given << OrderingStart::FromLastColumn << OrderingStart::DepthFirst;
    if (layerings.size() * refinements.size() * starts.size() == 1) {
        for (qsizetype i = 0; i < nodes.size(); ++i)
            nodes[i].layer = layerings.first().at(i);
        arrangeLayers(portOrder, false);
        return;
    }
    // The best placement of each layering.
    struct Seed
    {
        std::optional<Diagram> drawing;
        RouteScore score;
        ColumnOrder order;
    };
    QList<Seed> seeds(layerings.size());
    for (qsizetype l = 0; l < layerings.size(); ++l) {
        Seed &seed = seeds[l];
        for (const bool swapsEveryRound : std::as_const(refinements)) {
            for (const OrderingStart start : std::as_const(starts)) {
                Diagram trial = *this;
                for (qsizetype i = 0; i < trial.nodes.size(); ++i)
                    trial.nodes[i].layer = layerings.at(l).at(i);
                ColumnOrder order;
                trial.arrangeLayers(portOrder, swapsEveryRound, start, nullptr, &order);
                const RouteScore score = scoreRoutes(trial);
                if (!seed.drawing || score.betterThan(seed.score)) {
                    seed.drawing = std::move(trial);
                    seed.score = score;
                    seed.order = std::move(order);
                }
            }
        }
    }
    qsizetype best = 0;
    for (qsizetype l = 1; l < seeds.size(); ++l) {
        if (seeds.at(l).score.betterThan(seeds.at(best).score))
            best = l;
    }
    if (figure) {
        // Every layering whose best placement comes within a crossing of the best one's
        // cost may overtake it once its columns are reordered.
        const double reach = seeds.at(best).score.cost() + RouteScore::lengthPerCrossing;
        int trials = int(reorderNodePlacements / drawingNodes);
        for (qsizetype l = 0; l < seeds.size(); ++l) {
            Seed &seed = seeds[l];
            if (seed.score.cost() > reach)
                continue;
            Diagram unplaced = *this;
            for (qsizetype i = 0; i < unplaced.nodes.size(); ++i)
                unplaced.nodes[i].layer = layerings.at(l).at(i);
            unplaced.reorderByRoutes(portOrder, seed.order, *seed.drawing, seed.score, trials);
        }
        for (qsizetype l = 0; l < seeds.size(); ++l) {
            if (seeds.at(l).score.betterThan(seeds.at(best).score))
                best = l;
        }
    }
    *this = std::move(*seeds[best].drawing);
}

void Diagram::reorderByRoutes(PortOrder portOrder, ColumnOrder order, Diagram &best, RouteScore &bestScore,
                              int &trials) const
{
    // The ordering counts crossings between straight lines from port to port; the routed
    // wires also cross on their way round into the tops and bottoms of boxes and where a
    // net fans out, and a swap that the count calls even may remove such a crossing.
    for (int pass = 0; pass < reorderPasses; ++pass) {
        bool improved = false;
        for (std::vector<int> &column : order) {
            for (size_t k = 0; k + 1 < column.size() && trials > 0; ++k, --trials) {
                std::swap(column[k], column[k + 1]);
                Diagram trial = *this;
                trial.arrangeLayers(portOrder, false, OrderingStart::Best, &order);
                const RouteScore score = scoreRoutes(trial);
                if (score.betterThan(bestScore)) {
                    best = std::move(trial);
                    bestScore = score;
                    improved = true;
                } else {
                    std::swap(column[k], column[k + 1]);
                }
            }
        }
        if (!improved)
            break;
    }
}

void Diagram::arrangeLayers(PortOrder portOrder, bool swapsEveryRound, OrderingStart start,
                            const ColumnOrder *givenOrder, ColumnOrder *finalOrder)
{
    layerX.clear();
    layerWidth.clear();
    nets.clear();
    routes.clear();
    if (nodes.isEmpty()) {
        size = QSizeF(-1, -1);
        return;
    }
    int layerCount = 1;
    for (DiagramNode &node : nodes) {
        layerCount = std::max(layerCount, node.layer + 1);
        node.inputSlots.clear();
        node.rect.moveTo(0, 0);
    }

    // One net per output port that feeds anything, in the order of its first edge.
    QHash<QPair<int, int>, int> netOfPort;
    for (qsizetype e = 0; e < edges.size(); ++e) {
        const DiagramEdge &edge = edges.at(e);
        const QPair<int, int> port(edge.fromNode, edge.fromPort);
        auto found = netOfPort.constFind(port);
        int index = found == netOfPort.constEnd() ? -1 : found.value();
        if (index < 0) {
            index = int(nets.size());
            netOfPort.insert(port, index);
            WireNet net;
            net.node = edge.fromNode;
            net.port = edge.fromPort;
            net.firstLayer = net.lastLayer = nodes.at(edge.fromNode).layer;
            nets.append(net);
        }
        WireNet &net = nets[index];
        net.edges.append(int(e));
        net.lastLayer = std::max(net.lastLayer, nodes.at(edge.toNode).layer);
    }

    LayerOrdering ordering(
        *this, swapsEveryRound ? LayerOrdering::Refinement::EveryRound : LayerOrdering::Refinement::Final,
        start);
    if (givenOrder)
        ordering.keepOrder(*givenOrder);
    ordering.run();
    if (finalOrder)
        *finalOrder = ordering.finalOrder();

    // Input slots: by the height of the source, or as declared.
    QList<QList<std::optional<double>>> fedFrom(nodes.size());
    for (qsizetype i = 0; i < nodes.size(); ++i)
        fedFrom[i].resize(nodes.at(i).inputSides.size());
    for (const DiagramEdge &edge : std::as_const(edges)) {
        if (edge.toPort >= 0 && edge.toPort < fedFrom.at(edge.toNode).size())
            fedFrom[edge.toNode][edge.toPort] = outputAnchor(nodes.at(edge.fromNode), edge.fromPort).y();
    }
    for (qsizetype index = 0; index < nodes.size(); ++index)
        assignInputSlots(nodes[index], fedFrom.at(index), portOrder);

    // Columns wide enough for every node with its note, then gaps wide enough for a
    // track per net, clear of port labels and notes.
    layerWidth = QList<double>(layerCount, 0);
    for (const DiagramNode &node : std::as_const(nodes)) {
        const auto [left, right] = extentOf(*this, node);
        const double width = node.rect.width();
        double needed = width;
        if (node.kind == DiagramNode::Box || node.kind == DiagramNode::Operator)
            needed = std::max({width, width - 2 * left, 2 * right - width});
        else if (node.kind == DiagramNode::Source)
            needed = std::max(width, width - left);
        else
            needed = std::max(width, right);
        layerWidth[node.layer] = std::max(layerWidth[node.layer], needed);
    }
    auto placeNodes = [&] {
        for (DiagramNode &node : nodes) {
            const double x = layerX.at(node.layer);
            const double w = layerWidth.at(node.layer);
            if (node.kind == DiagramNode::Source)
                node.rect.moveRight(x + w);
            else if (node.kind == DiagramNode::Display)
                node.rect.moveLeft(x);
            else
                node.rect.moveLeft(x + (w - node.rect.width()) / 2);
        }
    };
    // First with the columns side by side, to learn what each gap needs.
    layerX = QList<double>(layerCount, 0);
    for (int l = 1; l < layerCount; ++l)
        layerX[l] = layerX[l - 1] + layerWidth[l - 1];
    placeNodes();
    const RoutePlan plan = RoutePlan::make(*this, QList<bool>(edges.size(), false));
    QList<double> gapWidth(std::max(0, layerCount - 1), 0);
    for (int g = 0; g + 1 < layerCount; ++g) {
        const double leftNeed = plan.trackFrom(*this, g) - (layerX[g] + layerWidth[g]);
        const double rightNeed = layerX[g + 1] - plan.trackTo(*this, g);
        const int tracks = plan.gaps.at(g).trackCount;
        gapWidth[g] = std::max(minGap,
                               std::max(leftNeed, trackClearance) + std::max(0, tracks - 1) * trackSpacing
                                   + std::max(rightNeed, trackClearance));
    }
    layerX[0] = firstColumnX;
    for (int l = 1; l < layerCount; ++l)
        layerX[l] = layerX[l - 1] + layerWidth[l - 1] + gapWidth[l - 1];
    placeNodes();

    // The plan depends on heights only, so it holds for the columns' final places.
    routes = QList<QList<QPointF>>(edges.size());
    routeWires(plan, QList<bool>(edges.size(), false));
    fitToMargins();
}

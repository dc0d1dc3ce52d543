#include "RoutePlan.h"

#include "Diagram.h"
#include "LayerOrdering.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

constexpr double approachDistance = 14; // outside the box, for the first approach
constexpr double cornerLead = 10; // a corner needs its wire this far above (below) the input
constexpr double cornerClearance = 6; // free height kept around a corner's run
constexpr double labelGap = 14; // between a port label and the first track
constexpr double columnGap = 14; // between a column and the nearest track
constexpr double noteGap = 8; // between a note and a track

bool isLabel(const DiagramNode &node)
{
    return node.kind == DiagramNode::Source || node.kind == DiagramNode::Display;
}

// The vertical stretch a node claims in its column: its box, the approaches above and
// below, and its note.
std::pair<double, double> claim(const Diagram &d, const DiagramNode &node)
{
    double top = node.rect.top() - LayerOrdering::roomAbove(node.inputCount(PortSide::Top));
    double bottom = node.rect.bottom() + LayerOrdering::roomBelow(node.inputCount(PortSide::Bottom));
    if (!node.note.isEmpty())
        bottom = std::max(bottom, d.noteRect(node).bottom());
    return {top, bottom};
}

} // namespace

double approachHeight(const Diagram &diagram, int node, int port)
{
    const DiagramNode &n = diagram.nodes.at(node);
    const PortSide side = n.sideOf(port);
    const int step = n.kind == DiagramNode::Operator ? 0 : n.slotOf(port);
    if (side == PortSide::Top)
        return n.rect.top() - approachDistance - LayerOrdering::approachStep * step;
    if (side == PortSide::Bottom)
        return n.rect.bottom() + approachDistance + LayerOrdering::approachStep * step;
    return diagram.inputAnchor(n, port).y();
}

double RoutePlan::netEntry(const Diagram &diagram, int net, int gap)
{
    const WireNet &n = diagram.nets.at(net);
    if (gap == n.firstLayer)
        return diagram.outputAnchor(diagram.nodes.at(n.node), n.port).y();
    return n.waypoint(gap);
}

RoutePlan RoutePlan::make(const Diagram &d, const QList<bool> &manual)
{
    RoutePlan plan;
    const int layerCount = int(d.layerX.size());
    plan.layerNodes.resize(layerCount);
    for (qsizetype i = 0; i < d.nodes.size(); ++i) {
        const int layer = d.nodes.at(i).layer;
        if (layer >= 0 && layer < layerCount)
            plan.layerNodes[layer].append(int(i));
    }
    plan.edges.resize(d.edges.size());
    plan.netOfEdge.fill(-1, d.edges.size());
    plan.gaps.resize(std::max(0, layerCount - 1));
    QHash<int, QList<std::pair<double, double>>> cornerBands; // layer -> heights its corners take
    QHash<int, QList<int>> fedPorts; // node -> its inputs that a wire feeds
    for (const DiagramEdge &edge : d.edges)
        fedPorts[edge.toNode].append(edge.toPort);

    for (qsizetype n = 0; n < d.nets.size(); ++n) {
        const WireNet &net = d.nets.at(n);
        const bool waypointsKnown = net.waypoints.size() == std::max(0, net.lastLayer - net.firstLayer - 1);
        int reach = net.firstLayer;
        for (int e : net.edges) {
            plan.netOfEdge[e] = int(n);
            const DiagramEdge &edge = d.edges.at(e);
            const int to = d.nodes.at(edge.toNode).layer;
            EdgePlan &p = plan.edges[e];
            p.layered = !manual.value(e) && waypointsKnown && to > net.firstLayer && to <= net.lastLayer
                && to < layerCount;
            if (p.layered)
                reach = std::max(reach, to);
        }
        for (int e : net.edges) {
            EdgePlan &p = plan.edges[e];
            if (!p.layered)
                continue;
            const DiagramEdge &edge = d.edges.at(e);
            const DiagramNode &target = d.nodes.at(edge.toNode);
            const PortSide side = target.sideOf(edge.toPort);
            if (isLabel(target) || side == PortSide::Left) {
                p.entry = Entry::Level;
                p.exitY = d.inputAnchor(target, edge.toPort).y();
                continue;
            }
            p.entry = Entry::Approach;
            p.exitY = approachHeight(d, edge.toNode, edge.toPort);
            // One bend is enough when the wire already runs above (below) the input, the
            // input is the outermost on its side and nothing else in the column is in the way.
            const double in = netEntry(d, int(n), target.layer - 1);
            const bool top = side == PortSide::Top;
            // Only wires into inputs further out on the same side could be in the way.
            const int slot = target.slotOf(edge.toPort);
            int outermost = -1;
            for (int other : fedPorts.value(edge.toNode)) {
                if (target.sideOf(other) == side)
                    outermost = std::max(outermost, target.slotOf(other));
            }
            if (target.kind == DiagramNode::Box && slot != outermost)
                continue;
            const double lead = slot > 0 && target.kind == DiagramNode::Box
                ? (top ? target.rect.top() - approachHeight(d, edge.toNode, edge.toPort)
                       : approachHeight(d, edge.toNode, edge.toPort) - target.rect.bottom())
                    + cornerClearance
                : cornerLead;
            if (top ? in > target.rect.top() - lead : in < target.rect.bottom() + lead)
                continue;
            const double bandLow = top ? in - cornerClearance : target.rect.bottom();
            const double bandHigh = top ? target.rect.top() : in + cornerClearance;
            bool clear = true;
            for (int other : plan.layerNodes.value(target.layer)) {
                if (other == edge.toNode)
                    continue;
                const auto [low, high] = claim(d, d.nodes.at(other));
                if (high > bandLow && low < bandHigh) {
                    clear = false;
                    break;
                }
            }
            // Two corners in one column must not meet: their runs would share the column.
            for (const auto &[low, high] : cornerBands.value(target.layer)) {
                if (high > bandLow - coordinateTolerance && low < bandHigh + coordinateTolerance)
                    clear = false;
            }
            for (qsizetype m = 0; clear && m < d.nets.size(); ++m) {
                const WireNet &passing = d.nets.at(m);
                if (m == n || target.layer <= passing.firstLayer || target.layer >= passing.lastLayer
                    || passing.waypoints.size() != passing.lastLayer - passing.firstLayer - 1)
                    continue;
                // A wire passing the column may cross the corner's run (the way round would
                // cross it too), but not lie along its turn.
                const double y = passing.waypoint(target.layer);
                if (std::abs(y - in) <= cornerClearance)
                    clear = false;
            }
            if (clear) {
                p.entry = Entry::Corner;
                p.exitY = in;
                cornerBands[target.layer].append({bandLow, bandHigh});
            }
        }

        // The net in every gap it crosses.
        for (int g = net.firstLayer; g < reach; ++g) {
            ChannelNet channel;
            channel.entry = netEntry(d, int(n), g);
            bool continues = false;
            for (int e : net.edges) {
                const EdgePlan &p = plan.edges.at(e);
                if (!p.layered)
                    continue;
                const int to = d.nodes.at(d.edges.at(e).toNode).layer;
                if (to == g + 1) {
                    const bool known
                        = std::any_of(channel.exits.cbegin(), channel.exits.cend(),
                                      [&](double y) { return std::abs(y - p.exitY) <= coordinateTolerance; });
                    if (!known)
                        channel.exits.append(p.exitY);
                } else if (to > g + 1) {
                    continues = true;
                }
            }
            if (continues)
                channel.exits.append(net.waypoint(g + 1));
            std::sort(channel.exits.begin(), channel.exits.end());
            channel.net = int(n);
            plan.gaps[g].channel.append(channel);
        }
    }
    for (Gap &gap : plan.gaps) {
        gap.trackOrder = orderTracks(gap.channel);
        gap.track = packTracks(gap.channel, gap.trackOrder, sharedTrackClearance);
        for (int t : std::as_const(gap.track))
            gap.trackCount = std::max(gap.trackCount, t + 1);
    }
    return plan;
}

double RoutePlan::trackFrom(const Diagram &d, int gap) const
{
    double x = d.layerX.at(gap) + d.layerWidth.value(gap) + columnGap;
    for (int i : layerNodes.value(gap)) {
        const DiagramNode &node = d.nodes.at(i);
        for (qsizetype p = 0; p < node.outputNames.size(); ++p)
            x = std::max(x, node.rect.right() + node.labelWidth(int(p)) + labelGap);
        x = std::max(x, node.rect.right() + columnGap);
        if (!node.note.isEmpty())
            x = std::max(x, d.noteRect(node).right() + noteGap);
    }
    return x;
}

double RoutePlan::trackTo(const Diagram &d, int gap) const
{
    double x = d.layerX.at(gap + 1) - columnGap;
    for (int i : layerNodes.value(gap + 1)) {
        const DiagramNode &node = d.nodes.at(i);
        x = std::min(x, node.rect.left() - columnGap);
        if (!node.note.isEmpty())
            x = std::min(x, d.noteRect(node).left() - noteGap);
    }
    return x;
}

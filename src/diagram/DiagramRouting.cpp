#include "DetourRouter.h"
#include "Diagram.h"
#include "Polyline.h"
#include "RoutePlan.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Boxes sorted by their left edge, for asking which boxes a segment may enter.
class BoxIndex
{
public:
    explicit BoxIndex(const QList<DiagramNode> &nodes)
    {
        order.reserve(nodes.size());
        for (const DiagramNode &node : nodes) {
            if (!node.rect.isEmpty()) {
                order.append(node.rect);
                widest = std::max(widest, node.rect.width());
            }
        }
        std::sort(order.begin(), order.end(),
                  [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
    }

    bool blocks(const QList<QPointF> &route) const
    {
        for (qsizetype i = 1; i < route.size(); ++i) {
            const QPointF &a = route.at(i - 1);
            const QPointF &b = route.at(i);
            const double low = std::min(a.x(), b.x());
            const double high = std::max(a.x(), b.x());
            auto it = std::lower_bound(order.cbegin(), order.cend(), low - widest,
                                       [](const QRectF &r, double x) { return r.left() < x; });
            for (; it != order.cend() && it->left() < high; ++it) {
                if (segmentEntersRect(a, b, *it))
                    return true;
            }
        }
        return false;
    }

    QList<QRectF> order;
    double widest = 0;
};

} // namespace

QString Diagram::wireKey(const DiagramEdge &edge) const
{
    const QString from = nodes.value(edge.fromNode).uuid.toString(QUuid::WithBraces);
    const QString to = nodes.value(edge.toNode).uuid.toString(QUuid::WithBraces);
    return from + QLatin1Char(':') + QString::number(edge.fromPort) + QLatin1Char('>') + to + QLatin1Char(':')
        + QString::number(edge.toPort);
}

std::pair<QUuid, QUuid> Diagram::wireKeyElements(const QString &key)
{
    const QString from = key.section(QLatin1Char('>'), 0, 0).section(QLatin1Char(':'), 0, 0);
    const QString to = key.section(QLatin1Char('>'), 1).section(QLatin1Char(':'), 0, 0);
    return {QUuid::fromString(from), QUuid::fromString(to)};
}

namespace {

// The wire drawn through its stored bends, or nothing when they no longer line up.
QList<QPointF> manualPolyline(const Diagram &d, int index)
{
    const QList<QPointF> &stored = d.wirePoints.value(index);
    if (stored.isEmpty())
        return {};
    const DiagramEdge &edge = d.edges.at(index);
    const DiagramNode &target = d.nodes.at(edge.toNode);
    const QPointF start = d.outputAnchor(d.nodes.at(edge.fromNode), edge.fromPort);
    const QPointF end = d.inputAnchor(target, edge.toPort);
    QList<QPointF> points {start};
    for (const QPointF &p : stored)
        points.append(start + p);
    const bool vertical = target.sideOf(edge.toPort) != PortSide::Left
        && (target.kind == DiagramNode::Box || target.kind == DiagramNode::Operator);
    if (vertical)
        points.last().setX(end.x());
    else
        points.last().setY(end.y());
    points.append(end);
    if (!isOrthogonal(points))
        return {};
    return simplifyPolyline(points);
}

} // namespace

void Diagram::routeWires()
{
    routes = QList<QList<QPointF>>(edges.size());
    QList<bool> manual(edges.size(), false);
    for (qsizetype i = 0; i < edges.size(); ++i) {
        routes[i] = manualPolyline(*this, int(i));
        manual[i] = !routes.at(i).isEmpty();
    }
    if (layerX.isEmpty() || layerWidth.size() != layerX.size()) {
        for (qsizetype i = 0; i < edges.size(); ++i) {
            if (!manual.at(i))
                routes[i] = {outputAnchor(nodes.at(edges.at(i).fromNode), edges.at(i).fromPort),
                             inputAnchor(nodes.at(edges.at(i).toNode), edges.at(i).toPort)};
        }
        return;
    }
    routeWires(RoutePlan::make(*this, manual), manual);
}

void Diagram::routeWires(const RoutePlan &plan, const QList<bool> &manual)
{
    // Where every net runs in every gap: one track, or two joined at a middle height.
    struct Track
    {
        double x = 0;
        double second = 0;
        double middle = 0;
        bool split = false;
    };
    QList<QHash<int, Track>> trackX(plan.gaps.size());
    for (qsizetype g = 0; g < plan.gaps.size(); ++g) {
        const RoutePlan::Gap &gap = plan.gaps.at(g);
        const QList<double> xs
            = trackPositions(gap.trackCount, plan.trackFrom(*this, int(g)), plan.trackTo(*this, int(g)));
        for (qsizetype i = 0; i < gap.trackOrder.size(); ++i) {
            const ChannelNet &run = gap.channel.at(gap.trackOrder.at(i));
            Track &track = trackX[g][run.net];
            const double x = xs.at(gap.track.at(i));
            if (run.part == 0) {
                track.x = x;
            } else {
                track.second = x;
                track.middle = run.entry;
                track.split = true;
            }
        }
    }

    const BoxIndex boxes(nodes);
    for (qsizetype i = 0; i < edges.size(); ++i) {
        if (manual.at(i))
            continue;
        const DiagramEdge &edge = edges.at(i);
        const DiagramNode &target = nodes.at(edge.toNode);
        const QPointF start = outputAnchor(nodes.at(edge.fromNode), edge.fromPort);
        const QPointF end = inputAnchor(target, edge.toPort);
        const RoutePlan::EdgePlan &p = plan.edges.at(i);
        QList<QPointF> route;
        if (p.layered) {
            const int n = plan.netOfEdge.at(i);
            const WireNet &net = nets.at(n);
            QList<QPointF> points {start};
            for (int g = net.firstLayer; g < target.layer; ++g) {
                const double in = RoutePlan::netEntry(*this, n, g);
                const double out = g == target.layer - 1 ? p.exitY : net.waypoint(g + 1);
                const auto track = trackX.at(g).constFind(n);
                if (track == trackX.at(g).constEnd())
                    continue;
                points << QPointF(track->x, in);
                if (track->split)
                    points << QPointF(track->x, track->middle) << QPointF(track->second, track->middle);
                points << QPointF(track->split ? track->second : track->x, out);
            }
            if (p.entry != RoutePlan::Entry::Level)
                points << QPointF(end.x(), p.exitY);
            points << end;
            route = tidyPolyline(points);
            if (boxes.blocks(route))
                route.clear();
        }
        if (route.isEmpty()) {
            const PortSide side = target.kind == DiagramNode::Box || target.kind == DiagramNode::Operator
                ? target.sideOf(edge.toPort)
                : PortSide::Left;
            route = detourRoute(start, end, side, boxes.order);
        }
        if (route.isEmpty()) {
            // Nothing better exists near the ends: a plain three-part wire.
            const double mid = (start.x() + end.x()) / 2;
            route = tidyPolyline({start, QPointF(mid, start.y()), QPointF(mid, end.y()), end});
        }
        routes[i] = route;
    }
}

void Diagram::updateRoute(int edge)
{
    const QList<QPointF> manual = manualPolyline(*this, edge);
    if (!manual.isEmpty() && routes.size() == edges.size())
        routes[edge] = manual;
    else
        routeWires();
}

QList<QPointF> Diagram::wirePolyline(int edge) const
{
    if (edge < 0 || edge >= edges.size())
        return {};
    if (routes.size() == edges.size())
        return routes.at(edge);
    Diagram copy = *this;
    copy.routeWires();
    return copy.routes.at(edge);
}

#include "Diagram.h"
#include "Polyline.h"

#include <QJsonArray>
#include <QLineF>

#include <algorithm>
#include <cmath>

namespace {

constexpr double boxPadding = 4;
constexpr double stubLength = 12;
// Stored positions beyond this are taken for damage when a project is read.
constexpr double largestPaper = 100000;

double roundedTenth(double v)
{
    return std::round(v * 10) / 10;
}

// The point at the given distance from a towards b (a itself when they nearly coincide).
QPointF towards(const QPointF &a, const QPointF &b, double part)
{
    const double length = QLineF(a, b).length();
    if (length < 0.01)
        return a;
    const double distance = std::min(length / 3, part);
    return a + (b - a) * (distance / length);
}

// The part of a displacement that keeps [low, high] off the paper's left or top edge and
// within the largest paper there is; the paper grows to the right and downwards.
double bounded(double delta, double low, double high)
{
    return std::clamp(delta, -std::max(0.0, low), std::max(-std::max(0.0, low), largestPaper - high));
}

} // namespace

int Diagram::nodeAt(const QPointF &point) const
{
    for (qsizetype i = nodes.size() - 1; i >= 0; --i) {
        if (nodes.at(i).rect.adjusted(-boxPadding, -boxPadding, boxPadding, boxPadding).contains(point))
            return int(i);
    }
    return -1;
}

WireHit Diagram::wireSegmentAt(const QPointF &point, double tolerance) const
{
    for (qsizetype e = edges.size() - 1; e >= 0; --e) {
        const QList<QPointF> &line = routes.size() == edges.size() ? routes.at(e) : QList<QPointF>();
        for (qsizetype s = 0; s + 1 < line.size(); ++s) {
            const QRectF box = QRectF(line.at(s), line.at(s + 1))
                                   .normalized()
                                   .adjusted(-tolerance, -tolerance, tolerance, tolerance);
            if (box.contains(point))
                return WireHit {int(e), int(s), std::abs(line.at(s).x() - line.at(s + 1).x()) < 0.5};
        }
    }
    return WireHit {};
}

QPointF Diagram::moveNode(int index, const QPointF &delta)
{
    if (index < 0 || index >= nodes.size())
        return QPointF();
    DiagramNode &node = nodes[index];
    const QPointF applied(bounded(delta.x(), node.rect.left(), node.rect.right()),
                          bounded(delta.y(), node.rect.top(), node.rect.bottom()));
    if (applied.isNull())
        return applied;
    node.rect.translate(applied);
    growPaper(node.rect);
    const QString key = node.uuid.toString(QUuid::WithBraces);
    const QJsonArray old = offsets.value(key).toArray();
    QPointF total = applied;
    if (old.size() == 2)
        total += QPointF(old.at(0).toDouble(), old.at(1).toDouble());
    offsets.insert(key, QJsonArray {total.x(), total.y()});
    routeWires();
    return applied;
}

void Diagram::beginWireDrag(const WireHit &hit)
{
    if (hit.edge < 0 || hit.edge >= edges.size())
        return;
    QList<QPointF> points = wirePolyline(hit.edge);
    int s = hit.segment;
    if (s < 0 || s + 1 >= points.size())
        return;
    // Short pieces stay attached to the ports; the part between them moves.
    if (s == points.size() - 2) {
        const QPointF stub = towards(points.last(), points.at(s), stubLength);
        points.insert(points.size() - 1, stub);
        points.insert(points.size() - 1, stub);
    }
    if (s == 0) {
        const QPointF stub = towards(points.first(), points.at(1), stubLength);
        points.insert(1, stub);
        points.insert(1, stub);
        s = 2;
    }
    dragEdge = hit.edge;
    dragSegment = s;
    dragVertical = hit.vertical;
    dragPoints = points;
    dragMoved = false;
}

QPointF Diagram::dragWireSegment(const QPointF &delta)
{
    if (dragEdge < 0 || dragSegment < 0 || dragSegment + 1 >= dragPoints.size())
        return QPointF();
    QPointF &a = dragPoints[dragSegment];
    QPointF &b = dragPoints[dragSegment + 1];
    QPointF applied;
    if (dragVertical)
        applied.setX(bounded(delta.x(), std::min(a.x(), b.x()), std::max(a.x(), b.x())));
    else
        applied.setY(bounded(delta.y(), std::min(a.y(), b.y()), std::max(a.y(), b.y())));
    if (applied.isNull())
        return applied;
    a += applied;
    b += applied;
    growPaper(QRectF(a, b).normalized());
    dragMoved = true;
    storeWirePoints(dragEdge, dragPoints);
    return applied;
}

void Diagram::endWireDrag()
{
    // A click that moved nothing stores nothing.
    if (dragEdge >= 0 && dragMoved)
        storeWirePoints(dragEdge, simplifyPolyline(dragPoints));
    dragEdge = -1;
    dragSegment = -1;
    dragPoints.clear();
    dragMoved = false;
}

void Diagram::storeWirePoints(int edge, const QList<QPointF> &polyline)
{
    if (edge < 0 || edge >= edges.size() || polyline.isEmpty())
        return;
    if (wirePoints.size() != edges.size())
        wirePoints.resize(edges.size());
    QList<QPointF> bends;
    QJsonArray stored;
    for (qsizetype i = 1; i + 1 < polyline.size(); ++i) {
        const QPointF p = polyline.at(i) - polyline.first();
        bends.append(p);
        stored.append(QJsonArray {roundedTenth(p.x()), roundedTenth(p.y())});
    }
    wirePoints[edge] = bends;
    const QString key = wireKey(edges.at(edge));
    if (bends.isEmpty())
        wires.remove(key);
    else
        wires.insert(key, stored);
    updateRoute(edge);
}

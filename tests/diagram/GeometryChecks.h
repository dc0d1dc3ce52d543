#pragma once

#include "diagram/Diagram.h"
#include "diagram/Polyline.h"
#include "diagram/WireChannels.h"

#include <QHash>
#include <QPair>
#include <QRandomGenerator>
#include <QString>
#include <QTest>

#include <algorithm>
#include <cmath>

// Diagrams of boxes with given sizes and port sides, and the faults a drawing of one must
// not have, checked independently of how the layout works.
namespace geometry {

inline DiagramNode box(double width, double height, QList<int> sides = {}, int outputs = 1, double order = 0)
{
    DiagramNode node;
    node.rect = QRectF(0, 0, width, height);
    node.inputSides = std::move(sides);
    for (int i = 0; i < outputs; ++i)
        node.outputNames.append(QString());
    node.order = order;
    return node;
}

// Rows "seed 1" to "seed count" of a column "seed", for properties over drawn cases.
inline void seedRows(quint32 count)
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= count; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

inline DiagramEdge edge(int from, int fromPort, int to, int toPort)
{
    return DiagramEdge {from, fromPort, to, toPort};
}

// A layered acyclic graph of n boxes in the manner of a crypto model: every input fed from
// an earlier box, some outputs unused.
inline Diagram randomDiagram(quint32 seed, int n)
{
    QRandomGenerator random(seed);
    Diagram d;
    for (int i = 0; i < n; ++i) {
        const bool source = i < 3 || random.bounded(100) < 15;
        QList<int> sides;
        if (!source) {
            const int inputs = 1 + random.bounded(3);
            for (int k = 0; k < inputs; ++k) {
                const int r = random.bounded(10);
                sides.append(r < 6       ? int(PortSide::Left)
                                 : r < 8 ? int(PortSide::Top)
                                         : int(PortSide::Bottom));
            }
        }
        const int outputs = 1 + (random.bounded(5) == 0 ? 1 : 0);
        d.nodes.append(
            box(60 + 20 * random.bounded(4), 40 + 20 * random.bounded(2), sides, outputs, 10.0 * i));
    }
    for (int i = 0; i < n; ++i) {
        for (qsizetype port = 0; port < d.nodes.at(i).inputSides.size(); ++port) {
            const int from = std::max(0, i - 1 - int(random.bounded(std::min(i, 12))));
            if (from >= i)
                continue;
            const int out = random.bounded(int(d.nodes.at(from).outputNames.size()));
            d.edges.append(edge(from, out, i, int(port)));
        }
    }
    return d;
}

// The nets of one gap, each given as its entry height followed by its exits.
inline QList<ChannelNet> channelOf(const QList<QList<double>> &nets)
{
    QList<ChannelNet> channel;
    for (const QList<double> &heights : nets) {
        ChannelNet net;
        net.net = int(channel.size());
        net.entry = heights.first();
        net.exits = heights.mid(1);
        channel.append(net);
    }
    return channel;
}

// The diagram with its layers assigned and its nets as the layout builds them, ready to be
// ordered.
inline Diagram withNets(Diagram d)
{
    d.assignLayers();
    QHash<QPair<int, int>, int> netOf;
    for (qsizetype e = 0; e < d.edges.size(); ++e) {
        const DiagramEdge &edge = d.edges.at(e);
        int n = netOf.value({edge.fromNode, edge.fromPort}, -1);
        if (n < 0) {
            n = int(d.nets.size());
            netOf.insert({edge.fromNode, edge.fromPort}, n);
            WireNet net;
            net.node = edge.fromNode;
            net.port = edge.fromPort;
            net.firstLayer = net.lastLayer = d.nodes.at(edge.fromNode).layer;
            d.nets.append(net);
        }
        d.nets[n].edges.append(int(e));
        d.nets[n].lastLayer = std::max(d.nets[n].lastLayer, d.nodes.at(edge.toNode).layer);
    }
    return d;
}

// A wire net: all edges from one output port.
inline QPair<int, int> netOf(const DiagramEdge &e)
{
    return {e.fromNode, e.fromPort};
}

struct Piece
{
    QPair<int, int> net;
    bool horizontal;
    double at; // the fixed coordinate
    double from; // the range along the piece
    double to;
};

inline QList<Piece> pieces(const Diagram &d)
{
    QList<Piece> out;
    for (qsizetype e = 0; e < d.edges.size(); ++e) {
        const QList<QPointF> &line = d.routes.at(e);
        for (qsizetype i = 1; i < line.size(); ++i) {
            const QPointF a = line.at(i - 1);
            const QPointF b = line.at(i);
            if (std::abs(a.y() - b.y()) <= 0.01)
                out.append(
                    {netOf(d.edges.at(e)), true, a.y(), std::min(a.x(), b.x()), std::max(a.x(), b.x())});
            else
                out.append(
                    {netOf(d.edges.at(e)), false, a.x(), std::min(a.y(), b.y()), std::max(a.y(), b.y())});
        }
    }
    return out;
}

// The first fault of a routed diagram, or an empty text: a bend off the axes, an end off
// its port, a wire through a box, or two nets sharing a stretch of line.
inline QString firstFault(const Diagram &d, bool checkOverlaps = true)
{
    if (d.routes.size() != d.edges.size())
        return QStringLiteral("no route for every edge");
    for (qsizetype e = 0; e < d.edges.size(); ++e) {
        const DiagramEdge &edge = d.edges.at(e);
        const QList<QPointF> &line = d.routes.at(e);
        if (line.size() < 2)
            return QStringLiteral("edge %1 has no line").arg(e);
        if (line.first() != d.outputAnchor(d.nodes.at(edge.fromNode), edge.fromPort)
            || line.last() != d.inputAnchor(d.nodes.at(edge.toNode), edge.toPort))
            return QStringLiteral("edge %1 does not join its ports").arg(e);
        for (qsizetype i = 1; i < line.size(); ++i) {
            const QPointF a = line.at(i - 1);
            const QPointF b = line.at(i);
            if (std::abs(a.x() - b.x()) > 0.01 && std::abs(a.y() - b.y()) > 0.01)
                return QStringLiteral("edge %1 has a slanted segment").arg(e);
            for (qsizetype n = 0; n < d.nodes.size(); ++n) {
                if (segmentEntersRect(a, b, d.nodes.at(n).rect))
                    return QStringLiteral("edge %1 runs through box %2").arg(e).arg(n);
            }
        }
    }
    if (!checkOverlaps)
        return QString();
    const QList<Piece> all = pieces(d);
    for (qsizetype i = 0; i < all.size(); ++i) {
        for (qsizetype j = i + 1; j < all.size(); ++j) {
            const Piece &p = all.at(i);
            const Piece &q = all.at(j);
            if (p.net == q.net || p.horizontal != q.horizontal || std::abs(p.at - q.at) > 0.01)
                continue;
            if (std::min(p.to, q.to) - std::max(p.from, q.from) > 0.01)
                return QStringLiteral("nets of %1.%2 and %3.%4 share a stretch at %5")
                    .arg(QString::number(p.net.first), QString::number(p.net.second),
                         QString::number(q.net.first), QString::number(q.net.second), QString::number(p.at));
        }
    }
    return QString();
}

// The first pair of parallel stretches of different nets that run side by side closer than
// spacing (on screen they merge into one thick line), or an empty text.
inline QString firstCloseParallel(const Diagram &d, double spacing)
{
    const QList<Piece> all = pieces(d);
    for (qsizetype i = 0; i < all.size(); ++i) {
        for (qsizetype j = i + 1; j < all.size(); ++j) {
            const Piece &p = all.at(i);
            const Piece &q = all.at(j);
            const double apart = std::abs(p.at - q.at);
            if (p.net == q.net || p.horizontal != q.horizontal || apart <= 0.01 || apart >= spacing - 0.01)
                continue;
            if (std::min(p.to, q.to) - std::max(p.from, q.from) > 0.01)
                return QStringLiteral("nets of %1.%2 and %3.%4 run %5 apart at %6")
                    .arg(QString::number(p.net.first), QString::number(p.net.second),
                         QString::number(q.net.first), QString::number(q.net.second), QString::number(apart),
                         QString::number(p.at));
        }
    }
    return QString();
}

} // namespace geometry

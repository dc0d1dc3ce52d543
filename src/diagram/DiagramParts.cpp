#include "Diagram.h"

#include <algorithm>
#include <numeric>

namespace {

// Between the drawings of two parts that no wire joins.
constexpr double partGap = 40;

} // namespace

QList<QList<int>> Diagram::connectedParts() const
{
    QList<int> parent(nodes.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int v) {
        while (parent.at(v) != v) {
            parent[v] = parent.at(parent.at(v));
            v = parent.at(v);
        }
        return v;
    };
    for (const DiagramEdge &edge : edges) {
        const int a = root(edge.fromNode);
        const int b = root(edge.toNode);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    }
    // Nodes without wires stand together in one column, as they always did.
    QList<bool> wired(nodes.size(), false);
    for (const DiagramEdge &edge : edges)
        wired[edge.fromNode] = wired[edge.toNode] = true;
    int loose = -1;
    QList<QList<int>> parts;
    QList<int> partOf(nodes.size(), -1);
    for (int i = 0; i < int(nodes.size()); ++i) {
        int &part = wired.at(i) ? partOf[root(i)] : loose;
        if (part < 0) {
            part = int(parts.size());
            parts.append(QList<int>());
        }
        parts[part].append(i);
    }
    return parts;
}

void Diagram::stackParts(const QList<QList<int>> &parts, PortOrder portOrder)
{
    // From the top down in the order the parts stand on the canvas, by their highest element.
    QList<double> highest;
    for (const QList<int> &part : parts) {
        double top = nodes.at(part.first()).order;
        for (const int i : part)
            top = std::min(top, nodes.at(i).order);
        highest.append(top);
    }
    QList<int> sequence(parts.size());
    std::iota(sequence.begin(), sequence.end(), 0);
    std::stable_sort(sequence.begin(), sequence.end(),
                     [&](int a, int b) { return highest.at(a) < highest.at(b); });

    QList<int> partOf(nodes.size());
    QList<int> local(nodes.size());
    for (qsizetype p = 0; p < parts.size(); ++p) {
        for (qsizetype k = 0; k < parts.at(p).size(); ++k) {
            partOf[parts.at(p).at(k)] = int(p);
            local[parts.at(p).at(k)] = int(k);
        }
    }
    QList<QList<int>> edgesOf(parts.size());
    for (qsizetype e = 0; e < edges.size(); ++e)
        edgesOf[partOf.at(edges.at(e).fromNode)].append(int(e));

    layerX.clear();
    layerWidth.clear();
    nets.clear();
    double top = 0;
    for (const int p : std::as_const(sequence)) {
        const QList<int> &members = parts.at(p);
        Diagram part;
        for (const int i : members)
            part.nodes.append(nodes.at(i));
        for (const int e : edgesOf.at(p)) {
            const DiagramEdge &edge = edges.at(e);
            part.edges.append({local.at(edge.fromNode), edge.fromPort, local.at(edge.toNode), edge.toPort});
        }
        part.arrangeConnected(portOrder, nodes.size());

        const double shift = top - part.drawingBounds().top();
        const int firstLayer = int(layerX.size());
        for (qsizetype k = 0; k < members.size(); ++k) {
            DiagramNode &node = nodes[members.at(k)];
            node = part.nodes.at(k);
            node.rect.translate(0, shift);
            node.layer += firstLayer;
        }
        layerX.append(part.layerX);
        layerWidth.append(part.layerWidth);
        for (WireNet net : std::as_const(part.nets)) {
            net.node = members.at(net.node);
            for (int &e : net.edges)
                e = edgesOf.at(p).at(e);
            net.firstLayer += firstLayer;
            net.lastLayer += firstLayer;
            for (double &y : net.waypoints)
                y += shift;
            nets.append(net);
        }
        top = part.drawingBounds().bottom() + shift + partGap;
    }
    // Routed again as a whole, as every later edit routes them.
    routeWires();
    fitToMargins();
}

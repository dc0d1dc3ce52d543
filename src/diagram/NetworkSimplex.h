#pragma once

#include <QList>

#include <utility>

// Layers of an acyclic graph that minimise the total span of its edges, the sum over the
// edges of layer(to) − layer(from), with every edge spanning at least one layer: the
// network simplex of Gansner, Koutsofios, North and Vo ("A Technique for Drawing Directed
// Graphs", IEEE TSE 19(3), 1993, §2). Unlike placing each node by its neighbours alone, it
// moves a whole side chain next to where its result is used. Each connected part starts
// at layer 0. Edges are (from, to) node indexes; the edges must not form a cycle.
QList<int> layersOfLeastSpan(int nodeCount, const QList<std::pair<int, int>> &edges);

#pragma once

#include "Diagram.h"

#include <QList>

#include <vector>

// Orders the nodes of every layer by barycentric sweeps and stacks them from the top.
// Every wire net that passes a layer without a node there takes part as a point of its
// own, so long wires get their room in each column they cross. The crossings are counted
// after every sweep and the best arrangement seen is the one kept; then neighbours in a
// column swap places while that removes crossings.
//
// Needs layers, node sizes and nets; writes the top of every node's rect and the nets'
// waypoints.
class LayerOrdering
{
public:
    // Swapping neighbours once at the end, or also after each of the later sweeps; either
    // may end in the better arrangement.
    enum class Refinement { Final, EveryRound };

    explicit LayerOrdering(Diagram &diagram, Refinement refinement = Refinement::Final);
    LayerOrdering(Diagram &diagram, Refinement refinement, OrderingStart start);

    void run();
    // Places every layer's items in this order instead of searching one (as finalOrder of
    // an earlier run with the same layers gave it); an order that is not one of every
    // layer's items is searched for as usual.
    void keepOrder(const ColumnOrder &order) { given = &order; }
    // The order the run arrived at.
    ColumnOrder finalOrder() const;
    // Gives the nodes of the ordered layers heights that make as many wires straight as
    // possible, keeping the order of every layer and the gaps between its members.
    void straighten();
    // Crossings of the current arrangement (pairs of wires of different nets whose order
    // swaps between two adjacent columns).
    long long crossings() const;
    // The crossings after the first ordering and after every sweep, in order.
    const QList<long long> &sweepCounts() const { return counts; }

    // Room reserved above a box for the approaches of its top inputs, and below it for
    // its bottom inputs; each next approach lies this much further out, far enough apart
    // that two wires side by side still read as two.
    static constexpr double approachStep = 10;
    static double roomAbove(int topInputs);
    static double roomBelow(int bottomInputs);

    // A wire between adjacent layers that can be drawn straight.
    struct Link
    {
        int a = -1; // member of the left layer
        double offA = 0;
        int b = -1; // member of the right layer
        double offB = 0;
        bool inner = false; // both ends are passing wires
        bool marked = false; // crosses an inner link: never lined up
    };

private:
    struct Feed
    {
        int item = -1;
        double offset = 0;
    };
    struct Item
    {
        int node = -1; // -1 for a net passing the layer
        int net = -1;
        int layer = 0;
        double height = 0;
        double order = 0;
        double start = 0; // key of the first ordering of a restart
        double above = 0; // extra room above (approaches of top inputs)
        double below = 0; // extra room below, notes included
        QList<Feed> upstream;
        QList<Feed> downstream;
    };
    enum class Key { Initial, Start, Mixed, Downstream };
    enum class Start { FromLastColumn, DepthFirst };

    void buildItems();
    bool ordersEveryItem(const ColumnOrder &order) const;
    void sweep();
    void restart(Start start);
    void orderLayer(int layer, Key key);
    double keyOf(const Item &item, Key key) const;
    double centreOf(int item) const;
    double mean(const QList<Feed> &feeds, double fallback) const;
    void write();
    void keepIfBetter();
    // Swaps neighbours in a column while that lowers the crossings with the columns on
    // either side; returns whether anything moved.
    bool swapNeighbours();

    Diagram &d;
    const ColumnOrder *given = nullptr;
    Refinement refinement;
    OrderingStart begin;
    std::vector<Item> items;
    std::vector<std::vector<int>> layers; // item indexes of each layer in base order
    std::vector<double> y; // top of a node, height of a passing net
    std::vector<double> bestY;
    long long best = -1;
    QList<long long> counts;
    // Segments between adjacent columns, for counting: (left item, offset, right item, offset, net).
    struct Segment
    {
        Feed left;
        Feed right;
        int net = -1;
        bool level = false; // enters its right end horizontally, so it can be drawn straight
    };
    double gapBetween(int upper, int lower) const;
    // Moves whole blocks where their layers leave room: keys and IVs away from the box they
    // enter, and ends of wires still bent into line.
    void relaxBlocks(const std::vector<int> &root, const std::vector<std::vector<int>> &ordered,
                     const std::vector<int> &pos, const std::vector<std::vector<Link>> &links);
    bool compact(const std::vector<int> &root, const std::vector<double> &rel,
                 const std::vector<std::vector<int>> &ordered, bool fromTop, std::vector<double> &out) const;
    std::vector<std::vector<Segment>> gaps;
    // The far ends of each item's segments in the gap on its left and on its right.
    std::vector<std::vector<Feed>> leftEnds;
    std::vector<std::vector<Feed>> rightEnds;
};

/*
 * Finds for each column of a diagram an order of its nodes and passing wires that crosses few
 * wires, and turns that order into heights. Nodes and passing points first become items that know
 * what feeds them and what they feed; columns are then sorted again and again by the mean height
 * of those neighbours. The steps share the heights in y: ordering and swapping change them,
 * counting reads them, and bestY keeps the best arrangement so far. Items are addressed by index
 * throughout, so they must be built first and stay as they are until the heights are written back.
 */
#include "LayerOrdering.h"

#include "Diagram.h"
#include "ToleranceSort.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double nodeGap = 30; // between two stacked nodes
constexpr double wireNodeGap = 16; // between a node and a passing wire
constexpr double wireGap = 10; // between two passing wires
// Keys no further apart than this count as level, and the base order decides between them.
constexpr double keyTolerance = 0.5;
constexpr int sweepRounds = 3;
constexpr int extraRounds = 4;
// An upper limit only: the passes end as soon as one of them swaps nothing.
constexpr int swapPasses = 12;
// Figures of a textbook's size; a start costs a few sweeps over every item.
constexpr size_t mostItemsForRestarts = 600;
// Distance from the box to the outermost approach when a side has one input; each further input
// adds an approachStep.
constexpr double approachReach = 22;

// Pairs i < j with values[i] > values[j], by merging runs from the bottom up; the values
// end up sorted.
long long strictInversions(std::vector<double> &values, std::vector<double> &buffer)
{
    const size_t n = values.size();
    buffer.resize(n);
    long long count = 0;
    // Each round merges neighbouring sorted runs of the given width. The bounds are clipped to n,
    // so a last run that is short or has no partner is simply copied.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t low = 0; low < n; low += 2 * width) {
            const size_t middle = std::min(low + width, n);
            const size_t high = std::min(low + 2 * width, n);
            size_t i = low;
            size_t j = middle;
            size_t k = low;
            while (i < middle && j < high) {
                if (values[j] < values[i]) {
                    // Whatever is left of the first run is greater than values[j], so it counts in
                    // one go. Merging {1, 4, 6} with {3, 5} adds 2 for the 3 and 1 for the 5.
                    // Equal values take the other branch and add nothing.
                    count += static_cast<long long>(middle - i);
                    buffer[k++] = values[j++];
                } else {
                    buffer[k++] = values[i++];
                }
            }
            std::copy(values.begin() + long(i), values.begin() + long(middle), buffer.begin() + long(k));
            k += middle - i;
            std::copy(values.begin() + long(j), values.begin() + long(high), buffer.begin() + long(k));
        }
        values.swap(buffer);
    }
    return count;
}

} // namespace

double LayerOrdering::roomAbove(int topInputs)
{
    // Three top inputs reserve 18 + 10 * 2 = 38; a side without inputs reserves nothing.
    return topInputs > 0 ? 18 + approachStep * (topInputs - 1) : 0;
}

double LayerOrdering::roomBelow(int bottomInputs)
{
    return bottomInputs > 0 ? 18 + approachStep * (bottomInputs - 1) : 0;
}

LayerOrdering::LayerOrdering(Diagram &diagram, Refinement how)
    : LayerOrdering(diagram, how, OrderingStart::Best)
{ }

// The diagram is held by reference and changed in place by run(), so it must outlive this object.
LayerOrdering::LayerOrdering(Diagram &diagram, Refinement how, OrderingStart start)
    : d(diagram)
    , refinement(how)
    , begin(start)
{ }

void LayerOrdering::buildItems()
{
    const qsizetype nodeCount = d.nodes.size();
    // Nodes take the first places, so a node's index is also its item index. The feeds below rely
    // on this when they store a node index as their item; the passing points must come after.
    items.assign(size_t(nodeCount), Item());
    int layerCount = 0;
    for (qsizetype i = 0; i < nodeCount; ++i) {
        const DiagramNode &node = d.nodes.at(i);
        Item &item = items[size_t(i)];
        item.node = int(i);
        item.layer = node.layer;
        item.height = node.rect.height();
        item.order = node.order;
        item.above = roomAbove(node.inputCount(PortSide::Top));
        item.below = roomBelow(node.inputCount(PortSide::Bottom));
        // The larger of the two needs counts, not their sum: the note and the approaches of the
        // bottom inputs use the same strip.
        if (!node.note.isEmpty())
            item.below = std::max(item.below, std::ceil(d.noteRect(node).height() + 3));
        layerCount = std::max(layerCount, node.layer + 1);
    }

    // One point per net and crossed layer.
    std::vector<std::vector<int>> passing(size_t(d.nets.size()));
    for (qsizetype n = 0; n < d.nets.size(); ++n) {
        const WireNet &net = d.nets.at(n);
        // Both end layers are left out: a net from layer 1 to layer 4 gets points in 2 and 3, and
        // one between adjacent layers gets none.
        for (int l = net.firstLayer + 1; l < net.lastLayer; ++l) {
            Item item;
            item.net = int(n);
            item.layer = l;
            item.order = d.nodes.at(net.node).order;
            passing[size_t(n)].push_back(int(items.size()));
            items.push_back(item);
        }
    }

    layers.assign(size_t(layerCount), {});
    for (size_t i = 0; i < items.size(); ++i)
        layers[size_t(items[i].layer)].push_back(int(i));

    // Offsets are measured from the top of the box, so they stay right while the ordering moves
    // the box in y.
    auto outputOffset = [&](int node, int port) {
        const DiagramNode &n = d.nodes.at(node);
        return d.outputAnchor(n, port).y() - n.rect.top();
    };
    auto inputOffset = [&](int node, int port) {
        const DiagramNode &n = d.nodes.at(node);
        // Level with the outermost approach on the side, where a wire can turn once into
        // its input clear of the approaches further in.
        const int top = n.inputCount(PortSide::Top);
        const int bottom = n.inputCount(PortSide::Bottom);
        switch (n.sideOf(port)) {
        case PortSide::Top:
            // With two top inputs this is -22 - 10 = -32, a point 32 above the box.
            return -approachReach - approachStep * std::max(0, top - 1);
        case PortSide::Bottom:
            return n.rect.height() + approachReach + approachStep * std::max(0, bottom - 1);
        case PortSide::Left:
            break;
        }
        return d.inputAnchor(n, port).y() - n.rect.top();
    };
    // Works only for layers strictly between the net's first and last. Its points were added in
    // layer order, so the distance from the first layer gives the place in the list.
    auto passingAt = [&](int net, int layer) {
        return passing[size_t(net)][size_t(layer - d.nets.at(net).firstLayer - 1)];
    };

    // An edge that skips a layer must belong to a net, because its passing point is looked up
    // through this table.
    std::vector<int> netOfEdge(size_t(d.edges.size()), -1);
    for (qsizetype n = 0; n < d.nets.size(); ++n) {
        for (int e : d.nets.at(n).edges)
            netOfEdge[size_t(e)] = int(n);
    }

    for (qsizetype e = 0; e < d.edges.size(); ++e) {
        const DiagramEdge &edge = d.edges.at(e);
        const int from = d.nodes.at(edge.fromNode).layer;
        const int to = d.nodes.at(edge.toNode).layer;
        const int net = netOfEdge[size_t(e)];
        Feed up {edge.fromNode, outputOffset(edge.fromNode, edge.fromPort)};
        // A long wire pulls its target towards its last passing point, in the column just before
        // the target, and not towards the distant source.
        if (to > from + 1)
            up = Feed {passingAt(net, to - 1), 0};
        items[size_t(edge.toNode)].upstream.append(up);
        // The downstream key looks at the target itself, however far: a long wire's own
        // passing points would only hold the source where it already is.
        items[size_t(edge.fromNode)].downstream.append(
            Feed {edge.toNode, inputOffset(edge.toNode, edge.toPort)});
    }
    for (qsizetype n = 0; n < d.nets.size(); ++n) {
        const WireNet &net = d.nets.at(n);
        for (int l = net.firstLayer + 1; l < net.lastLayer; ++l) {
            Item &item = items[size_t(passingAt(int(n), l))];
            if (l == net.firstLayer + 1)
                item.upstream.append(Feed {net.node, outputOffset(net.node, net.port)});
            else
                item.upstream.append(Feed {passingAt(int(n), l - 1), 0});
            // A net can branch, so a point feeds its targets in the next column and also, if the
            // net runs on, its own next point.
            for (int e : net.edges) {
                const DiagramEdge &edge = d.edges.at(e);
                if (d.nodes.at(edge.toNode).layer == l + 1)
                    item.downstream.append(Feed {edge.toNode, inputOffset(edge.toNode, edge.toPort)});
            }
            if (l + 1 < net.lastLayer)
                item.downstream.append(Feed {passingAt(int(n), l + 1), 0});
        }
    }

    // The segments between adjacent columns, for counting crossings.
    gaps.assign(size_t(std::max(0, layerCount - 1)), {});
    for (qsizetype n = 0; n < d.nets.size(); ++n) {
        const WireNet &net = d.nets.at(n);
        for (int l = net.firstLayer; l < net.lastLayer; ++l) {
            const Feed left = l == net.firstLayer ? Feed {net.node, outputOffset(net.node, net.port)}
                                                  : Feed {passingAt(int(n), l), 0};
            for (int e : net.edges) {
                const DiagramEdge &edge = d.edges.at(e);
                const DiagramNode &target = d.nodes.at(edge.toNode);
                if (target.layer != l + 1)
                    continue;
                // A wire into a top or bottom input has to turn at its end and so is not level.
                // Targets of the Source and Display kinds count as level whichever side the port
                // is on.
                const bool level = target.sideOf(edge.toPort) == PortSide::Left
                    || target.kind == DiagramNode::Source || target.kind == DiagramNode::Display;
                gaps[size_t(l)].push_back(
                    Segment {left, Feed {edge.toNode, inputOffset(edge.toNode, edge.toPort)}, int(n), level});
            }
            // Branches that run on past the next column share this one segment, so they count as a
            // single wire here.
            if (net.lastLayer > l + 1)
                gaps[size_t(l)].push_back(Segment {left, Feed {passingAt(int(n), l + 1), 0}, int(n), true});
        }
    }

    // When the first start goes backwards from the last column, an item that feeds nothing is
    // keyed by columns not placed yet; these initial heights are what it reads then.
    y.assign(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i)
        y[i] = items[i].node >= 0 ? d.nodes.at(items[i].node).rect.top() : 0;
}

double LayerOrdering::centreOf(int item) const
{
    // A passing point has height 0, so its centre is its y.
    return y[size_t(item)] + items[size_t(item)].height / 2;
}

double LayerOrdering::mean(const QList<Feed> &feeds, double fallback) const
{
    // Without feeds there is nothing to divide by. Otherwise feeds at y 40 with offset 10 and at y
    // 100 with offset 0 give (50 + 100) / 2 = 75.
    if (feeds.isEmpty())
        return fallback;
    double sum = 0;
    for (const Feed &feed : feeds)
        sum += y[size_t(feed.item)] + feed.offset;
    return sum / double(feeds.size());
}

double LayerOrdering::keyOf(const Item &item, Key key) const
{
    // The first two keys are ranks and not heights. They serve all the same, since stacking in
    // orderLayer pushes the items apart to their full gaps.
    switch (key) {
    case Key::Initial:
        return item.order;
    case Key::Start:
        return item.start;
    case Key::Mixed:
        // A node without inputs in a later column goes by what it feeds.
        if (!item.upstream.isEmpty())
            return mean(item.upstream, item.order);
        // The index is worked out from the item's address, so the argument must be a reference
        // into items and never a copy. An item without any feeds keeps to its own present centre.
        return mean(item.downstream, centreOf(int(&item - items.data())));
    case Key::Downstream:
        if (item.downstream.isEmpty())
            return mean(item.upstream, centreOf(int(&item - items.data())));
        return mean(item.downstream, centreOf(int(&item - items.data())));
    }
    return item.order;
}

void LayerOrdering::orderLayer(int layer, Key key)
{
    struct Entry
    {
        int item;
        double key;
        double order;
    };
    QList<Entry> entries;
    entries.reserve(qsizetype(layers[size_t(layer)].size()));
    for (int i : layers[size_t(layer)])
        entries.append(Entry {i, keyOf(items[size_t(i)], key), items[size_t(i)].order});
    // Being level does not carry over: 0 and 0.4 are level, so are 0.4 and 0.8, but 0 and 0.8 are
    // not. std::sort requires a comparison where it does, so it must not be put in here.
    toleranceSort(entries, [](const Entry &a, const Entry &b) {
        if (std::abs(a.key - b.key) > keyTolerance)
            return a.key < b.key;
        return a.order < b.order;
    });

    // Stacked from the top: each centred on its key unless the one above pushes it down.
    int previous = -1;
    for (const Entry &entry : entries) {
        const Item &item = items[size_t(entry.item)];
        const double centre = item.node >= 0 ? entry.key - item.height / 2 : entry.key;
        // The first item has no lower bound. Below a node at 10 with height 40, the next node
        // starts at 10 + 40 + 30 = 80 or lower, even if its key asks for 70.
        const double below = previous < 0 ? -1e9 : y[size_t(previous)] + gapBetween(previous, entry.item);
        // Rounding cannot eat into a gap, because the y above is already whole and gapBetween adds
        // whole numbers.
        y[size_t(entry.item)] = std::round(std::max(below, centre));
        previous = entry.item;
    }
}

double LayerOrdering::gapBetween(int upper, int lower) const
{
    const Item &a = items[size_t(upper)];
    const Item &b = items[size_t(lower)];
    const bool nodes = a.node >= 0 && b.node >= 0;
    const bool wires = a.node < 0 && b.node < 0;
    const double gap = nodes ? nodeGap : wires ? wireGap : wireNodeGap;
    return std::ceil(a.height + a.below) + gap + b.above;
}

long long LayerOrdering::crossings() const
{
    long long total = 0;
    std::vector<std::pair<double, double>> pairs;
    std::vector<double> rights;
    std::vector<double> merged;
    for (const std::vector<Segment> &gap : gaps) {
        if (gap.size() < 2)
            continue;
        pairs.clear();
        // Within one gap the segments of a net all start at the same left end, so the tie rule
        // below also keeps a net from being counted as crossing itself.
        for (const Segment &s : gap)
            pairs.emplace_back(y[size_t(s.left.item)] + s.left.offset,
                               y[size_t(s.right.item)] + s.right.offset);
        // Sorted by the left end (ties by the right one, so they never count), the wires that
        // cross are the pairs whose right ends come in reverse.
        std::sort(pairs.begin(), pairs.end());
        rights.resize(pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i)
            rights[i] = pairs[i].second;
        total += strictInversions(rights, merged);
    }
    return total;
}

void LayerOrdering::keepIfBetter()
{
    const long long now = crossings();
    counts.append(now);
    // On equal counts the later arrangement wins; best is negative as long as nothing has been
    // kept.
    if (best < 0 || now <= best) {
        best = now;
        bestY = y;
    }
}

bool LayerOrdering::ordersEveryItem(const ColumnOrder &order) const
{
    if (order.size() != layers.size())
        return false;
    for (size_t l = 0; l < layers.size(); ++l) {
        // Comparing sorted copies finds missing, repeated and foreign indexes alike, so run() can
        // use the accepted order to index y without further checks.
        std::vector<int> listed = order[l];
        std::vector<int> present = layers[l];
        std::sort(listed.begin(), listed.end());
        std::sort(present.begin(), present.end());
        if (listed != present)
            return false;
    }
    return true;
}

ColumnOrder LayerOrdering::finalOrder() const
{
    ColumnOrder order(layers.size());
    for (size_t l = 0; l < layers.size(); ++l) {
        order[l] = layers[l];
        // Items at equal heights stay in base order, which makes the result repeatable.
        std::stable_sort(order[l].begin(), order[l].end(),
                         [&](int a, int b) { return y[size_t(a)] < y[size_t(b)]; });
    }
    return order;
}

void LayerOrdering::run()
{
    buildItems();
    const int layerCount = int(layers.size());
    // Only a pointer to the order was stored, so what was passed to keepOrder must still exist at
    // this point.
    if (given && ordersEveryItem(*given)) {
        // Stacked close in the given order; the straightening then finds the heights.
        for (const std::vector<int> &layer : *given) {
            int above = -1;
            for (const int item : layer) {
                y[size_t(item)] = above < 0 ? 0 : y[size_t(above)] + gapBetween(above, item);
                above = item;
            }
        }
        straighten();
        write();
        return;
    }
    if (begin == OrderingStart::FromLastColumn || begin == OrderingStart::DepthFirst) {
        restart(begin == OrderingStart::FromLastColumn ? Start::FromLastColumn : Start::DepthFirst);
        sweep();
    } else {
        for (int l = 0; l < layerCount; ++l)
            orderLayer(l, Key::Initial);
        keepIfBetter();
        sweep();
    }
    if (begin == OrderingStart::Best && items.size() <= mostItemsForRestarts && layerCount > 1) {
        // The barycentres settle near the order they start from. Two more starts, one from
        // the last column backwards and one that keeps what feeds what together, replace
        // the given order only where they cross strictly fewer wires.
        for (const Start start : {Start::FromLastColumn, Start::DepthFirst}) {
            const long long kept = best;
            const std::vector<double> keptY = bestY;
            // Each start is judged on its own. Without the reset, the later rounds of sweep would
            // return to the bestY of the previous start instead of improving this one.
            best = -1;
            restart(start);
            sweep();
            // A tie goes to the earlier start: with 12 kept, a start that reaches 12 is dropped
            // and one that reaches 11 stays.
            if (best >= kept) {
                best = kept;
                bestY = keptY;
            }
        }
    }
    // After the sweeps y holds the last arrangement tried, which need not be the best, so that one
    // is put back before swapping.
    y = bestY;
    if (swapNeighbours()) {
        best = crossings();
        counts.append(best);
        bestY = y;
    }
    straighten();
    write();
}

void LayerOrdering::sweep()
{
    const int layerCount = int(layers.size());
    auto hasUnfedItem = [&](int layer) {
        return std::any_of(layers[size_t(layer)].begin(), layers[size_t(layer)].end(),
                           [&](int i) { return items[size_t(i)].upstream.isEmpty(); });
    };
    for (int round = 0; round < sweepRounds; ++round) {
        for (int l = 1; l < layerCount; ++l)
            orderLayer(l, Key::Mixed);
        keepIfBetter();
        // Going back, only columns with an item that has no inputs are ordered, as such items
        // follow what they feed. Where each item is fed from the column on its left, which has not
        // moved since, ordering again would change nothing.
        for (int l = layerCount - 1; l >= 0; --l) {
            if (hasUnfedItem(l))
                orderLayer(l, Key::Mixed);
        }
        keepIfBetter();
    }
    // The way back may have moved columns further left, so one more pass forward lets the rest
    // follow.
    for (int l = 1; l < layerCount; ++l)
        orderLayer(l, Key::Mixed);
    keepIfBetter();
    // Further rounds that also reorder the layers between, by what they feed: a long wire
    // that has settled on the wrong side of its neighbours gets a chance to change sides.
    for (int round = 0; round < extraRounds; ++round) {
        // Each round begins from the best arrangement, so a round that made things worse is not
        // built upon.
        y = bestY;
        for (int l = layerCount - 2; l >= 0; --l)
            orderLayer(l, Key::Downstream);
        keepIfBetter();
        for (int l = 1; l < layerCount; ++l)
            orderLayer(l, Key::Mixed);
        keepIfBetter();
        if (refinement == Refinement::EveryRound && swapNeighbours())
            keepIfBetter();
    }
}

void LayerOrdering::restart(Start start)
{
    const int layerCount = int(layers.size());
    if (start == Start::FromLastColumn) {
        orderLayer(layerCount - 1, Key::Initial);
        for (int l = layerCount - 2; l >= 0; --l)
            orderLayer(l, Key::Downstream);
        keepIfBetter();
        return;
    }
    // Depth first from the first column down, in the given order: a node comes right after
    // the first node that feeds it.
    const qsizetype nodeCount = d.nodes.size();
    std::vector<std::vector<int>> next(static_cast<size_t>(nodeCount));
    for (const DiagramEdge &edge : std::as_const(d.edges))
        next[size_t(edge.fromNode)].push_back(edge.toNode);
    auto byOrder = [&](int a, int b) {
        const DiagramNode &p = d.nodes.at(a);
        const DiagramNode &q = d.nodes.at(b);
        return p.layer < q.layer || (p.layer == q.layer && p.order < q.order);
    };
    for (std::vector<int> &targets : next)
        std::stable_sort(targets.begin(), targets.end(), byOrder);
    std::vector<int> roots(static_cast<size_t>(nodeCount));
    std::iota(roots.begin(), roots.end(), 0);
    std::stable_sort(roots.begin(), roots.end(), byOrder);
    // -1 marks a node not reached yet. If A feeds B and C, and B feeds D, the ranks are A 0, B 1,
    // D 2 and C 3.
    std::vector<double> rank(static_cast<size_t>(nodeCount), -1);
    double visited = 0;
    std::vector<std::pair<int, size_t>> stack;
    for (const int root : roots) {
        if (rank[size_t(root)] >= 0)
            continue;
        rank[size_t(root)] = visited++;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            // Both names refer into the stack, and push_back may move its contents. That is why i
            // is advanced before the push and neither is used after it.
            auto &[node, i] = stack.back();
            if (i == next[size_t(node)].size()) {
                stack.pop_back();
                continue;
            }
            const int target = next[size_t(node)][i++];
            if (rank[size_t(target)] < 0) {
                rank[size_t(target)] = visited++;
                stack.push_back({target, 0});
            }
        }
    }
    // A passing point takes the rank of the node its net starts from, so the wire begins next to
    // that node's other targets. No rank is still -1, since every node was tried as a root.
    for (Item &item : items)
        item.start = rank[size_t(item.node >= 0 ? item.node : d.nets.at(item.net).node)];
    for (int l = 0; l < layerCount; ++l)
        orderLayer(l, Key::Start);
    keepIfBetter();
}

bool LayerOrdering::swapNeighbours()
{
    // The far ends of every item's wires in the gap on its left and on its right.
    if (leftEnds.empty()) {
        // The lists hold items and offsets, not heights, so they stay right as y changes and need
        // building only once.
        leftEnds.assign(items.size(), {});
        rightEnds.assign(items.size(), {});
        for (const std::vector<Segment> &gap : gaps) {
            for (const Segment &s : gap) {
                rightEnds[size_t(s.left.item)].push_back(s.right);
                leftEnds[size_t(s.right.item)].push_back(s.left);
            }
        }
    }
    auto at = [&](const Feed &f) { return y[size_t(f.item)] + f.offset; };
    // Crossings between the wires of an upper and a lower item on one side.
    auto crossed = [&](const std::vector<Feed> &upper, const std::vector<Feed> &lower) {
        long long count = 0;
        for (const Feed &s : upper) {
            const double from = at(s);
            // Ends at the same height do not count. Upper ends {40, 50} over a lower end {30} give
            // 2, and the other way round 0, so that pair gains from a swap.
            for (const Feed &t : lower)
                count += from > at(t) ? 1 : 0;
        }
        return count;
    };

    const size_t layerCount = layers.size();
    // From here on this order is kept in step with y by hand: each swap below must change both.
    ColumnOrder ordered = finalOrder();
    // Only a column that changed, or whose neighbour did, can gain from another pass.
    std::vector<char> dirty(layerCount, 1);
    bool movedAny = false;
    for (int pass = 0; pass < swapPasses; ++pass) {
        std::vector<char> next(layerCount, 0);
        bool moved = false;
        for (size_t l = 0; l < layerCount; ++l) {
            if (!dirty[l])
                continue;
            std::vector<int> &order = ordered[l];
            // After a swap the item that moved down is the upper one of the next pair, so it can
            // sink several places in one pass.
            for (size_t k = 0; k + 1 < order.size(); ++k) {
                const int u = order[k];
                const int v = order[k + 1];
                const long long now = crossed(leftEnds[size_t(u)], leftEnds[size_t(v)])
                    + crossed(rightEnds[size_t(u)], rightEnds[size_t(v)]);
                if (now == 0)
                    continue;
                const long long swapped = crossed(leftEnds[size_t(v)], leftEnds[size_t(u)])
                    + crossed(rightEnds[size_t(v)], rightEnds[size_t(u)]);
                // Only a strict gain swaps. If ties did too, a pair could change back and forth
                // until the passes run out.
                if (swapped >= now)
                    continue;
                // The lower one takes the upper one's place; the rest of the column keeps
                // its gaps below them.
                std::swap(order[k], order[k + 1]);
                double top = y[size_t(u)];
                // The new upper item may need more room than the old one did: below a passing
                // wire, another wire needs 10, but a node needs 16 plus its room above.
                if (k > 0)
                    top = std::max(top, y[size_t(order[k - 1])] + gapBetween(order[k - 1], v));
                y[size_t(v)] = top;
                y[size_t(u)] = top + gapBetween(v, u);
                // Items further down are only ever pushed down, and one that already has its gap
                // stays put.
                for (size_t i = k + 2; i < order.size(); ++i)
                    y[size_t(order[i])] = std::max(
                        y[size_t(order[i])], y[size_t(order[i - 1])] + gapBetween(order[i - 1], order[i]));
                moved = true;
                // A swap changes the wire ends that both adjacent columns see, so all three are
                // looked at again in the next pass.
                for (size_t m = l > 0 ? l - 1 : 0; m <= l + 1 && m < layerCount; ++m)
                    next[m] = 1;
            }
        }
        if (!moved)
            break;
        movedAny = true;
        dirty.swap(next);
    }
    return movedAny;
}

void LayerOrdering::write()
{
    for (size_t i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        if (item.node >= 0) {
            // Only the vertical position changes; moveTop keeps the size of the rect.
            d.nodes[item.node].rect.moveTop(y[i]);
        }
    }
    // The waypoints are appended below, so those of an earlier run have to go first.
    for (qsizetype n = 0; n < d.nets.size(); ++n)
        d.nets[n].waypoints.clear();
    // buildItems added the points of a net from left to right, so going through items in index
    // order gives waypoints in layer order, the first one belonging to firstLayer + 1.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].net >= 0 && items[i].node < 0)
            d.nets[items[i].net].waypoints.append(y[i]);
    }
}

#include "LayerOrdering.h"

#include "Diagram.h"
#include "ToleranceSort.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double nodeGap = 30; // between two stacked nodes
constexpr double wireNodeGap = 16; // between a node and a passing wire
constexpr double wireGap = 10; // between two passing wires
constexpr double keyTolerance = 0.5;
constexpr int sweepRounds = 3;
constexpr int extraRounds = 4;
constexpr double approachReach = 22;

// Fenwick tree over ranks, for counting inversions.
class RankCounter
{
public:
    explicit RankCounter(size_t n)
        : tree(n + 1, 0)
    { }
    void add(size_t rank)
    {
        for (size_t i = rank + 1; i < tree.size(); i += i & (~i + 1))
            ++tree[i];
    }
    long long countUpTo(size_t rank) const // ranks 0..rank
    {
        long long sum = 0;
        for (size_t i = rank + 1; i > 0; i -= i & (~i + 1))
            sum += tree[i];
        return sum;
    }

private:
    std::vector<long long> tree;
};

} // namespace

double LayerOrdering::roomAbove(int topInputs)
{
    return topInputs > 0 ? 18 + 6 * (topInputs - 1) : 0;
}

double LayerOrdering::roomBelow(int bottomInputs)
{
    return bottomInputs > 0 ? 18 + 6 * (bottomInputs - 1) : 0;
}

LayerOrdering::LayerOrdering(Diagram &diagram)
    : d(diagram)
{ }

void LayerOrdering::buildItems()
{
    const qsizetype nodeCount = d.nodes.size();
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
        if (!node.note.isEmpty())
            item.below = std::max(item.below, std::ceil(d.noteRect(node).height() + 3));
        layerCount = std::max(layerCount, node.layer + 1);
    }

    // One point per net and crossed layer.
    std::vector<std::vector<int>> passing(size_t(d.nets.size()));
    for (qsizetype n = 0; n < d.nets.size(); ++n) {
        const WireNet &net = d.nets.at(n);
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

    auto outputOffset = [&](int node, int port) {
        const DiagramNode &n = d.nodes.at(node);
        return d.outputAnchor(n, port).y() - n.rect.top();
    };
    auto inputOffset = [&](int node, int port) {
        const DiagramNode &n = d.nodes.at(node);
        switch (n.sideOf(port)) {
        case PortSide::Top:
            return -approachReach;
        case PortSide::Bottom:
            return n.rect.height() + approachReach;
        case PortSide::Left:
            break;
        }
        return d.inputAnchor(n, port).y() - n.rect.top();
    };
    auto passingAt = [&](int net, int layer) {
        return passing[size_t(net)][size_t(layer - d.nets.at(net).firstLayer - 1)];
    };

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
                const bool level = target.sideOf(edge.toPort) == PortSide::Left
                    || target.kind == DiagramNode::Source || target.kind == DiagramNode::Display;
                gaps[size_t(l)].push_back(
                    Segment {left, Feed {edge.toNode, inputOffset(edge.toNode, edge.toPort)}, int(n), level});
            }
            if (net.lastLayer > l + 1)
                gaps[size_t(l)].push_back(Segment {left, Feed {passingAt(int(n), l + 1), 0}, int(n), true});
        }
    }

    y.assign(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i)
        y[i] = items[i].node >= 0 ? d.nodes.at(items[i].node).rect.top() : 0;
}

double LayerOrdering::centreOf(int item) const
{
    return y[size_t(item)] + items[size_t(item)].height / 2;
}

double LayerOrdering::mean(const QList<Feed> &feeds, double fallback) const
{
    if (feeds.isEmpty())
        return fallback;
    double sum = 0;
    for (const Feed &feed : feeds)
        sum += y[size_t(feed.item)] + feed.offset;
    return sum / double(feeds.size());
}

double LayerOrdering::keyOf(const Item &item, Key key) const
{
    switch (key) {
    case Key::Initial:
        return item.order;
    case Key::Upstream:
        return mean(item.upstream, item.order);
    case Key::Mixed:
        if (!item.upstream.isEmpty())
            return mean(item.upstream, item.order);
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
        const double below = previous < 0 ? -1e9 : y[size_t(previous)] + gapBetween(previous, entry.item);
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
    for (const std::vector<Segment> &gap : gaps) {
        if (gap.size() < 2)
            continue;
        struct Pair
        {
            double left;
            double right;
        };
        std::vector<Pair> pairs;
        pairs.reserve(gap.size());
        std::vector<double> rights;
        rights.reserve(gap.size());
        for (const Segment &s : gap) {
            const Pair p {y[size_t(s.left.item)] + s.left.offset, y[size_t(s.right.item)] + s.right.offset};
            pairs.push_back(p);
            rights.push_back(p.right);
        }
        std::sort(rights.begin(), rights.end());
        rights.erase(std::unique(rights.begin(), rights.end()), rights.end());
        std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) { return a.left < b.left; });
        RankCounter counter(rights.size());
        long long inserted = 0;
        size_t i = 0;
        while (i < pairs.size()) {
            size_t j = i;
            while (j < pairs.size() && pairs[j].left == pairs[i].left)
                ++j;
            // Pairs that start higher and end lower than one of this group cross it.
            for (size_t k = i; k < j; ++k) {
                const size_t rank
                    = size_t(std::lower_bound(rights.begin(), rights.end(), pairs[k].right) - rights.begin());
                total += inserted - counter.countUpTo(rank);
            }
            for (size_t k = i; k < j; ++k) {
                counter.add(
                    size_t(std::lower_bound(rights.begin(), rights.end(), pairs[k].right) - rights.begin()));
                ++inserted;
            }
            i = j;
        }
    }
    return total;
}

void LayerOrdering::keepIfBetter()
{
    const long long now = crossings();
    counts.append(now);
    if (best < 0 || now <= best) {
        best = now;
        bestY = y;
    }
}

void LayerOrdering::run()
{
    buildItems();
    const int layerCount = int(layers.size());
    for (int l = 0; l < layerCount; ++l)
        orderLayer(l, Key::Initial);
    keepIfBetter();
    auto hasUnfedItem = [&](int layer) {
        return std::any_of(layers[size_t(layer)].begin(), layers[size_t(layer)].end(),
                           [&](int i) { return items[size_t(i)].upstream.isEmpty(); });
    };
    for (int round = 0; round < sweepRounds; ++round) {
        for (int l = 1; l < layerCount; ++l)
            orderLayer(l, Key::Upstream);
        keepIfBetter();
        for (int l = layerCount - 1; l >= 0; --l) {
            if (hasUnfedItem(l))
                orderLayer(l, Key::Mixed);
        }
        keepIfBetter();
    }
    for (int l = 1; l < layerCount; ++l)
        orderLayer(l, Key::Upstream);
    keepIfBetter();
    // Further rounds that also reorder the layers between, by what they feed: a long wire
    // that has settled on the wrong side of its neighbours gets a chance to change sides.
    for (int round = 0; round < extraRounds; ++round) {
        y = bestY;
        for (int l = layerCount - 2; l >= 0; --l)
            orderLayer(l, Key::Downstream);
        keepIfBetter();
        for (int l = 1; l < layerCount; ++l)
            orderLayer(l, Key::Upstream);
        keepIfBetter();
    }
    y = bestY;
    straighten();
    write();
}

void LayerOrdering::write()
{
    for (size_t i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        if (item.node >= 0) {
            d.nodes[item.node].rect.moveTop(y[i]);
        }
    }
    for (qsizetype n = 0; n < d.nets.size(); ++n)
        d.nets[n].waypoints.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].net >= 0 && items[i].node < 0)
            d.nets[items[i].net].waypoints.append(y[i]);
    }
}

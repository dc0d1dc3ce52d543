#include "LayerOrdering.h"

#include "Diagram.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Vertical alignment in the manner of Brandes and Köpf: every member of a layer is lined
// up with a median neighbour in the layer before it, where that keeps the alignments of the
// layer from crossing; lined-up members form rigid blocks, which are then packed as tightly
// as the gaps allow. Four variants (aligning with the layer on the left or on the right,
// scanning from the top or from the bottom) are tried and the one leaving the fewest wires
// bent is kept.

using Link = LayerOrdering::Link;

bool LayerOrdering::compact(const std::vector<int> &root, const std::vector<double> &rel,
                            const std::vector<std::vector<int>> &ordered, bool fromTop,
                            std::vector<double> &out) const
{
    const size_t n = items.size();
    // Block graph: an edge from the block of each member to the block of the member below.
    std::vector<std::vector<std::pair<int, double>>> next(n);
    std::vector<int> incoming(n, 0);
    for (const std::vector<int> &layer : ordered) {
        for (size_t k = 1; k < layer.size(); ++k) {
            const int upper = layer[k - 1];
            const int lower = layer[k];
            const double w = rel[size_t(upper)] + gapBetween(upper, lower) - rel[size_t(lower)];
            const int from = fromTop ? root[size_t(upper)] : root[size_t(lower)];
            const int to = fromTop ? root[size_t(lower)] : root[size_t(upper)];
            next[size_t(from)].push_back({to, w});
            ++incoming[size_t(to)];
        }
    }
    std::vector<double> place(n, 0);
    std::vector<int> ready;
    for (size_t v = 0; v < n; ++v) {
        if (root[v] == int(v) && incoming[v] == 0)
            ready.push_back(int(v));
    }
    size_t done = 0;
    while (!ready.empty()) {
        const int v = ready.back();
        ready.pop_back();
        ++done;
        for (const auto &[to, w] : next[size_t(v)]) {
            place[size_t(to)] = std::max(place[size_t(to)], place[size_t(v)] + w);
            if (--incoming[size_t(to)] == 0)
                ready.push_back(to);
        }
    }
    size_t roots = 0;
    for (size_t v = 0; v < n; ++v)
        roots += root[v] == int(v) ? 1 : 0;
    if (done != roots)
        return false;
    out.assign(n, 0);
    for (size_t v = 0; v < n; ++v) {
        const double base = fromTop ? place[size_t(root[v])] : -place[size_t(root[v])];
        out[v] = base + rel[v];
    }
    return true;
}

void LayerOrdering::straighten()
{
    const size_t n = items.size();
    const int layerCount = int(layers.size());
    if (n == 0 || layerCount < 2)
        return;

    const ColumnOrder ordered = finalOrder();
    std::vector<int> pos(n, 0);
    for (const std::vector<int> &layer : ordered) {
        for (size_t k = 0; k < layer.size(); ++k)
            pos[size_t(layer[k])] = int(k);
    }

    // Links that can be drawn straight, gap by gap.
    std::vector<std::vector<Link>> links(gaps.size());
    for (size_t g = 0; g < gaps.size(); ++g) {
        for (const Segment &s : gaps[g]) {
            if (!s.level)
                continue;
            Link link {s.left.item, s.left.offset, s.right.item, s.right.offset};
            link.inner = items[size_t(link.a)].node < 0 && items[size_t(link.b)].node < 0;
            links[g].push_back(link);
        }
        // A link that crosses a long wire's inner link gives way to it.
        std::vector<Link> &list = links[g];
        auto before = [&](int p, double offP, int q, double offQ) {
            return pos[size_t(p)] < pos[size_t(q)] || (pos[size_t(p)] == pos[size_t(q)] && offP < offQ);
        };
        for (Link &s : list) {
            if (s.inner)
                continue;
            for (const Link &t : list) {
                if (!t.inner)
                    continue;
                const bool leftBefore = before(s.a, s.offA, t.a, t.offA);
                const bool leftAfter = before(t.a, t.offA, s.a, s.offA);
                const bool rightBefore = before(s.b, s.offB, t.b, t.offB);
                const bool rightAfter = before(t.b, t.offB, s.b, s.offB);
                if ((leftBefore && rightAfter) || (leftAfter && rightBefore)) {
                    s.marked = true;
                    break;
                }
            }
        }
    }

    auto bentLinks = [&](const std::vector<double> &at) {
        long long bent = 0;
        for (const std::vector<Link> &list : links) {
            for (const Link &link : list)
                bent += std::abs(at[size_t(link.a)] + link.offA - at[size_t(link.b)] - link.offB) > 0.5 ? 1
                                                                                                        : 0;
        }
        return bent;
    };
    auto extent = [&](const std::vector<double> &at) {
        double low = std::numeric_limits<double>::max();
        double high = std::numeric_limits<double>::lowest();
        for (size_t v = 0; v < n; ++v) {
            low = std::min(low, at[v]);
            high = std::max(high, at[v] + items[v].height);
        }
        return high - low;
    };

    long long bestBent = bentLinks(y);
    double bestExtent = extent(y);
    std::vector<double> chosen = y;
    std::vector<int> chosenRoot(n);
    for (size_t v = 0; v < n; ++v)
        chosenRoot[v] = int(v);
    for (const bool rightward : {false, true}) {
        for (const bool fromTop : {true, false}) {
            std::vector<int> root(n);
            for (size_t v = 0; v < n; ++v)
                root[v] = int(v);
            std::vector<double> rel(n, 0);
            std::vector<bool> aligned(n, false); // already joined to a member of the previous layer
            // The candidate links of every member of the layer being aligned.
            std::vector<std::vector<const Link *>> candidates(n);
            for (int step = 0; step < layerCount - 1; ++step) {
                const int l = rightward ? layerCount - 2 - step : step + 1; // layer being aligned
                const size_t g = size_t(rightward ? l : l - 1);
                for (int v : ordered[size_t(l)])
                    candidates[size_t(v)].clear();
                for (const Link &link : links[g]) {
                    const int v = rightward ? link.a : link.b;
                    candidates[size_t(v)].push_back(&link);
                }
                const std::vector<int> &layer = ordered[size_t(l)];
                int r = fromTop ? -1 : std::numeric_limits<int>::max();
                for (size_t k = 0; k < layer.size(); ++k) {
                    const int v = layer[fromTop ? k : layer.size() - 1 - k];
                    std::vector<const Link *> &list = candidates[size_t(v)];
                    if (list.empty())
                        continue;
                    std::stable_sort(list.begin(), list.end(), [&](const Link *p, const Link *q) {
                        const int u = rightward ? p->b : p->a;
                        const int w = rightward ? q->b : q->a;
                        const double ou = rightward ? p->offB : p->offA;
                        const double ow = rightward ? q->offB : q->offA;
                        return pos[size_t(u)] < pos[size_t(w)]
                            || (pos[size_t(u)] == pos[size_t(w)] && ou < ow);
                    });
                    const size_t count = list.size();
                    const size_t lower = (count - 1) / 2;
                    const size_t upper = count / 2;
                    for (const size_t m : {fromTop ? lower : upper, fromTop ? upper : lower}) {
                        if (aligned[size_t(v)])
                            break;
                        const Link &link = *list[m];
                        const int u = rightward ? link.b : link.a;
                        const double offU = rightward ? link.offB : link.offA;
                        const double offV = rightward ? link.offA : link.offB;
                        const bool free = fromTop ? r < pos[size_t(u)] : r > pos[size_t(u)];
                        if (link.marked || !free)
                            continue;
                        root[size_t(v)] = root[size_t(u)];
                        rel[size_t(v)] = rel[size_t(u)] + offU - offV;
                        aligned[size_t(v)] = true;
                        r = pos[size_t(u)];
                    }
                }
            }
            std::vector<double> at;
            if (!compact(root, rel, ordered, fromTop, at))
                continue;
            const long long bent = bentLinks(at);
            const double height = extent(at);
            if (bent < bestBent || (bent == bestBent && height < bestExtent)) {
                bestBent = bent;
                bestExtent = height;
                chosen = std::move(at);
                chosenRoot = root;
            }
        }
    }
    y = chosen;
    relaxBlocks(chosenRoot, ordered, pos, links);
}

void LayerOrdering::relaxBlocks(const std::vector<int> &root, const std::vector<std::vector<int>> &ordered,
                                const std::vector<int> &pos, const std::vector<std::vector<Link>> &links)
{
    const size_t n = items.size();
    std::vector<std::vector<int>> members(n);
    for (size_t v = 0; v < n; ++v)
        members[size_t(root[v])].push_back(int(v));
    auto neighbour = [&](int v, int step) {
        const std::vector<int> &layer = ordered[size_t(items[size_t(v)].layer)];
        const int at = pos[size_t(v)] + step;
        return at >= 0 && at < int(layer.size()) ? layer[size_t(at)] : -1;
    };
    // Whether a block can move by shift without closing a gap in any of its layers.
    auto fits = [&](int block, double shift) {
        for (int v : members[size_t(block)]) {
            const int above = neighbour(v, -1);
            const int below = neighbour(v, 1);
            if (above >= 0 && y[size_t(v)] + shift < y[size_t(above)] + gapBetween(above, v))
                return false;
            if (below >= 0 && y[size_t(below)] < y[size_t(v)] + shift + gapBetween(v, below))
                return false;
        }
        return true;
    };
    // How far a block can move up (step -1) or down (step 1) without closing a gap.
    auto room = [&](int block, int step) {
        double free = std::numeric_limits<double>::max();
        for (int v : members[size_t(block)]) {
            const int other = neighbour(v, step);
            if (other >= 0)
                free = std::min(free,
                                step < 0 ? y[size_t(v)] - y[size_t(other)] - gapBetween(other, v)
                                         : y[size_t(other)] - gapBetween(v, other) - y[size_t(v)]);
        }
        return std::max(0.0, free);
    };
    auto move = [&](int block, double shift) {
        for (int v : members[size_t(block)])
            y[size_t(v)] += shift;
    };

    // Sources of top (bottom) inputs that end just above (below) their input, or level with
    // its box, move up (down), as far as there is room, so that their wire can turn once
    // into the input instead of stepping over the box and back.
    for (const std::vector<Segment> &gap : gaps) {
        for (const Segment &s : gap) {
            if (s.level)
                continue;
            const double from = y[size_t(s.left.item)] + s.left.offset;
            const double top = y[size_t(s.right.item)];
            const double bottom = top + items[size_t(s.right.item)].height;
            const double approach = top + s.right.offset;
            const bool above = s.right.offset < 0;
            const double wanted = above ? from - approach : approach - from;
            if (wanted <= 0 || (above ? from >= bottom : from <= top))
                continue;
            const int block = root[size_t(s.left.item)];
            const int target = root[size_t(s.right.item)];
            const double shift = std::floor(std::min(wanted, room(block, above ? -1 : 1)));
            const double rest = target == block || wanted - shift <= 0.5
                ? 0
                : std::ceil(std::min(wanted - shift, room(target, above ? 1 : -1)));
            // A source level with the box moves only when the wire then turns once into the
            // box's one input on that side: half way, or beside the lanes of further inputs,
            // it would run close to the wires it came nearer to.
            if (above ? from > top : from < bottom) {
                const int node = items[size_t(s.right.item)].node;
                const int inputs
                    = node < 0 ? 0 : d.nodes.at(node).inputCount(above ? PortSide::Top : PortSide::Bottom);
                if (inputs != 1 || shift + rest < wanted - 0.5)
                    continue;
            }
            move(block, above ? -shift : shift);
            // Short of room there, the input's box makes way for the rest.
            if (rest > 0 && rest >= wanted - shift)
                move(target, above ? rest : -rest);
        }
    }

    // A wire still bent whose one end's block can move to make it straight, without
    // leaving fewer straight wires at that block, is straightened.
    std::vector<std::vector<const Link *>> linksOf(n);
    for (const std::vector<Link> &gap : links) {
        for (const Link &link : gap) {
            linksOf[size_t(link.a)].push_back(&link);
            linksOf[size_t(link.b)].push_back(&link);
        }
    }
    auto straight = [&](const Link *link) {
        return std::abs(y[size_t(link->a)] + link->offA - y[size_t(link->b)] - link->offB) <= 0.5;
    };
    auto straightAt = [&](int block) {
        int count = 0;
        for (int v : members[size_t(block)]) {
            for (const Link *link : linksOf[size_t(v)])
                count += straight(link) ? 1 : 0;
        }
        return count;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::vector<Link> &gap : links) {
            for (const Link &link : gap) {
                if (straight(&link))
                    continue;
                const double delta = y[size_t(link.a)] + link.offA - y[size_t(link.b)] - link.offB;
                for (const auto &[item, shift] :
                     {std::make_pair(link.b, delta), std::make_pair(link.a, -delta)}) {
                    const int block = root[size_t(item)];
                    if (!fits(block, shift))
                        continue;
                    const int before = straightAt(block);
                    move(block, shift);
                    if (straightAt(block) > before)
                        break;
                    move(block, -shift);
                }
            }
        }
    }
}

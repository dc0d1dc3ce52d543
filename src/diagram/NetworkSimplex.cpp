#include "NetworkSimplex.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The span problem as a network simplex over a spanning forest of tight edges (slack 0).
// Removing a tree edge splits its tree in two; the edge's cut value is the weight of the
// edges that run the way it does across that cut, less those that run back. With every
// edge of weight 1 that is the out-degree less the in-degree summed over the part below the
// edge, so all cut values come from one pass over the rooted trees.
class SpanSimplex
{
public:
    SpanSimplex(int nodeCount, const QList<std::pair<int, int>> &edges)
        : n(size_t(nodeCount))
        , rank(n, 0)
        , incident(n)
        , balance(n, 0)
        , component(n, -1)
    {
        for (const auto &[a, b] : edges) {
            if (a < 0 || b < 0 || a >= nodeCount || b >= nodeCount || a == b)
                continue;
            incident[size_t(a)].push_back(int(from.size()));
            incident[size_t(b)].push_back(int(from.size()));
            from.push_back(a);
            to.push_back(b);
            ++balance[size_t(a)];
            --balance[size_t(b)];
        }
        inTree.assign(from.size(), false);
    }

    std::vector<int> solve()
    {
        if (!initialRanks())
            return rank; // not acyclic: the longest-path start is as good as it gets
        feasibleTree();
        orderTree();
        const size_t most = 100 + 10 * from.size();
        size_t searchFrom = 0;
        for (size_t round = 0; round < most; ++round) {
            const int leaving = leavingEdge(searchFrom);
            if (leaving < 0)
                break;
            const int entering = enteringEdge(leaving);
            if (entering < 0)
                break;
            inTree[size_t(leaving)] = false;
            inTree[size_t(entering)] = true;
            orderTree();
        }
        normalise();
        return rank;
    }

private:
    int slack(size_t e) const { return rank[size_t(to[e])] - rank[size_t(from[e])] - 1; }
    int other(size_t e, int v) const { return from[e] == v ? to[e] : from[e]; }

    // Longest path from the sources: every edge spans at least one layer.
    bool initialRanks()
    {
        std::vector<int> indegree(n, 0);
        for (int b : to)
            ++indegree[size_t(b)];
        std::vector<int> ready;
        for (size_t v = 0; v < n; ++v) {
            if (indegree[v] == 0)
                ready.push_back(int(v));
        }
        size_t seen = 0;
        while (!ready.empty()) {
            const int v = ready.back();
            ready.pop_back();
            ++seen;
            for (int e : incident[size_t(v)]) {
                if (from[size_t(e)] != v)
                    continue;
                const int w = to[size_t(e)];
                rank[size_t(w)] = std::max(rank[size_t(w)], rank[size_t(v)] + 1);
                if (--indegree[size_t(w)] == 0)
                    ready.push_back(w);
            }
        }
        return seen == n;
    }

    // A spanning tree of tight edges in every connected part: grown from its first node,
    // and when it stops, the whole tree is shifted to make the nearest edge out of it tight.
    void feasibleTree()
    {
        std::vector<char> inTreeNode(n, 0);
        for (size_t root = 0; root < n; ++root) {
            if (component[root] >= 0)
                continue;
            const int part = int(roots.size());
            roots.push_back(int(root));
            // The whole connected part first, to know when the tree spans it.
            std::vector<int> members {int(root)};
            component[root] = part;
            for (size_t i = 0; i < members.size(); ++i) {
                for (int e : incident[size_t(members[i])]) {
                    const int w = other(size_t(e), members[i]);
                    if (component[size_t(w)] < 0) {
                        component[size_t(w)] = part;
                        members.push_back(w);
                    }
                }
            }
            std::vector<int> tree;
            auto grow = [&](std::vector<int> stack) {
                while (!stack.empty()) {
                    const int v = stack.back();
                    stack.pop_back();
                    for (int e : incident[size_t(v)]) {
                        const int w = other(size_t(e), v);
                        if (inTreeNode[size_t(w)] || slack(size_t(e)) != 0)
                            continue;
                        inTree[size_t(e)] = true;
                        inTreeNode[size_t(w)] = 1;
                        tree.push_back(w);
                        stack.push_back(w);
                    }
                }
            };
            inTreeNode[root] = 1;
            tree.push_back(int(root));
            grow({int(root)});
            while (tree.size() < members.size()) {
                int best = -1;
                for (int v : tree) {
                    for (int e : incident[size_t(v)]) {
                        if (inTreeNode[size_t(other(size_t(e), v))])
                            continue;
                        if (best < 0 || slack(size_t(e)) < slack(size_t(best)))
                            best = e;
                    }
                }
                const int delta
                    = inTreeNode[size_t(from[size_t(best)])] ? slack(size_t(best)) : -slack(size_t(best));
                for (int v : tree)
                    rank[size_t(v)] += delta;
                grow(tree);
            }
        }
    }

    // Roots every tree at its part's first node: parents, postorder numbers (a node's
    // subtree holds the numbers low..lim of it), ranks from the tight tree edges, and the
    // cut value of every node's edge to its parent.
    void orderTree()
    {
        std::vector<std::vector<int>> treeEdges(n);
        for (size_t e = 0; e < from.size(); ++e) {
            if (inTree[e]) {
                treeEdges[size_t(from[e])].push_back(int(e));
                treeEdges[size_t(to[e])].push_back(int(e));
            }
        }
        parentEdge.assign(n, -1);
        low.assign(n, 0);
        lim.assign(n, 0);
        subtreeBalance.assign(n, 0);
        int next = 0;
        struct Frame
        {
            int node;
            size_t i;
        };
        std::vector<Frame> stack;
        for (int root : roots) {
            stack.push_back({root, 0});
            low[size_t(root)] = next;
            while (!stack.empty()) {
                Frame &frame = stack.back();
                const int v = frame.node;
                if (frame.i < treeEdges[size_t(v)].size()) {
                    const int e = treeEdges[size_t(v)][frame.i++];
                    if (e == parentEdge[size_t(v)])
                        continue;
                    const int w = other(size_t(e), v);
                    parentEdge[size_t(w)] = e;
                    rank[size_t(w)] = rank[size_t(v)] + (from[size_t(e)] == v ? 1 : -1);
                    low[size_t(w)] = next;
                    stack.push_back({w, 0});
                    continue;
                }
                lim[size_t(v)] = next++;
                subtreeBalance[size_t(v)] += balance[size_t(v)];
                stack.pop_back();
                if (!stack.empty())
                    subtreeBalance[size_t(stack.back().node)] += subtreeBalance[size_t(v)];
            }
        }
    }

    // The cut value of the tree edge above v.
    int cutValue(int v) const
    {
        const int e = parentEdge[size_t(v)];
        return from[size_t(e)] == v ? subtreeBalance[size_t(v)] : -subtreeBalance[size_t(v)];
    }

    bool below(int v, int w) const
    {
        return low[size_t(v)] <= lim[size_t(w)] && lim[size_t(w)] <= lim[size_t(v)];
    }

    // A tree edge with a negative cut value, searched round from where the last one was
    // found; -1 when none is left and the spans are least.
    int leavingEdge(size_t &searchFrom) const
    {
        for (size_t k = 0; k < n; ++k) {
            const size_t v = (searchFrom + k) % n;
            if (parentEdge[v] >= 0 && cutValue(int(v)) < 0) {
                searchFrom = v + 1;
                return parentEdge[v];
            }
        }
        return -1;
    }

    // The edge of least slack running from the leaving edge's head side to its tail side.
    int enteringEdge(int leaving)
    {
        const int lower = lim[size_t(from[size_t(leaving)])] < lim[size_t(to[size_t(leaving)])]
            ? from[size_t(leaving)]
            : to[size_t(leaving)];
        const bool lowerIsTail = lower == from[size_t(leaving)];
        int best = -1;
        int bestSlack = std::numeric_limits<int>::max();
        const int part = component[size_t(lower)];
        for (size_t e = 0; e < from.size(); ++e) {
            if (inTree[e] || component[size_t(from[e])] != part)
                continue;
            const bool tailInside = below(lower, from[e]);
            const bool headInside = below(lower, to[e]);
            // Into the tail side when the part below is the tail side, out of it otherwise.
            const bool crosses = lowerIsTail ? (!tailInside && headInside) : (tailInside && !headInside);
            if (crosses && slack(e) < bestSlack) {
                best = int(e);
                bestSlack = slack(e);
            }
        }
        return best;
    }

    void normalise()
    {
        std::vector<int> least(roots.size(), std::numeric_limits<int>::max());
        for (size_t v = 0; v < n; ++v)
            least[size_t(component[v])] = std::min(least[size_t(component[v])], rank[v]);
        for (size_t v = 0; v < n; ++v)
            rank[v] -= least[size_t(component[v])];
    }

    size_t n;
    std::vector<int> rank;
    std::vector<std::vector<int>> incident;
    std::vector<int> balance;
    std::vector<int> component;
    std::vector<int> from;
    std::vector<int> to;
    std::vector<bool> inTree;
    std::vector<int> roots;
    std::vector<int> parentEdge;
    std::vector<int> low;
    std::vector<int> lim;
    std::vector<int> subtreeBalance;
};

} // namespace

QList<int> layersOfLeastSpan(int nodeCount, const QList<std::pair<int, int>> &edges)
{
    const std::vector<int> ranks = SpanSimplex(std::max(0, nodeCount), edges).solve();
    return QList<int>(ranks.begin(), ranks.end());
}

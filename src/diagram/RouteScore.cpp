#include "RouteScore.h"

#include "Diagram.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Coordinates in hundredths of a unit, so that equal means equal.
long long hundredths(double v)
{
    return std::llround(v * 100);
}

struct Run
{
    int net;
    long long at; // y of a horizontal run, x of a vertical one
    long long from;
    long long to;
};

// The runs of every net with collinear overlaps merged: a shared stretch is one run.
void mergeRuns(std::vector<Run> &runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) {
        if (a.net != b.net)
            return a.net < b.net;
        if (a.at != b.at)
            return a.at < b.at;
        return a.from < b.from;
    });
    std::vector<Run> merged;
    for (const Run &r : runs) {
        if (!merged.empty() && merged.back().net == r.net && merged.back().at == r.at
            && r.from <= merged.back().to)
            merged.back().to = std::max(merged.back().to, r.to);
        else
            merged.push_back(r);
    }
    runs = std::move(merged);
}

bool crossesInside(const Run &h, const Run &v)
{
    return v.at > h.from && v.at < h.to && h.at > v.from && h.at < v.to;
}

class Counter
{
public:
    explicit Counter(size_t n)
        : tree(n + 1, 0)
    { }
    void add(size_t i, int d)
    {
        for (++i; i < tree.size(); i += i & (~i + 1))
            tree[i] += d;
    }
    long long below(size_t i) const // entries 0..i-1
    {
        long long sum = 0;
        for (; i > 0; i -= i & (~i + 1))
            sum += tree[i];
        return sum;
    }

private:
    std::vector<long long> tree;
};

// Whether a wire ends in three runs: one shorter than stepAway from the input's side, one
// across, and one back the other way into the input.
bool stepsBack(const QList<QPointF> &line)
{
    constexpr double stepAway = 30;
    constexpr double same = 0.01;
    QList<QPointF> p;
    for (const QPointF &q : line) {
        if (p.isEmpty() || std::abs(q.x() - p.last().x()) + std::abs(q.y() - p.last().y()) > same)
            p.append(q);
    }
    const qsizetype n = p.size();
    if (n < 4)
        return false;
    const QPointF away = p.at(n - 3) - p.at(n - 4);
    const QPointF across = p.at(n - 2) - p.at(n - 3);
    const QPointF in = p.at(n - 1) - p.at(n - 2);
    return std::abs(away.x()) <= same && std::abs(across.y()) <= same && std::abs(in.x()) <= same
        && away.y() * in.y() < 0 && std::abs(away.y()) < stepAway;
}

} // namespace

RouteScore scoreRoutes(const Diagram &d)
{
    RouteScore score;
    QHash<QPair<int, int>, int> netOf;
    std::vector<Run> horizontal;
    std::vector<Run> vertical;
    for (qsizetype e = 0; e < d.edges.size() && e < d.routes.size(); ++e) {
        const DiagramEdge &edge = d.edges.at(e);
        const int net = netOf.value({edge.fromNode, edge.fromPort}, int(netOf.size()));
        netOf.insert({edge.fromNode, edge.fromPort}, net);
        const QList<QPointF> &line = d.routes.at(e);
        score.stepsBack += stepsBack(line) ? 1 : 0;
        for (qsizetype i = 1; i < line.size(); ++i) {
            const QPointF a = line.at(i - 1);
            const QPointF b = line.at(i);
            score.length += std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
            const long long ax = hundredths(a.x()), ay = hundredths(a.y());
            const long long bx = hundredths(b.x()), by = hundredths(b.y());
            if (ay == by && ax != bx)
                horizontal.push_back({net, ay, std::min(ax, bx), std::max(ax, bx)});
            else if (ax == bx && ay != by)
                vertical.push_back({net, ax, std::min(ay, by), std::max(ay, by)});
        }
    }
    mergeRuns(horizontal);
    mergeRuns(vertical);

    // Sweep from left to right: horizontal runs are open while the sweep is strictly
    // inside them, and every vertical run counts the open ones strictly within its span.
    std::vector<long long> heights;
    heights.reserve(horizontal.size());
    for (const Run &h : horizontal)
        heights.push_back(h.at);
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    auto rank = [&](long long y) {
        return size_t(std::lower_bound(heights.begin(), heights.end(), y) - heights.begin());
    };
    struct Event
    {
        long long x;
        int kind; // 0 close, 1 count, 2 open: the order at one x
        size_t run;
    };
    std::vector<Event> events;
    events.reserve(2 * horizontal.size() + vertical.size());
    for (size_t i = 0; i < horizontal.size(); ++i) {
        events.push_back({horizontal[i].from, 2, i});
        events.push_back({horizontal[i].to, 0, i});
    }
    for (size_t i = 0; i < vertical.size(); ++i)
        events.push_back({vertical[i].at, 1, i});
    std::sort(events.begin(), events.end(),
              [](const Event &a, const Event &b) { return a.x != b.x ? a.x < b.x : a.kind < b.kind; });
    Counter open(heights.size());
    for (const Event &event : events) {
        if (event.kind == 1) {
            const Run &v = vertical[event.run];
            const size_t low
                = size_t(std::upper_bound(heights.begin(), heights.end(), v.from) - heights.begin());
            const size_t high = rank(v.to);
            if (high > low)
                score.crossings += open.below(high) - open.below(low);
        } else {
            open.add(rank(horizontal[event.run].at), event.kind == 2 ? 1 : -1);
        }
    }

    // A net crossing itself is no crossing between nets.
    auto byNet = [](const Run &a, const Run &b) { return a.net < b.net; };
    for (auto h = horizontal.begin(); h != horizontal.end();) {
        const auto hEnd = std::upper_bound(h, horizontal.end(), *h, byNet);
        const auto [vBegin, vEnd] = std::equal_range(vertical.begin(), vertical.end(), *h, byNet);
        for (auto a = h; a != hEnd; ++a) {
            for (auto b = vBegin; b != vEnd; ++b)
                score.crossings -= crossesInside(*a, *b) ? 1 : 0;
        }
        h = hEnd;
    }
    return score;
}

#include "DetourRouter.h"

#include "Polyline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <vector>

namespace {

constexpr double negligible = 1e-6;
constexpr double bendCost = 40;
constexpr double reach = 150;

enum Direction { Right, Left, Down, Up };
const int dx[4] = {1, -1, 0, 0};
const int dy[4] = {0, 0, 1, -1};

bool opposite(int a, int b)
{
    return (a ^ 1) == b;
}

std::vector<double> uniqueSorted(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::vector<double> out;
    for (double v : values) {
        if (out.empty() || v - out.back() > negligible)
            out.push_back(v);
    }
    return out;
}

int indexOf(const std::vector<double> &values, double v)
{
    const auto it = std::lower_bound(values.begin(), values.end(), v - negligible);
    return int(it - values.begin());
}

// A* over the grid of lines that run a margin outside every box near the two ends.
QList<QPointF> search(const QPointF &start, const QPointF &end, PortSide side, const QList<QRectF> &boxes,
                      double margin, const QRectF &window, bool lenient)
{
    const int entry = side == PortSide::Top ? Down : side == PortSide::Bottom ? Up : Right;
    const QPointF p0 = start + QPointF(margin, 0);
    const QPointF p1 = end - QPointF(dx[entry], dy[entry]) * margin;
    // Lines run a margin outside the boxes; only the boxes themselves block, so that a
    // port close to another box can still be left.
    std::vector<double> xs {p0.x(), p1.x(), window.left(), window.right()};
    std::vector<double> ys {p0.y(), p1.y(), window.top(), window.bottom()};
    QList<QRectF> near;
    for (const QRectF &box : boxes) {
        // A box laid over a port cannot be avoided: it ends the search, or at last it is no
        // obstacle.
        if (segmentEntersRect(start, p0, box) || segmentEntersRect(p1, end, box) || box.contains(p0)
            || box.contains(p1)) {
            if (!lenient)
                return {};
            continue;
        }
        const QRectF r = box.adjusted(-margin, -margin, margin, margin);
        if (!r.intersects(window))
            continue;
        near.append(box);
        xs.push_back(r.left());
        xs.push_back(r.right());
        ys.push_back(r.top());
        ys.push_back(r.bottom());
    }
    xs = uniqueSorted(std::move(xs));
    ys = uniqueSorted(std::move(ys));
    const int nx = int(xs.size());
    const int ny = int(ys.size());
    // blockedH[j * nx + i]: from (i, j) to (i + 1, j); blockedV[j * nx + i]: from (i, j) to (i, j + 1).
    std::vector<char> blockedH(size_t(nx * ny), 0);
    std::vector<char> blockedV(size_t(nx * ny), 0);
    constexpr double inside = 0.01;
    // Indexes of the grid steps [v[k], v[k + 1]] that overlap the open interval (low, high).
    auto steps = [](const std::vector<double> &v, double low, double high) {
        const int first
            = std::max(0, int(std::upper_bound(v.begin(), v.end(), low + inside) - v.begin()) - 1);
        const int last = int(std::lower_bound(v.begin(), v.end(), high - inside) - v.begin()) - 1;
        return std::make_pair(first, last);
    };
    // Indexes of the grid lines strictly inside (low, high).
    auto lines = [](const std::vector<double> &v, double low, double high) {
        const int first = int(std::upper_bound(v.begin(), v.end(), low + inside) - v.begin());
        const int last = int(std::lower_bound(v.begin(), v.end(), high - inside) - v.begin()) - 1;
        return std::make_pair(first, last);
    };
    for (const QRectF &r : near) {
        const auto [i0, i1] = steps(xs, r.left(), r.right());
        const auto [j0, j1] = lines(ys, r.top(), r.bottom());
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1 && i + 1 < nx; ++i)
                blockedH[size_t(j * nx + i)] = 1;
        }
        const auto [k0, k1] = lines(xs, r.left(), r.right());
        const auto [m0, m1] = steps(ys, r.top(), r.bottom());
        for (int i = k0; i <= k1; ++i) {
            for (int j = m0; j <= m1 && j + 1 < ny; ++j)
                blockedV[size_t(j * nx + i)] = 1;
        }
    }

    const int si = indexOf(xs, p0.x());
    const int sj = indexOf(ys, p0.y());
    const int ti = indexOf(xs, p1.x());
    const int tj = indexOf(ys, p1.y());
    const size_t states = size_t(nx) * size_t(ny) * 4;
    std::vector<double> cost(states, std::numeric_limits<double>::infinity());
    std::vector<int> parent(states, -1);
    auto id = [&](int i, int j, int d) { return (size_t(j) * size_t(nx) + size_t(i)) * 4 + size_t(d); };
    auto estimate
        = [&](int i, int j) { return std::abs(xs[size_t(i)] - p1.x()) + std::abs(ys[size_t(j)] - p1.y()); };
    using Entry = std::pair<double, size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    cost[id(si, sj, Right)] = 0;
    open.push({estimate(si, sj), id(si, sj, Right)});
    size_t goal = states;
    while (!open.empty()) {
        const auto [f, state] = open.top();
        open.pop();
        const int d = int(state % 4);
        const size_t cell = state / 4;
        const int i = int(cell % size_t(nx));
        const int j = int(cell / size_t(nx));
        const double g = cost[state];
        if (f > g + estimate(i, j) + negligible)
            continue;
        if (i == ti && j == tj && d == entry) {
            goal = state;
            break;
        }
        for (int nd = 0; nd < 4; ++nd) {
            if (opposite(nd, d))
                continue;
            const int ni = i + dx[nd];
            const int nj = j + dy[nd];
            if (ni < 0 || nj < 0 || ni >= nx || nj >= ny)
                continue;
            const bool blocked = dy[nd] == 0 ? blockedH[size_t(j * nx + std::min(i, ni))]
                                             : blockedV[size_t(std::min(j, nj) * nx + i)];
            if (blocked)
                continue;
            const double step
                = std::abs(xs[size_t(ni)] - xs[size_t(i)]) + std::abs(ys[size_t(nj)] - ys[size_t(j)]);
            const double next = g + step + (nd == d ? 0 : bendCost);
            const size_t to = id(ni, nj, nd);
            if (next + negligible < cost[to]) {
                cost[to] = next;
                parent[to] = int(state);
                open.push({next + estimate(ni, nj), to});
            }
        }
        // Turning in place at the goal into the direction of the input.
        if (i == ti && j == tj && d != entry && !opposite(d, entry)) {
            const size_t to = id(i, j, entry);
            if (g + bendCost + negligible < cost[to]) {
                cost[to] = g + bendCost;
                parent[to] = int(state);
                open.push({g + bendCost, to});
            }
        }
    }
    if (goal == states)
        return {};
    QList<QPointF> cells;
    for (long long s = static_cast<long long>(goal); s >= 0; s = parent[size_t(s)]) {
        const size_t cell = size_t(s) / 4;
        cells.prepend(QPointF(xs[cell % size_t(nx)], ys[cell / size_t(nx)]));
    }
    QList<QPointF> path {start};
    path += cells;
    path.append(end);
    return tidyPolyline(path);
}

} // namespace

QList<QPointF> tidyPolyline(const QList<QPointF> &points)
{
    QList<QPointF> out;
    for (const QPointF &p : points) {
        if (!out.isEmpty() && std::abs(p.x() - out.last().x()) < negligible
            && std::abs(p.y() - out.last().y()) < negligible)
            continue;
        if (out.size() >= 2) {
            const QPointF &a = out.at(out.size() - 2);
            const QPointF &b = out.last();
            const bool vertical
                = std::abs(a.x() - b.x()) < negligible && std::abs(b.x() - p.x()) < negligible;
            const bool horizontal
                = std::abs(a.y() - b.y()) < negligible && std::abs(b.y() - p.y()) < negligible;
            if (vertical || horizontal) {
                out.last() = p;
                continue;
            }
        }
        out.append(p);
    }
    return out;
}

QList<QPointF> detourRoute(const QPointF &start, const QPointF &end, PortSide endSide,
                           const QList<QRectF> &boxes)
{
    const std::pair<double, bool> attempts[] = {{8.0, false}, {3.0, false}, {3.0, true}};
    for (const auto &[margin, lenient] : attempts) {
        QRectF window = QRectF(start, end).normalized().adjusted(-reach, -reach, reach, reach);
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QList<QPointF> path = search(start, end, endSide, boxes, margin, window, lenient);
            if (!path.isEmpty())
                return path;
            window.adjust(-window.width() / 2, -window.height() / 2, window.width() / 2, window.height() / 2);
        }
    }
    return {};
}

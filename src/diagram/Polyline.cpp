/*
 * Works on polylines given as lists of points: tidies them, turns them into strokes and painter
 * paths, and tests how they lie. No function keeps state between calls, and tidying and merging
 * judge sameness differently: the one compares distances with a half-unit tolerance, the other
 * rounds coordinates to hundredths so that they can serve as hash keys. Merging builds a graph in
 * stages that depend on each other: all vertices first, then the pieces between them, then a walk
 * that puts each piece into exactly one stroke.
 */
#include "Polyline.h"

#include <QHash>
#include <QLineF>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double near = 0.5;

bool sameX(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) < near;
}

bool sameY(const QPointF &a, const QPointF &b)
{
    return std::abs(a.y() - b.y()) < near;
}

} // namespace

// One pass that compares each point with the last one or two kept, so a straight run shrinks to
// its two ends. A run that doubles back shrinks as well: (0,0), (10,0), (4,0) becomes (0,0),
// (4,0).
QList<QPointF> simplifyPolyline(const QList<QPointF> &points)
{
    QList<QPointF> kept;
    if (points.isEmpty())
        return kept;
    kept.append(points.first());
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF &p = points.at(i);
        // Measured from the last kept point, not the previous input, so tiny steps add up: of x =
        // 0, 0.3, 0.6 the second is dropped and the third kept.
        if (QLineF(kept.last(), p).length() < near)
            continue;
        if (kept.size() < 2) {
            kept.append(p);
            continue;
        }
        const QPointF &a = kept.at(kept.size() - 2);
        const QPointF &b = kept.last();
        if ((sameX(a, b) && sameX(b, p)) || (sameY(a, b) && sameY(b, p)))
            kept.last() = p;
        else
            kept.append(p);
    }
    // When all points lie within the tolerance of the first, the last is added back, so that input
    // of two or more points still gives a line with two ends.
    if (kept.size() == 1 && points.size() > 1)
        kept.append(points.last());
    return kept;
}

QPainterPath roundedPath(const QList<QPointF> &points, double radius)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    for (qsizetype i = 1; i + 1 < points.size(); ++i) {
        const QPointF &a = points.at(i - 1);
        const QPointF &p = points.at(i);
        const QPointF &b = points.at(i + 1);
        const double toA = QLineF(p, a).length();
        const double toB = QLineF(p, b).length();
        // At most half of either neighbouring segment goes to a corner, so the curves at both ends
        // of a segment cannot overlap. With radius 8 between segments of 10 and 40, r is 5.
        const double r = std::min({radius, toA / 2, toB / 2});
        // This also catches zero-length segments, where r is 0, before the divisions by toA and
        // toB below.
        if (r < near) {
            path.lineTo(p);
            continue;
        }
        path.lineTo(p + (a - p) * (r / toA));
        path.quadTo(p, p + (b - p) * (r / toB));
    }
    if (points.size() > 1)
        path.lineTo(points.last());
    return path;
}

namespace {

using PointKey = QPair<qint64, qint64>;

// Hundredths as integers: x = 12.336 and x = 12.344 both give 1234 and so count as one position.
PointKey keyOf(const QPointF &p)
{
    return {qint64(std::llround(p.x() * 100)), qint64(std::llround(p.y() * 100))};
}

} // namespace

QList<QList<QPointF>> mergedStrokes(const QList<QList<QPointF>> &lines, QList<QPointF> *junctions)
{
    // Every corner and end of every line is a vertex; the lines are cut at every vertex
    // lying on them, and each piece between two vertices is kept once.
    QList<QPointF> vertices;
    QHash<PointKey, int> vertexOf;
    // Gives the index of the vertex at p, adding it if its key is new. Later points with the same
    // key take on the coordinates of the first.
    auto vertex = [&](const QPointF &p) {
        const PointKey key = keyOf(p);
        auto found = vertexOf.constFind(key);
        if (found != vertexOf.constEnd())
            return found.value();
        vertexOf.insert(key, int(vertices.size()));
        vertices.append(p);
        return int(vertices.size() - 1);
    };
    // All lines are registered before any is cut, since a line may have to be cut at a corner of a
    // later one.
    for (const QList<QPointF> &line : lines) {
        for (const QPointF &p : line)
            vertex(p);
    }
    // Vertices by the line they stand on: every x on a horizontal line, every y on a
    // vertical one, each sorted.
    QHash<qint64, QList<QPair<qint64, int>>> onRow;
    QHash<qint64, QList<QPair<qint64, int>>> onColumn;
    for (qsizetype i = 0; i < vertices.size(); ++i) {
        const PointKey key = keyOf(vertices.at(i));
        onRow[key.second].append({key.first, int(i)});
        onColumn[key.first].append({key.second, int(i)});
    }
    for (auto *grouped : {&onRow, &onColumn}) {
        for (QList<QPair<qint64, int>> &list : *grouped)
            std::sort(list.begin(), list.end());
    }
    // The vertices strictly inside an axis-aligned segment, in order from a to b.
    auto between = [&](int a, int b) {
        const PointKey from = keyOf(vertices.at(a));
        const PointKey to = keyOf(vertices.at(b));
        QList<int> on;
        const bool row = from.second == to.second;
        // A slanted segment is not cut and stays one piece.
        if (!row && from.first != to.first)
            return on;
        const QList<QPair<qint64, int>> list = row ? onRow.value(from.second) : onColumn.value(from.first);
        const qint64 low = row ? std::min(from.first, to.first) : std::min(from.second, to.second);
        const qint64 high = row ? std::max(from.first, to.first) : std::max(from.second, to.second);
        // INT_MAX as the index puts the bound behind every entry at low, and the loop stops before
        // high, so neither end of the segment is returned.
        auto it = std::upper_bound(list.cbegin(), list.cend(), QPair<qint64, int>(low, INT_MAX));
        for (; it != list.cend() && it->first < high; ++it)
            on.append(it->second);
        if ((row ? from.first : from.second) > (row ? to.first : to.second))
            std::reverse(on.begin(), on.end());
        return on;
    };

    QList<QPair<int, int>> pieces;
    QHash<QPair<int, int>, int> pieceOf;
    QList<QList<int>> at(vertices.size()); // pieces at each vertex
    auto addPiece = [&](int a, int b) {
        if (a == b)
            return;
        // The smaller index goes first, so stretches shared by lines running in opposite
        // directions are one piece.
        const QPair<int, int> key(std::min(a, b), std::max(a, b));
        if (pieceOf.contains(key))
            return;
        pieceOf.insert(key, int(pieces.size()));
        at[a].append(int(pieces.size()));
        at[b].append(int(pieces.size()));
        pieces.append({a, b});
    };
    for (const QList<QPointF> &line : lines) {
        for (qsizetype i = 1; i < line.size(); ++i) {
            const int a = vertex(line.at(i - 1));
            const int b = vertex(line.at(i));
            int previous = a;
            for (int v : between(a, b)) {
                addPiece(previous, v);
                previous = v;
            }
            addPiece(previous, b);
        }
    }

    if (junctions) {
        for (qsizetype v = 0; v < vertices.size(); ++v) {
            // A line ending at (4,0) on another from (0,0) to (10,0) cuts it there, which makes
            // three pieces with its own. Lines that cross where none has a corner or end are not
            // cut and give no junction.
            if (at.at(v).size() >= 3)
                junctions->append(vertices.at(v));
        }
    }

    // Walk the pieces from the first line's start: on through a plain bend or straight on
    // through a junction; a branch left at a junction starts a stroke of its own there.
    QList<bool> drawn(pieces.size(), false);
    auto direction = [&](int from, int to) {
        const QPointF d = vertices.at(to) - vertices.at(from);
        // 0 and 1 stand for rising and falling x, 2 and 3 for rising and falling y; the longer
        // component decides.
        return std::abs(d.x()) >= std::abs(d.y()) ? (d.x() > 0 ? 0 : 1) : (d.y() > 0 ? 2 : 3);
    };
    auto undrawnAt = [&](int v) {
        return std::any_of(at.at(v).cbegin(), at.at(v).cend(), [&](int piece) { return !drawn.at(piece); });
    };
    QList<QList<QPointF>> strokes;
    QList<int> starts;
    if (!vertices.isEmpty())
        starts.append(0);
    // The first end of every piece is a start too, so parts not connected to the first line are
    // drawn as well.
    for (qsizetype p = 0; p < pieces.size(); ++p)
        starts.append(pieces.at(p).first);
    // Indexed because the walk appends to starts; a start with nothing left to draw adds no
    // stroke.
    for (qsizetype s = 0; s < starts.size(); ++s) {
        const int start = starts.at(s);
        for (;;) {
            int current = start;
            int heading = -1;
            QList<QPointF> stroke {vertices.at(current)};
            for (;;) {
                int next = -1;
                for (int piece : std::as_const(at.at(current))) {
                    if (drawn.at(piece))
                        continue;
                    const int other = pieces.at(piece).first == current ? pieces.at(piece).second
                                                                        : pieces.at(piece).first;
                    const bool plainBend = at.at(current).size() == 2;
                    if (heading < 0 || plainBend || direction(current, other) == heading) {
                        next = piece;
                        break;
                    }
                }
                if (next < 0) {
                    // A junction without a straight way on: its branches start strokes.
                    if (undrawnAt(current))
                        starts.append(current);
                    break;
                }
                drawn[next] = true;
                const int other
                    = pieces.at(next).first == current ? pieces.at(next).second : pieces.at(next).first;
                // Pieces passed by here are picked up later from this vertex.
                if (undrawnAt(current))
                    starts.append(current);
                heading = direction(current, other);
                current = other;
                stroke.append(vertices.at(current));
            }
            if (stroke.size() < 2)
                break;
            strokes.append(stroke);
        }
    }
    return strokes;
}

bool isOrthogonal(const QList<QPointF> &points)
{
    for (qsizetype i = 1; i < points.size(); ++i) {
        if (!sameX(points.at(i - 1), points.at(i)) && !sameY(points.at(i - 1), points.at(i)))
            return false;
    }
    return true;
}

bool segmentEntersRect(const QPointF &a, const QPointF &b, const QRectF &rect)
{
    // Shrinking the rectangle keeps a segment that runs along its border or touches a corner from
    // counting as entering.
    constexpr double eps = 0.01;
    const double x0 = rect.left() + eps;
    const double x1 = rect.right() - eps;
    const double y0 = rect.top() + eps;
    const double y1 = rect.bottom() - eps;
    if (x0 >= x1 || y0 >= y1)
        return false;
    // Liang-Barsky clipping of the segment to the shrunk rectangle.
    double t0 = 0;
    double t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // Negative p means the segment runs inwards across that side and can raise t0, the entry;
    // positive p means outwards and can lower t1, the exit. For a square from 0 to 10, (-5,5) to
    // (5,5) enters at t0 = 0.501 and keeps t1 = 1, so about 4.99 units lie inside.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - x0, x1 - a.x(), a.y() - y0, y1 - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] <= 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 >= t1)
            return false;
    }
    // A segment of zero length has no length inside, so it does not count even in the middle of
    // the rectangle.
    return (t1 - t0) * std::hypot(dx, dy) > eps;
}

QRectF pointBounds(const QList<QPointF> &points)
{
    if (points.isEmpty())
        return QRectF();
    // Starting from the first point keeps the origin out of the bounds. A straight horizontal or
    // vertical line gives a rectangle of zero height or width, which QRectF reports as empty.
    double left = points.first().x();
    double right = left;
    double top = points.first().y();
    double bottom = top;
    for (const QPointF &p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

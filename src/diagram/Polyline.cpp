#include "Polyline.h"

#include <QLineF>

#include <algorithm>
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

QList<QPointF> simplifyPolyline(const QList<QPointF> &points)
{
    QList<QPointF> kept;
    if (points.isEmpty())
        return kept;
    kept.append(points.first());
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF &p = points.at(i);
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
        const double r = std::min({radius, toA / 2, toB / 2});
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
    return (t1 - t0) * std::hypot(dx, dy) > eps;
}

QRectF pointBounds(const QList<QPointF> &points)
{
    if (points.isEmpty())
        return QRectF();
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

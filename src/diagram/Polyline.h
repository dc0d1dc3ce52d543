#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

// Drops points closer than 0.5 to the last one kept and merges straight runs.
QList<QPointF> simplifyPolyline(const QList<QPointF> &points);

// The polyline with every bend rounded by a quadratic curve of at most the radius.
QPainterPath roundedPath(const QList<QPointF> &points, double radius);

// The wires of one net as polylines that cover every stretch of the given lines exactly
// once: a stretch shared by several lines is drawn once, a line runs on straight through a
// junction where it can, and a branch starts at the junction it leaves from. junctions, when
// given, receives every point where three or more stretches of the net meet.
QList<QList<QPointF>> mergedStrokes(const QList<QList<QPointF>> &lines, QList<QPointF> *junctions = nullptr);

// Every segment is horizontal or vertical, within 0.5.
bool isOrthogonal(const QList<QPointF> &points);

// Whether the segment from a to b has a part of positive length strictly inside the
// rectangle; running along its edge does not count.
bool segmentEntersRect(const QPointF &a, const QPointF &b, const QRectF &rect);

// The bounding rectangle of the points (a null rectangle for none).
QRectF pointBounds(const QList<QPointF> &points);

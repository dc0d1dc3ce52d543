#pragma once

#include "Diagram.h"

#include <QList>
#include <QPointF>
#include <QRectF>

// An orthogonal path from an output port, leaving it to the right, to an input entered
// from the given side, that keeps clear of every box; for wires whose boxes were moved
// by hand out of the columns. Empty when no such path is found near the two ends.
QList<QPointF> detourRoute(const QPointF &start, const QPointF &end, PortSide endSide,
                           const QList<QRectF> &boxes);

// Removes repeated points and merges straight runs, exactly (no tolerance).
QList<QPointF> tidyPolyline(const QList<QPointF> &points);

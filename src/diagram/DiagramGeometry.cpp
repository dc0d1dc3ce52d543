#include "Diagram.h"
#include "DiagramFonts.h"
#include "Polyline.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

constexpr double minBoxWidth = 50;
constexpr double symbolPadding = 26;
constexpr double detailPadding = 16;
constexpr double minBoxHeight = 40;
constexpr double minDetailBoxHeight = 46;
constexpr double portPitch = 18;
constexpr double operatorSize = 24;
constexpr double labelPadding = 4;
constexpr double labelHeight = 22;
constexpr double margin = 28;
constexpr double topMargin = 52;
constexpr double minNoteWidth = 170;
constexpr double noteDrop = 3;
constexpr double noteBeside = 6;

} // namespace

PortSide DiagramNode::sideOf(int port) const
{
    if (port < 0 || port >= inputSides.size())
        return PortSide::Left;
    const int side = inputSides.at(port);
    return side == int(PortSide::Top)   ? PortSide::Top
        : side == int(PortSide::Bottom) ? PortSide::Bottom
                                        : PortSide::Left;
}

int DiagramNode::inputCount(PortSide side) const
{
    int count = 0;
    for (qsizetype i = 0; i < inputSides.size(); ++i)
        count += sideOf(int(i)) == side ? 1 : 0;
    return count;
}

int DiagramNode::slotOf(int port) const
{
    if (port >= 0 && port < inputSlots.size())
        return inputSlots.at(port);
    const PortSide side = sideOf(port);
    int position = 0;
    for (int i = 0; i < port && i < inputSides.size(); ++i)
        position += sideOf(i) == side ? 1 : 0;
    return position;
}

QPointF Diagram::outputAnchor(const DiagramNode &node, int port) const
{
    const QRectF &r = node.rect;
    if (node.kind == DiagramNode::Operator)
        return QPointF(r.right(), r.center().y());
    const qsizetype outputs = node.outputNames.size();
    const double parts = outputs < 2 ? 2 : double(outputs + 1);
    // Whole units, so that aligned wires are exactly straight.
    return QPointF(r.right(), r.top() + std::round(r.height() * (port + 1) / parts));
}

QPointF Diagram::inputAnchor(const DiagramNode &node, int port) const
{
    const QRectF &r = node.rect;
    const PortSide side = node.sideOf(port);
    if (node.kind == DiagramNode::Operator) {
        const QPointF c = r.center();
        const double half = r.width() / 2;
        if (side == PortSide::Top)
            return QPointF(c.x(), c.y() - half);
        if (side == PortSide::Bottom)
            return QPointF(c.x(), c.y() + half);
        return QPointF(c.x() - half, c.y());
    }
    const double k = node.inputCount(side);
    const double s = node.slotOf(port);
    if (side == PortSide::Left)
        return QPointF(r.left(), r.top() + std::round(r.height() * (s + 1) / (k + 1)));
    const double x = r.left() + r.width() * (s + 1) / (k + 1);
    return QPointF(x, side == PortSide::Top ? r.top() : r.bottom());
}

QRectF Diagram::noteRect(const DiagramNode &node) const
{
    if (node.note.isEmpty())
        return QRectF();
    const double width = std::max(node.rect.width(), minNoteWidth);
    const QSizeF text
        = QFontMetricsF(noteFont())
              .boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap | Qt::AlignHCenter, node.note)
              .size();
    double x = node.rect.center().x() - text.width() / 2;
    bool beside = false;
    double rightmost = 0;
    for (qsizetype i = 0; i < node.inputSides.size(); ++i) {
        if (node.sideOf(int(i)) != PortSide::Bottom)
            continue;
        const double ax = inputAnchor(node, int(i)).x();
        rightmost = beside ? std::max(rightmost, ax) : ax;
        beside = true;
    }
    if (beside)
        x = rightmost + noteBeside;
    return QRectF(x, node.rect.bottom() + noteDrop, text.width(), text.height());
}

void Diagram::measureNodes()
{
    const QFont detailFont = pixelFont(10);
    const QFont labelFont = mathFont(15, false);
    const QFont portFont = mathFont(14, true);
    for (DiagramNode &node : nodes) {
        double width = 0;
        double height = 0;
        switch (node.kind) {
        case DiagramNode::Operator:
            width = height = operatorSize;
            break;
        case DiagramNode::Source:
        case DiagramNode::Display:
            width = textWidth(labelFont, node.valueLabel) + labelPadding;
            height = labelHeight;
            break;
        default: {
            const int across = std::max(node.inputCount(PortSide::Top), node.inputCount(PortSide::Bottom));
            width = std::max({minBoxWidth, textWidth(symbolFont(node.symbol), node.symbol) + symbolPadding,
                              textWidth(detailFont, node.detail) + detailPadding, (across + 1) * portPitch});
            height = std::max({minBoxHeight, (node.inputCount(PortSide::Left) + 1) * portPitch,
                               double(node.outputNames.size() + 1) * portPitch});
            if (!node.detail.isEmpty())
                height = std::max(height, minDetailBoxHeight);
            break;
        }
        }
        node.rect = QRectF(0, 0, width, height);
        node.labelWidths.clear();
        for (const QString &name : node.outputNames)
            node.labelWidths.append(textWidth(portFont, name));
    }
}

void Diagram::growPaper(const QRectF &extent)
{
    if (!size.isValid())
        return;
    size = size.expandedTo(QSizeF(extent.right() + margin, extent.bottom() + topMargin));
}

QRectF Diagram::drawingBounds() const
{
    QRectF bounds;
    for (const DiagramNode &node : nodes) {
        bounds = bounds.isNull() ? node.rect : bounds.united(node.rect);
        const QRectF note = noteRect(node);
        if (!note.isNull())
            bounds = bounds.united(note);
    }
    // Wires count too, so that no bend lies off the paper.
    for (const QList<QPointF> &route : routes) {
        const QRectF extent = pointBounds(route);
        if (!route.isEmpty())
            bounds = bounds.united(extent.adjusted(0, 0, 1e-9, 1e-9));
    }
    return bounds;
}

void Diagram::fitToMargins()
{
    if (nodes.isEmpty())
        return;
    const QRectF bounds = drawingBounds();
    const QPointF shift(margin - bounds.left(), topMargin - bounds.top());
    for (DiagramNode &node : nodes)
        node.rect.translate(shift);
    for (double &x : layerX)
        x += shift.x();
    for (WireNet &net : nets) {
        for (double &y : net.waypoints)
            y += shift.y();
    }
    for (QList<QPointF> &route : routes) {
        for (QPointF &p : route)
            p += shift;
    }
    for (QPointF &p : dragPoints)
        p += shift;
    size = QSizeF(bounds.right() + shift.x() + margin, bounds.bottom() + shift.y() + topMargin);
}

/*
 * Paints a diagram that has already been laid out, from back to front: paper, wires, arrowheads
 * and branch dots, output names, nodes, and notes on top. Later layers cover earlier ones, so the
 * order of these steps decides what stays visible. Wires are gathered by the output port they
 * start from and merged before they are stroked. Text goes through a small helper that draws
 * glyphs or filled outlines with the painter's current font and pen, so both must be set before
 * each call.
 */
#include "Diagram.h"
#include "DiagramFonts.h"
#include "Polyline.h"
#include "theme/Constants.h"
#include "theme/DiagramTheme.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr double cornerRadius = 6;
constexpr double arrowLength = 8;
// Measured from the wire to one side, so a head is 8 long and 6.4 wide at its base.
constexpr double arrowHalfWidth = 3.2;
constexpr double boxRadius = 9;
constexpr double junctionRadius = 2.4;

QPen wirePen()
{
    // Round caps close the corner where two strokes of a net end at the same point.
    return QPen(diagramInkColor, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPen boxPen(bool dashed)
{
    return QPen(dashed ? diagramDashedColor : diagramInkColor, 1.3, dashed ? Qt::DashLine : Qt::SolidLine,
                Qt::SquareCap, Qt::BevelJoin);
}

void addArrowhead(QPainterPath &heads, const QList<QPointF> &line)
{
    if (line.size() < 2)
        return;
    const QPointF tip = line.last();
    const QPointF v = tip - line.at(line.size() - 2);
    const double u = std::hypot(v.x(), v.y());
    // A last segment of almost no length has no usable direction, and dividing by it would throw
    // the head far off.
    if (u < 0.01)
        return;
    // The head points along the last segment. From (0, 0) to (20, 0) the base centre is (12, 0)
    // and the sideways offset (0, 3.2), so the corners are (20, 0), (12, 3.2) and (12, -3.2).
    const QPointF back = tip - v / u * arrowLength;
    const QPointF n = QPointF(-v.y(), v.x()) / u * arrowHalfWidth;
    heads.addPolygon(QPolygonF {tip, back + n, back - n, tip});
}

// Text drawn as glyphs, or as outlines filled with the pen's colour.
class TextPen
{
public:
    TextPen(QPainter *target, Diagram::TextDrawing drawing)
        : painter(target)
        , outlines(drawing == Diagram::TextDrawing::Outlines)
    { }

    void draw(const QPointF &baseline, const QString &text) const
    {
        if (!outlines) {
            painter->drawText(baseline, text);
            return;
        }
        QPainterPath path;
        // The filled shapes take the pen's colour, so callers set a pen in both modes and the
        // brush plays no part.
        path.addText(baseline, painter->font(), text);
        painter->fillPath(path, painter->pen().color());
    }

    // One line of text centred on a point, placed by the font's metrics (cheaper than laying
    // the text out in a rectangle).
    void drawCentred(const QFontMetricsF &metrics, const QPointF &centre, const QString &text) const
    {
        // The metrics must belong to the font set on the painter. The baseline lies below the
        // centre by half of ascent minus descent: with 12 and 4 around y = 50 it is 54, and the
        // text spans 42 to 58.
        const double width = metrics.horizontalAdvance(text);
        draw(QPointF(centre.x() - width / 2, centre.y() + (metrics.ascent() - metrics.descent()) / 2), text);
    }

    // Word-wrapped in the rectangle, as drawText wraps it.
    void drawWrapped(const QRectF &rect, bool centred, const QString &text) const
    {
        if (!outlines) {
            painter->drawText(rect, Qt::TextWordWrap | (centred ? Qt::AlignHCenter : Qt::AlignLeft), text);
            return;
        }
        QTextLayout layout(text, painter->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        QPainterPath path;
        double y = rect.top();
        layout.beginLayout();
        // The layout serves to find the line breaks and is never drawn itself; an invalid line
        // marks the end of the text.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides where the line breaks, so it must be set before the line's extent
            // and text are read.
            line.setLineWidth(rect.width());
            const double shift = centred ? (rect.width() - line.naturalTextWidth()) / 2 : 0;
            path.addText(QPointF(rect.left() + shift, y + line.ascent()), painter->font(),
                         text.mid(line.textStart(), line.textLength()).trimmed());
            y += line.height();
        }
        layout.endLayout();
        painter->fillPath(path, painter->pen().color());
    }

private:
    QPainter *painter;
    bool outlines;
};

} // namespace

void Diagram::paint(QPainter *painter, TextDrawing text) const
{
    const TextPen pen(painter, text);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->fillRect(QRectF(QPointF(0, 0), size), diagramPaperColor);

    // Every net once, its shared stretches merged (two strokes laid over each other would
    // darken the antialiased edges), then the arrowheads; each set in one stroke.
    QPainterPath wiresPath;
    QPainterPath heads;
    // Heads that overlap, as when two wires end at one port, stay solid this way; the default
    // odd-even rule would leave a hole.
    heads.setFillRule(Qt::WindingFill);
    QHash<QPair<int, int>, QList<QList<QPointF>>> netLines;
    // A hash has no stable order, so the nets are also listed by first edge to paint them in the
    // same order each time.
    QList<QPair<int, int>> netOrder;
    for (qsizetype i = 0; i < edges.size(); ++i) {
        const QList<QPointF> line = wirePolyline(int(i));
        const QPair<int, int> net(edges.at(i).fromNode, edges.at(i).fromPort);
        auto found = netLines.find(net);
        if (found == netLines.end()) {
            found = netLines.insert(net, {});
            netOrder.append(net);
        }
        found->append(line);
        addArrowhead(heads, line);
    }
    // Bends too small to see on the device are left square: far fewer pieces to stroke.
    const QTransform device = painter->deviceTransform();
    // The root of the determinant is the mean scale: doubling both axes gives 4, hence 2. Its
    // absolute value is taken because mirroring makes it negative.
    const double pixels = std::sqrt(std::abs(device.determinant()));
    // At a scale of 0.1 the radius of 6 would cover 0.6 pixels and becomes 0.
    const double radius = cornerRadius * pixels < 1 ? 0 : cornerRadius;
    for (const QPair<int, int> &net : std::as_const(netOrder)) {
        const QList<QList<QPointF>> &lines = netLines.value(net);
        // A lone wire has nothing to merge and no branch to mark.
        if (lines.size() == 1) {
            wiresPath.addPath(roundedPath(lines.first(), radius));
            continue;
        }
        QList<QPointF> branches;
        for (const QList<QPointF> &stroke : mergedStrokes(lines, &branches))
            wiresPath.addPath(roundedPath(stroke, radius));
        // A dot where the net branches, so that a branch does not read as a crossing.
        for (const QPointF &p : std::as_const(branches))
            heads.addEllipse(p, junctionRadius, junctionRadius);
    }
    painter->setPen(wirePen());
    // With a brush set, drawing the path would also fill the areas enclosed by the bends.
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(wiresPath);
    // Without a pen the heads and dots keep their exact size instead of growing by half a line
    // width.
    painter->setPen(Qt::NoPen);
    painter->setBrush(diagramInkColor);
    painter->drawPath(heads);

    // The name of each output that feeds a box, once, just right of the port.
    painter->setFont(mathFont(14, true));
    painter->setPen(diagramInkColor);
    QSet<QPair<int, int>> labelled;
    for (const DiagramEdge &edge : edges) {
        const DiagramNode &source = nodes.at(edge.fromNode);
        // Skipped edges leave the port unmarked, so an output that feeds both a display and a box
        // is still named, whichever edge comes first.
        if (source.kind == DiagramNode::Source || nodes.at(edge.toNode).kind == DiagramNode::Display)
            continue;
        const QPair<int, int> port(edge.fromNode, edge.fromPort);
        if (labelled.contains(port))
            continue;
        labelled.insert(port);
        pen.draw(outputAnchor(source, edge.fromPort) + QPointF(6, -5),
                 source.outputNames.value(edge.fromPort));
    }

    const QFont labelFont = mathFont(15, false);
    const QFont detailFont = pixelFont(10);
    const QFontMetricsF labelMetrics(labelFont);
    const QFontMetricsF detailMetrics(detailFont);
    // Two sets of metrics, for one character and for more, spare the loop from building one per
    // node. This holds only while symbolFont distinguishes symbols by no other trait.
    const QFontMetricsF singleMetrics(symbolFont(QStringLiteral("x")));
    const QFontMetricsF longerMetrics(symbolFont(QStringLiteral("xx")));
    for (const DiagramNode &node : nodes) {
        const QRectF &r = node.rect;
        switch (node.kind) {
        case DiagramNode::Box: {
            painter->setPen(boxPen(node.dashed));
            // The paper fill hides wires that run beneath the box.
            painter->setBrush(diagramPaperColor);
            if (node.rounded)
                painter->drawRoundedRect(r, boxRadius, boxRadius, Qt::AbsoluteSize);
            else
                painter->drawRect(r);
            // With a detail line the symbol's area ends 6 below the centre; the detail line
            // takes the area from 3 below the centre to 5 above the bottom.
            const double symbolBottom = node.detail.isEmpty() ? r.bottom() : r.center().y() + 6;
            painter->setFont(symbolFont(node.symbol));
            painter->setPen(node.dashed ? diagramMutedColor : diagramInkColor);
            // In a box 50 high with a detail line, the symbol is centred in 0 to 31, at 15.5, and
            // the detail in 28 to 45, at 36.5.
            pen.drawCentred(node.symbol.size() == 1 ? singleMetrics : longerMetrics,
                            QPointF(r.center().x(), (r.top() + symbolBottom) / 2), node.symbol);
            if (!node.detail.isEmpty()) {
                painter->setFont(detailFont);
                painter->setPen(diagramMutedColor);
                pen.drawCentred(detailMetrics,
                                QPointF(r.center().x(), (r.center().y() + 3 + r.bottom() - 5) / 2),
                                node.detail);
            }
            break;
        }
        case DiagramNode::Operator:
            painter->setPen(boxPen(false));
            painter->setBrush(diagramPaperColor);
            painter->drawEllipse(r);
            // The cross is drawn as two lines across the full circle, so it meets the outline
            // whatever the font.
            if (node.symbol == QStringLiteral("\u2295")) {
                painter->drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
                painter->drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
            } else {
                painter->setFont(labelFont);
                painter->setPen(diagramInkColor);
                pen.drawCentred(labelMetrics, r.center(), node.symbol);
            }
            break;
        case DiagramNode::Source:
        case DiagramNode::Display: {
            // Right-aligned 4 before a source's port, left-aligned 6 after a display's.
            const bool source = node.kind == DiagramNode::Source;
            painter->setFont(labelFont);
            painter->setPen(diagramInkColor);
            const double width = labelMetrics.horizontalAdvance(node.valueLabel);
            const double baseline = r.center().y() + (labelMetrics.ascent() - labelMetrics.descent()) / 2;
            // The text hugs the end where the wire attaches: a source with its right edge at 100
            // and a label 30 wide starts it at 66.
            pen.draw(QPointF(source ? r.right() - 4 - width : r.left() + 6, baseline), node.valueLabel);
            break;
        }
        }
    }

    // Notes last, on a backing of paper that hides the wires behind them.
    painter->setFont(noteFont());
    // A separate loop, so that no node drawn later can cover the note of an earlier one.
    for (const DiagramNode &node : nodes) {
        if (node.note.isEmpty())
            continue;
        const QRectF note = noteRect(node);
        painter->fillRect(note.adjusted(-2, 0, 2, 0), diagramPaperColor);
        painter->setPen(diagramMutedColor);
        // A note whose middle lies within 1 of the node's is centred line by line; one set off to
        // a side is left-aligned.
        const bool centredNote = std::abs(note.center().x() - node.rect.center().x()) <= 1;
        pen.drawWrapped(note, centredNote, node.note);
    }
}

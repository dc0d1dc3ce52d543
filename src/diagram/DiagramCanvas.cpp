#include "DiagramCanvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr double hitTolerance = 5;
const QColor emptyTextColor(138, 138, 138);

} // namespace

DiagramCanvas::DiagramCanvas(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

QPointF DiagramCanvas::toDiagram(const QPointF &widgetPoint) const
{
    return (widgetPoint - QPointF(margin, margin)) / scale;
}

void DiagramCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), Qt::white);
    if (diagram && !diagram->nodes.isEmpty()) {
        painter.translate(margin, margin);
        painter.scale(scale, scale);
        diagram->paint(&painter);
        return;
    }
    painter.setPen(emptyTextColor);
    painter.drawText(QRectF(rect()).adjusted(margin, margin, -margin, -margin), Qt::AlignCenter,
                     QStringLiteral("Drag elements onto the model\nto see their diagram"));
}

void DiagramCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !diagram || isDragging())
        return;
    const QPointF p = toDiagram(event->position());
    dragNode = diagram->nodeAt(p);
    lastPoint = p;
    pressPoint = p;
    moved = QPointF();
    if (dragNode >= 0) {
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    const WireHit hit = diagram->wireSegmentAt(p, hitTolerance / scale);
    if (hit.edge >= 0) {
        diagram->beginWireDrag(hit);
        draggingWire = true;
    }
}

void DiagramCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!diagram)
        return;
    const QPointF p = toDiagram(event->position());
    if (!isDragging()) {
        updateCursor(p);
        return;
    }
    // The release was lost (outside the window, or taken by another window).
    if (!(event->buttons() & Qt::LeftButton)) {
        finishDrag();
        return;
    }
    const QPointF wanted = p - pressPoint - moved;
    moved += draggingWire ? diagram->dragWireSegment(wanted) : diagram->moveNode(dragNode, wanted);
    lastPoint = p;
    // The paper may have grown; the scale stays until the drag ends, so that the drawing
    // keeps following the mouse.
    const QSize needed(int(std::lround(diagram->size.width() * scale)) + int(2 * margin),
                       int(std::lround(diagram->size.height() * scale)) + int(2 * margin));
    if (needed.width() > width() || needed.height() > height())
        setFixedSize(needed.expandedTo(size()));
    update();
}

void DiagramCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isDragging())
        finishDrag();
}

void DiagramCanvas::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isDragging())
        finishDrag();
}

void DiagramCanvas::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (isDragging() && event->reason() == Qt::ActiveWindowFocusReason)
        finishDrag();
}

void DiagramCanvas::finishDrag()
{
    if (!diagram || !isDragging())
        return;
    std::optional<DiagramEdit> edit;
    const bool changed = !moved.isNull();
    if (draggingWire) {
        const int edge = diagram->dragEdge;
        diagram->endWireDrag();
        draggingWire = false;
        if (changed && edge >= 0) {
            const QString key = diagram->wireKey(diagram->edges.at(edge));
            edit = DiagramEdit {DiagramEdit::Kind::Wire, key, diagram->wires.value(key)};
        }
    } else {
        setCursor(Qt::OpenHandCursor);
        if (changed) {
            const QString key = diagram->nodes.at(dragNode).uuid.toString(QUuid::WithBraces);
            edit = DiagramEdit {DiagramEdit::Kind::Box, key, diagram->offsets.value(key)};
        }
    }
    dragNode = -1;
    moved = QPointF();
    update();
    if (onEdited)
        onEdited(edit);
}

void DiagramCanvas::updateCursor(const QPointF &point)
{
    if (diagram->nodeAt(point) >= 0) {
        setCursor(Qt::OpenHandCursor);
        return;
    }
    const WireHit hit = diagram->wireSegmentAt(point, hitTolerance / scale);
    if (hit.edge < 0)
        setCursor(Qt::ArrowCursor);
    else
        setCursor(hit.vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

/*
 * Draws one element of the graph and turns mouse input on it into wire drags, button toggles and
 * moves. layout() is the centre: it measures labels, caption, editor and status text and stores
 * the sizes that the painting, the hit tests and the port positions then read, so it has to run
 * again whenever the model's look or the collapsed state changes. Presses are sorted by what lies
 * under the pointer, and two flags carry that choice on to the later move and release events. The
 * scene is told of geometry changes, drags and departure, and every such call is skipped while the
 * element is in no GraphScene.
 */
#include "NodeItem.h"

#include "EditorUndo.h"
#include "GraphScene.h"
#include "WireItem.h"

#include "theme/ElementTheme.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include <array>

namespace graph {

// Text is measured in this font by wrapStatus() and layout() and drawn in it by paint(); a
// different font in one place would make labels outgrow the room kept for them.
QFont NodeItem::labelFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

QFont NodeItem::titleFont()
{
    QFont font;
    font.setPixelSize(13);
    font.setWeight(QFont::Bold);
    return font;
}

namespace {

constexpr int statusLineLimit = 3;

// The message in lines of at most `width`. The last line allowed takes the rest of the
// message and ends in an ellipsis when that does not fit; *cut tells whether it did.
QStringList wrapStatus(const QString &message, double width, bool *cut)
{
    // Line breaks in the message become single spaces here, so the layout sees one paragraph. The
    // line offsets below index this text, not the message.
    const QString text = message.simplified();
    QTextLayout layout(text, NodeItem::labelFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    *cut = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 3 this holds once two lines are stored: the third is cut from everything
        // still left, not from what the layout would put on that line.
        if (lines.size() == statusLineLimit - 1) {
            const QString rest = text.mid(line.textStart());
            const QString shown
                = QFontMetricsF(NodeItem::labelFont()).elidedText(rest, Qt::ElideRight, width);
            *cut = shown != rest;
            lines << shown;
            break;
        }
        // A wrapped line can keep the space it was broken at, which would push the centred text
        // off its middle.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

NodeItem::NodeItem(std::unique_ptr<NodeModel> model, const QUuid &id)
    : m_model(std::move(model))
    , m_id(id.isNull() ? QUuid::createUuid() : id)
{
    // Without ItemSendsGeometryChanges, Qt would not report position changes to itemChange(), and
    // moves would neither be held to the canvas nor passed on to the scene.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    if (QWidget *widget = m_model->detailsWidget()) {
        // As a child item the editor moves with the element, and its position is in the element's
        // own coordinates.
        m_proxy = new QGraphicsProxyWidget(this);
        m_proxy->setWidget(widget);
        leaveUndoToProject(widget);
    }
    connect(m_model.get(), &NodeModel::appearanceChanged, this, &NodeItem::layout);
    // The element is in no scene yet, so this first pass only sets the sizes; no neighbour is
    // pushed aside.
    layout();
}

NodeItem::~NodeItem()
{
    // By the time the base destructor takes the item out of its scene, this class's itemChange()
    // can no longer be reached, so the scene has to be told here, while the model and its ports
    // still exist.
    if (GraphScene *owner = graphScene())
        owner->itemLeaving(this);
    // The proxy owns the editor; the model only watches it.
    delete m_proxy;
    m_proxy = nullptr;
    // Child items left to the base destructor would go only after the members, and the editor
    // would then outlive its model. Hence the proxy is deleted by hand, before the model.
    m_model.reset();
}

GraphScene *NodeItem::graphScene() const
{
    return qobject_cast<GraphScene *>(scene());
}

void NodeItem::layout()
{
    // Qt needs this before boundingRect() changes, and that depends on m_size, set further down;
    // otherwise the scene's index and the area to repaint go stale.
    prepareGeometryChange();
    const int inputs = int(m_model->portCount(PortType::In));
    const int outputs = int(m_model->portCount(PortType::Out));
    const QFontMetricsF labels(labelFont());
    auto widest = [&](PortType type, int count) {
        double width = 0;
        for (int i = 0; i < count; ++i)
            width = std::max(width, labels.horizontalAdvance(m_model->portLabel(type, i)));
        return width;
    };
    m_inLabelWidth = widest(PortType::In, inputs);
    m_outLabelWidth = widest(PortType::Out, outputs);

    QSizeF editor(0, 0);
    if (m_proxy) {
        // A collapsed element counts its editor as 0 by 0, so both width and height below shrink
        // to what ports and caption need.
        m_proxy->setVisible(!m_collapsed);
        if (!m_collapsed && m_proxy->widget()) {
            QWidget *widget = m_proxy->widget();
            widget->adjustSize();
            const QSize wanted = widget->sizeHint().expandedTo(widget->minimumSizeHint());
            m_proxy->resize(wanted);
            editor = wanted;
        }
    }

    // With labels 40 wide on the left and 30 on the right and an editor of 200, left is 10 + 40 +
    // 14 = 64, right is 14 + 30 + 10 = 54, and the body is 64 + 200 + 14 + 54 = 332. A side
    // without labels keeps only its margin of 10.
    const double left = 10 + m_inLabelWidth + (m_inLabelWidth > 0 ? 14 : 0);
    const double right = (m_outLabelWidth > 0 ? 14 : 0) + m_outLabelWidth + 10;
    const double bodyWidth = left + editor.width() + (editor.width() > 0 ? 14 : 0) + right;
    // The caption is centred, so the extra 104 leaves 52 free on either side of it. A caption 300
    // wide asks for 404 and wins over a body of 332.
    const double width
        = std::max({90.0, QFontMetricsF(titleFont()).horizontalAdvance(m_model->caption()) + 104, bodyWidth});
    // Collapsed elements show their status as a dot in paint() instead, which takes no room.
    const bool strip = !m_collapsed && m_model->status() != NodeModel::Ok;
    m_statusLines.clear();
    m_statusCut = false;
    m_stripHeight = 0;
    if (strip) {
        // Wrapped within the element's own width: a status that comes and goes while the
        // user types must not move the fields under the pointer.
        m_statusLines = wrapStatus(m_model->statusMessage(), width - 28, &m_statusCut);
        // Never lower than one row, even for a single line of text.
        m_stripHeight = std::max(rowHeight, m_statusLines.size() * labels.lineSpacing() + 8);
    }
    const double editorHeight = editor.height() > 0 ? editor.height() + 8 : 0;
    const double rows = std::max(inputs, outputs) * rowHeight;
    // Ports and editor lie side by side, so the taller of the two counts; the strip is added
    // beneath them.
    const double height = std::max(editorHeight, rows) + headerHeight + bottomMargin + m_stripHeight;

    const QSizeF previous = m_size;
    m_size = QSizeF(width, height);
    // Room beyond the body's need is split evenly around the editor: at width 404 in the example
    // above, 404 - 64 - 54 - 200 leaves 86, so the editor starts at 64 + 43 = 107.
    if (m_proxy)
        m_proxy->setPos(left + std::max(0.0, (width - left - right - editor.width()) / 2), editorTop);

    if (GraphScene *owner = graphScene()) {
        owner->nodeGeometryChanged(this);
        // Only growth can make this element cover another, so shrinking moves nothing. The half
        // unit keeps small differences in measured text from counting as growth.
        if (m_size.width() > previous.width() + 0.5 || m_size.height() > previous.height() + 0.5)
            owner->resolveOverlap(this);
    }
    update();
}

// The first port within the radius is taken, not the nearest: inputs come before outputs and lower
// indices before higher ones. A distance equal to the radius still counts.
std::optional<PortRef> NodeItem::portAt(const QPointF &point, double radius) const
{
    for (PortType type : {PortType::In, PortType::Out}) {
        const int count = int(m_model->portCount(type));
        for (int i = 0; i < count; ++i) {
            if (QLineF(point, portPosition(type, i)).length() <= radius)
                return PortRef {type, i};
        }
    }
    return std::nullopt;
}

QPointF NodeItem::portPosition(PortType type, int index) const
{
    // Ports sit in the middle of their rows below the header, index 0 half a row down and index 2
    // two and a half. Their centres lie on the body's edge, so half of each circle sticks out.
    return QPointF(type == PortType::In ? 0.0 : m_size.width(), (index + 0.5) * rowHeight + headerHeight);
}

void NodeItem::setCollapsed(bool collapsed)
{
    if (m_collapsed == collapsed)
        return;
    m_collapsed = collapsed;
    layout();
}

// The element keeps its size, so a repaint is enough where setCollapsed() needs layout(). The
// early return also keeps nodeChanged from being emitted when nothing changed.
void NodeItem::setHiddenInDiagram(bool hidden)
{
    if (m_hiddenInDiagram == hidden)
        return;
    m_hiddenInDiagram = hidden;
    update();
    if (GraphScene *owner = graphScene())
        Q_EMIT owner->nodeChanged(this);
}

void NodeItem::setHighlightedPort(const std::optional<PortRef> &port)
{
    if (m_highlightedPort == port)
        return;
    m_highlightedPort = port;
    update();
}

QRectF NodeItem::boundingRect() const
{
    // The margin of 9 has to hold all that is drawn or hit outside the body: a highlighted port
    // reaches 7 plus half its 1.2 pen, 7.6 in all, and the circles of shape() reach 8.
    return QRectF(-9, -9, m_size.width() + 18, m_size.height() + 18);
}

QPainterPath NodeItem::shape() const
{
    // The port circles have the radius that presses and hovers pass to portAt(). Without them the
    // outer half of a port would get no mouse events.
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), m_size), 4, 4);
    for (PortType type : {PortType::In, PortType::Out}) {
        const int count = int(m_model->portCount(type));
        for (int i = 0; i < count; ++i) {
            QPainterPath circle;
            circle.addEllipse(portPosition(type, i), 8, 8);
            // Added as a plain subpath, the part of a circle overlapping the body would become a
            // hole under the path's default odd-even fill.
            path = path.united(circle);
        }
    }
    return path;
}

// Later parts cover earlier ones: body, status, border, caption, buttons, then ports, whose
// circles must lie over the border. Sizes come from the last layout() and are not measured again
// here.
void NodeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const double width = m_size.width();
    const double height = m_size.height();
    const QRectF body(0, 0, width, height);
    QPainterPath outline;
    outline.addRoundedRect(body, 4, 4);
    const QColor accent = m_model->color().isValid() ? m_model->color() : elementLook::accentFallback;

    QLinearGradient gradient(body.topLeft(), body.bottomLeft());
    gradient.setColorAt(0, accent);
    // The accent fades out over the top 7 units, but over no more than 8 % of the height: at 200
    // the stop is 0.035, at 50 it would be 0.14 and is held to 0.08. The test keeps a zero height
    // from dividing.
    gradient.setColorAt(height > 0 ? std::min(7 / height, 0.08) : 0.08, elementLook::bodyTop);
    gradient.setColorAt(0.97, elementLook::bodyLower);
    gradient.setColorAt(1, elementLook::bodyBottom);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawPath(outline);

    const int status = m_model->status();
    if (status != NodeModel::Ok) {
        const bool error = status == NodeModel::Error;
        if (m_collapsed) {
            painter->setBrush(error ? elementLook::errorDot : elementLook::missingInputDot);
            painter->drawEllipse(QPointF(14, 15), 4, 4);
        } else {
            const QRectF strip(0, height - m_stripHeight, width, m_stripHeight);
            painter->save();
            // The clip lets the strip follow the rounded lower corners; save() and restore() keep
            // it from cutting the ports drawn later.
            painter->setClipPath(outline);
            painter->fillRect(strip, error ? elementLook::errorStrip : elementLook::missingInputStrip);
            painter->restore();
            painter->setFont(labelFont());
            painter->setPen(elementLook::statusText);
            painter->drawText(strip, Qt::AlignCenter | Qt::TextDontClip,
                              m_statusLines.join(QLatin1Char('\n')));
        }
    }

    const bool selected = isSelected();
    QPen border(selected ? elementLook::selectedBorder : elementLook::border,
                selected        ? 2
                    : m_hovered ? 1.5
                                : 1);
    border.setCapStyle(Qt::SquareCap);
    border.setJoinStyle(Qt::BevelJoin);
    painter->setPen(border);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(outline);

    painter->setFont(titleFont());
    painter->setPen(elementLook::caption);
    painter->drawText(QRectF(0, 2, width, 26), Qt::AlignCenter, m_model->caption());

    auto iconColour = [&](bool buttonHovered) {
        if (buttonHovered)
            return elementLook::iconHovered;
        return m_hovered || selected ? elementLook::iconActive : elementLook::iconIdle;
    };
    auto hoverBackground = [&](const QRectF &button, bool hovered) {
        if (!hovered)
            return;
        painter->setPen(Qt::NoPen);
        painter->setBrush(elementLook::iconHoverBackground);
        painter->drawRoundedRect(button, 3, 3);
    };

    const QRectF details = detailsButtonRect();
    hoverBackground(details, m_detailsButtonHovered);
    QPointF c = details.center();
    painter->setPen(
        QPen(iconColour(m_detailsButtonHovered), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    // Points right while collapsed and down while open. The arms are the same in both, turned
    // about the button's centre.
    const std::array<QPointF, 3> chevron = m_collapsed
        ? std::array {QPointF(c.x() - 1.75, c.y() - 3.5), QPointF(c.x() + 1.75, c.y()),
                      QPointF(c.x() - 1.75, c.y() + 3.5)}
        : std::array {QPointF(c.x() - 3.5, c.y() - 1.75), QPointF(c.x(), c.y() + 1.75),
                      QPointF(c.x() + 3.5, c.y() - 1.75)};
    painter->drawPolyline(chevron.data(), int(chevron.size()));

    const QRectF diagram = diagramButtonRect();
    hoverBackground(diagram, m_diagramButtonHovered);
    c = diagram.center();
    // The hidden colour wins over the hover and selection colours, so the state stays visible
    // under the pointer.
    const QColor eyeColour
        = m_hiddenInDiagram ? elementLook::hiddenInDiagramIcon : iconColour(m_diagramButtonHovered);
    QPainterPath eye(QPointF(c.x() - 6, c.y()));
    // A quadratic curve rises only half way to its control point, so 7.2 gives an eye reaching 3.6
    // above and below its centre.
    eye.quadTo(QPointF(c.x(), c.y() - 7.2), QPointF(c.x() + 6, c.y()));
    eye.quadTo(QPointF(c.x(), c.y() + 7.2), QPointF(c.x() - 6, c.y()));
    painter->setPen(QPen(eyeColour, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(eye);
    painter->setPen(Qt::NoPen);
    painter->setBrush(eyeColour);
    painter->drawEllipse(c, 1.7, 1.7);
    if (m_hiddenInDiagram) {
        painter->setPen(QPen(eyeColour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        painter->drawLine(QPointF(c.x() - 5, c.y() + 5), QPointF(c.x() + 5, c.y() - 5));
    }

    GraphScene *owner = graphScene();
    painter->setFont(labelFont());
    for (PortType type : {PortType::In, PortType::Out}) {
        const int count = int(m_model->portCount(type));
        for (int i = 0; i < count; ++i) {
            const QPointF centre = portPosition(type, i);
            // Outside a GraphScene every port is drawn as free.
            const bool connected = owner && owner->isPortConnected(this, type, i);
            const bool highlighted = m_highlightedPort == PortRef {type, i};
            const QColor &bright = elementLook::portHighlighted;
            painter->setPen(QPen(highlighted ? bright : elementLook::portRim, 1.2));
            painter->setBrush(highlighted     ? bright
                                  : connected ? elementLook::portConnected
                                              : elementLook::portFree);
            const double radius = highlighted ? 7 : 5;
            painter->drawEllipse(centre, radius, radius);
            const QString label = m_model->portLabel(type, i);
            if (label.isEmpty())
                continue;
            painter->setPen(connected ? elementLook::connectedPortLabel : elementLook::portLabel);
            // Labels use the margin of 10 and the widths that layout() reserved, with 2 units to
            // spare so that rounding does not clip the last letter.
            if (type == PortType::In)
                painter->drawText(QRectF(10, centre.y() - 12, m_inLabelWidth + 2, 24),
                                  Qt::AlignLeft | Qt::AlignVCenter, label);
            else
                painter->drawText(
                    QRectF(width - 10 - (m_outLabelWidth + 2), centre.y() - 12, m_outLabelWidth + 2, 24),
                    Qt::AlignRight | Qt::AlignVCenter, label);
        }
    }
}

void NodeItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    const QPointF point = event->pos();
    m_hovered = true;
    m_detailsButtonHovered = detailsButtonRect().contains(point);
    m_diagramButtonHovered = diagramButtonRect().contains(point);
    // The same radius as in mousePressEvent(), so the cross appears exactly where a press would
    // start a wire.
    setCursor(portAt(point, 8) ? Qt::CrossCursor : Qt::ArrowCursor);
    // The buttons come first, then the status where it is not fully readable: behind a collapsed
    // element's dot or in a shortened strip. In all other places the tip stays empty, which clears
    // the previous one.
    QString tip;
    if (m_detailsButtonHovered)
        tip = m_collapsed ? tr("Show details") : tr("Hide details");
    else if (m_diagramButtonHovered)
        tip = m_hiddenInDiagram ? tr("Show in diagram") : tr("Remove from diagram");
    else if (m_collapsed && m_model->status() != NodeModel::Ok)
        tip = m_model->statusMessage();
    else if (m_statusCut && point.y() >= m_size.height() - m_stripHeight)
        tip = m_model->statusMessage(); // the strip shows only its start
    // A tool tip that looks like markup is shown as HTML, and a message may quote the project.
    setToolTip(Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal) : tip);
    update();
}

void NodeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    m_hovered = false;
    m_detailsButtonHovered = false;
    m_diagramButtonHovered = false;
    unsetCursor();
    update();
}

// A left press is tried as a port, then as either button, and only then as a move. Ports and
// buttons return early, so using them neither raises nor selects the element.
void NodeItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsObject::mousePressEvent(event);
        return;
    }
    const QPointF point = event->pos();
    m_buttonPressed = false;
    if (const std::optional<PortRef> port = portAt(point, 8)) {
        m_draggingWire = true;
        // Accepting makes this item the mouse grabber, so the moves and the release of the wire
        // drag arrive here even when the pointer is far outside it.
        event->accept();
        if (GraphScene *owner = graphScene())
            owner->startWireDrag(this, *port, event->scenePos());
        return;
    }
    if (detailsButtonRect().contains(point)) {
        m_collapsed = !m_collapsed;
        layout();
        // Tells the release that no element move was begun, so that endElementMove() is not called
        // for a click on a button.
        m_buttonPressed = true;
        event->accept();
        return;
    }
    if (diagramButtonRect().contains(point)) {
        m_hiddenInDiagram = !m_hiddenInDiagram;
        update();
        if (GraphScene *owner = graphScene())
            Q_EMIT owner->nodeChanged(this);
        m_buttonPressed = true;
        event->accept();
        return;
    }
    topZ += 1;
    setZValue(topZ);
    // The base class updates the selection on a press, so beginElementMove() has to come after it
    // to find the selection that is going to move.
    QGraphicsObject::mousePressEvent(event);
    if (GraphScene *owner = graphScene())
        owner->beginElementMove(this);
}

void NodeItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // While a wire is drawn the base class must not see the event, or it would drag the element
    // along.
    if (m_draggingWire) {
        if (GraphScene *owner = graphScene())
            owner->updateWireDrag(event->scenePos());
        return;
    }
    QGraphicsObject::mouseMoveEvent(event);
}

void NodeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_draggingWire) {
        m_draggingWire = false;
        if (GraphScene *owner = graphScene())
            owner->finishWireDrag(event->scenePos());
        return;
    }
    // Reads and clears the flag in one step, so it covers only the release that belongs to the
    // button press.
    if (std::exchange(m_buttonPressed, false)) {
        event->accept();
        return;
    }
    QGraphicsObject::mouseReleaseEvent(event);
    if (GraphScene *owner = graphScene())
        owner->endElementMove(this);
}

QVariant NodeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // While the scene is changing this is still the old one. An element entering its first scene
    // therefore has no owner here and takes the plain path.
    GraphScene *owner = graphScene();
    if (!owner)
        return QGraphicsObject::itemChange(change, value);
    switch (change) {
    case ItemSceneChange:
        owner->itemLeaving(this);
        break;
    // Qt moves the item to the value returned here, so the position is corrected before it takes
    // effect.
    case ItemPositionChange:
        // Wherever a move comes from, the element stays where a project can hold it.
        return QGraphicsObject::itemChange(change, owner->canvasPosition(value.toPointF()));
    // Sent after the move, when scene positions taken from this element are already the new ones.
    case ItemPositionHasChanged:
        owner->nodeGeometryChanged(this);
        break;
    default:
        break;
    }
    return QGraphicsObject::itemChange(change, value);
}

} // namespace graph

#include "NodeItem.h"

#include "GraphScene.h"
#include "WireItem.h"

#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QPainter>
#include <QWidget>

namespace graph {

namespace {

QFont labelFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

QFont titleFont()
{
    QFont font;
    font.setPixelSize(13);
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

NodeItem::NodeItem(std::unique_ptr<NodeModel> model, const QUuid &id)
    : m_model(std::move(model))
    , m_id(id.isNull() ? QUuid::createUuid() : id)
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    if (QWidget *widget = m_model->detailsWidget()) {
        m_proxy = new QGraphicsProxyWidget(this);
        m_proxy->setWidget(widget);
    }
    connect(m_model.get(), &NodeModel::appearanceChanged, this, &NodeItem::layout);
    layout();
}

NodeItem::~NodeItem()
{
    // The proxy owns the editor; the model only watches it.
    delete m_proxy;
    m_proxy = nullptr;
    m_model.reset();
}

GraphScene *NodeItem::graphScene() const
{
    return qobject_cast<GraphScene *>(scene());
}

void NodeItem::layout()
{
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
        m_proxy->setVisible(!m_collapsed);
        if (!m_collapsed && m_proxy->widget()) {
            QWidget *widget = m_proxy->widget();
            widget->adjustSize();
            const QSize wanted = widget->sizeHint().expandedTo(widget->minimumSizeHint());
            m_proxy->resize(wanted);
            editor = wanted;
        }
    }

    const double left = 10 + m_inLabelWidth + (m_inLabelWidth > 0 ? 14 : 0);
    const double right = (m_outLabelWidth > 0 ? 14 : 0) + m_outLabelWidth + 10;
    const double bodyWidth = left + editor.width() + (editor.width() > 0 ? 14 : 0) + right;
    double width = std::max({90.0, QFontMetricsF(titleFont()).horizontalAdvance(m_model->caption()) + 104, bodyWidth});
    const bool strip = !m_collapsed && m_model->status() != NodeModel::Ok;
    if (strip)
        width = std::max(width, labels.horizontalAdvance(m_model->statusMessage()) + 28);
    const double editorHeight = editor.height() > 0 ? editor.height() + 8 : 0;
    const double rows = std::max(inputs, outputs) * rowHeight;
    const double height = std::max(editorHeight, rows) + headerHeight + bottomMargin + (strip ? rowHeight : 0);

    const QSizeF previous = m_size;
    m_size = QSizeF(width, height);
    if (m_proxy)
        m_proxy->setPos(left + std::max(0.0, (width - left - right - editor.width()) / 2), editorTop);

    if (GraphScene *owner = graphScene()) {
        owner->nodeGeometryChanged(this);
        if (m_size.width() > previous.width() + 0.5 || m_size.height() > previous.height() + 0.5)
            owner->resolveOverlap(this);
    }
    update();
}

std::optional<PortRef> NodeItem::portAt(const QPointF &point, double radius) const
{
    for (PortType type : {PortType::In, PortType::Out}) {
        const int count = int(m_model->portCount(type));
        for (int i = 0; i < count; ++i) {
            if (QLineF(point, portPosition(type, i)).length() <= radius)
                return PortRef{type, i};
        }
    }
    return std::nullopt;
}

QPointF NodeItem::portPosition(PortType type, int index) const
{
    return QPointF(type == PortType::In ? 0.0 : m_size.width(), (index + 0.5) * rowHeight + headerHeight);
}

void NodeItem::setCollapsed(bool collapsed)
{
    if (m_collapsed == collapsed)
        return;
    m_collapsed = collapsed;
    layout();
}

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
    return QRectF(-9, -9, m_size.width() + 18, m_size.height() + 18);
}

QPainterPath NodeItem::shape() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), m_size), 4, 4);
    for (PortType type : {PortType::In, PortType::Out}) {
        const int count = int(m_model->portCount(type));
        for (int i = 0; i < count; ++i) {
            QPainterPath circle;
            circle.addEllipse(portPosition(type, i), 8, 8);
            path = path.united(circle);
        }
    }
    return path;
}

void NodeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor accent = m_model->color().isValid() ? m_model->color() : QColor(128, 128, 128);
    painter->setPen(QPen(isSelected() ? QColor(255, 165, 0) : QColor(255, 255, 255, 170), isSelected() ? 2 : 1));
    painter->setBrush(QColor(64, 64, 64));
    painter->drawRoundedRect(QRectF(QPointF(0, 0), m_size), 4, 4);
    painter->setPen(accent);
    painter->setFont(titleFont());
    painter->drawText(QRectF(0, 2, m_size.width(), 26), Qt::AlignCenter, m_model->caption());
}

QVariant NodeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged) {
        if (GraphScene *owner = graphScene())
            owner->nodeGeometryChanged(this);
    }
    return QGraphicsObject::itemChange(change, value);
}

} // namespace graph

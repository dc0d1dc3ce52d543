#pragma once

#include "NodeModel.h"

#include <QGraphicsObject>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <optional>

class QGraphicsProxyWidget;

namespace graph {

class GraphScene;

struct PortRef
{
    PortType type = PortType::In;
    int index = 0;
    friend bool operator==(const PortRef &, const PortRef &) = default;
};

// One placed element: owns its model and shows its parameter editor.
class NodeItem : public QGraphicsObject
{
    Q_OBJECT
public:
    enum { Type = UserType + 1 };

    static constexpr double headerHeight = 28;
    static constexpr double rowHeight = 24;
    static constexpr double bottomMargin = 5;
    static constexpr double editorTop = 30;

    NodeItem(std::unique_ptr<NodeModel> model, const QUuid &id);
    ~NodeItem() override;

    int type() const override { return Type; }

    NodeModel *model() const { return m_model.get(); }
    QUuid id() const { return m_id; }
    bool isCollapsed() const { return m_collapsed; }
    bool isHiddenInDiagram() const { return m_hiddenInDiagram; }
    QSizeF size() const { return m_size; }
    QRectF sceneRectangle() const { return QRectF(pos(), m_size); }

    void layout();
    std::optional<PortRef> portAt(const QPointF &point, double radius) const;
    QPointF portPosition(PortType type, int index) const;
    void setCollapsed(bool collapsed);
    void setHiddenInDiagram(bool hidden);
    void setHighlightedPort(const std::optional<PortRef> &port);
    std::optional<PortRef> highlightedPort() const { return m_highlightedPort; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    GraphScene *graphScene() const;

    std::unique_ptr<NodeModel> m_model;
    QUuid m_id;
    QGraphicsProxyWidget *m_proxy = nullptr;
    QSizeF m_size;
    double m_inLabelWidth = 0;
    double m_outLabelWidth = 0;
    bool m_hovered = false;
    bool m_detailsButtonHovered = false;
    bool m_diagramButtonHovered = false;
    bool m_hiddenInDiagram = false;
    bool m_collapsed = false;
    bool m_draggingWire = false;
    std::optional<PortRef> m_highlightedPort;
};

} // namespace graph

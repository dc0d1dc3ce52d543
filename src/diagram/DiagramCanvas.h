#pragma once

#include "Diagram.h"

#include <QJsonValue>
#include <QWidget>

#include <functional>
#include <optional>

// One finished edit of the manual layout: the new entry of one box or one wire, or an
// undefined value when the entry is gone.
struct DiagramEdit
{
    enum class Kind { Box, Wire };
    Kind kind = Kind::Box;
    QString key;
    QJsonValue value;
};

// The drawing surface of the diagram panel: paints the diagram at a scale and lets the
// user drag boxes and wire segments.
class DiagramCanvas : public QWidget
{
public:
    explicit DiagramCanvas(QWidget *parent = nullptr);

    // Called at the end of every gesture that started on a box or a wire, with the edit
    // when something moved.
    std::function<void(const std::optional<DiagramEdit> &)> onEdited;
    Diagram *diagram = nullptr;
    double scale = 1.0;
    int dragNode = -1;
    bool draggingWire = false;
    QPointF lastPoint;

    static constexpr double margin = 12;
    bool isDragging() const { return dragNode >= 0 || draggingWire; }
    QPointF toDiagram(const QPointF &widgetPoint) const;
    // Ends a gesture as its release would.
    void finishDrag();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateCursor(const QPointF &point);

    QPointF pressPoint;
    QPointF moved; // displacement applied since the press
};

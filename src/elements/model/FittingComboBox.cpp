#include "FittingComboBox.h"

#include <QAbstractItemView>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScreen>

#include <algorithm>

FittingComboBox::FittingComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // A plain list popup, whose number of visible rows the combo box controls.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

void FittingComboBox::showPopup()
{
    const int rowHeight = std::max(1, view()->sizeHintForRow(0));

    QGraphicsProxyWidget *proxy = window() ? window()->graphicsProxyWidget() : nullptr;
    QGraphicsView *canvas = nullptr;
    if (proxy && proxy->scene() && !proxy->scene()->views().isEmpty())
        canvas = proxy->scene()->views().constFirst();

    if (!canvas) {
        const QRect available = screen() ? screen()->availableGeometry() : QRect();
        const QRect box(mapToGlobal(QPoint(0, 0)), size());
        const int rows
            = std::max(available.bottom() - box.bottom(), box.top() - available.top()) / rowHeight - 1;
        setMaxVisibleItems(std::max(5, std::min(count(), rows)));
        QComboBox::showPopup();
        return;
    }

    // Raise the element so that its popup is not hidden under a neighbour.
    if (QGraphicsItem *element = proxy->parentItem()) {
        qreal top = element->zValue();
        const auto items = proxy->scene()->items();
        for (const QGraphicsItem *item : items) {
            if (!item->parentItem())
                top = std::max(top, item->zValue());
        }
        element->setZValue(top + 1);
    }

    const QRectF visible = canvas->mapToScene(canvas->viewport()->rect()).boundingRect();
    const QRectF box = proxy->mapRectToScene(QRectF(mapTo(window(), QPoint(0, 0)), QSizeF(size())));
    const qreal below = visible.bottom() - box.bottom();
    const qreal above = box.top() - visible.top();
    const int rows = static_cast<int>(std::max(above, below) / rowHeight) - 1;
    setMaxVisibleItems(std::max(3, std::min(count(), rows)));
    QComboBox::showPopup();

    QWidget *popup = view()->window();
    if (QGraphicsProxyWidget *popupProxy = popup ? popup->graphicsProxyWidget() : nullptr) {
        const QRectF placed = popupProxy->sceneBoundingRect();
        qreal shift = 0;
        if (above > below && placed.bottom() > visible.bottom())
            shift = box.top() - placed.bottom();
        else if (placed.bottom() > visible.bottom())
            shift = visible.bottom() - placed.bottom();
        popupProxy->moveBy(0, std::max(visible.top() - placed.top(), shift));
    }
}

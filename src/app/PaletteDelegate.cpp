#include "PaletteDelegate.h"

#include "NodePalette.h"
#include "theme/PanelTheme.h"

#include <QPainter>
#include <QPainterPath>

void drawExpandArrow(QPainter *painter, const QPointF &center, bool expanded, const QColor &color)
{
    const qreal x = center.x(), y = center.y();
    QPainterPath path;
    if (expanded) {
        path.moveTo(x - 3.5, y - 1.5);
        path.lineTo(x, y + 2);
        path.lineTo(x + 3.5, y - 1.5);
    } else {
        path.moveTo(x - 1.5, y - 3.5);
        path.lineTo(x + 2, y);
        path.lineTo(x - 1.5, y + 3.5);
    }
    painter->save();
    painter->setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
    painter->restore();
}

QSize PaletteDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    switch (index.data(PaletteRole::Kind).toInt()) {
    case 0:
        return {200, 32};
    case 1:
        return {200, 26};
    default:
        return {200, 25};
    }
}

void PaletteDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor color = index.data(PaletteRole::Color).value<QColor>();
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString count = index.data(PaletteRole::Count).toString();
    const int kind = index.data(PaletteRole::Kind).toInt();

    const QRectF r(option.rect);
    const qreal cy = r.center().y();
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool selected = option.state & QStyle::State_Selected;
    const bool expanded = option.state & QStyle::State_Open;
    const QColor &muted = panelLook::paletteIcon;
    const QColor &light = panelLook::paletteText;

    auto drawCount = [&] {
        painter->setFont(paletteFont(10, 400));
        painter->setPen(muted);
        painter->drawText(r.adjusted(0, 0, -30, 0), Qt::AlignRight | Qt::AlignVCenter, count);
    };

    if (kind == 0) {
        painter->fillRect(r, hovered ? panelLook::paletteCategoryHovered : panelLook::paletteCategory);
        painter->fillRect(QRectF(r.left(), r.top() + r.height(), r.width(), 1), panelLook::separator);

        const QRectF badgeRect(r.left() + 10, cy - 10, 22, 20);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawRoundedRect(badgeRect, 4, 4);
        const QString badge = index.data(PaletteRole::Badge).toString();
        painter->setFont(paletteFont(badge.size() <= 2 ? 9 : 7, 700));
        painter->setPen(Qt::white);
        painter->drawText(badgeRect, Qt::AlignCenter, badge);

        painter->setFont(paletteFont(11, 600));
        painter->setPen(light);
        painter->drawText(r.adjusted(42, 0, -48, 0), Qt::AlignLeft | Qt::AlignVCenter, text.toUpper());
        drawCount();
        drawExpandArrow(painter, QPointF(r.right() - 15, cy), expanded, muted);
    } else if (kind == 1) {
        if (hovered)
            painter->fillRect(r, panelLook::paletteSubcategoryHovered);
        drawExpandArrow(painter, QPointF(r.left() + 22, cy), expanded, muted);
        painter->setFont(paletteFont(11, 600));
        painter->setPen(panelLook::paletteSubcategoryText);
        painter->drawText(r.adjusted(34, 0, -30, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        drawCount();
    } else {
        const qreal d = index.parent().parent().isValid() ? 48 : 34;
        if (selected || hovered) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(selected ? panelLook::paletteEntrySelected : panelLook::paletteEntryHovered);
            painter->drawRoundedRect(r.adjusted(6, 1, -6, -1), 4, 4);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawEllipse(QPointF(r.left() + d - 10, cy), 3, 3);

        const QFont font = paletteFont(12, 400);
        painter->setFont(font);
        painter->setPen(selected ? panelLook::paletteSelectedText : light);
        const QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, int(r.width() - d - 12));
        painter->drawText(r.adjusted(d, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, elided);
    }
    painter->restore();
}

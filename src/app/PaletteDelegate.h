#pragma once

#include <QStyledItemDelegate>

// The palette's chevron: pointing down when expanded, right otherwise.
void drawExpandArrow(QPainter *painter, const QPointF &center, bool expanded, const QColor &color);

// Paints the palette's category, sub-category and element rows itself.
class PaletteDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

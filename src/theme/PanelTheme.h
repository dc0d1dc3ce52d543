#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QPushButton;
class QWidget;

// The look of one top-level element category.
struct CategoryStyle
{
    QString name;
    QColor color;
    QString badge;
};

// The 13 categories in palette order; the same object on every call.
const QList<CategoryStyle> &categoryStyles();

// Exact, case-sensitive match on a top category (callers cut a path at its first "/");
// an unknown name gets grey and its first two characters upper-cased as badge.
CategoryStyle categoryStyle(const QString &topCategory);

// Colours the side panels paint themselves: the collapsed dock strip and the palette.
namespace panelLook {

inline const QColor strip {0x26, 0x26, 0x26};
inline const QColor stripHovered {0x30, 0x30, 0x30};
inline const QColor separator {0x1f, 0x1f, 0x1f};
inline const QColor mutedText {0x9a, 0x9a, 0x9a};
inline const QColor text {0xd6, 0xd6, 0xd6};
inline const QColor hoveredText {Qt::white};
inline const QColor paletteIcon {140, 140, 140};
inline const QColor paletteCategory {42, 42, 42};
inline const QColor paletteCategoryHovered {48, 48, 48};
inline const QColor paletteSubcategoryHovered {56, 56, 56};
inline const QColor paletteSubcategoryText {196, 196, 196};
inline const QColor paletteEntryHovered {62, 62, 62};
inline const QColor paletteEntrySelected {38, 128, 235, 150};
inline const QColor paletteText {224, 224, 224};
inline const QColor paletteSelectedText {Qt::white};
inline const QColor dragPixmapFill {42, 42, 42, 235};

} // namespace panelLook

// The one style sheet of every side panel; the same object on every call.
const QString &panelStyleSheet();

// New widgets without parent; the caller adopts them.
QWidget *makePanelTitleBar();
QPushButton *makePanelTab(const QString &text);
QPushButton *makePanelButton(const QString &text, const QString &toolTip);

#pragma once

#include <QColor>
#include <QPalette>

// The colours of an element on the canvas. Each text reaches a contrast of at least 4.5:1
// on what it is drawn on: the body (grey from RGB 80 at the top to 58 at the bottom), a
// status strip or a field of the editor.
namespace elementLook {

inline const QColor caption {220, 220, 220};
inline const QColor portLabel {198, 198, 198};
inline const QColor connectedPortLabel {236, 236, 236};
inline const QColor statusText {240, 240, 240};
inline const QColor errorStrip {176, 32, 32};
inline const QColor missingInputStrip {102, 102, 0};

// The body: the category's accent at the top, then grey downwards.
inline const QColor accentFallback {128, 128, 128};
inline const QColor bodyTop {80, 80, 80};
inline const QColor bodyLower {64, 64, 64};
inline const QColor bodyBottom {58, 58, 58};
inline const QColor border {255, 255, 255, 170};
inline const QColor selectedBorder {255, 165, 0};
// The status dot of a collapsed element.
inline const QColor errorDot {255, 80, 80};
inline const QColor missingInputDot {224, 192, 48};
// The title bar's buttons (details chevron, diagram eye).
inline const QColor iconHovered {220, 220, 220};
inline const QColor iconActive = QColor(210, 210, 210).darker(130); // element hovered or selected
inline const QColor iconIdle = QColor(138, 138, 138).darker(115);
inline const QColor iconHoverBackground {255, 255, 255, 40};
inline const QColor hiddenInDiagramIcon {255, 165, 0};
// Ports.
inline const QColor portRim {168, 168, 168};
inline const QColor portFree {92, 92, 92};
inline const QColor portConnected {122, 134, 245};
inline const QColor portHighlighted {51, 204, 255};

} // namespace elementLook

// The palette of an element's editor: light text on the dark body, dark fields and buttons.
QPalette elementEditorPalette();

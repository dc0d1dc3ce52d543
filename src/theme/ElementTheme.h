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

} // namespace elementLook

// The palette of an element's editor: light text on the dark body, dark fields and buttons.
QPalette elementEditorPalette();

#pragma once

#include <QColor>

// The model canvas and its wires.
namespace canvasLook {

inline const QColor background {53, 53, 53};
inline const QColor grid {60, 60, 60};
inline const QColor wire {122, 134, 245};
inline const QColor activeWire {0, 191, 255}; // hovered or selected
inline const QColor activeWireHalo {0, 191, 255, 90};
inline const QColor draggedWire {200, 200, 200};

} // namespace canvasLook

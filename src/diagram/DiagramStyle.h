#pragma once

#include <QColor>

// The diagram's inks on its paper (diagramPaperColor).
inline const QColor diagramInkColor {28, 28, 28};
inline const QColor diagramMutedColor {107, 107, 107};
inline const QColor diagramDashedColor {138, 138, 138};

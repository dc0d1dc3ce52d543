#pragma once

#include <QColor>
#include <QString>

// MIME format of an element type dragged from the palette; the payload is the type name in UTF-8.
extern const QString nodeMimeType;
// Default of every "digest" option of the element catalogue.
extern const QString defaultDigestName;
// The two items of the comparison elements' "mode" option; any other value compares numbers.
extern const QString compareBytesCaption;
extern const QString compareNumberCaption;

// The About dialog's one-line rights notice.
extern const QString rightsNotice;
// Widget style sheets of the About and licence windows, the code editor and the palette tree.
extern const QString aboutStyleSheet;
extern const QString codeEditorStyleSheet;
extern const QString paletteStyleSheet;
// CSS of the information panel's rich-text document.
extern const QString infoStyleSheet;
// Page, box fill and label backing of the diagram.
extern const QColor diagramPaperColor;

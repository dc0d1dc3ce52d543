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
// Secondary texts and errors of the information panel: each reads at 4.5:1 or more on the panel
// (#323232), its cards (#2b2b2b) and its rating box (#2a2a2a).
extern const QString infoMutedColor;
extern const QString infoErrorColor;
// CSS of the information panel's rich-text document. Values (class "value") are set in the
// system's fixed-width font, which only the running application knows: the panel adds it.
extern const QString infoStyleSheet;
// The information panel's warnings (not connected, too short, ignored) and "Recommended", and the
// body text of its port cards: each at 4.5:1 or more on the panel and its cards.
extern const QString infoWarningColor;
extern const QString infoRecommendedColor;
extern const QString infoCardTextColor;
// Backgrounds of the information panel's rating box and port cards.
extern const QString infoRatingBackground;
extern const QString infoCardBackground;
// Style sheets of the main window's frame and zoom control, the panels' own parts (on top of
// the shared panel sheet), a dock's collapse button and an element's note field.
extern const QString mainWindowStyleSheet;
extern const QString diagramPanelStyleSheet;
extern const QString diagramTitleStyleSheet;
extern const QString infoPanelStyleSheet;
extern const QString collapseButtonStyleSheet;
extern const QString elementNoteStyleSheet;

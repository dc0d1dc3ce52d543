#include "Constants.h"

const QString nodeMimeType = QStringLiteral("application/x-tembrix-node");
const QString defaultDigestName = QStringLiteral("SHA2-256");
const QString compareBytesCaption = QStringLiteral("Bytes (lexicographic)");
const QString compareNumberCaption = QStringLiteral("Unsigned number (big-endian)");

const QString rightsNotice = QStringLiteral("\u00a9 2026 The Tembrix authors. All rights reserved.");

const QString aboutStyleSheet = QStringLiteral(
    "\n"
    "QDialog { background: #323232; }\n"
    "QLabel { color: #e6e6e6; background: transparent; }\n"
    "QLabel#secondary { color: #a8a8a8; }\n"
    "QPushButton { background: #3d3d3d; color: #e6e6e6; border: 1px solid #4a4a4a; border-radius: 5px; "
    "padding: 5px 14px; font-size: 12px; }\n"
    "QPushButton:hover { background: #474747; }\n"
    "QPushButton:pressed { background: #2f2f2f; }\n"
    "QPushButton:default { background: #2680eb; border-color: #2680eb; color: white; }\n"
    "QPlainTextEdit { background: #1e1e1e; color: #d4d4d4; border: 1px solid #2a2a2a; "
    "selection-background-color: #264f78; }\n"
    "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
    "QScrollBar::handle:vertical { background: #555555; border-radius: 3px; min-height: 30px; }\n"
    "QScrollBar::handle:vertical:hover { background: #6e6e6e; }\n"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
    "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n");

const QString codeEditorStyleSheet = QStringLiteral(
    "\n"
    "#codeEditor { background: #1e1e1e; color: #d4d4d4; border: none; border-top: 1px solid #2a2a2a; "
    "selection-background-color: #264f78; }\n");

// #9e9e9e: 4.8:1 on #323232, 5.3:1 on #2a2a2a; #ff7b72: 5.1:1 and 5.7:1 (WCAG 2.1, 1.4.3).
const QString infoMutedColor = QStringLiteral("#9e9e9e");
const QString infoErrorColor = QStringLiteral("#ff7b72");

const QString infoStyleSheet
    = QStringLiteral("\n"
                     "body { color: #d8d8d8; font-size: 12px; }\n"
                     "h1 { color: #ffffff; font-size: 17px; font-weight: 600; margin: 0; }\n"
                     "h3 { color: %1; font-size: 10px; font-weight: 700; letter-spacing: 1px; "
                     "margin-top: 16px; margin-bottom: 4px; }\n"
                     "p { margin-top: 4px; margin-bottom: 6px; line-height: 135%; }\n"
                     ".path { color: %1; font-size: 11px; }\n"
                     ".muted { color: %1; }\n"
                     ".value { font-size: 11px; color: #e6e6e6; }\n"
                     ".port { color: #cfcfcf; }\n"
                     "td { padding: 3px 8px 3px 0; vertical-align: top; }\n"
                     "a { color: #6aa8ff; }\n")
          .arg(infoMutedColor);

const QString paletteStyleSheet
    = QStringLiteral("\n"
                     "#paletteTree { background: #323232; border: none; outline: 0; }\n"
                     "#paletteTree::item, #paletteTree::branch { background: transparent; border: none; }\n");

const QString infoWarningColor = QStringLiteral("#d29922");
const QString infoRecommendedColor = QStringLiteral("#3fb950");
const QString infoCardTextColor = QStringLiteral("#c8c8c8");
const QString infoRatingBackground = QStringLiteral("#2a2a2a");
const QString infoCardBackground = QStringLiteral("#2b2b2b");

const QString mainWindowStyleSheet = QStringLiteral(
    "QMainWindow::separator { background: #1f1f1f; width: 2px; }"
    "QStatusBar { background: #262626; border-top: 1px solid #1f1f1f; color: #9a9a9a; }"
    "QStatusBar::item { border: none; }"
    "#zoomControl QToolButton { background: transparent; color: #cfcfcf; border: none; border-radius: 4px; "
    "min-width: 22px; min-height: 20px; font-size: 15px; }"
    "#zoomControl QToolButton:hover { background: #3a3a3a; }"
    "#zoomControl QToolButton:pressed { background: #2f2f2f; }"
    "#zoomLevel { background: #1e1e1e; color: #e0e0e0; border: 1px solid #3d3d3d; border-radius: 4px; "
    "min-width: 46px; padding: 1px 6px; font-size: 11px; }"
    "#zoomLevel:hover { border-color: #2680eb; }");

const QString diagramPanelStyleSheet
    = QStringLiteral("\n#DiagramPanel { background: #323232; }\n#diagramScroll, #diagramScroll > QWidget > "
                     "QWidget { background: white; border: none; }\n");
const QString diagramTitleStyleSheet = QStringLiteral("color: #9a9a9a; font-size: 11px;");

const QString infoPanelStyleSheet
    = QStringLiteral("\n#InfoPanel { background: #323232; }\n#infoBrowser { background: #323232; color: "
                     "#d8d8d8; border: none; padding: 10px 12px; }\n");

const QString collapseButtonStyleSheet
    = QStringLiteral("QToolButton { border: none; border-radius: 4px; padding: 2px; }"
                     "QToolButton:hover { background: #3a3a3a; }");

const QString elementNoteStyleSheet = QStringLiteral(
    "QLineEdit#elementDescription { background: #2e2e2e; color: #d6d6d6; border: 1px solid #5c5c5c; "
    "border-radius: 4px; padding: 0 5px; selection-background-color: #4a5bd4; }"
    "QLineEdit#elementDescription:focus { border-color: #7a86f5; }");

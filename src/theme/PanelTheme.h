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

// The one style sheet of every side panel; the same object on every call.
const QString &panelStyleSheet();

// New widgets without parent; the caller adopts them.
QWidget *makePanelTitleBar();
QPushButton *makePanelTab(const QString &text);
QPushButton *makePanelButton(const QString &text, const QString &toolTip);

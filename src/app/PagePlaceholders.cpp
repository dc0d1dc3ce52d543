#include "PagePlaceholders.h"

#include "PanelTheme.h"

#include <QLabel>
#include <QVBoxLayout>

PagePlaceholder::PagePlaceholder(const QString &objectName, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(panelStyleSheet() + QStringLiteral("#%1 { background: #323232; } QLabel { color: #7c7c7c; }")
                                          .arg(objectName));
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

DiagramPlaceholder::DiagramPlaceholder(graph::GraphScene *, QWidget *parent)
    : PagePlaceholder(QStringLiteral("DiagramPanel"), QStringLiteral("The diagram is not available in this build"),
                      parent)
{
}

CodePlaceholder::CodePlaceholder(graph::GraphScene *, QWidget *parent)
    : PagePlaceholder(QStringLiteral("CodePanel"), QStringLiteral("Code generation is not available in this build"),
                      parent)
{
}

InfoPlaceholder::InfoPlaceholder(graph::GraphScene *, QWidget *parent)
    : PagePlaceholder(QStringLiteral("InfoPanel"),
                      QStringLiteral("Element information is not available in this build"), parent)
{
}

void InfoPlaceholder::showModel(const QString &)
{
}

#include "PanelTheme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <utility>

const QList<CategoryStyle> &categoryStyles()
{
    static const QList<CategoryStyle> styles {
        {QStringLiteral("Sources"), QColor(76, 175, 80), QStringLiteral("IN")},
        {QStringLiteral("Display"), QColor(38, 166, 154), QStringLiteral("OUT")},
        {QStringLiteral("Encoding"), QColor(120, 144, 156), QStringLiteral("64")},
        {QStringLiteral("Logic"), QColor(253, 216, 53), QStringLiteral("IF")},
        {QStringLiteral("Hash"), QColor(171, 71, 188), QStringLiteral("#")},
        {QStringLiteral("Symmetric Ciphers"), QColor(66, 139, 245), QStringLiteral("AES")},
        {QStringLiteral("MAC"), QColor(92, 107, 192), QStringLiteral("MAC")},
        {QStringLiteral("KDF"), QColor(255, 152, 0), QStringLiteral("KDF")},
        {QStringLiteral("RSA"), QColor(229, 57, 53), QStringLiteral("RSA")},
        {QStringLiteral("ECC"), QColor(0, 172, 193), QStringLiteral("EC")},
        {QStringLiteral("Diffie-Hellman"), QColor(158, 157, 36), QStringLiteral("DH")},
        {QStringLiteral("Post-Quantum"), QColor(216, 27, 96), QStringLiteral("PQ")},
        {QStringLiteral("Key Tools"), QColor(141, 110, 99), QStringLiteral("KEY")},
    };
    return styles;
}

CategoryStyle categoryStyle(const QString &topCategory)
{
    for (const CategoryStyle &style : categoryStyles()) {
        if (style.name == topCategory)
            return style;
    }
    return {topCategory, QColor(117, 117, 117), topCategory.left(2).toUpper()};
}

namespace {

using Rule = std::pair<const char *, QList<const char *>>;

QString buildStyleSheet(const QList<Rule> &rules)
{
    QString sheet = QStringLiteral("\n");
    for (const Rule &rule : rules) {
        sheet += QLatin1String(rule.first) + QStringLiteral(" {\n");
        for (const char *declaration : rule.second)
            sheet += QStringLiteral("  ") + QLatin1String(declaration) + QStringLiteral(";\n");
        sheet += QStringLiteral("}\n");
    }
    return sheet;
}

} // namespace

const QString &panelStyleSheet()
{
    static const QString sheet = buildStyleSheet({
        {"#NodePalette, #CodePanel", {"background: #323232"}},
        {"#panelTitleBar", {"background: #262626", "border-bottom: 1px solid #1f1f1f"}},
        {"QPushButton[panelTab=\"true\"]",
         {"background: transparent", "color: #8c8c8c", "border: none", "font-size: 11px", "font-weight: 600",
          "padding: 6px 14px", "border-top-left-radius: 4px", "border-top-right-radius: 4px"}},
        {"QPushButton[panelTab=\"true\"]:hover", {"color: #d0d0d0"}},
        {"QPushButton[panelTab=\"true\"]:checked", {"background: #323232", "color: #e6e6e6"}},
        {"#panelSearch",
         {"background: #1e1e1e", "border: 1px solid #3d3d3d", "border-radius: 6px", "padding: 5px 6px",
          "color: #e6e6e6", "font-size: 12px", "selection-background-color: #2680eb"}},
        {"#panelSearch:focus", {"border: 1px solid #2680eb"}},
        {"#panelHint",
         {"color: #7c7c7c", "font-size: 10px", "padding: 6px", "border-top: 1px solid #2a2a2a"}},
        {"QPushButton[panelButton=\"true\"]",
         {"background: #3a3a3a", "color: #dcdcdc", "border: 1px solid #454545", "border-radius: 5px",
          "padding: 4px 10px", "font-size: 11px"}},
        {"QPushButton[panelButton=\"true\"]:hover", {"background: #444444"}},
        {"QPushButton[panelButton=\"true\"]:pressed", {"background: #2f2f2f"}},
        {"QPushButton[segment=\"true\"]",
         {"background: #1e1e1e", "color: #a8a8a8", "border: 1px solid #3d3d3d", "padding: 4px 12px",
          "font-size: 11px", "font-weight: 600"}},
        {"QPushButton[segment=\"true\"]:checked",
         {"background: #2680eb", "border-color: #2680eb", "color: white"}},
        {"QPushButton#segmentLeft", {"border-top-left-radius: 5px", "border-bottom-left-radius: 5px"}},
        {"QPushButton#segmentRight",
         {"border-top-right-radius: 5px", "border-bottom-right-radius: 5px", "border-left: none"}},
        {"QScrollBar:vertical, QScrollBar:horizontal", {"background: transparent", "margin: 2px"}},
        {"QScrollBar:vertical", {"width: 10px"}},
        {"QScrollBar:horizontal", {"height: 10px"}},
        {"QScrollBar::handle:vertical, QScrollBar::handle:horizontal",
         {"background: #555555", "border-radius: 3px", "min-height: 30px", "min-width: 30px"}},
        {"QScrollBar::handle:hover", {"background: #6e6e6e"}},
        {"QScrollBar::add-line, QScrollBar::sub-line", {"width: 0", "height: 0"}},
        {"QScrollBar::add-page, QScrollBar::sub-page", {"background: none"}},
    });
    return sheet;
}

QWidget *makePanelTitleBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("panelTitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(panelStyleSheet());
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 4, 6, 0);
    layout->setSpacing(2);
    layout->addStretch();
    return bar;
}

QPushButton *makePanelTab(const QString &text)
{
    auto *tab = new QPushButton(text);
    tab->setProperty("panelTab", true);
    tab->setCheckable(true);
    tab->setCursor(Qt::PointingHandCursor);
    tab->setFocusPolicy(Qt::NoFocus);
    return tab;
}

QPushButton *makePanelButton(const QString &text, const QString &toolTip)
{
    auto *button = new QPushButton(text);
    button->setProperty("panelButton", true);
    button->setCursor(Qt::PointingHandCursor);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    return button;
}

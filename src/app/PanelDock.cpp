#include "PanelDock.h"

#include "theme/Constants.h"
#include "theme/PanelTheme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QToolButton>

namespace {

const QString titleSeparator = QStringLiteral("  \u00b7  ");
constexpr int stripWidth = 30;

} // namespace

void drawDoubleChevron(QPainter *painter, const QPointF &point, bool pointsLeft, const QColor &color)
{
    painter->save();
    painter->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    const qreal d = pointsLeft ? -1.0 : 1.0;
    for (const qreal tip : {point.x(), point.x() + 5 * d}) {
        QPainterPath path(QPointF(tip - 3.5 * d, point.y() - 4));
        path.lineTo(tip, point.y());
        path.lineTo(tip - 3.5 * d, point.y() + 4);
        painter->drawPath(path);
    }
    painter->restore();
}

CollapsedStrip::CollapsedStrip(QWidget *parent)
    : QWidget(parent)
{ }

void CollapsedStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onClick)
        onClick();
}

void CollapsedStrip::enterEvent(QEnterEvent *)
{
    update();
}

void CollapsedStrip::leaveEvent(QEvent *)
{
    update();
}

void CollapsedStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool hovered = underMouse();
    painter.fillRect(rect(), hovered ? panelLook::stripHovered : panelLook::strip);
    painter.fillRect(QRect(onRight ? 0 : width() - 1, 0, 1, height()), panelLook::separator);
    drawDoubleChevron(&painter, QPointF(width() / 2, 18), onRight,
                      hovered ? panelLook::text : panelLook::mutedText);

    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    painter.setFont(font);
    painter.setPen(hovered ? panelLook::hoveredText : panelLook::text);
    painter.translate(width() / 2 + 4, 40);
    painter.rotate(90);
    painter.drawText(QPointF(0, 0), text.toUpper());
}

PanelDock::PanelDock(const QString &title, QWidget *content, QMainWindow *mainWindow)
    : QDockWidget(title, mainWindow)
    , window(mainWindow)
    , stack(new QStackedWidget)
    , tabs(new QButtonGroup(this))
    , titleBar(makePanelTitleBar())
    , emptyTitleBar(new QWidget(this))
    , collapseButton(new QToolButton)
    , strip(new CollapsedStrip)
{
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // A plain widget has no size hint; the dock's layout needs a real one.
    emptyTitleBar->setFixedSize(0, 0);

    collapseButton->setAutoRaise(true);
    collapseButton->setCursor(Qt::PointingHandCursor);
    collapseButton->setToolTip(QStringLiteral("Collapse panel"));
    collapseButton->setIconSize(QSize(20, 20));
    collapseButton->setStyleSheet(collapseButtonStyleSheet);
    titleBar->layout()->addWidget(collapseButton);
    titleBar->layout()->setAlignment(collapseButton, Qt::AlignVCenter);
    connect(collapseButton, &QToolButton::clicked, this, [this] { setCollapsed(true); });

    strip->setFixedWidth(stripWidth);
    strip->setMinimumHeight(60);
    strip->setCursor(Qt::PointingHandCursor);
    strip->setAttribute(Qt::WA_Hover);
    strip->onClick = [this] { setCollapsed(false); };
    strip->hide();

    connect(tabs, &QButtonGroup::idClicked, this, [this](int id) {
        stack->setCurrentIndex(id);
        QSettings().setValue(settingsKey(QStringLiteral("page")), id);
    });

    addPage(title, content);

    auto *container = new QWidget;
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(stack);
    layout->addWidget(strip);
    setWidget(container);
    setTitleBarWidget(titleBar);

    connect(this, &QDockWidget::dockLocationChanged, this, &PanelDock::updateCollapseButton);
    connect(this, &QDockWidget::topLevelChanged, this, &PanelDock::updateCollapseButton);
    updateCollapseButton();
}

void PanelDock::addPage(const QString &title, QWidget *content)
{
    const int index = stack->addWidget(content);
    QPushButton *tab = makePanelTab(title);
    tabs->addButton(tab, index);
    static_cast<QHBoxLayout *>(titleBar->layout())->insertWidget(index, tab, 0, Qt::AlignBottom);
    if (index == 0)
        tab->setChecked(true);

    titles.append(title);
    strip->text = titles.join(titleSeparator);
    strip->setToolTip(QStringLiteral("Expand %1").arg(strip->text));
    strip->update();
}

void PanelDock::setCollapsed(bool c)
{
    if (c == collapsed)
        return;
    collapsed = c;
    updateCollapseButton();
    if (c) {
        if (isVisible() && width() > stripWidth)
            expandedWidth = width();
        stack->hide();
        strip->show();
        setTitleBarWidget(emptyTitleBar);
        setMaximumWidth(stripWidth);
    } else {
        strip->hide();
        stack->show();
        setTitleBarWidget(titleBar);
        setMaximumWidth(QWIDGETSIZE_MAX);
        if (isFloating())
            resize(expandedWidth, height());
        else
            window->resizeDocks({this}, {expandedWidth}, Qt::Horizontal);
    }
    QSettings().setValue(settingsKey(QStringLiteral("collapsed")), c);
    Q_EMIT collapsedChanged(c);
}

void PanelDock::toggleCollapsed()
{
    setCollapsed(!collapsed);
}

void PanelDock::showPage(int index)
{
    if (index < 0 || index >= stack->count())
        return;
    tabs->button(index)->setChecked(true);
    stack->setCurrentIndex(index);
    QSettings().setValue(settingsKey(QStringLiteral("page")), index);
    setCollapsed(false);
}

void PanelDock::restoreSettings(bool collapsedByDefault)
{
    QSettings settings;
    const int page = settings.value(settingsKey(QStringLiteral("page")), 0).toInt();
    if (page > 0 && page < stack->count()) {
        tabs->button(page)->setChecked(true);
        stack->setCurrentIndex(page);
    }
    setCollapsed(settings.value(settingsKey(QStringLiteral("collapsed")), collapsedByDefault).toBool());
}

QString PanelDock::settingsKey(const QString &entry) const
{
    return QStringLiteral("panels/%1/%2").arg(objectName(), entry);
}

void PanelDock::updateCollapseButton()
{
    const bool left = !isFloating() && window->dockWidgetArea(this) == Qt::LeftDockWidgetArea;
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        drawDoubleChevron(&painter, QPointF(10, 10), left, panelLook::mutedText);
    }
    collapseButton->setIcon(QIcon(pixmap));
    strip->onRight = !left;
    strip->update();
}

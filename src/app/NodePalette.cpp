#include "NodePalette.h"

#include "PaletteDelegate.h"
#include "graph/ModelRegistry.h"
#include "theme/Constants.h"
#include "theme/PanelTheme.h"

#include <QAction>
#include <QDrag>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

QString topCategory(const QString &path)
{
    return path.section(QLatin1Char('/'), 0, 0);
}

QIcon magnifierIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(panelLook::paletteIcon, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(7, 7, 13, 13));
    painter.drawLine(QPointF(18.5, 18.5), QPointF(25, 25));
    painter.end();
    return QIcon(pixmap);
}

bool elementBefore(const QTreeWidgetItem *a, const QTreeWidgetItem *b)
{
    const QString pair = QStringLiteral("Key Pair");
    const bool aPair = a->text(0).endsWith(pair);
    const bool bPair = b->text(0).endsWith(pair);
    if (aPair != bPair)
        return aPair;
    return QString::compare(a->text(0), b->text(0), Qt::CaseInsensitive) < 0;
}

int countElements(QTreeWidgetItem *row)
{
    if (row->data(0, PaletteRole::Kind).toInt() == 2)
        return 1;
    int sum = 0;
    for (int i = 0; i < row->childCount(); ++i)
        sum += countElements(row->child(i));
    row->setData(0, PaletteRole::Count, QString::number(sum));
    return sum;
}

bool filterRow(QTreeWidgetItem *row, const QString &text, bool parentMatched)
{
    const bool matched = parentMatched || row->text(0).contains(text, Qt::CaseInsensitive);
    bool visible = matched;
    if (row->childCount() > 0) {
        visible = false;
        for (int i = 0; i < row->childCount(); ++i)
            visible = filterRow(row->child(i), text, matched) || visible;
    }
    row->setHidden(!visible);
    return visible;
}

} // namespace

int categoryIndex(const QString &top)
{
    const QList<CategoryStyle> &styles = categoryStyles();
    for (int i = 0; i < styles.size(); ++i) {
        if (styles.at(i).name == top)
            return i;
    }
    return int(styles.size());
}

QFont paletteFont(int pixelSize, int weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QStringList PaletteTree::mimeTypes() const
{
    return {nodeMimeType};
}

QMimeData *PaletteTree::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    if (items.isEmpty())
        return nullptr;
    const QString name = items.first()->data(0, PaletteRole::TypeName).toString();
    if (name.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(nodeMimeType, name.toUtf8());
    return mime;
}

void PaletteTree::startDrag(Qt::DropActions)
{
    QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    QMimeData *mime = mimeData({item});
    if (!mime)
        return;

    const QFont font = paletteFont(12, 600);
    const QString text = item->text(0);
    const QColor color = item->data(0, PaletteRole::Color).value<QColor>();
    const QSizeF size(QFontMetricsF(font).horizontalAdvance(text) + 34, 26);
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(qRound(size.width() * ratio), qRound(size.height() * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, 1.5));
        painter.setBrush(panelLook::dragPixmapFill);
        painter.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 6, 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(13, size.height() / 2), 3.5, 3.5);
        painter.setFont(font);
        painter.setPen(panelLook::paletteText);
        painter.drawText(QRectF(24, 0, size.width() - 24, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text);
    }

    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(pixmap);
    drag->setHotSpot(QPoint(13, int(size.height() / 2)));
    drag->exec(Qt::CopyAction);
}

NodePalette::NodePalette(std::shared_ptr<graph::ModelRegistry> registry, QWidget *parent)
    : QWidget(parent)
    , search(new QLineEdit)
    , tree(new PaletteTree)
{
    setObjectName(QStringLiteral("NodePalette"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(panelStyleSheet() + paletteStyleSheet);
    setMinimumWidth(220);

    search->setObjectName(QStringLiteral("panelSearch"));
    search->setPlaceholderText(QStringLiteral("Search elements"));
    search->setClearButtonEnabled(true);
    search->addAction(magnifierIcon(), QLineEdit::LeadingPosition);

    tree->setObjectName(QStringLiteral("paletteTree"));
    tree->setItemDelegate(new PaletteDelegate(tree));
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setIndentation(0);
    tree->setRootIsDecorated(false);
    tree->setAnimated(true);
    tree->setExpandsOnDoubleClick(false);
    tree->setMouseTracking(true);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setFocusPolicy(Qt::NoFocus);
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::DragOnly);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);

    fill(*registry);
    registry.reset();

    auto *hint = new QLabel(QStringLiteral("Drag onto the model  \u00b7  double-click to add"));
    hint->setObjectName(QStringLiteral("panelHint"));
    hint->setAlignment(Qt::AlignCenter);

    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(8, 8, 8, 6);
    inner->addWidget(search);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(inner);
    outer->addWidget(tree, 1);
    outer->addWidget(hint);

    connect(search, &QLineEdit::textChanged, this, &NodePalette::applyFilter);
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item->data(0, PaletteRole::Kind).toInt() == 2)
            Q_EMIT modelSelected(item->data(0, PaletteRole::TypeName).toString());
        else
            item->setExpanded(!item->isExpanded());
    });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString name = item->data(0, PaletteRole::TypeName).toString();
        if (!name.isEmpty())
            Q_EMIT modelActivated(name);
    });
}

void NodePalette::fill(const graph::ModelRegistry &registry)
{
    QHash<QString, QTreeWidgetItem *> rows;
    QList<QTreeWidgetItem *> built;
    std::function<QTreeWidgetItem *(const QString &)> rowFor = [&](const QString &path) {
        if (QTreeWidgetItem *row = rows.value(path))
            return row;
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        QTreeWidgetItem *row = nullptr;
        if (slash < 0) {
            row = new QTreeWidgetItem(tree, {path});
        } else {
            QTreeWidgetItem *parentRow = rowFor(path.left(slash));
            row = new QTreeWidgetItem(parentRow, {path.mid(slash + 1)});
        }
        const CategoryStyle style = categoryStyle(topCategory(path));
        row->setFlags(Qt::ItemIsEnabled);
        row->setData(0, PaletteRole::Kind, slash < 0 ? 0 : 1);
        row->setData(0, PaletteRole::Color, style.color);
        row->setData(0, PaletteRole::Badge, style.badge);
        rows.insert(path, row);
        built.append(row);
        return row;
    };

    QStringList paths = registry.categories();
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return categoryIndex(topCategory(a)) < categoryIndex(topCategory(b));
    });
    for (const QString &path : paths)
        rowFor(path);

    for (const QString &name : registry.names()) {
        const QString path = registry.category(name);
        QString caption = name;
        if (std::unique_ptr<graph::NodeModel> model = registry.create(name))
            caption = model->caption();
        auto *item = new QTreeWidgetItem(rowFor(path), {caption});
        item->setData(0, PaletteRole::TypeName, name);
        item->setData(0, PaletteRole::Kind, 2);
        item->setData(0, PaletteRole::Color, categoryStyle(topCategory(path)).color);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
        item->setToolTip(0, QStringLiteral("%1\nDrag onto the model or double click to add").arg(caption));
    }

    for (QTreeWidgetItem *row : std::as_const(built)) {
        QList<QTreeWidgetItem *> children = row->takeChildren();
        std::stable_sort(children.begin(), children.end(), elementBefore);
        row->addChildren(children);
    }
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        countElements(tree->topLevelItem(i));
}

void NodePalette::applyFilter(const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        const bool matched = top->text(0).contains(text, Qt::CaseInsensitive);
        if (top->childCount() > 0) {
            bool visible = false;
            for (int c = 0; c < top->childCount(); ++c)
                visible = filterRow(top->child(c), text, matched) || visible;
            top->setHidden(!visible);
        } else {
            top->setHidden(!matched);
        }
    }
    if (text.isEmpty())
        tree->collapseAll();
    else
        tree->expandAll();
}

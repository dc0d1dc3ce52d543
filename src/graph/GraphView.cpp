/*
 * Shows a GraphScene on a canvas that scrolls and zooms, and turns keys, clicks, drops and menu
 * choices into calls on that scene. New elements from the search popup, a drop or a request for
 * the view's centre all pass through createNodeAt, which adds the element, finds it a free spot in
 * view and selects it. Deleting, collapsing and diagram visibility work on the scene's selection,
 * so the context menu first makes the clicked item part of it. Editors embedded in elements keep
 * their own keys, wheel and context menu; enclosingProxy and enclosingItem tell them from the
 * canvas. Fitting and first centring wait until the view is shown, because they depend on the
 * viewport's size.
 */
#include "GraphView.h"

#include "GraphScene.h"
#include "NodeItem.h"
#include "PlainMessageBox.h"
#include "ProjectFile.h"
#include "SaveLocation.h"
#include "WireItem.h"

#include "theme/CanvasTheme.h"
#include "theme/Constants.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>
#include <memory>

namespace graph {

namespace {

// Distance between grid lines in scene units, so the lines move apart on screen as the zoom grows.
constexpr double gridStep = 15;

// The proxy that shows an embedded editor, when the item is one or lies inside one.
QGraphicsProxyWidget *enclosingProxy(QGraphicsItem *item)
{
    for (; item; item = item->parentItem()) {
        if (auto *proxy = qgraphicsitem_cast<QGraphicsProxyWidget *>(item))
            return proxy;
    }
    return nullptr;
}

// Climbs from the item to its parents until one has the wanted type. A proxy met on the way ends
// the climb with null, so a click in an embedded editor does not count as a click on the element
// around it.
template<class Item> Item *enclosingItem(QGraphicsItem *item)
{
    for (; item; item = item->parentItem()) {
        if (qgraphicsitem_cast<QGraphicsProxyWidget *>(item))
            return nullptr;
        if (auto *found = qgraphicsitem_cast<Item *>(item))
            return found;
    }
    return nullptr;
}

} // namespace

GraphView::GraphView(GraphScene *scene, QWidget *parent)
    : QGraphicsView(scene, parent)
    , m_scene(scene)
{
    setRenderHint(QPainter::Antialiasing);
    setBackgroundBrush(canvasLook::background);
    // The bars are hidden, but their values still hold the scroll position: wheelEvent moves the
    // canvas through them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A change of zoom keeps the scene point at the middle of the view in place.
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setAcceptDrops(true);
    setFrameShape(QFrame::NoFrame);

    auto *remove = new QAction(QStringLiteral("Delete"), this);
    remove->setShortcuts({QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::Key_Delete)});
    // The shortcut also fires while a child such as the viewport has the focus, but not when the
    // focus is elsewhere in the window.
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Keys typed into an embedded editor are the editor's: Backspace in a text
    // field, or any key an editor ignores, must never delete the element.
    connect(remove, &QAction::triggered, this, [this] {
        if (!editorHasFocus())
            deleteSelection();
    });
    // An action's shortcut works only once the action belongs to a widget; creating it with this
    // view as parent is not enough.
    addAction(remove);

    auto *all = new QAction(QStringLiteral("Select All"), this);
    all->setShortcut(QKeySequence::SelectAll);
    all->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(all, &QAction::triggered, this, &GraphView::selectAll);
    addAction(all);

    auto *escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QAction::triggered, this, [this] {
        if (m_scene)
            m_scene->clearSelection();
    });
    addAction(escape);
}

double GraphView::zoom() const
{
    // setZoom scales both axes alike, so the horizontal factor is the zoom. Reading it from the
    // transform leaves no second value to keep in step.
    return transform().m11();
}

// Replaces the whole transform, so the zoom is absolute and does not build up over calls. The
// limits are the ends of zoomSteps, which must therefore be in ascending order; zoomChanged is
// emitted only when the factor really changes.
void GraphView::setZoom(double zoom)
{
    const double clamped = std::clamp(zoom, zoomSteps.front(), zoomSteps.back());
    if (qFuzzyCompare(clamped, this->zoom()))
        return;
    setTransform(QTransform::fromScale(clamped, clamped));
    Q_EMIT zoomChanged(clamped);
}

// Goes to the first step above the current zoom, which need not be a step itself. The margin of
// 0.001 keeps a rounding difference from selecting the step already in use; at the largest step
// nothing happens.
void GraphView::zoomIn()
{
    const double current = zoom();
    for (double step : zoomSteps) {
        if (step > current + 0.001) {
            setZoom(step);
            return;
        }
    }
}

// The mirror of zoomIn: walking the steps from the largest down, the first one clearly below the
// current zoom is the nearest smaller one.
void GraphView::zoomOut()
{
    const double current = zoom();
    for (auto it = zoomSteps.rbegin(); it != zoomSteps.rend(); ++it) {
        if (*it < current - 0.001) {
            setZoom(*it);
            return;
        }
    }
}

void GraphView::resetZoom()
{
    setZoom(1.0);
}

void GraphView::createNodeAt(const QString &modelName, const QPointF &scenePoint)
{
    if (!m_scene)
        return;
    NodeItem *node = m_scene->addNode(modelName, scenePoint, QUuid());
    if (!node)
        return;
    // Centring needs the element's size, so the final position can be worked out only after the
    // element has been added.
    node->setPos(newElementPosition(node, scenePoint));
    // Clearing first leaves the new element as the whole selection, so a following Delete takes
    // nothing else with it.
    m_scene->clearSelection();
    node->setSelected(true);
    if (isVisible()) {
        // Only an element placed out of sight scrolls the canvas: one in view stays under the
        // pointer, where it was dropped.
        if (!mapToScene(viewport()->rect()).boundingRect().contains(node->sceneBoundingRect()))
            ensureVisible(node);
        // Keys go to the new element, wherever the add came from: Delete removes it, and Undo
        // is the project's, not that of the palette's search field or of an element's editor.
        m_scene->setFocusItem(nullptr);
        setFocus(Qt::OtherFocusReason);
    }
}

QPointF GraphView::newElementPosition(NodeItem *node, const QPointF &centre) const
{
    const QSizeF size = node->size();
    // Turns the wanted centre into a top left corner: an element of 200 by 100 asked for at (500,
    // 300) gets the corner (400, 250).
    const QPointF wanted = centre - QPointF(size.width(), size.height()) / 2;
    // A hidden view has no visible part to keep the element in, so the scene's own search decides
    // alone.
    if (!isVisible())
        return m_scene->freePosition(node, wanted);
    // Room for the port circles, which reach past the body.
    constexpr double margin = 12;
    // The margin is taken off after mapping to the scene, so it is 12 scene units at every zoom.
    // The inner std::max below keeps the upper limit from falling under the lower one, which
    // std::clamp requires: with 12 to 312 shown and a width of 400, the limit would be -88 and
    // becomes 12.
    const QRectF shown
        = mapToScene(viewport()->rect()).boundingRect().adjusted(margin, margin, -margin, -margin);
    // An element larger than the view shows its top left part.
    const QPointF corner(
        std::clamp(wanted.x(), shown.left(), std::max(shown.left(), shown.right() - size.width())),
        std::clamp(wanted.y(), shown.top(), std::max(shown.top(), shown.bottom() - size.height())));
    // A free spot takes the element where it was asked for; a taken one, the nearest free spot
    // around it that the view shows.
    if (m_scene->freePosition(node, corner) == corner)
        return corner;
    if (const std::optional<QPointF> free = nearestFreeSpotInView(node, corner, shown))
        return *free;
    // The view is full: the free place below it, or, in a crowd too dense for that, a spot of
    // its own on top, so that no element hides another whole. createNodeAt shows it.
    QPointF spot = m_scene->freePosition(node, corner);
    const QList<NodeItem *> others = m_scene->nodes();
    // Each step moves the spot 28 down and right. From an element at exactly the same place one
    // step is enough, as a distance of 28 no longer counts as one spot. Another element can block
    // at most two steps in a row, so the loop ends.
    while (std::any_of(others.cbegin(), others.cend(), [&](const NodeItem *other) {
        return other != node && GraphScene::onOneSpot(other->pos(), spot);
    }))
        spot += QPointF(GraphScene::stackedDistance, GraphScene::stackedDistance);
    return spot;
}

// Builds candidate x and y values, pairs them into spots, sorts these by distance from the corner
// and returns the first that keeps its room from the elements around. An element larger than the
// view leaves no candidate within the limits, so the result is empty and the caller falls back.
std::optional<QPointF> GraphView::nearestFreeSpotInView(NodeItem *node, const QPointF &corner,
                                                        const QRectF &shown) const
{
    const QSizeF size = node->size();
    const double side = GraphScene::sideRoom;
    const double row = GraphScene::rowRoom;
    QList<QRectF> taken;
    // A spot inside the view claims at most this much room beyond it, so elements outside this
    // rectangle cannot block and are left out.
    const QRectF reach = shown.adjusted(-side, -row, side, row);
    for (NodeItem *other : m_scene->nodes()) {
        if (other != node && other->sceneRectangle().intersects(reach))
            taken.append(other->sceneRectangle());
    }
    // The nearest free spot keeps a coordinate of the wanted one, or keeps just the room from
    // an element, or meets an edge of the view, on each axis. In a crowd, the places to try come
    // from the elements nearest the spot alone, which keeps the search short.
    const auto distance = [&corner](const QRectF &rect) {
        // The gap on each axis, zero where the corner lies within the rectangle's span. A
        // rectangle starting 30 to the right and 40 below is 50 away, and one that covers the
        // corner is 0 away.
        const double dx = std::max({rect.left() - corner.x(), 0.0, corner.x() - rect.right()});
        const double dy = std::max({rect.top() - corner.y(), 0.0, corner.y() - rect.bottom()});
        return std::hypot(dx, dy);
    };
    QList<QRectF> nearest = taken;
    // Each rectangle adds two values per axis to the three fixed ones, so 150 of them give at most
    // 303 by 303 spots.
    constexpr qsizetype mostTried = 150;
    if (nearest.size() > mostTried) {
        // Only the first 150 need to be in order; the rest are cut off right after.
        std::partial_sort(nearest.begin(), nearest.begin() + mostTried, nearest.end(),
                          [&](const QRectF &a, const QRectF &b) { return distance(a) < distance(b); });
        nearest.resize(mostTried);
    }
    QList<double> xs {corner.x(), shown.left(), shown.right() - size.width()};
    QList<double> ys {corner.y(), shown.top(), shown.bottom() - size.height()};
    for (const QRectF &rect : std::as_const(nearest)) {
        // The places just left and just right of an element, given as left edges for the new one.
        // For a rectangle from 300 to 500 and a width of 200 they are 300 - 40 - 200 = 60 and 500
        // + 40 = 540.
        xs << rect.left() - side - size.width() << rect.right() + side;
        ys << rect.top() - row - size.height() << rect.bottom() + row;
    }
    const auto within = [](QList<double> &values, double low, double high) {
        // The small tolerance keeps values that lie on an edge of the view but are off by
        // rounding. Sorting must come before std::unique, which removes only neighbouring
        // duplicates.
        values.removeIf([&](double value) { return value < low - 1e-9 || value > high + 1e-9; });
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
    };
    within(xs, shown.left(), shown.right() - size.width());
    within(ys, shown.top(), shown.bottom() - size.height());
    QList<QPointF> spots;
    spots.reserve(xs.size() * ys.size());
    for (const double x : std::as_const(xs)) {
        for (const double y : std::as_const(ys))
            spots.append(QPointF(x, y));
    }
    // Nearest first; of two as near, the one below, then the one to the right, as a reader goes on.
    const auto before = [&corner](const QPointF &a, const QPointF &b) {
        const QPointF da = a - corner;
        const QPointF db = b - corner;
        // Squared lengths order the spots as the real distances would, without a square root.
        const double la = QPointF::dotProduct(da, da);
        const double lb = QPointF::dotProduct(db, db);
        // The comparison is exact on purpose of ordering: with a tolerance, near ties could
        // contradict each other, and std::sort needs a consistent order.
        if (la != lb)
            return la < lb;
        // Of two spots equally far, 30 below comes before 30 above.
        if ((da.y() >= 0) != (db.y() >= 0))
            return da.y() >= 0;
        return da.x() >= 0 && db.x() < 0;
    };
    std::sort(spots.begin(), spots.end(), before);
    // Touching the room kept around an element is free: a hair less than the room is checked.
    constexpr double hair = 1e-6;
    for (const QPointF &spot : std::as_const(spots)) {
        const QRectF room(spot.x() - side + hair, spot.y() - row + hair, size.width() + 2 * (side - hair),
                          size.height() + 2 * (row - hair));
        // Checks against all of taken, not just the nearest 150: the cut limits which spots are
        // tried, not which elements can block them. As the spots are sorted, the first free one is
        // the nearest of those tried.
        if (std::none_of(taken.cbegin(), taken.cend(),
                         [&room](const QRectF &rect) { return rect.intersects(room); }))
            return spot;
    }
    return std::nullopt;
}

void GraphView::createNodeAtCenter(const QString &modelName)
{
    createNodeAt(modelName, mapToScene(viewport()->rect().center()));
}

// Has no check for a focused editor: the key shortcut makes that check before calling, while the
// context menu entry comes here directly.
void GraphView::deleteSelection()
{
    if (m_scene)
        m_scene->deleteSelected();
}

void GraphView::selectAll()
{
    if (!m_scene)
        return;
    for (NodeItem *node : m_scene->nodes())
        node->setSelected(true);
    for (WireItem *wire : m_scene->wires())
        wire->setSelected(true);
}

// Acts on the selected elements, or on all elements when none is selected, which includes a
// selection made of wires alone.
void GraphView::setDetailsHidden(bool hidden)
{
    if (!m_scene)
        return;
    QList<NodeItem *> targets;
    const auto selected = m_scene->selectedItems();
    for (QGraphicsItem *item : selected) {
        if (auto *node = qgraphicsitem_cast<NodeItem *>(item))
            targets.append(node);
    }
    if (targets.isEmpty())
        targets = m_scene->nodes();
    for (NodeItem *node : std::as_const(targets))
        node->setCollapsed(hidden);
}

// The order of the tests decides. A label with PKCS #12 wins over the content, then the content
// wins over the rest of the label: a private key in PEM text gets pem, and der is left for keys
// and certificates that are neither PEM nor JSON. White space may precede the brace but not the
// PEM header.
QString GraphView::outputSuffix(const QString &label, const QByteArray &value)
{
    if (label.contains(QStringLiteral("PKCS #12")))
        return QStringLiteral("p12");
    if (value.startsWith("-----BEGIN"))
        return QStringLiteral("pem");
    if (value.trimmed().startsWith('{'))
        return QStringLiteral("jwk");
    if (label.contains(QStringLiteral("key"), Qt::CaseInsensitive)
        || label.contains(QStringLiteral("Certificate")))
        return QStringLiteral("der");
    return QStringLiteral("bin");
}

// Each run of other characters becomes a single hyphen, so "My key (2)" gives "My-key-2-". Slashes
// are replaced too, which keeps the name from adding folders to the path saveOutput puts together.
QString GraphView::outputBaseName(const QString &description, const QString &label)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]+"));
    QString base = description.isEmpty() ? label : description;
    return base.replace(unsafe, QStringLiteral("-"));
}

bool GraphView::writeOutput(const QString &path, const QByteArray &value, QString *reason)
{
    return ProjectFile::writeFile(path, value, reason);
}

void GraphView::saveOutput(NodeItem *node, int port)
{
    if (!node)
        return;
    // Fetched once, before the dialog opens; the node is not used after that point. A port without
    // a value ends here, as the value is dereferenced below.
    const PortValue value = node->model()->output(port);
    if (!value)
        return;
    const QString label = node->model()->portLabel(PortType::Out, port);
    // With no description, the label "Public key" and a PEM value, the proposal is Public-key.pem
    // in the home folder.
    const QString proposed = QDir::homePath() + QLatin1Char('/')
        + outputBaseName(node->model()->description(), label) + QLatin1Char('.')
        + outputSuffix(label, *value);
    const QString path = getSaveFileName(this, QStringLiteral("Save Output"), proposed);
    // An empty path means the dialog was cancelled, which is not reported as a failure.
    if (path.isEmpty())
        return;
    QString reason;
    if (!writeOutput(path, *value, &reason))
        plainWarning(this, QStringLiteral("Save Output"),
                     cannotWriteMessage(QFileInfo(path).fileName(), reason));
}

// True when the scene's focus item is a proxy or lies inside one. Without a focus item the climb
// starts at null and gives false.
bool GraphView::editorHasFocus() const
{
    return m_scene && enclosingProxy(m_scene->focusItem());
}

void GraphView::mousePressEvent(QMouseEvent *event)
{
    // A press outside an embedded editor takes the focus from it, so the Delete shortcut works on
    // the selection again. This comes before the base class call, so that an item which takes the
    // focus on this very press keeps it.
    if (m_scene && !enclosingProxy(itemAt(event->position().toPoint())))
        m_scene->setFocusItem(nullptr);
    QGraphicsView::mousePressEvent(event);
}

// Scrolls the canvas, except while a popup of an embedded editor, such as an open drop-down list,
// is showing. Then the wheel goes to the popup when the pointer is over it and is swallowed
// anywhere else, so the canvas stays still beneath the popup.
void GraphView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    QGraphicsProxyWidget *popup = nullptr;
    if (m_scene) {
        const auto items = m_scene->items();
        for (QGraphicsItem *item : items) {
            auto *proxy = qgraphicsitem_cast<QGraphicsProxyWidget *>(item);
            if (proxy && proxy->isVisible() && proxy->widget() && proxy->widget()->windowType() == Qt::Popup)
                popup = proxy; // items() runs from the top: the last one is the lowest
        }
    }
    if (popup) {
        const QPointF point = mapToScene(event->position().toPoint());
        if (popup->sceneBoundingRect().contains(point)) {
            // The base class scrolls the view itself when the popup does not use the event, for
            // example at the end of its list. Putting the old values back undoes that.
            const int h = horizontalScrollBar()->value();
            const int v = verticalScrollBar()->value();
            QGraphicsView::wheelEvent(event);
            horizontalScrollBar()->setValue(h);
            verticalScrollBar()->setValue(v);
        }
        event->accept();
        return;
    }
    // Devices that report pixels are followed exactly. For others a usual wheel notch of 120
    // becomes 40 pixels.
    const QPointF delta
        = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 3.0;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - int(std::lround(delta.x())));
    verticalScrollBar()->setValue(verticalScrollBar()->value() - int(std::lround(delta.y())));
}

void GraphView::keyPressEvent(QKeyEvent *event)
{
    // Holding Shift turns dragging on the empty canvas from scrolling into selecting with a rubber
    // band; keyReleaseEvent turns it back.
    if (event->key() == Qt::Key_Shift)
        setDragMode(QGraphicsView::RubberBandDrag);
    QGraphicsView::keyPressEvent(event);
}

void GraphView::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift)
        setDragMode(QGraphicsView::ScrollHandDrag);
    QGraphicsView::keyReleaseEvent(event);
}

// Empty canvas opens the search popup, an element or wire gets the menu built here, and anything
// else, such as an embedded editor, gets the event through the base class.
void GraphView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_scene)
        return;
    QGraphicsItem *item = itemAt(event->pos());
    if (!item) {
        showSearchPopup(event->globalPos(), mapToScene(event->pos()));
        return;
    }
    NodeItem *node = enclosingItem<NodeItem>(item);
    WireItem *wire = node ? nullptr : enclosingItem<WireItem>(item);
    if (!node && !wire) {
        QGraphicsView::contextMenuEvent(event);
        return;
    }
    QGraphicsItem *clicked = node ? static_cast<QGraphicsItem *>(node) : wire;
    // A click on an item outside the selection makes it the selection; a click inside keeps the
    // whole selection, so the menu acts on all of it.
    if (!clicked->isSelected()) {
        m_scene->clearSelection();
        clicked->setSelected(true);
    }

    QList<NodeItem *> selectedNodes;
    // Counts elements and wires together: two elements and a wire give "Delete 3 Items".
    int count = 0;
    const auto selected = m_scene->selectedItems();
    for (QGraphicsItem *each : selected) {
        if (auto *n = qgraphicsitem_cast<NodeItem *>(each)) {
            selectedNodes.append(n);
            ++count;
        } else if (qgraphicsitem_cast<WireItem *>(each)) {
            ++count;
        }
    }
    const QString deleteText = count >= 2 ? QStringLiteral("Delete %1 Items").arg(count)
        : wire                            ? QStringLiteral("Delete Connection")
                                          : QStringLiteral("Delete Element");

    QMenu menu;
    if (node) {
        const qsizetype n = selectedNodes.size();
        const qsizetype collapsed = std::count_if(selectedNodes.cbegin(), selectedNodes.cend(),
                                                  [](NodeItem *each) { return each->isCollapsed(); });
        // The entry hides details while fewer than half of the selected elements are collapsed.
        // With one of three collapsed it offers Hide; with one of two, a tie, it offers Show. The
        // same rule picks the diagram entry below.
        const bool hide = 2 * collapsed < n;
        menu.addAction(hide ? QStringLiteral("Hide Details") : QStringLiteral("Show Details"), this,
                       [this, hide] { setDetailsHidden(hide); });
        const qsizetype hidden = std::count_if(selectedNodes.cbegin(), selectedNodes.cend(),
                                               [](NodeItem *each) { return each->isHiddenInDiagram(); });
        const bool remove = 2 * hidden < n;
        menu.addAction(remove ? QStringLiteral("Remove from Diagram") : QStringLiteral("Show in Diagram"),
                       this, [this, remove] {
                           const auto now = m_scene->selectedItems();
                           for (QGraphicsItem *each : now) {
                               if (auto *element = qgraphicsitem_cast<NodeItem *>(each))
                                   element->setHiddenInDiagram(remove);
                           }
                       });
        menu.addSeparator();
        const int outputs = int(node->model()->portCount(PortType::Out));
        // The action keeps the id, not the pointer: the menu runs its own event loop, and an
        // element removed meanwhile is then simply not found.
        const QUuid id = node->id();
        for (int i = 0; i < outputs; ++i) {
            const PortValue value = node->model()->output(i);
            QAction *save = menu.addAction(
                QStringLiteral("Save “%1” to File…").arg(node->model()->portLabel(PortType::Out, i)), this,
                [this, id, i] {
                    if (NodeItem *still = m_scene->nodeById(id))
                        saveOutput(still, i);
                });
            // An output with no value, or an empty one, stays listed but cannot be chosen.
            save->setEnabled(value && !value->isEmpty());
        }
        menu.addSeparator();
    }
    QAction *remove = menu.addAction(deleteText, this, &GraphView::deleteSelection);
    remove->setShortcut(QKeySequence(Qt::Key_Backspace));
    menu.exec(event->globalPos());
}

void GraphView::showSearchPopup(const QPoint &globalPoint, const QPointF &scenePoint)
{
    if (!m_scene || !m_scene->registry())
        return;
    QMenu menu;
    // Neither the field nor the tree below needs deleting: each widget action takes ownership of
    // its default widget, and the menu owns the actions.
    auto *search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Search elements"));
    search->setClearButtonEnabled(true);
    auto *searchAction = new QWidgetAction(&menu);
    searchAction->setDefaultWidget(search);
    menu.addAction(searchAction);

    auto *tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    tree->setMinimumSize(260, 360);
    auto *treeAction = new QWidgetAction(&menu);
    treeAction->setDefaultWidget(tree);
    menu.addAction(treeAction);

    const std::shared_ptr<ModelRegistry> registry = m_scene->registry();
    QHash<QString, QTreeWidgetItem *> categories;
    const QStringList names = registry->names();
    for (const QString &name : names) {
        // A model is created for each name only to read its caption, and is destroyed at the end
        // of the round. Names that yield no model are left out.
        const std::unique_ptr<NodeModel> probe = registry->create(name);
        if (!probe)
            continue;
        const QString path = registry->category(name);
        // A reference into the hash: a category met for the first time gives a null slot, and the
        // assignment below fills it for the entries that follow.
        QTreeWidgetItem *&category = categories[path];
        if (!category) {
            category = new QTreeWidgetItem(tree, {path});
            // Enabled but not selectable. A category carries no name in its user data, so the
            // click handler ignores it.
            category->setFlags(Qt::ItemIsEnabled);
        }
        auto *entry = new QTreeWidgetItem(category, {probe->caption()});
        entry->setData(0, Qt::UserRole, name);
    }
    tree->sortItems(0, Qt::AscendingOrder);
    tree->expandAll();

    connect(search, &QLineEdit::textChanged, tree, [tree](const QString &filter) {
        for (int c = 0; c < tree->topLevelItemCount(); ++c) {
            QTreeWidgetItem *category = tree->topLevelItem(c);
            // A filter that matches the category shows all its entries; otherwise only the entries
            // that match themselves, and a category without any is hidden. An empty filter matches
            // everything and brings the full tree back.
            const bool categoryMatches = category->text(0).contains(filter, Qt::CaseInsensitive);
            bool any = false;
            for (int i = 0; i < category->childCount(); ++i) {
                QTreeWidgetItem *entry = category->child(i);
                const bool show = categoryMatches || entry->text(0).contains(filter, Qt::CaseInsensitive);
                entry->setHidden(!show);
                any = any || show;
            }
            category->setHidden(!any);
        }
    });
    // Capturing the menu by reference holds because exec blocks until the menu closes. The scene
    // point is that of the click that opened the popup, so the element appears there and not under
    // the entry chosen.
    connect(tree, &QTreeWidget::itemClicked, &menu, [this, &menu, scenePoint](QTreeWidgetItem *item) {
        const QString name = item->data(0, Qt::UserRole).toString();
        if (name.isEmpty())
            return;
        createNodeAt(name, scenePoint);
        menu.close();
    });
    search->setFocus(Qt::PopupFocusReason);
    menu.exec(globalPoint);
}

void GraphView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(nodeMimeType))
        event->acceptProposedAction();
    else
        QGraphicsView::dragEnterEvent(event);
}

void GraphView::dragMoveEvent(QDragMoveEvent *event)
{
    // The moves need accepting as well as the entry: the base class would offer them to the
    // scene's items, and the canvas itself could refuse the drop.
    if (event->mimeData()->hasFormat(nodeMimeType))
        event->acceptProposedAction();
    else
        QGraphicsView::dragMoveEvent(event);
}

void GraphView::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(nodeMimeType)) {
        QGraphicsView::dropEvent(event);
        return;
    }
    // The dragged data is the model name in UTF-8, the form createNodeAt takes after decoding.
    const QString name = QString::fromUtf8(event->mimeData()->data(nodeMimeType));
    createNodeAt(name, mapToScene(event->position().toPoint()));
    event->acceptProposedAction();
}

// A pending fit takes precedence over the first centring and also marks that as done. Later
// showings without a pending fit leave the scroll position alone.
void GraphView::showEvent(QShowEvent *event)
{
    QGraphicsView::showEvent(event);
    if (m_fitPending) {
        m_centred = true;
        fitElements();
        return;
    }
    if (m_centred)
        return;
    m_centred = true;
    const double scale = zoom();
    // Centres on half the visible size in scene units, which asks for the scene's origin at the
    // top left corner. A viewport of 800 by 600 at zoom 0.5 shows 1600 by 1200, so the centre is
    // (800, 600).
    centerOn(viewport()->width() * 0.5 / scale, viewport()->height() * 0.5 / scale);
}

void GraphView::showAllElements()
{
    // Set even when the view is visible, since fitElements clears it. For a hidden view it stays
    // set until showEvent.
    m_fitPending = true;
    if (isVisible())
        fitElements();
}

void GraphView::fitElements()
{
    m_fitPending = false;
    if (!m_scene || m_scene->nodes().isEmpty())
        return;
    QRectF bounds;
    for (const NodeItem *node : m_scene->nodes())
        bounds |= node->sceneBoundingRect();
    // Room for the port circles, which reach past the body.
    const QRectF wanted = bounds.adjusted(-24, -24, 24, 24);
    const QSizeF room = viewport()->size();
    double fitting = zoomSteps.front();
    // Takes the largest step up to 1.0 at which everything fits, so a small graph is not
    // magnified. An area of 1000 by 500 in a view of 800 by 600 fits at steps up to 0.8. If no
    // step fits, the smallest is used and the outer parts stay out of sight.
    for (const double step : zoomSteps) {
        if (step <= 1.0 && wanted.width() * step <= room.width() && wanted.height() * step <= room.height())
            fitting = step;
    }
    // The zoom comes first, because the scroll position that centres a point depends on the scale.
    setZoom(fitting);
    centerOn(wanted.center());
}

void GraphView::drawBackground(QPainter *painter, const QRectF &rect)
{
    painter->fillRect(rect, canvasLook::background);
    // A pen of width 0 is cosmetic: the lines are one pixel wide at every zoom.
    painter->setPen(QPen(canvasLook::grid, 0));
    QVector<QLineF> lines;
    // Starts at the multiple of 15 at or before the left edge, so the grid stays fixed to the
    // scene whatever part is painted. An edge at -20 gives floor(-1.33) * 15 = -30; truncation
    // would give -15 and miss the start.
    for (double x = std::floor(rect.left() / gridStep) * gridStep; x < rect.right(); x += gridStep)
        lines.append(QLineF(x, rect.top(), x, rect.bottom()));
    for (double y = std::floor(rect.top() / gridStep) * gridStep; y < rect.bottom(); y += gridStep)
        lines.append(QLineF(rect.left(), y, rect.right(), y));
    painter->drawLines(lines);
}

} // namespace graph

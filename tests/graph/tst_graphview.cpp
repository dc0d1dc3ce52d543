#include "RecordingModel.h"
#include "support/TestRegistry.h"

#include "graph/GraphScene.h"
#include "graph/GraphView.h"
#include "graph/WireItem.h"

#include "theme/Constants.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QWidgetAction>
#include <QtTest>

#include <functional>

using namespace graph;

namespace {

// An element whose parameter editor is a line edit or a long combo box.
class EditorModel : public RecordingModel
{
public:
    EditorModel(const QString &type, bool combo)
        : RecordingModel(type, 1, 1, nullptr)
    {
        if (combo) {
            auto *box = new QComboBox;
            box->setStyleSheet(QStringLiteral("combobox-popup: 0;")); // a short, scrolling list
            box->setMaxVisibleItems(8);
            for (int i = 0; i < 60; ++i)
                box->addItem(QStringLiteral("Choice %1").arg(i));
            m_editor = box;
        } else {
            m_editor = new QLineEdit;
        }
    }
    ~EditorModel() override
    {
        if (m_editor && !m_editor->graphicsProxyWidget())
            delete m_editor;
    }
    QWidget *detailsWidget() override { return m_editor; }

private:
    QPointer<QWidget> m_editor;
};

std::shared_ptr<ModelRegistry> editorRegistry()
{
    auto registry = recordingRegistry(nullptr);
    registry->registerModel("Editors", [] { return std::make_unique<EditorModel>("Text", false); });
    registry->registerModel("Editors", [] { return std::make_unique<EditorModel>("Choice", true); });
    return registry;
}

struct Canvas
{
    GraphScene scene {editorRegistry()};
    GraphView view {&scene};

    Canvas()
    {
        view.resize(900, 700);
        view.show();
        view.activateWindow();
    }
    QPoint at(const QPointF &scenePoint) const { return view.mapFromScene(scenePoint); }
    int h() const { return view.horizontalScrollBar()->value(); }
    int v() const { return view.verticalScrollBar()->value(); }
    void wheel(const QPoint &where, const QPoint &angle, const QPoint &pixel = QPoint(),
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent event(where, view.viewport()->mapToGlobal(where), pixel, angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }
};

// Runs the action, which opens a modal menu, and hands the menu to the check before closing it.
void withPopup(const std::function<void()> &open, const std::function<void(QMenu *)> &check)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (menu) {
            seen = true;
            check(menu);
            menu->close();
        }
    });
    open();
    QVERIFY(seen);
}

QStringList actionTexts(QMenu *menu)
{
    QStringList texts;
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        if (!action->isSeparator() && !qobject_cast<QWidgetAction *>(action))
            texts << action->text();
    }
    return texts;
}

// An element type dragged from the palette and dropped at the point of the viewport.
void dropType(QWidget *viewport, const QPoint &pos, const QByteArray &type)
{
    QMimeData data;
    data.setData(nodeMimeType, type);
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
}

void rightClick(Canvas &canvas, const QPointF &scenePoint)
{
    const QPoint pos = canvas.at(scenePoint);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, canvas.view.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(canvas.view.viewport(), &event);
}

} // namespace

class GraphViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void zoomLadder_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("emitted");
        QTest::newRow("in from 1.0") << 1.0 << "in" << 1.1 << 1;
        QTest::newRow("in from 1.05") << 1.05 << "in" << 1.1 << 1;
        QTest::newRow("in from 1.0995") << 1.0995 << "in" << 1.25 << 1;
        QTest::newRow("out from 1.0") << 1.0 << "out" << 0.9 << 1;
        QTest::newRow("in at 3.0") << 3.0 << "in" << 3.0 << 0;
        QTest::newRow("out at 0.25") << 0.25 << "out" << 0.25 << 0;
        QTest::newRow("set 5") << 1.0 << "5" << 3.0 << 1;
        QTest::newRow("set 0.1") << 1.0 << "0.1" << 0.25 << 1;
        QTest::newRow("set the current value") << 1.5 << "1.5" << 1.5 << 0;
        QTest::newRow("reset") << 2.0 << "reset" << 1.0 << 1;
    }
    void zoomLadder()
    {
        QFETCH(double, start);
        QFETCH(QString, action);
        QFETCH(double, expected);
        QFETCH(int, emitted);
        GraphScene scene(recordingRegistry(nullptr));
        GraphView view(&scene);
        view.setZoom(start);
        QCOMPARE(view.zoom(), start);
        QSignalSpy spy(&view, &GraphView::zoomChanged);
        if (action == "in")
            view.zoomIn();
        else if (action == "out")
            view.zoomOut();
        else if (action == "reset")
            view.resetZoom();
        else
            view.setZoom(action.toDouble());
        QCOMPARE(view.zoom(), expected);
        QCOMPARE(view.transform().m22(), expected);
        QCOMPARE(spy.count(), emitted);
        if (emitted)
            QCOMPARE(spy.first().first().toDouble(), expected);
    }

    void wheelPans_data()
    {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<bool>("control");
        QTest::addColumn<QPoint>("moved"); // change of the scroll bar values
        QTest::newRow("a notch down") << QPoint(0, -120) << QPoint() << false << QPoint(0, 40);
        QTest::newRow("a notch up with Ctrl") << QPoint(0, 120) << QPoint() << true << QPoint(0, -40);
        QTest::newRow("sideways") << QPoint(120, 0) << QPoint() << false << QPoint(-40, 0);
        QTest::newRow("trackpad pixels") << QPoint(0, -120) << QPoint(3, -7) << false << QPoint(-3, 7);
        QTest::newRow("half rounds away from zero") << QPoint(0, -121) << QPoint() << false << QPoint(0, 40);
        QTest::newRow("a small step") << QPoint(2, -2) << QPoint() << false << QPoint(-1, 1);
    }
    void wheelPans()
    {
        QFETCH(QPoint, angle);
        QFETCH(QPoint, pixel);
        QFETCH(bool, control);
        QFETCH(QPoint, moved);
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        const double zoom = canvas.view.zoom();
        const QPoint before(canvas.h(), canvas.v());
        canvas.wheel(QPoint(100, 100), angle, pixel, control ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(QPoint(canvas.h(), canvas.v()) - before, moved);
        QCOMPARE(canvas.view.zoom(), zoom);
    }

    void wheelOverAnOpenComboPopup()
    {
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        NodeItem *node = canvas.scene.addNode("Choice", QPointF(100, 100));
        auto *box = qobject_cast<QComboBox *>(node->proxy()->widget());
        QVERIFY(box);
        box->showPopup();
        QGraphicsProxyWidget *popup = nullptr;
        QTRY_VERIFY([&] {
            const auto items = canvas.scene.items();
            for (QGraphicsItem *item : items) {
                auto *proxy = qgraphicsitem_cast<QGraphicsProxyWidget *>(item);
                if (proxy && proxy != node->proxy() && proxy->isVisible() && proxy->widget()
                    && proxy->widget()->windowType() == Qt::Popup)
                    popup = proxy;
            }
            return popup != nullptr;
        }());
        const QPoint before(canvas.h(), canvas.v());
        const QPoint inside = canvas.at(popup->sceneBoundingRect().center());
        QScrollBar *list = box->view()->verticalScrollBar();
        const int listBefore = list->value();
        canvas.wheel(inside, QPoint(0, -120));
        QCOMPARE(QPoint(canvas.h(), canvas.v()), before);
        QVERIFY(list->value() > listBefore); // the popup scrolled instead
        canvas.wheel(canvas.at(popup->sceneBoundingRect().bottomRight() + QPointF(200, 200)),
                     QPoint(0, -120));
        QCOMPARE(QPoint(canvas.h(), canvas.v()), before);
        box->hidePopup();
        QTRY_VERIFY(!popup->isVisible());
        canvas.wheel(inside, QPoint(0, -120));
        QCOMPARE(canvas.v(), before.y() + 40);
    }

    void backspaceInATextFieldEditsText()
    {
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowActive(&canvas.view));
        NodeItem *node = canvas.scene.addNode("Text", QPointF(100, 100));
        auto *edit = qobject_cast<QLineEdit *>(node->proxy()->widget());
        QVERIFY(edit);
        node->setSelected(true);
        QTest::mouseClick(canvas.view.viewport(), Qt::LeftButton, {},
                          canvas.at(node->proxy()->sceneBoundingRect().center()));
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), "abc");
        QCOMPARE(edit->text(), QStringLiteral("abc"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(edit->text(), QStringLiteral("a"));
        QCOMPARE(canvas.scene.nodes().size(), 1);

        // Any focused editor keeps the canvas's keys, also one that ignores them.
        NodeItem *choice = canvas.scene.addNode("Choice", QPointF(100, 400));
        canvas.scene.setFocusItem(choice->proxy());
        choice->proxy()->widget()->setFocus();
        QTRY_VERIFY(choice->proxy()->widget()->hasFocus());
        choice->setSelected(true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QCOMPARE(canvas.scene.nodes().size(), 2);
        canvas.scene.removeNode(choice);

        // A click on the canvas takes the focus away; then Backspace deletes.
        QTest::mouseClick(canvas.view.viewport(), Qt::LeftButton, {}, canvas.at(QPointF(-200, -200)));
        QVERIFY(!canvas.scene.focusItem());
        canvas.scene.nodes().first()->setSelected(true);
        QTest::keyClick(&canvas.view, Qt::Key_Backspace);
        QVERIFY(canvas.scene.nodes().isEmpty());
    }

    void keyboardActions()
    {
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowActive(&canvas.view));
        NodeItem *a = canvas.scene.addNode("Source", QPointF(0, 0));
        NodeItem *b = canvas.scene.addNode("Pass", QPointF(300, 0));
        WireItem *wire = canvas.scene.connectPorts(a, 0, b, 0);
        QTest::keySequence(&canvas.view, QKeySequence::SelectAll);
        QVERIFY(a->isSelected() && b->isSelected() && wire->isSelected());
        QTest::keyClick(&canvas.view, Qt::Key_Escape);
        QVERIFY(canvas.scene.selectedItems().isEmpty());
        QTest::keyPress(&canvas.view, Qt::Key_Shift);
        QCOMPARE(canvas.view.dragMode(), QGraphicsView::RubberBandDrag);
        QTest::keyRelease(&canvas.view, Qt::Key_Shift);
        QCOMPARE(canvas.view.dragMode(), QGraphicsView::ScrollHandDrag);
        wire->setSelected(true);
        QTest::keyClick(&canvas.view, Qt::Key_Delete);
        QVERIFY(canvas.scene.wires().isEmpty());
        QCOMPARE(canvas.scene.nodes().size(), 2);
    }

    void firstShowPutsTheOriginTopLeft()
    {
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        const QPoint origin = canvas.at(QPointF(0, 0));
        QVERIFY2(std::abs(origin.x()) <= 1 && std::abs(origin.y()) <= 1,
                 qPrintable(QString::number(origin.x())));
    }

    void dropsOfElementTypes_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("created");
        QTest::newRow("an element type") << nodeMimeType << QByteArray("Pass") << true << true;
        QTest::newRow("an unknown type") << nodeMimeType << QByteArray("Nope") << true << false;
        QTest::newRow("an empty payload") << nodeMimeType << QByteArray() << true << false;
        QTest::newRow("other data") << QStringLiteral("text/plain") << QByteArray("Pass") << false << false;
    }
    void dropsOfElementTypes()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, payload);
        QFETCH(bool, accepted);
        QFETCH(bool, created);
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        NodeItem *other = canvas.scene.addNode("Pass", QPointF(200, 200));
        other->setSelected(true);
        QMimeData data;
        data.setData(format, payload);
        const QPoint pos = canvas.at(QPointF(210, 210));
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas.view.viewport(), &enter);
        if (accepted) // other data meets the canvas's standard handling
            QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas.view.viewport(), &drop);
        if (accepted)
            QVERIFY(drop.isAccepted());
        QCOMPARE(canvas.scene.nodes().size(), created ? 2 : 1);
        if (created) {
            NodeItem *node = canvas.scene.nodes().last();
            QCOMPARE(canvas.scene.selectedItems(), QList<QGraphicsItem *> {node});
            QVERIFY(!node->sceneRectangle().intersects(other->sceneRectangle()));
            QCOMPARE(node->sceneRectangle().center().x(), 210.0);
            const QPointF corner
                = QPointF(210, 210) - QPointF(node->size().width(), node->size().height()) / 2;
            // On a free spot, and none further away than the one below the other element.
            QCOMPARE(canvas.scene.freePosition(node, node->pos()), node->pos());
            QVERIFY(QLineF(node->pos(), corner).length()
                    <= QLineF(canvas.scene.freePosition(node, corner), corner).length());
        }
    }

    void createAtTheCentre()
    {
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        canvas.view.createNodeAtCenter("Fan");
        canvas.view.createNodeAtCenter("Fan");
        canvas.view.createNodeAtCenter("Unknown");
        QCOMPARE(canvas.scene.nodes().size(), 2);
        const QPointF centre = canvas.view.mapToScene(canvas.view.viewport()->rect().center());
        QCOMPARE(canvas.scene.nodes()[0]->sceneRectangle().center(), centre);
        // The second one cannot take the same place: it goes below the first, still centred
        // across the point.
        QCOMPARE(canvas.scene.nodes()[1]->sceneRectangle().center().x(), centre.x());
        QCOMPARE(canvas.scene.nodes()[1]->pos().y(), canvas.scene.nodes()[0]->sceneRectangle().bottom() + 24);
        QCOMPARE(canvas.scene.selectedItems(), QList<QGraphicsItem *> {canvas.scene.nodes()[1]});
    }

    // A dropped element lands centred on the drop point, and never reaches past the edges of
    // what the canvas shows, whatever the zoom.
    void dropsLandCentredAndVisible_data()
    {
        QTest::addColumn<QPointF>("where"); // in the viewport, as fractions of its size
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("centred");
        QTest::newRow("middle") << QPointF(0.5, 0.5) << 1.0 << true;
        QTest::newRow("at the right edge") << QPointF(0.99, 0.5) << 1.0 << false;
        QTest::newRow("in the bottom right corner") << QPointF(0.995, 0.995) << 1.0 << false;
        QTest::newRow("in the top left corner") << QPointF(0, 0) << 1.0 << false;
        QTest::newRow("at the bottom edge") << QPointF(0.4, 0.99) << 1.0 << false;
        QTest::newRow("at the right edge, zoomed in") << QPointF(0.98, 0.3) << 2.5 << false;
        QTest::newRow("middle, zoomed out") << QPointF(0.5, 0.5) << 0.5 << true;
    }
    void dropsLandCentredAndVisible()
    {
        QFETCH(QPointF, where);
        QFETCH(double, zoom);
        QFETCH(bool, centred);
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        canvas.view.setZoom(zoom);
        QWidget *viewport = canvas.view.viewport();
        const QPoint pos(std::min(int(viewport->width() * where.x()), viewport->width() - 1),
                         std::min(int(viewport->height() * where.y()), viewport->height() - 1));
        dropType(viewport, pos, "Choice");
        QCOMPARE(canvas.scene.nodes().size(), 1);
        NodeItem *node = canvas.scene.nodes().first();
        const QRectF visible = canvas.view.mapToScene(viewport->rect()).boundingRect();
        QVERIFY2(visible.contains(node->sceneBoundingRect()),
                 qPrintable(QStringLiteral("element %1,%2 %3x%4 in %5,%6 %7x%8")
                                .arg(node->pos().x())
                                .arg(node->pos().y())
                                .arg(node->size().width())
                                .arg(node->size().height())
                                .arg(visible.x())
                                .arg(visible.y())
                                .arg(visible.width())
                                .arg(visible.height())));
        if (centred)
            QCOMPARE(node->sceneRectangle().center(), canvas.view.mapToScene(pos));
    }

    // A crowded spot sends the new element elsewhere, never out of sight; a full canvas still
    // shows it, on top of the others.
    void crowdedCanvasStillShowsTheNewElement_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("a column under the point") << 12 << 1;
        QTest::newRow("every spot taken") << 12 << 8;
    }
    void crowdedCanvasStillShowsTheNewElement()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        QWidget *viewport = canvas.view.viewport();
        const QRectF visible = canvas.view.mapToScene(viewport->rect()).boundingRect();
        const QPoint pos(viewport->width() / 2, viewport->height() * 3 / 4);
        const QPointF point = canvas.view.mapToScene(pos);
        for (int c = 0; c < columns; ++c) {
            for (int r = 0; r < rows; ++r) {
                const double x
                    = columns == 1 ? point.x() - 60 : visible.left() + c * (visible.width() / columns);
                canvas.scene.addNode("Pass", QPointF(x, visible.top() + r * (visible.height() / rows)));
            }
        }
        const qsizetype before = canvas.scene.nodes().size();
        dropType(viewport, pos, "Pass");
        QCOMPARE(canvas.scene.nodes().size(), before + 1);
        NodeItem *node = canvas.scene.nodes().last();
        QVERIFY(canvas.view.mapToScene(viewport->rect()).boundingRect().contains(node->sceneBoundingRect()));
        QVERIFY(node->isSelected());
    }

    // Each new element gets a spot of its own and comes into sight, however full the canvas.
    void newElementsNeverStack_data()
    {
        QTest::addColumn<int>("below"); // a column packed under the view, past the search's reach
        QTest::newRow("every spot in view taken") << 0;
        QTest::newRow("and no free place below") << 400;
    }
    void newElementsNeverStack()
    {
        QFETCH(int, below);
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        QWidget *viewport = canvas.view.viewport();
        const QRectF visible = canvas.view.mapToScene(viewport->rect()).boundingRect();
        // Put where they are as a drag would, without pushing each other.
        auto place = [&canvas](const QPointF &where) {
            canvas.scene.addNode("Pass", QPointF(-40000 + canvas.scene.nodes().size() * 200, -40000))
                ->setPos(where);
        };
        for (int c = 0; c < 8; ++c) {
            for (int r = 0; r < 12; ++r)
                place(QPointF(visible.left() + c * (visible.width() / 8),
                              visible.top() + r * (visible.height() / 12)));
        }
        const double x = canvas.view.mapToScene(viewport->rect().center()).x() - 45;
        for (int i = 0; i < below; ++i)
            place(QPointF(x, visible.bottom() + i * 60));
        for (int i = 0; i < 6; ++i) {
            canvas.view.createNodeAtCenter("Pass");
            NodeItem *node = canvas.scene.nodes().last();
            QVERIFY(
                canvas.view.mapToScene(viewport->rect()).boundingRect().contains(node->sceneBoundingRect()));
            for (NodeItem *other : canvas.scene.nodes())
                QVERIFY2(other == node || !GraphScene::onOneSpot(other->pos(), node->pos()),
                         qPrintable(QStringLiteral("new element %1 at %2,%3")
                                        .arg(i)
                                        .arg(node->pos().x())
                                        .arg(node->pos().y())));
        }
    }

    void detailsForSelectionOrAll()
    {
        GraphScene scene(recordingRegistry(nullptr));
        GraphView view(&scene);
        NodeItem *a = scene.addNode("Pass", QPointF(0, 0));
        NodeItem *b = scene.addNode("Pass", QPointF(300, 0));
        view.setDetailsHidden(true);
        QVERIFY(a->isCollapsed() && b->isCollapsed());
        b->setSelected(true);
        view.setDetailsHidden(false);
        QVERIFY(a->isCollapsed());
        QVERIFY(!b->isCollapsed());
    }

    void contextMenuOfElements()
    {
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        NodeItem *a = canvas.scene.addNode("Fan", QPointF(0, 0));
        NodeItem *b = canvas.scene.addNode("Pass", QPointF(300, 0));
        static_cast<RecordingModel *>(a->model())
            ->setSourceValue(QByteArray("x")); // no inputs delivered: "-"
        a->setSelected(true);
        b->setSelected(true);
        const QPointF onA = a->mapToScene(QPointF(a->size().width() / 2, 50));
        withPopup([&] { rightClick(canvas, onA); },
                  [&](QMenu *menu) {
                      QCOMPARE(actionTexts(menu),
                               (QStringList {"Hide Details", "Remove from Diagram", "Save “p0” to File…",
                                             "Save “p1” to File…", "Delete 2 Items"}));
                      QCOMPARE(menu->actions().last()->shortcut(), QKeySequence(Qt::Key_Backspace));
                  });
        QVERIFY(a->isSelected() && b->isSelected());

        b->setCollapsed(true);
        b->setHiddenInDiagram(true);
        withPopup([&] { rightClick(canvas, onA); },
                  [&](QMenu *menu) {
                      const QStringList texts = actionTexts(menu);
                      QCOMPARE(texts.first(), QStringLiteral("Show Details"));
                      QCOMPARE(texts[1], QStringLiteral("Show in Diagram"));
                      menu->actions().first()->trigger();
                  });
        QVERIFY(!a->isCollapsed() && !b->isCollapsed());
    }

    void contextMenuOfAWire()
    {
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        NodeItem *a = canvas.scene.addNode("Source", QPointF(0, 0));
        NodeItem *b = canvas.scene.addNode("Pass", QPointF(400, 200));
        WireItem *wire = canvas.scene.connectPorts(a, 0, b, 0);
        a->setSelected(true);
        b->setSelected(true);
        withPopup([&] { rightClick(canvas, wire->path().pointAtPercent(0.5)); },
                  [&](QMenu *menu) {
                      QCOMPARE(actionTexts(menu), QStringList {"Delete Connection"});
                      menu->actions().last()->trigger();
                  });
        QVERIFY(canvas.scene.wires().isEmpty());
        QCOMPARE(canvas.scene.nodes().size(), 2);
    }

    void saveEntriesNeedAValue()
    {
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        NodeItem *source = canvas.scene.addNode("Source", QPointF(0, 0));
        auto *model = static_cast<RecordingModel *>(source->model());
        const QPointF on = source->mapToScene(QPointF(source->size().width() / 2, 50));
        for (const auto &[value, enabled] :
             {std::pair {graph::PortValue(), false}, {QByteArray(""), false}, {QByteArray("v"), true}}) {
            model->setSourceValue(value);
            withPopup([&] { rightClick(canvas, on); },
                      [&](QMenu *menu) {
                          const auto actions = menu->actions();
                          for (QAction *action : actions) {
                              if (action->text().startsWith("Save"))
                                  QCOMPARE(action->isEnabled(), enabled);
                          }
                      });
        }
    }

    void searchPopup()
    {
        Canvas canvas;
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        const QPointF point(300, 250);
        withPopup([&] { rightClick(canvas, point); },
                  [&](QMenu *menu) {
                      auto *search = menu->findChild<QLineEdit *>();
                      auto *tree = menu->findChild<QTreeWidget *>();
                      QVERIFY(search && tree);
                      QCOMPARE(search->placeholderText(), QStringLiteral("Search elements"));
                      QVERIFY(tree->isHeaderHidden());
                      QCOMPARE(tree->topLevelItemCount(), 2);
                      QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Editors"));
                      QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Test"));
                      QCOMPARE(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("Fan"));
                      QVERIFY(!(tree->topLevelItem(1)->flags() & Qt::ItemIsSelectable));
                      search->setText("JO");
                      QVERIFY(tree->topLevelItem(0)->isHidden());
                      QTreeWidgetItem *test = tree->topLevelItem(1);
                      QTreeWidgetItem *join = nullptr;
                      for (int i = 0; i < test->childCount(); ++i) {
                          QCOMPARE(test->child(i)->isHidden(), test->child(i)->text(0) != "Join");
                          if (test->child(i)->text(0) == "Join")
                              join = test->child(i);
                      }
                      search->setText("edit"); // a category's name shows all of it
                      QVERIFY(!tree->topLevelItem(0)->isHidden());
                      QVERIFY(!tree->topLevelItem(0)->child(0)->isHidden());
                      QVERIFY(tree->topLevelItem(1)->isHidden());
                      search->clear();
                      Q_EMIT tree->itemClicked(tree->topLevelItem(1), 0); // a category does nothing
                      QVERIFY(canvas.scene.nodes().isEmpty());
                      Q_EMIT tree->itemClicked(join, 0);
                  });
        QCOMPARE(canvas.scene.nodes().size(), 1);
        QCOMPARE(canvas.scene.nodes().first()->model()->name(), QStringLiteral("Join"));
        QCOMPARE(canvas.scene.nodes().first()->sceneRectangle().center(), point);
        QVERIFY(canvas.scene.nodes().first()->isSelected());
    }

    void outputFileNames_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("PKCS #12 whatever its content") << "PKCS #12" << QByteArray("-----BEGIN X") << ""
                                                       << "PKCS-12.p12";
        QTest::newRow("PEM text") << "Private key" << QByteArray("-----BEGIN PRIVATE KEY-----\n") << ""
                                  << "Private-key.pem";
        QTest::newRow("a JSON key") << "Public key" << QByteArray(" \n{\"kty\":\"EC\"}") << ""
                                    << "Public-key.jwk";
        QTest::newRow("raw key bytes") << "Shared KEY" << QByteArray("\x30\x82", 2) << ""
                                       << "Shared-KEY.der";
        QTest::newRow("a certificate") << "Certificate" << QByteArray("\x30", 1) << ""
                                       << "Certificate.der";
        QTest::newRow("anything else") << "Digest" << QByteArray("abc") << ""
                                       << "Digest.bin";
        QTest::newRow("the description names it") << "Digest" << QByteArray("abc") << "my key/copy"
                                                  << "my-key-copy.bin";
        QTest::newRow("runs of other characters") << "Out" << QByteArray("x") << "a  ü/ b_c.d-e"
                                                  << "a-b_c.d-e.bin";
    }
    void outputFileNames()
    {
        QFETCH(QString, label);
        QFETCH(QByteArray, value);
        QFETCH(QString, description);
        QFETCH(QString, proposed);
        QCOMPARE(GraphView::outputBaseName(description, label) + '.' + GraphView::outputSuffix(label, value),
                 proposed);
    }

    // The whole road from the element to the file, through the save dialog.
    void savingAnOutputThroughTheDialog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("chosen.bin");
        GraphScene scene(recordingRegistry(nullptr));
        GraphView view(&scene);
        NodeItem *source = scene.addNode("Source", QPointF());
        static_cast<RecordingModel *>(source->model())->setSourceValue(QByteArray("bytes\0out", 9));
        QString proposed;
        QString title;
        QString chosen;
        // Typed into its file name field, which the dialog reads whatever has the focus (a
        // selected file does not reach the field once the dialog is active, as it may be by
        // the time a busy machine runs this); the test then reads what the dialog answered.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            auto *field = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!field)
                return;
            poll.stop();
            title = dialog->windowTitle();
            proposed = dialog->selectedFiles().value(0);
            connect(dialog, &QFileDialog::fileSelected, this,
                    [&chosen](const QString &file) { chosen = file; });
            field->setText(path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        poll.start(20);
        view.saveOutput(source, 0);
        QCOMPARE(title, QStringLiteral("Save Output"));
        QCOMPARE(proposed, QDir::homePath() + "/p0.bin");
        QCOMPARE(chosen, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("bytes\0out", 9));

        // No value: no dialog at all.
        static_cast<RecordingModel *>(source->model())->setSourceValue(std::nullopt);
        view.saveOutput(source, 0);
        view.saveOutput(nullptr, 0);
    }

    void writingAnOutput()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.bin");
        QVERIFY(GraphView::writeOutput(path, QByteArray("a long first value")));
        QVERIFY(GraphView::writeOutput(path, QByteArray("new")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new"));
        // A new file may hold a private key: its owner alone reads it.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
        QVERIFY(QFile::permissions(path) & QFileDevice::ReadOwner);
        // A file the user already has keeps the permissions they gave it.
        const QString shared = dir.filePath("shared.bin");
        QVERIFY(GraphView::writeOutput(shared, QByteArray("x")));
        const QFileDevice::Permissions chosen = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(shared, chosen));
        QVERIFY(GraphView::writeOutput(shared, QByteArray("y")));
        QCOMPARE(QFile::permissions(shared) & (chosen | others), chosen);
        // Failures report and leave what was there.
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QVERIFY(!GraphView::writeOutput(dir.filePath("folder"), QByteArray("x")));
        QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
        QVERIFY(!GraphView::writeOutput(dir.filePath("missing/out.bin"), QByteArray("x")));
        QVERIFY(!GraphView::writeOutput(path + "/below", QByteArray("x")));
        QVERIFY(QDir(dir.path()).mkdir("locked"));
        const QString kept = dir.filePath("locked/kept.bin");
        QVERIFY(GraphView::writeOutput(kept, QByteArray("old")));
        QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
        const bool refused = !GraphView::writeOutput(kept, QByteArray("replacement"));
        QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile old(kept);
        QVERIFY(old.open(QIODevice::ReadOnly));
        if (refused)
            QCOMPARE(old.readAll(), QByteArray("old"));
        else
            QCOMPARE(old.readAll(), QByteArray("replacement")); // privileged users write anywhere
    }
};

TEMBRIX_TEST(GraphViewTest)
#include "tst_graphview.moc"

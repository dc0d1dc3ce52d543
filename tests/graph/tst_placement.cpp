// Where an element dropped or added on the canvas lands, and what the keys act on after it.
#include "RecordingModel.h"
#include "support/TestRegistry.h"

#include "graph/GraphScene.h"
#include "graph/GraphView.h"

#include "theme/Constants.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace graph;

namespace {

// The canvas below a search field, as the palette's sits beside it in the window.
struct Window
{
    QWidget window;
    QLineEdit *search = new QLineEdit;
    GraphScene scene {recordingRegistry(nullptr)};
    GraphView *view = new GraphView(&scene);

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(search);
        layout->addWidget(view);
        window.resize(1400, 900);
        window.show();
        window.activateWindow();
    }
    // What the view shows whole of an element: the viewport less room for the port circles.
    QRectF shown() const
    {
        return view->mapToScene(view->viewport()->rect()).boundingRect().adjusted(12, 12, -12, -12);
    }
    void drop(const QPoint &pos, const QByteArray &type)
    {
        QMimeData data;
        data.setData(nodeMimeType, type);
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QDropEvent event(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
};

// Whether an element of this size at this corner keeps the room a free position keeps from
// every rectangle.
bool isFree(const QPointF &corner, const QSizeF &size, const QList<QRectF> &others)
{
    const QRectF room = QRectF(corner, size)
                            .adjusted(-GraphScene::sideRoom, -GraphScene::rowRoom, GraphScene::sideRoom,
                                      GraphScene::rowRoom);
    return std::none_of(others.cbegin(), others.cend(), [&room](const QRectF &other) {
        return other.intersected(room).width() > 1e-6 && other.intersected(room).height() > 1e-6;
    });
}

} // namespace

class PlacementTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Thirty elements on the canvas, drops at random points: a drop on a free spot lands at the
    // pointer, one on a taken spot on a free spot in view that no other free spot is nearer,
    // found by trying every spot of a fine grid.
    void dropsLandAtThePointerOrTheNearestFreeSpot_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 4; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }
    void dropsLandAtThePointerOrTheNearestFreeSpot()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const QRectF shown = w.shown();
        QList<QRectF> others;
        while (others.size() < 30) {
            NodeItem *node
                = w.scene.addNode(random.bounded(2) ? QStringLiteral("Pass") : QStringLiteral("Sink"),
                                  QPointF(-50000 - 300 * others.size(), -50000));
            const QPointF at(shown.left() + random.bounded(int(shown.width())) - 60,
                             shown.top() + random.bounded(int(shown.height())) - 40);
            // Spread over the canvas as a user leaves them, none on top of another.
            if (std::any_of(others.cbegin(), others.cend(), [&](const QRectF &other) {
                    return other.intersects(QRectF(at, node->size()).adjusted(-30, -20, 30, 20));
                })) {
                w.scene.removeNode(node);
                continue;
            }
            node->setPos(at);
            others.append(node->sceneRectangle());
        }

        NodeItem *probe = w.scene.addNode(QStringLiteral("Join"), QPointF(-90000, -90000));
        const QSizeF dropped = probe->size();
        w.scene.removeNode(probe);
        const auto freeAt = [&](const QPoint &pos) {
            const QPointF wanted = w.view->mapToScene(pos) - QPointF(dropped.width(), dropped.height()) / 2;
            return shown.contains(QRectF(wanted, dropped)) && isFree(wanted, dropped, others);
        };
        int free = 0;
        for (int drop = 0; drop < 16; ++drop) {
            // Every other drop on a free spot, the others anywhere, mostly on taken ones.
            QPoint pos;
            for (int tries = 0; tries < 10000; ++tries) {
                pos = QPoint(random.bounded(w.view->viewport()->width()),
                             random.bounded(w.view->viewport()->height()));
                if (drop % 2 == 1 || freeAt(pos))
                    break;
            }
            w.drop(pos, "Join");
            QCOMPARE(w.scene.nodes().size(), others.size() + 1);
            NodeItem *node = w.scene.nodes().last();
            const QSizeF size = node->size();
            const QPointF wanted = w.view->mapToScene(pos) - QPointF(size.width(), size.height()) / 2;
            const QPointF corner(std::clamp(wanted.x(), shown.left(), shown.right() - size.width()),
                                 std::clamp(wanted.y(), shown.top(), shown.bottom() - size.height()));
            const QString where = QStringLiteral("drop %1 at %2,%3 landed at %4,%5")
                                      .arg(drop)
                                      .arg(corner.x())
                                      .arg(corner.y())
                                      .arg(node->pos().x())
                                      .arg(node->pos().y());
            QVERIFY2(shown.contains(node->sceneRectangle()), qPrintable(where));
            QVERIFY2(isFree(node->pos(), size, others), qPrintable(where));
            if (isFree(corner, size, others)) {
                ++free;
                QVERIFY2(node->pos() == corner, qPrintable(where));
            } else {
                const double landed = QLineF(corner, node->pos()).length();
                for (double x = shown.left(); x + size.width() <= shown.right(); x += 3) {
                    for (double y = shown.top(); y + size.height() <= shown.bottom(); y += 3) {
                        const double distance = QLineF(corner, QPointF(x, y)).length();
                        if (distance < landed - 1e-6 && isFree(QPointF(x, y), size, others))
                            QFAIL(qPrintable(
                                where + QStringLiteral(", but %1,%2 is free and nearer").arg(x).arg(y)));
                    }
                }
            }
            QCOMPARE(w.scene.selectedItems(), QList<QGraphicsItem *> {node});
            // The canvas stays where it was, under the pointer.
            QCOMPARE(w.shown(), shown);
            w.scene.removeNode(node);
        }
        // Both kinds of spot were met.
        QVERIFY(free >= 8 && free < 16);
    }

    // A free spot beside a column that reaches to the bottom of the view: the element lands
    // beside the column, where it was dropped, not at the top of the view.
    void aDropBesideAColumnStaysBesideIt()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const QRectF shown = w.shown();
        NodeItem *probe = w.scene.addNode(QStringLiteral("Pass"), QPointF(0, 0));
        const QSizeF size = probe->size();
        w.scene.removeNode(probe);
        const double columnLeft = shown.center().x();
        for (double y = shown.top() + 200; y < shown.bottom() + 400; y += size.height() + 10)
            w.scene.addNode(QStringLiteral("Pass"), QPointF(-60000, y))->setPos(QPointF(columnLeft, y));
        // Clear of the column, but nearer than the room a free position keeps.
        const QPointF point(columnLeft - GraphScene::sideRoom / 2 - size.width() / 2, shown.bottom() - 100);
        w.drop(w.view->mapFromScene(point), "Pass");
        NodeItem *node = w.scene.nodes().last();
        QVERIFY2(QLineF(node->sceneRectangle().center(), point).length() < GraphScene::sideRoom,
                 qPrintable(QStringLiteral("%1,%2").arg(node->pos().x()).arg(node->pos().y())));
    }

    // After an add, the keys act on the new element: the canvas has the focus, and no editor
    // and no search field keeps it.
    void theNewElementTakesTheKeys_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::newRow("double-click in the palette") << false;
        QTest::newRow("drop") << true;
    }
    void theNewElementTakesTheKeys()
    {
        QFETCH(bool, drop);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        NodeItem *kept = w.scene.addNode(QStringLiteral("Pass"), QPointF(0, 0));
        w.search->setFocus();
        QTest::keyClicks(w.search, QStringLiteral("Pa"));
        QTRY_VERIFY(w.search->hasFocus());
        if (drop)
            w.drop(w.view->viewport()->rect().center() + QPoint(150, 100), "Pass");
        else
            w.view->createNodeAtCenter(QStringLiteral("Pass"));
        QCOMPARE(w.scene.nodes().size(), 2);
        NodeItem *added = w.scene.nodes().last();
        QVERIFY(added->isSelected());
        QTRY_VERIFY(w.view->hasFocus());
        QCOMPARE(w.scene.focusItem(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(w.scene.nodes(), QList<NodeItem *> {kept});
        QCOMPARE(w.search->text(), QStringLiteral("Pa"));
    }
};

TEMBRIX_TEST(PlacementTest)
#include "tst_placement.moc"

#include "RecordingModel.h"
#include "support/TestRegistry.h"

#include "graph/GraphScene.h"
#include "graph/GraphView.h"
#include "graph/UndoHistory.h"
#include "graph/WireItem.h"

#include <QGraphicsPathItem>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace graph;

namespace {

RecordingModel *recording(NodeItem *node)
{
    return static_cast<RecordingModel *>(node->model());
}

QPointF port(NodeItem *node, PortType type, int index)
{
    return node->mapToScene(node->portPosition(type, index));
}

// Every scene signal and every input delivery in one list.
struct Fixture
{
    RecordingLog log;
    GraphScene scene {recordingRegistry(&log)};
    NodeItem *a = add("Source", "A", QPointF(0, 0));
    NodeItem *b = add("Source", "B", QPointF(0, 300));
    NodeItem *t = add("Join", "T", QPointF(400, 0));
    NodeItem *u = add("Pass", "U", QPointF(400, 300));

    Fixture()
    {
        recording(a)->setSourceValue(QByteArray("a"));
        recording(b)->setSourceValue(QByteArray("b"));
        QObject::connect(&scene, &GraphScene::nodeAdded, [this] { log.events << "nodeAdded"; });
        QObject::connect(&scene, &GraphScene::nodeRemoved, [this] { log.events << "nodeRemoved"; });
        QObject::connect(&scene, &GraphScene::wireAdded, [this] { log.events << "wireAdded"; });
        QObject::connect(&scene, &GraphScene::wireRemoved, [this] { log.events << "wireRemoved"; });
        QObject::connect(&scene, &GraphScene::nodeChanged, [this] { log.events << "nodeChanged"; });
        QObject::connect(&scene, &GraphScene::nodeMoved, [this] { log.events << "nodeMoved"; });
    }
    NodeItem *add(const QString &type, const QString &label, const QPointF &at)
    {
        NodeItem *node = scene.addNode(type, at);
        recording(node)->setLabel(label);
        return node;
    }
    int dragPaths() const
    {
        int count = 0;
        const auto all = scene.items();
        for (QGraphicsItem *item : all)
            count += qgraphicsitem_cast<QGraphicsPathItem *>(item) ? 1 : 0;
        return count;
    }
    void verifyIdle() const
    {
        QVERIFY(!scene.isDraggingWire());
        QVERIFY(!scene.dragPath());
        QVERIFY(!scene.hoverTarget());
        QCOMPARE(dragPaths(), 0);
        for (NodeItem *node : scene.nodes())
            QVERIFY(!node->highlightedPort());
    }
};

using Step = std::function<void(Fixture &)>;

} // namespace

Q_DECLARE_METATYPE(Step)

class WireDragTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outputToInputConnects()
    {
        Fixture f;
        f.scene.startWireDrag(f.a, PortRef {PortType::Out, 0}, port(f.a, PortType::Out, 0));
        QVERIFY(f.scene.isDraggingWire());
        QCOMPARE(f.dragPaths(), 1);
        QCOMPARE(f.scene.dragPath()->zValue(), 1e9);
        QCOMPARE(f.scene.dragPath()->pen().style(), Qt::DashLine);
        f.scene.updateWireDrag(port(f.t, PortType::In, 1) + QPointF(5, 5));
        QCOMPARE(f.scene.hoverTarget(), f.t);
        QCOMPARE(f.t->highlightedPort(), (std::optional<PortRef>(PortRef {PortType::In, 1})));
        // The path runs from the output to the pointer.
        QCOMPARE(f.scene.dragPath()->path().elementAt(0), port(f.a, PortType::Out, 0));
        f.scene.finishWireDrag(port(f.t, PortType::In, 1) + QPointF(5, 5));
        f.verifyIdle();
        QCOMPARE(f.scene.wires().size(), 1);
        QCOMPARE(f.scene.wireInto(f.t, 1)->from(), f.a);
        QCOMPARE(RecordingModel::text(f.t->model()->output(0)), QStringLiteral("-+a"));
    }

    void inputToOutputConnects()
    {
        Fixture f;
        f.scene.startWireDrag(f.u, PortRef {PortType::In, 0}, port(f.u, PortType::In, 0));
        f.scene.updateWireDrag(QPointF(-200, -200));
        // From an input the curve still runs from the output side (the pointer).
        QCOMPARE(f.scene.dragPath()->path().elementAt(0), QPointF(-200, -200));
        f.scene.finishWireDrag(port(f.b, PortType::Out, 0));
        f.verifyIdle();
        QCOMPARE(f.scene.wireInto(f.u, 0)->from(), f.b);
    }

    void dropTargets()
    {
        Fixture f;
        QVERIFY(f.scene.connectPorts(f.t, 0, f.u, 0));
        // Nothing under the pointer before a drag starts.
        QVERIFY(!f.scene.portUnder(port(f.t, PortType::In, 0)));
        f.scene.startWireDrag(f.u, PortRef {PortType::Out, 0}, port(f.u, PortType::Out, 0));
        // Same direction, own element and a cycle give nothing.
        QVERIFY(!f.scene.portUnder(port(f.a, PortType::Out, 0)));
        QVERIFY(!f.scene.portUnder(port(f.u, PortType::In, 0)));
        QVERIFY(!f.scene.portUnder(port(f.t, PortType::In, 1)));
        QVERIFY(!f.scene.portUnder(QPointF(2000, 2000)));
        f.scene.finishWireDrag(port(f.t, PortType::In, 1));
        QCOMPARE(f.scene.wires().size(), 1);
        f.verifyIdle();

        // Within 12 of a port centre counts, also outside the body.
        f.scene.startWireDrag(f.a, PortRef {PortType::Out, 0}, port(f.a, PortType::Out, 0));
        const auto hit = f.scene.portUnder(port(f.t, PortType::In, 0) + QPointF(-11, 0));
        QVERIFY(hit);
        QCOMPARE(hit->node, f.t);
        QVERIFY(!f.scene.portUnder(port(f.t, PortType::In, 0) + QPointF(-13, 0)));
        // The highlight follows from port to port and goes when leaving.
        f.scene.updateWireDrag(port(f.t, PortType::In, 0));
        QCOMPARE(f.t->highlightedPort()->index, 0);
        f.scene.updateWireDrag(port(f.t, PortType::In, 1));
        QCOMPARE(f.t->highlightedPort()->index, 1);
        f.scene.updateWireDrag(port(f.u, PortType::In, 0));
        QVERIFY(!f.t->highlightedPort());
        QCOMPARE(f.scene.hoverTarget(), f.u);
        f.scene.updateWireDrag(QPointF(-3000, 0));
        QVERIFY(!f.scene.hoverTarget());
        f.scene.finishWireDrag(QPointF(-3000, 0));
        f.verifyIdle();
    }

    void overlappingTargetsTheEarlierWins()
    {
        Fixture f;
        NodeItem *late = f.add("Pass", "L", f.u->pos());
        late->setZValue(10);
        f.scene.startWireDrag(f.a, PortRef {PortType::Out, 0}, QPointF());
        QCOMPARE(f.scene.portUnder(port(f.u, PortType::In, 0))->node, f.u);
        f.scene.finishWireDrag(QPointF(-5000, 0));
    }

    void liftedWireDroppedBackChangesNothing()
    {
        Fixture f;
        WireItem *wire = f.scene.connectPorts(f.a, 0, f.t, 1);
        QVERIFY(f.scene.connectPorts(f.b, 0, f.t, 0));
        UndoHistory history(&f.scene);
        QSignalSpy recorded(&history, &UndoHistory::changed);
        const QByteArray before = f.scene.save();
        f.log.events.clear();
        f.scene.startWireDrag(f.t, PortRef {PortType::In, 1}, port(f.t, PortType::In, 1));
        // Anchored at the source; the wire is out of sight and its input looks free.
        QVERIFY(!wire->isVisible());
        QVERIFY(!f.scene.isPortConnected(f.t, PortType::In, 1));
        QCOMPARE(f.scene.dragPath()->path().elementAt(0), port(f.a, PortType::Out, 0));
        f.scene.updateWireDrag(port(f.t, PortType::In, 1));
        f.scene.finishWireDrag(port(f.t, PortType::In, 1));
        f.verifyIdle();
        QVERIFY(f.log.events.isEmpty());
        QCOMPARE(f.scene.wires(), (QList<WireItem *> {wire, f.scene.wireInto(f.t, 0)}));
        QVERIFY(wire->isVisible());
        QVERIFY(f.scene.isPortConnected(f.t, PortType::In, 1));
        QCOMPARE(f.scene.save(), before);
        QVERIFY(!recorded.wait(400));
        QVERIFY(!history.canUndo());
    }

    void liftedWireMovesOrGoes_data()
    {
        QTest::addColumn<bool>("toOtherInput");
        QTest::newRow("dropped on another input") << true;
        QTest::newRow("dropped on empty canvas") << false;
    }
    void liftedWireMovesOrGoes()
    {
        QFETCH(bool, toOtherInput);
        Fixture f;
        QVERIFY(f.scene.connectPorts(f.a, 0, f.t, 1));
        const QPointF drop = toOtherInput ? port(f.u, PortType::In, 0) : QPointF(-4000, -4000);
        f.scene.startWireDrag(f.t, PortRef {PortType::In, 1}, port(f.t, PortType::In, 1));
        f.scene.finishWireDrag(drop);
        f.verifyIdle();
        QVERIFY(!f.scene.wireInto(f.t, 1));
        QCOMPARE(RecordingModel::text(f.t->model()->output(0)), QStringLiteral("-"));
        QCOMPARE(f.scene.wires().size(), toOtherInput ? 1 : 0);
        if (toOtherInput)
            QCOMPARE(f.scene.wireInto(f.u, 0)->from(), f.a);
    }

    // The element that loses its wire grows (a status strip); its neighbour
    // below stays where it is.
    void liftingAWireNeverPushesNeighbours()
    {
        Fixture f;
        recording(f.u)->setOption("strict", true);
        QVERIFY(f.scene.connectPorts(f.a, 0, f.u, 0));
        const double height = f.u->size().height();
        NodeItem *below = f.add("Pass", "N", f.u->pos() + QPointF(0, height + 10));
        const QPointF where = below->pos();
        f.scene.startWireDrag(f.u, PortRef {PortType::In, 0}, port(f.u, PortType::In, 0));
        f.scene.finishWireDrag(QPointF(-4000, -4000));
        QCOMPARE(f.u->size().height(), height + 24);
        QCOMPARE(below->pos(), where);
    }

    void removalDuringADragEndsIt_data()
    {
        QTest::addColumn<Step>("remove");
        QTest::addColumn<bool>("fromInput");
        QTest::newRow("source deleted") << Step([](Fixture &f) { f.scene.removeNode(f.a); }) << false;
        QTest::newRow("source selected and deleted") << Step([](Fixture &f) {
            f.a->setSelected(true);
            f.scene.deleteSelected();
        }) << false;
        QTest::newRow("lifted wire's source deleted")
            << Step([](Fixture &f) { f.scene.removeNode(f.a); }) << true;
        QTest::newRow("lifted wire's target deleted")
            << Step([](Fixture &f) { f.scene.removeNode(f.t); }) << true;
        QTest::newRow("source deleted behind the scene's back")
            << Step([](Fixture &f) { delete f.a; }) << false;
        QTest::newRow("cleared") << Step([](Fixture &f) { f.scene.clear(); }) << true;
        QTest::newRow("cleared through the base class")
            << Step([](Fixture &f) { static_cast<QGraphicsScene &>(f.scene).clear(); }) << true;
        QTest::newRow("drag path deleted") << Step([](Fixture &f) { delete f.scene.dragPath(); }) << true;
        QTest::newRow("undone") << Step([](Fixture &f) {
            UndoHistory history(&f.scene);
            f.scene.addNode("Pass", QPointF(0, 900));
            history.undo();
        }) << false;
    }
    void removalDuringADragEndsIt()
    {
        QFETCH(Step, remove);
        QFETCH(bool, fromInput);
        Fixture f;
        QVERIFY(f.scene.connectPorts(f.a, 0, f.t, 1));
        if (fromInput)
            f.scene.startWireDrag(f.t, PortRef {PortType::In, 1}, port(f.t, PortType::In, 1));
        else
            f.scene.startWireDrag(f.a, PortRef {PortType::Out, 0}, port(f.a, PortType::Out, 0));
        f.scene.updateWireDrag(port(f.u, PortType::In, 0));
        remove(f);
        f.verifyIdle();
        const qsizetype wires = f.scene.wires().size();
        f.scene.updateWireDrag(QPointF(1, 1));
        f.scene.finishWireDrag(f.scene.nodes().isEmpty() ? QPointF()
                                                         : port(f.scene.nodes().last(), PortType::In, 0));
        f.verifyIdle();
        QCOMPARE(f.scene.wires().size(), wires);
    }

    void removingTheHoverTargetForgetsIt()
    {
        Fixture f;
        f.scene.startWireDrag(f.a, PortRef {PortType::Out, 0}, QPointF());
        f.scene.updateWireDrag(port(f.u, PortType::In, 0));
        QCOMPARE(f.scene.hoverTarget(), f.u);
        f.scene.removeNode(f.u);
        QVERIFY(!f.scene.hoverTarget());
        QVERIFY(f.scene.isDraggingWire());
        f.scene.finishWireDrag(port(f.t, PortType::In, 0));
        f.verifyIdle();
        QCOMPARE(f.scene.wireInto(f.t, 0)->from(), f.a);
    }

    // The same drag made with the mouse on a view.
    void mouseDragOnTheCanvas()
    {
        Fixture f;
        GraphView view(&f.scene);
        view.resize(1000, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto at = [&](const QPointF &scenePoint) { return view.mapFromScene(scenePoint); };
        QTest::mousePress(view.viewport(), Qt::LeftButton, {},
                          at(port(f.a, PortType::Out, 0) + QPointF(4, 0)));
        QVERIFY(f.scene.isDraggingWire());
        QVERIFY(f.a->isDraggingWire());
        QVERIFY(!f.a->isSelected()); // a press on a port does not select
        QTest::mouseMove(view.viewport(), at(port(f.u, PortType::In, 0)));
        QCOMPARE(f.scene.hoverTarget(), f.u);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(port(f.u, PortType::In, 0)));
        f.verifyIdle();
        QVERIFY(!f.a->isDraggingWire());
        QCOMPARE(f.scene.wireInto(f.u, 0)->from(), f.a);
    }
};

TEMBRIX_TEST(WireDragTest)
#include "tst_wiredrag.moc"

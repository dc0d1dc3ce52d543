#include "RecordingModel.h"

#include "graph/GraphScene.h"
#include "graph/WireItem.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QtTest>

using namespace graph;

class ItemsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wireHandles_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<double>("handle");
        QTest::newRow("200 apart") << QPointF(0, 0) << QPointF(200, 0) << 100.0;
        QTest::newRow("50 apart") << QPointF(0, 0) << QPointF(50, 0) << 40.0;
        QTest::newRow("target to the left") << QPointF(300, 10) << QPointF(0, 50) << 150.0;
        QTest::newRow("target slightly left") << QPointF(30, 0) << QPointF(0, 90) << 40.0;
    }
    void wireHandles()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(double, handle);
        const QPainterPath path = wirePath(start, end);
        QCOMPARE(path.elementCount(), 4); // move, then one cubic: two controls and the end
        QCOMPARE(QPointF(path.elementAt(0)), start);
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(start.x() + handle, start.y()));
        QCOMPARE(QPointF(path.elementAt(2)), QPointF(end.x() - handle, end.y()));
        QCOMPARE(QPointF(path.elementAt(3)), end);
    }

    void layoutSizes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("height");
        QTest::newRow("one row") << "Pass" << 24.0 + 33;
        QTest::newRow("three inputs") << "Sink" << 72.0 + 33;
        QTest::newRow("two outputs") << "Fan" << 48.0 + 33;
    }
    void layoutSizes()
    {
        QFETCH(QString, type);
        QFETCH(double, height);
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *node = scene.addNode(type, QPointF());
        QCOMPARE(node->size().height(), height);
        QFont title;
        title.setPixelSize(13);
        title.setWeight(QFont::Bold);
        QVERIFY(node->size().width() >= std::max(90.0, QFontMetricsF(title).horizontalAdvance(type) + 104) - 0.001);
        QCOMPARE(node->portPosition(PortType::Out, 0), QPointF(node->size().width(), 40));
        QCOMPARE(node->portPosition(PortType::In, 5), QPointF(0, 5.5 * 24 + 28));
    }

    void portAtPrefersInputs()
    {
        RecordingLog log;
        GraphScene scene(recordingRegistry(&log));
        NodeItem *node = scene.addNode("Pass", QPointF());
        const double width = node->size().width();
        QCOMPARE(node->portAt(QPointF(3, 40), 8), (std::optional<PortRef>(PortRef{PortType::In, 0})));
        QCOMPARE(node->portAt(QPointF(width - 3, 45), 8), (std::optional<PortRef>(PortRef{PortType::Out, 0})));
        QVERIFY(!node->portAt(QPointF(width / 2, 40), 8));
        QVERIFY(!node->portAt(QPointF(0, 64), 8)); // a second input row does not exist
        // Radius large enough to reach both sides: the input wins.
        QCOMPARE(node->portAt(QPointF(width / 2, 40), width), (std::optional<PortRef>(PortRef{PortType::In, 0})));
    }

    void flagSettersIgnoreTheCurrentValue()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *node = scene.addNode("Pass", QPointF());
        QSignalSpy changed(&scene, &GraphScene::nodeChanged);
        QSignalSpy moved(&scene, &GraphScene::nodeMoved);
        node->setHiddenInDiagram(false);
        node->setCollapsed(false);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(moved.count(), 0);
        node->setHiddenInDiagram(true);
        QCOMPARE(changed.count(), 1);
        QVERIFY(node->isHiddenInDiagram());
        node->setCollapsed(true);
        QCOMPARE(moved.count(), 1); // relayout
    }

    void wiresFollowTheirElements()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *a = scene.addNode("Source", QPointF(0, 0));
        NodeItem *b = scene.addNode("Pass", QPointF(400, 100));
        WireItem *wire = scene.connectPorts(a, 0, b, 0);
        b->setPos(600, 300);
        QCOMPARE(wire->path().currentPosition(), QPointF(600, 340));
        QCOMPARE(wire->zValue(), -1.0);
    }

    void freePositionMovesDown()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *a = scene.addNode("Pass", QPointF(0, 0));
        NodeItem *b = scene.addNode("Pass", QPointF(2000, 0));
        QCOMPARE(scene.freePosition(b, QPointF(5000, 5000)), QPointF(5000, 5000));
        const QPointF free = scene.freePosition(b, QPointF(10, 10));
        QCOMPARE(free, QPointF(10, a->size().height() + 24));
    }
};

QTEST_MAIN(ItemsTest)
#include "tst_items.moc"

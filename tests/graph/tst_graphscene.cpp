#include "RecordingModel.h"
#include "support/TestRegistry.h"

#include "graph/GraphScene.h"
#include "graph/WireItem.h"

#include <QtTest>

#include <cmath>
#include <functional>

using namespace graph;

namespace {

// A scene over the recording models whose signals land in the same log as the
// models' inputs, so one list shows the order of everything.
struct Fixture
{
    RecordingLog log;
    GraphScene scene {recordingRegistry(&log)};

    Fixture()
    {
        QObject::connect(&scene, &GraphScene::nodeAdded,
                         [this](NodeItem *n) { log.events << "nodeAdded " + label(n); });
        QObject::connect(&scene, &GraphScene::nodeRemoved,
                         [this](const QUuid &) { log.events << "nodeRemoved"; });
        QObject::connect(&scene, &GraphScene::wireAdded, [this](WireItem *w) {
            log.events << QStringLiteral("wireAdded %1>%2").arg(label(w->from()), label(w->to()));
        });
        QObject::connect(&scene, &GraphScene::wireRemoved, [this] { log.events << "wireRemoved"; });
        QObject::connect(&scene, &GraphScene::nodeChanged,
                         [this](NodeItem *n) { log.events << "nodeChanged " + label(n); });
    }

    NodeItem *add(const QString &type, const QString &name)
    {
        NodeItem *node = scene.addNode(type, QPointF(scene.nodes().size() * 300, 0));
        model(node)->setLabel(name);
        node->setData(0, name);
        return node;
    }
    static RecordingModel *model(NodeItem *node) { return static_cast<RecordingModel *>(node->model()); }
    static QString label(NodeItem *node) { return node->data(0).toString(); }
    static QString value(NodeItem *node, int port = 0)
    {
        return RecordingModel::text(node->model()->output(port));
    }
    void reset()
    {
        log.events.clear();
        log.evaluations = 0;
    }
};

using SceneEdit = std::function<void(GraphScene &)>;
using Placing = std::function<NodeItem *(GraphScene &)>;

} // namespace

Q_DECLARE_METATYPE(SceneEdit)
Q_DECLARE_METATYPE(Placing)

class GraphSceneTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void connectDeliversThenAnnounces()
    {
        Fixture f;
        NodeItem *a = f.add("Source", "A");
        NodeItem *b = f.add("Pass", "B");
        Fixture::model(a)->setSourceValue(QByteArray("x"));
        f.reset();
        WireItem *wire = f.scene.connectPorts(a, 0, b, 0);
        QVERIFY(wire);
        QCOMPARE(f.log.events, (QStringList {"B.in0=x", "nodeChanged B", "wireAdded A>B"}));
        QCOMPARE(Fixture::value(b), QStringLiteral("x"));

        // The same wire again changes nothing and says nothing.
        f.reset();
        QCOMPARE(f.scene.connectPorts(a, 0, b, 0), wire);
        QVERIFY(f.log.events.isEmpty());
        QCOMPARE(f.scene.wires().size(), 1);
    }

    void replacingAWireIntoAnOccupiedInput()
    {
        Fixture f;
        NodeItem *a = f.add("Source", "A");
        NodeItem *c = f.add("Source", "C");
        NodeItem *b = f.add("Pass", "B");
        Fixture::model(a)->setSourceValue(QByteArray("a"));
        Fixture::model(c)->setSourceValue(QByteArray("c"));
        QVERIFY(f.scene.connectPorts(a, 0, b, 0));
        f.reset();
        QVERIFY(f.scene.connectPorts(c, 0, b, 0));
        QCOMPARE(f.log.events,
                 (QStringList {"B.in0=-", "nodeChanged B", "wireRemoved", "B.in0=c", "nodeChanged B",
                               "wireAdded C>B"}));
        QCOMPARE(f.scene.wires().size(), 1);
        QCOMPARE(f.scene.wireInto(b, 0)->from(), c);
        QVERIFY(!f.scene.isPortConnected(a, PortType::Out, 0));
    }

    void graphRules_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("outIndex");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("inIndex");
        QTest::addColumn<bool>("allowed");
        // Existing wires: A>B, B>C. J has two inputs.
        QTest::newRow("self wire") << "B" << 0 << "B" << 0 << false;
        QTest::newRow("negative output") << "A" << -1 << "J" << 0 << false;
        QTest::newRow("output = count") << "A" << 1 << "J" << 0 << false;
        QTest::newRow("negative input") << "A" << 0 << "J" << -1 << false;
        QTest::newRow("input = count") << "A" << 0 << "J" << 2 << false;
        QTest::newRow("closes a cycle") << "C" << 0 << "A" << 0 << false;
        QTest::newRow("closes a short cycle") << "C" << 0 << "B" << 0 << false;
        QTest::newRow("sibling allowed, replacing B>C") << "A" << 0 << "C" << 0 << true;
        QTest::newRow("last input allowed") << "C" << 0 << "J" << 1 << true;
    }
    void graphRules()
    {
        QFETCH(QString, from);
        QFETCH(int, outIndex);
        QFETCH(QString, to);
        QFETCH(int, inIndex);
        QFETCH(bool, allowed);
        Fixture f;
        QHash<QString, NodeItem *> n {{"A", f.add("Pass", "A")},
                                      {"B", f.add("Pass", "B")},
                                      {"C", f.add("Pass", "C")},
                                      {"J", f.add("Join", "J")}};
        QVERIFY(f.scene.connectPorts(n["A"], 0, n["B"], 0));
        QVERIFY(f.scene.connectPorts(n["B"], 0, n["C"], 0));
        f.reset();
        WireItem *wire = f.scene.connectPorts(n[from], outIndex, n[to], inIndex);
        QCOMPARE(wire != nullptr, allowed);
        if (allowed) {
            QCOMPARE(f.scene.wireInto(n[to], inIndex), wire);
            QVERIFY(f.scene.wires().contains(wire));
        } else {
            QCOMPARE(f.scene.wires().size(), 2);
            QVERIFY(f.log.events.isEmpty());
        }
        QVERIFY(!f.scene.connectPorts(nullptr, 0, n["A"], 0));
        QVERIFY(!f.scene.connectPorts(n["A"], 0, nullptr, 0));
    }

    // S feeds L and R, both feed the join J: J must see both new values and
    // evaluate once per changed input wire, after both arrived.
    void diamondEvaluatesEachElementOncePerChangedWire()
    {
        Fixture f;
        NodeItem *s = f.add("Source", "S");
        NodeItem *l = f.add("Pass", "L");
        NodeItem *r = f.add("Pass", "R");
        NodeItem *j = f.add("Join", "J");
        QVERIFY(f.scene.connectPorts(s, 0, l, 0));
        QVERIFY(f.scene.connectPorts(s, 0, r, 0));
        QVERIFY(f.scene.connectPorts(l, 0, j, 0));
        QVERIFY(f.scene.connectPorts(r, 0, j, 1));
        f.reset();
        Fixture::model(s)->setSourceValue(QByteArray("v"));
        QCOMPARE(Fixture::value(j), QStringLiteral("v"));
        QCOMPARE(f.log.evaluations, 1 + 1 + 1 + 2);
        // Downstream elements are announced before the ones that fed them.
        const QStringList changed = f.log.events.filter("nodeChanged");
        QCOMPARE(changed.first(), QStringLiteral("nodeChanged J"));
        QCOMPARE(changed.last(), QStringLiteral("nodeChanged S"));
        QCOMPARE(changed.size(), 4);
        // J's outputs go on only after both of its inputs arrived.
        QVERIFY(f.log.events.indexOf("J.in1=v") > f.log.events.indexOf("J.in0=v"));
    }

    void stackedDiamondsStayLinear()
    {
        Fixture f;
        NodeItem *head = f.add("Source", "S");
        NodeItem *top = head;
        const int depth = 25;
        for (int i = 0; i < depth; ++i) {
            NodeItem *l = f.add("Pass", QStringLiteral("L%1").arg(i));
            NodeItem *r = f.add("Pass", QStringLiteral("R%1").arg(i));
            NodeItem *j = f.add("Join", QStringLiteral("J%1").arg(i));
            QVERIFY(f.scene.connectPorts(top, 0, l, 0));
            QVERIFY(f.scene.connectPorts(top, 0, r, 0));
            QVERIFY(f.scene.connectPorts(l, 0, j, 0));
            QVERIFY(f.scene.connectPorts(r, 0, j, 1));
            top = j;
        }
        f.reset();
        Fixture::model(head)->setSourceValue(QByteArray("v"));
        // Per diamond: L and R once each, J once per input wire.
        QCOMPARE(f.log.evaluations, 1 + depth * 4);
        QCOMPARE(Fixture::value(top), QStringLiteral("v"));
    }

    void longChainDoesNotRecurse()
    {
        Fixture f;
        NodeItem *head = f.add("Source", "S");
        NodeItem *last = head;
        for (int i = 0; i < 5000; ++i) {
            NodeItem *next = f.add("Pass", QString());
            QVERIFY(f.scene.connectPorts(last, 0, next, 0));
            last = next;
        }
        f.reset();
        Fixture::model(head)->setSourceValue(QByteArray("deep"));
        QCOMPARE(Fixture::value(last), QStringLiteral("deep"));
        QCOMPARE(f.log.evaluations, 5001);
    }

    void removingAnElement()
    {
        Fixture f;
        NodeItem *a = f.add("Source", "A");
        NodeItem *b = f.add("Source", "B");
        NodeItem *mid = f.add("Join", "M");
        NodeItem *out = f.add("Pass", "O");
        Fixture::model(a)->setSourceValue(QByteArray("a"));
        Fixture::model(b)->setSourceValue(QByteArray("b"));
        QVERIFY(f.scene.connectPorts(a, 0, mid, 0));
        QVERIFY(f.scene.connectPorts(b, 0, mid, 1));
        QVERIFY(f.scene.connectPorts(mid, 0, out, 0));
        const int midEvaluations = Fixture::model(mid)->evaluations();
        QCOMPARE(Fixture::value(out), QStringLiteral("a+b"));
        f.reset();
        const QUuid id = mid->id();
        f.scene.removeNode(mid);
        // The removed element never recomputes; the survivor hears "no value".
        QCOMPARE(f.log.events,
                 (QStringList {"wireRemoved", "wireRemoved", "O.in0=-", "nodeChanged O", "wireRemoved",
                               "nodeRemoved"}));
        Q_UNUSED(midEvaluations);
        QVERIFY(!f.scene.nodeById(id));
        QCOMPARE(f.scene.nodes(), (QList<NodeItem *> {a, b, out}));
        QVERIFY(f.scene.wires().isEmpty());
        QCOMPARE(Fixture::value(out), QStringLiteral("-"));
        f.scene.removeNode(nullptr);
    }

    // B grows (a status strip) when it loses its input; the element below it stays.
    void removingAnElementNeverPushesNeighbours()
    {
        Fixture f;
        NodeItem *a = f.add("Source", "A");
        NodeItem *b = f.add("Pass", "B");
        Fixture::model(a)->setSourceValue(QByteArray("x"));
        Fixture::model(b)->setOption("strict", true);
        QVERIFY(f.scene.connectPorts(a, 0, b, 0));
        const double height = b->size().height();
        NodeItem *below = f.scene.addNode("Pass", b->pos() + QPointF(0, height + 10));
        const QPointF where = below->pos();
        f.scene.removeNode(a);
        QCOMPARE(b->size().height(), height + 24);
        QCOMPARE(below->pos(), where);
    }

    void clearTouchesNoModel()
    {
        Fixture f;
        NodeItem *a = f.add("Source", "A");
        NodeItem *b = f.add("Pass", "B");
        NodeItem *c = f.add("Pass", "C");
        QVERIFY(f.scene.connectPorts(a, 0, b, 0));
        QVERIFY(f.scene.connectPorts(b, 0, c, 0));
        f.scene.setSceneData("diagramOffsets", QJsonObject {{"x", 1}});
        QSignalSpy dataSpy(&f.scene, &GraphScene::sceneDataChanged);
        f.reset();
        f.scene.clear();
        QCOMPARE(f.log.evaluations, 0);
        QCOMPARE(f.log.events.filter("nodeRemoved").size(), 3);
        QCOMPARE(f.log.events.filter("wireRemoved").size(), 2);
        QVERIFY(f.scene.nodes().isEmpty());
        QVERIFY(f.scene.sceneData().isEmpty());
        QCOMPARE(dataSpy.count(), 0);
    }

    void removingAGoneWireDoesNothing()
    {
        Fixture f;
        NodeItem *a = f.add("Source", "A");
        NodeItem *b = f.add("Pass", "B");
        WireItem *wire = f.scene.connectPorts(a, 0, b, 0);
        f.scene.removeWire(wire);
        f.reset();
        // The pointer is stale: it is compared, never followed.
        f.scene.removeWire(wire);
        f.scene.transmit(wire);
        QVERIFY(f.log.events.isEmpty());
        QVERIFY(f.scene.wires().isEmpty());
    }

    // Items that leave by the base class's own ways leave the scene's lists too.
    void itemsLeavingBehindTheScenesBack_data()
    {
        QTest::addColumn<SceneEdit>("remove");
        QTest::addColumn<int>("nodes");
        QTest::addColumn<int>("wires");
        QTest::addColumn<QString>("lastInput"); // what C received last

        auto middle = [](GraphScene &s) { return s.nodes().at(1); };
        QTest::newRow("QGraphicsScene::clear by name")
            << SceneEdit([](GraphScene &s) { s.QGraphicsScene::clear(); }) << 0 << 0 << QString();
        QTest::newRow("clear through the base class")
            << SceneEdit([](GraphScene &s) { static_cast<QGraphicsScene &>(s).clear(); }) << 0 << 0
            << QString();
        QTest::newRow("an element taken out") << SceneEdit([middle](GraphScene &s) {
            NodeItem *node = middle(s);
            static_cast<QGraphicsScene &>(s).removeItem(node);
            delete node;
        }) << 2 << 0 << "C.in0=-";
        QTest::newRow("an element deleted")
            << SceneEdit([middle](GraphScene &s) { delete middle(s); }) << 2 << 0 << "C.in0=-";
        QTest::newRow("a wire taken out") << SceneEdit([](GraphScene &s) {
            WireItem *wire = s.wires().last();
            static_cast<QGraphicsScene &>(s).removeItem(wire);
            delete wire;
        }) << 3 << 1 << "C.in0=-";
        QTest::newRow("a wire deleted")
            << SceneEdit([](GraphScene &s) { delete s.wires().last(); }) << 3 << 1 << "C.in0=-";
    }
    void itemsLeavingBehindTheScenesBack()
    {
        QFETCH(SceneEdit, remove);
        QFETCH(int, nodes);
        QFETCH(int, wires);
        QFETCH(QString, lastInput);
        Fixture f;
        NodeItem *a = f.add("Source", "A");
        NodeItem *b = f.add("Pass", "B");
        NodeItem *c = f.add("Pass", "C");
        Fixture::model(a)->setSourceValue(QByteArray("x"));
        QVERIFY(f.scene.connectPorts(a, 0, b, 0));
        QVERIFY(f.scene.connectPorts(b, 0, c, 0));
        f.reset();
        remove(f.scene);

        QCOMPARE(f.scene.nodes().size(), nodes);
        QCOMPARE(f.scene.wires().size(), wires);
        const auto items = f.scene.items();
        for (NodeItem *node : f.scene.nodes()) {
            QVERIFY(items.contains(node));
            QCOMPARE(f.scene.nodeById(node->id()), node);
        }
        for (WireItem *wire : f.scene.wires())
            QVERIFY(items.contains(wire));
        QCOMPARE(f.log.events.filter("nodeRemoved").size(), 3 - nodes);
        QCOMPARE(f.log.events.filter("wireRemoved").size(), 2 - wires);
        const QStringList inputs = f.log.events.filter(QRegularExpression("^C\\.in"));
        if (!lastInput.isEmpty())
            QCOMPARE(inputs.last(), lastInput);

        // What the scene holds still saves, loads and edits.
        const QByteArray text = f.scene.save();
        GraphScene copy(recordingRegistry(nullptr));
        QCOMPARE(copy.load(text), QStringList());
        QCOMPARE(copy.save(), text);
        f.scene.clear();
        QVERIFY(f.scene.items().isEmpty());
    }

    void positionsStayOnTheCanvas_data()
    {
        QTest::addColumn<Placing>("place");
        QTest::addColumn<QPointF>("expected");

        QTest::newRow("set beyond two edges") << Placing([](GraphScene &s) {
            NodeItem *node = s.addNode("Pass", QPointF());
            node->setPos(1e6, -1e6);
            return node;
        }) << QPointF(50000, -50000);
        QTest::newRow("moved far") << Placing([](GraphScene &s) {
            NodeItem *node = s.addNode("Pass", QPointF(-49000, 49000));
            node->moveBy(-5000, 5000);
            return node;
        }) << QPointF(-50000, 50000);
        QTest::newRow("not a number") << Placing([](GraphScene &s) {
            NodeItem *node = s.addNode("Pass", QPointF());
            node->setPos(std::nan(""), 10);
            return node;
        }) << QPointF(0, 10);
        QTest::newRow("added beyond the edge")
            << Placing([](GraphScene &s) { return s.addNode("Pass", QPointF(70000, 0)); })
            << QPointF(50000, 0);
        // The neighbour on the left grows and pushes it to the right, past the edge.
        QTest::newRow("pushed by a neighbour") << Placing([](GraphScene &s) {
            NodeItem *pushed = s.addNode("Pass", QPointF(49995, 0));
            NodeItem *grower = s.addNode("Pass", QPointF(49995 - 30 - pushed->size().width(), 0));
            Fixture::model(grower)->setOption("rows", 4);
            return pushed;
        }) << QPointF(50000, 0);
    }
    void positionsStayOnTheCanvas()
    {
        QFETCH(Placing, place);
        QFETCH(QPointF, expected);
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *node = place(scene);
        QCOMPARE(node->pos(), expected);
        // The scene's own project loads whole again.
        const QByteArray text = scene.save();
        GraphScene copy(recordingRegistry(nullptr));
        QCOMPARE(copy.load(text), QStringList());
        QCOMPARE(copy.save(), text);
    }

    void deleteSelectedRemovesWiresFirst()
    {
        Fixture f;
        NodeItem *a = f.add("Source", "A");
        NodeItem *b = f.add("Pass", "B");
        NodeItem *c = f.add("Pass", "C");
        WireItem *ab = f.scene.connectPorts(a, 0, b, 0);
        QVERIFY(f.scene.connectPorts(b, 0, c, 0));
        ab->setSelected(true);
        a->setSelected(true);
        b->setSelected(true);
        f.reset();
        f.scene.deleteSelected();
        QCOMPARE(f.scene.nodes(), QList<NodeItem *> {c});
        QVERIFY(f.scene.wires().isEmpty());
        QCOMPARE(f.log.events.filter("wireRemoved").size(), 2);
        QCOMPARE(f.log.events.filter("nodeRemoved").size(), 2);
    }

    void itemTypesAreDistinct()
    {
        Fixture f;
        NodeItem *a = f.add("Source", "A");
        NodeItem *b = f.add("Pass", "B");
        WireItem *wire = f.scene.connectPorts(a, 0, b, 0);
        QGraphicsItem *asItem = wire;
        QVERIFY(!qgraphicsitem_cast<NodeItem *>(asItem));
        QCOMPARE(qgraphicsitem_cast<WireItem *>(asItem), wire);
        asItem = a;
        QVERIFY(!qgraphicsitem_cast<WireItem *>(asItem));
        QCOMPARE(qgraphicsitem_cast<NodeItem *>(asItem), a);
    }

    void addNodeMovesBeforeAnnouncing()
    {
        Fixture f;
        QStringList order;
        QObject::connect(&f.scene, &GraphScene::nodeMoved, [&] { order << "moved"; });
        QObject::connect(&f.scene, &GraphScene::nodeAdded, [&] { order << "added"; });
        QVERIFY(!f.scene.addNode("Unknown", QPointF()));
        QVERIFY(order.isEmpty());
        NodeItem *node = f.scene.addNode("Pass", QPointF(10, 20));
        QCOMPARE(order, (QStringList {"moved", "added"}));
        QCOMPARE(node->pos(), QPointF(10, 20));
        QVERIFY(!node->id().isNull());
    }

    void duplicateIds()
    {
        Fixture f;
        const QUuid id = QUuid::createUuid();
        NodeItem *first = f.scene.addNode("Pass", QPointF(), id);
        NodeItem *second = f.scene.addNode("Pass", QPointF(500, 0), id);
        QCOMPARE(f.scene.nodeById(id), second);
        f.scene.removeNode(second);
        QCOMPARE(f.scene.nodeById(id), first);
        NodeItem *third = f.scene.addNode("Pass", QPointF(900, 0), id);
        f.scene.removeNode(first);
        QCOMPARE(f.scene.nodeById(id), third);
        f.scene.removeNode(third);
        QVERIFY(!f.scene.nodeById(id));
    }

    void sceneData_data()
    {
        QTest::addColumn<QJsonValue>("before");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("emitted");
        const QJsonValue absent(QJsonValue::Undefined);
        QTest::newRow("empty object, absent") << absent << QJsonValue(QJsonObject()) << false << 0;
        QTest::newRow("null, absent") << absent << QJsonValue() << false << 0;
        QTest::newRow("empty object removes") << QJsonValue(1) << QJsonValue(QJsonObject()) << false << 1;
        QTest::newRow("undefined removes") << QJsonValue("x") << absent << false << 1;
        QTest::newRow("same value") << QJsonValue(5) << QJsonValue(5) << true << 0;
        QTest::newRow("new value") << QJsonValue(5) << QJsonValue(6) << true << 1;
        QTest::newRow("empty array is stored") << absent << QJsonValue(QJsonArray()) << true << 1;
        QTest::newRow("empty string is stored") << absent << QJsonValue(QString()) << true << 1;
        QTest::newRow("zero is stored") << absent << QJsonValue(0) << true << 1;
        QTest::newRow("false is stored") << absent << QJsonValue(false) << true << 1;
    }
    void sceneData()
    {
        QFETCH(QJsonValue, before);
        QFETCH(QJsonValue, value);
        QFETCH(bool, stored);
        QFETCH(int, emitted);
        Fixture f;
        if (!before.isUndefined())
            f.scene.setSceneData("key", before);
        QSignalSpy spy(&f.scene, &GraphScene::sceneDataChanged);
        f.scene.setSceneData("key", value);
        QCOMPARE(spy.count(), emitted);
        QCOMPARE(f.scene.sceneData().contains("key"), stored);
        if (stored)
            QCOMPARE(f.scene.sceneData().value("key"), value);
    }

    void wireLookups()
    {
        Fixture f;
        NodeItem *fan = f.add("Fan", "F");
        NodeItem *join = f.add("Join", "J");
        WireItem *second = f.scene.connectPorts(fan, 1, join, 1);
        QVERIFY(second);
        QCOMPARE(f.scene.wireInto(join, 1), second);
        QVERIFY(!f.scene.wireInto(join, 0));
        QVERIFY(f.scene.isPortConnected(fan, PortType::Out, 1));
        QVERIFY(!f.scene.isPortConnected(fan, PortType::Out, 0));
        QVERIFY(f.scene.isPortConnected(join, PortType::In, 1));
        QVERIFY(!f.scene.isPortConnected(join, PortType::In, 0));
        QVERIFY(f.scene.reaches(fan, join));
        QVERIFY(!f.scene.reaches(join, fan));
    }
};

TEMBRIX_TEST(GraphSceneTest)
#include "tst_graphscene.moc"

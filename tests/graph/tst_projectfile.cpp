#include "RecordingModel.h"
#include "support/TestRegistry.h"

#include "graph/GraphScene.h"
#include "graph/ProjectFile.h"
#include "graph/WireItem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <random>

using namespace graph;

namespace {

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject element(const QString &id, const QString &type, double x, double y,
                    const QJsonObject &extra = QJsonObject())
{
    QJsonObject model {{"name", type}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        model.insert(it.key(), it.value());
    return QJsonObject {{"id", id}, {"model", model}, {"position", QJsonObject {{"x", x}, {"y", y}}}};
}

QJsonObject wire(const QString &out, const QJsonValue &outIndex, const QString &in, const QJsonValue &inIndex)
{
    return QJsonObject {{"out_id", out}, {"out_index", outIndex}, {"in_id", in}, {"in_index", inIndex}};
}

const QString idA = QStringLiteral("{00000000-0000-0000-0000-00000000000a}");
const QString idB = QStringLiteral("{00000000-0000-0000-0000-00000000000b}");
const QString idC = QStringLiteral("{00000000-0000-0000-0000-00000000000c}");
const QString idD = QStringLiteral("{00000000-0000-0000-0000-00000000000d}");
const QString idE = QStringLiteral("{00000000-0000-0000-0000-00000000000e}");

// Three elements in a row, A feeding B feeding C.
QJsonObject chain()
{
    return QJsonObject {
        {"nodes",
         QJsonArray {element(idA, "Source", 0, 0), element(idB, "Pass", 300, 0),
                     element(idC, "Pass", 600, 0)}},
        {"connections", QJsonArray {wire(idA, 0, idB, 0), wire(idB, 0, idC, 0)}},
    };
}

QJsonObject with(QJsonObject base, const QString &key, const QJsonValue &value)
{
    base.insert(key, value);
    return base;
}

QJsonObject withNode(QJsonObject base, const QJsonObject &node)
{
    QJsonArray nodes = base.value("nodes").toArray();
    nodes.append(node);
    base.insert("nodes", nodes);
    return base;
}

QJsonObject withWire(QJsonObject base, const QJsonObject &connection)
{
    QJsonArray connections = base.value("connections").toArray();
    connections.append(connection);
    base.insert("connections", connections);
    return base;
}

RecordingModel *recording(NodeItem *node)
{
    return static_cast<RecordingModel *>(node->model());
}

} // namespace

Q_DECLARE_METATYPE(QList<QList<int>>)

class ProjectFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptySceneSavesTwoEmptyLists()
    {
        GraphScene scene(recordingRegistry(nullptr));
        const QJsonObject root = QJsonDocument::fromJson(scene.save()).object();
        QCOMPARE(root.keys(), (QStringList {"connections", "nodes"}));
        QVERIFY(root.value("nodes").toArray().isEmpty());
        QVERIFY(root.value("connections").toArray().isEmpty());
    }

    void savedForm()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *a = scene.addNode("Source", QPointF(1.5, -2.25));
        NodeItem *b = scene.addNode("Fan", QPointF(400, 0));
        NodeItem *c = scene.addNode("Join", QPointF(800, 0));
        QVERIFY(scene.connectPorts(b, 1, c, 1));
        QVERIFY(scene.connectPorts(a, 0, b, 0));
        b->setCollapsed(true);
        c->setHiddenInDiagram(true);
        scene.setSceneData("diagramOffsets", QJsonObject {{"k", 3}});

        const QByteArray text = scene.save();
        QCOMPARE(scene.save(), text);
        QVERIFY(text.contains("\n    \"nodes\"")); // indented form
        const QJsonObject root = QJsonDocument::fromJson(text).object();
        const QJsonArray nodes = root.value("nodes").toArray();
        QCOMPARE(nodes.size(), 3);
        QCOMPARE(nodes[0].toObject().value("id").toString(), a->id().toString(QUuid::WithBraces));
        QCOMPARE(nodes[0].toObject().value("model").toObject(), (QJsonObject {{"name", "Source"}}));
        QCOMPARE(nodes[0].toObject().value("position").toObject(), (QJsonObject {{"x", 1.5}, {"y", -2.25}}));
        QVERIFY(!nodes[0].toObject().contains("collapsed"));
        QVERIFY(!nodes[0].toObject().contains("hiddenInDiagram"));
        QCOMPARE(nodes[1].toObject().value("collapsed"), QJsonValue(true));
        QCOMPARE(nodes[2].toObject().value("hiddenInDiagram"), QJsonValue(true));
        // Wires in creation order, not in any lookup order.
        const QJsonArray connections = root.value("connections").toArray();
        QCOMPARE(connections.size(), 2);
        QCOMPARE(connections[0].toObject(), wire(b->id().toString(), 1, c->id().toString(), 1));
        QCOMPARE(connections[1].toObject(), wire(a->id().toString(), 0, b->id().toString(), 0));
        QCOMPARE(root.value("sceneData").toObject(),
                 (QJsonObject {{"diagramOffsets", QJsonObject {{"k", 3}}}}));
    }

    // Save, clear, load and save again: the same bytes, order, ids and values.
    void roundTripIsByteIdentical()
    {
        RecordingLog log;
        GraphScene scene(recordingRegistry(&log));
        QList<NodeItem *> made;
        for (int i = 0; i < 12; ++i)
            made << scene.addNode(i == 0 ? "Source" : "Join", QPointF((i % 4) * 300.25, (i / 4) * 200.125));
        recording(made[0])->setOption("value", "s");
        for (int i = 1; i < 12; ++i) {
            QVERIFY(scene.connectPorts(made[i - 1], 0, made[i], 0));
            if (i > 2)
                QVERIFY(scene.connectPorts(made[i - 3], 0, made[i], 1));
        }
        recording(made[5])->setOption("note", "kept");
        made[3]->setCollapsed(true);
        made[7]->setHiddenInDiagram(true);
        scene.setSceneData("diagramWires", QJsonArray {1, 2});
        const QByteArray text = scene.save();

        GraphScene other(recordingRegistry(nullptr));
        bool ok = false;
        QCOMPARE(other.load(text, &ok), QStringList());
        QVERIFY(ok);
        QCOMPARE(other.save(), text);
        QCOMPARE(other.nodes().size(), 12);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(other.nodes()[i]->id(), made[i]->id());
        QCOMPARE(RecordingModel::text(other.nodes().last()->model()->output(0)),
                 RecordingModel::text(made.last()->model()->output(0)));

        scene.clear();
        QCOMPARE(scene.load(text), QStringList());
        QCOMPARE(scene.save(), text);
    }

    void badProjects_data()
    {
        // "file", "missing", "directory", "fifo", "device", "huge" or "limit"
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QStringList>("messages"); // an entry ending in "*" matches a prefix
        QTest::addColumn<int>("nodes"); // added to the one element already there
        QTest::addColumn<int>("wires");

        const QString notProject = QStringLiteral("The file is not a valid project (*");
        QTest::newRow("unreadable") << "missing" << QByteArray() << false
                                    << QStringList {"Cannot read project.flow"} << 0 << 0;
        QTest::newRow("a directory") << "directory" << QByteArray() << false
                                     << QStringList {"Cannot read project.flow"} << 0 << 0;
        QTest::newRow("a FIFO") << "fifo" << QByteArray() << false
                                << QStringList {"Cannot read project.flow: it is not a regular file"} << 0
                                << 0;
        QTest::newRow("a device") << "device" << QByteArray() << false
                                  << QStringList {"Cannot read project.flow: it is not a regular file"} << 0
                                  << 0;
        QTest::newRow("too large") << "huge" << QByteArray() << false
                                   << QStringList {"Cannot read project.flow: it is larger than 256 MB"} << 0
                                   << 0;
        QTest::newRow("at the size limit")
            << "limit" << QByteArray() << false << QStringList {notProject} << 0 << 0;
        QTest::newRow("empty") << "file" << QByteArray() << false << QStringList {notProject} << 0 << 0;
        QTest::newRow("not JSON") << "file" << QByteArray("{\"nodes\": [") << false
                                  << QStringList {notProject} << 0 << 0;
        QTest::newRow("binary") << "file" << QByteArray("\x00\xff\xfe{", 4) << false
                                << QStringList {notProject} << 0 << 0;
        QTest::newRow("a JSON array")
            << "file" << QByteArray("[{\"nodes\": []}]") << false << QStringList {notProject} << 0 << 0;
        QTest::newRow("an empty object")
            << "file" << QByteArray("{}") << false << QStringList {notProject} << 0 << 0;
        QTest::newRow("nodes not an array") << "file" << json({{"nodes", QJsonObject {{"0", 1}}}}) << false
                                            << QStringList {notProject} << 0 << 0;
        QTest::newRow("connections not an array")
            << "file" << json(with(chain(), "connections", 5)) << false << QStringList {notProject} << 0 << 0;

        QTest::newRow("a clean project") << "file" << json(chain()) << true << QStringList() << 3 << 2;
        QTest::newRow("no connections key") << "file" << json(QJsonObject {{"nodes", chain().value("nodes")}})
                                            << true << QStringList() << 3 << 0;
        QTest::newRow("entries of every JSON type")
            << "file"
            << json(QJsonObject {{"nodes", QJsonArray {1, "x", QJsonValue(), QJsonArray {}, true}},
                                 {"connections", QJsonArray {1, "x", QJsonValue()}},
                                 {"sceneData", "not an object"}})
            << true << QStringList {"Unknown element type “”", "Unknown element type “”",
                                    "Unknown element type “”", "Unknown element type “”",
                                    "Unknown element type “”", "3 connection(s) could not be restored"}
            << 0 << 0;
        QTest::newRow("an unknown element type")
            << "file" << json(withWire(withNode(chain(), element(idD, "Nope", 0, 400)), wire(idC, 0, idD, 0)))
            << true << QStringList {"Unknown element type “Nope”", "1 connection(s) could not be restored"}
            << 3 << 2;
        QTest::newRow("a wire to a missing element")
            << "file" << json(withWire(chain(), wire(idA, 0, "{00000000-0000-0000-0000-0000000000ff}", 0)))
            << true << QStringList {"1 connection(s) could not be restored"} << 3 << 2;
        QTest::newRow("ports out of range")
            << "file"
            << json(withWire(withWire(withWire(chain(), wire(idA, 1, idC, 0)), wire(idB, 0, idC, -1)),
                             wire(idA, 0, idC, 7)))
            << true << QStringList {"3 connection(s) could not be restored"} << 3 << 2;
        QTest::newRow("indices that are not integers")
            << "file"
            << json(withWire(withWire(withWire(chain(), wire(idA, "0", idC, 0)), wire(idA, 0.5, idC, 0)),
                             wire(idA, 0, idC, 1e300)))
            << true << QStringList {"3 connection(s) could not be restored"} << 3 << 2;
        QTest::newRow("a missing index is 0")
            << "file"
            << json(withWire(chain(), QJsonObject {{"out_id", idA}, {"in_id", idC}, {"in_index", 0}})) << true
            << QStringList() << 3 << 2; // replaces B>C
        QTest::newRow("a cycle") << "file" << json(withWire(chain(), wire(idC, 0, idB, 0))) << true
                                 << QStringList {"1 connection(s) could not be restored"} << 3 << 2;
        QTest::newRow("a wire to itself") << "file" << json(withWire(chain(), wire(idB, 0, idB, 0))) << true
                                          << QStringList {"1 connection(s) could not be restored"} << 3 << 2;
        QTest::newRow("duplicate ids")
            << "file" << json(withNode(chain(), element(idB, "Pass", 900, 0))) << true
            << QStringList {"Two elements share the id " + idB + "; the later one got a new id"} << 4 << 2;
        QTest::newRow("huge coordinates")
            << "file" << json(withNode(chain(), element(idE, "Sink", 1e300, -1e300))) << true
            << QStringList {"Element “Sink” lay outside the canvas and was moved into it"} << 4 << 2;
        QTest::newRow("a number too large for a double")
            << "file"
            << QByteArray("{\"nodes\": [{\"id\": \"" + idA.toLatin1()
                          + "\", \"model\": {\"name\": \"Pass\"}, \"position\": {\"x\": 1e999, \"y\": 0}}]}")
            << false << QStringList {notProject} << 0 << 0;
        QTest::newRow("positions of other types")
            << "file"
            << json(QJsonObject {
                   {"nodes",
                    QJsonArray {QJsonObject {{"model", QJsonObject {{"name", "Pass"}}},
                                             {"position", QJsonObject {{"x", "12"}, {"y", true}}}},
                                QJsonObject {{"model", QJsonObject {{"name", "Pass"}}},
                                             {"position", QJsonArray {1, 2}}}}}})
            << true << QStringList() << 2 << 0;
    }
    void badProjects()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(bool, loaded);
        QFETCH(QStringList, messages);
        QFETCH(int, nodes);
        QFETCH(int, wires);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("project.flow");
        if (kind == "file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        } else if (kind == "directory") {
            QVERIFY(QDir(dir.path()).mkdir("project.flow"));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "device") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == "huge" || kind == "limit") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Sparse: costs no disk.
            QVERIFY(file.resize(ProjectFile::maxFileSize + (kind == "huge" ? 1 : 0)));
        }

        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *before = scene.addNode("Pass", QPointF(-5000, -5000));
        scene.setSceneData("keep", 1);
        const QByteArray original = scene.save();
        QSignalSpy added(&scene, &GraphScene::nodeAdded);

        bool ok = !loaded;
        const QStringList got = scene.loadFile(path, &ok);
        QCOMPARE(ok, loaded);
        QCOMPARE(got.size(), messages.size());
        for (int i = 0; i < got.size(); ++i) {
            if (messages[i].endsWith('*'))
                QVERIFY2(got[i].startsWith(messages[i].chopped(1)), qPrintable(got[i]));
            else
                QCOMPARE(got[i], messages[i]);
        }
        if (!loaded) {
            QCOMPARE(scene.save(), original);
            QCOMPARE(added.count(), 0);
            return;
        }
        QCOMPARE(scene.nodes().size(), 1 + nodes);
        QCOMPARE(scene.nodes().first(), before);
        QCOMPARE(scene.wires().size(), wires);
        const QRectF canvas = scene.sceneRect();
        for (NodeItem *node : scene.nodes())
            QVERIFY(canvas.contains(node->pos()));
        QSet<QUuid> ids;
        for (NodeItem *node : scene.nodes())
            ids.insert(node->id());
        QCOMPARE(ids.size(), scene.nodes().size());
        // The file replaced the project values.
        QVERIFY(!scene.sceneData().contains("keep"));
    }

    void duplicateIdKeepsTheFirstForConnections()
    {
        GraphScene scene(recordingRegistry(nullptr));
        bool ok = false;
        const QStringList messages = scene.load(
            json(withWire(withNode(chain(), element(idA, "Source", 0, 600)), wire(idA, 0, idC, 0))), &ok);
        QVERIFY(ok);
        QCOMPARE(messages.size(), 1);
        NodeItem *first = scene.nodes().first();
        QCOMPARE(first->id(), QUuid::fromString(idA));
        QCOMPARE(scene.nodeById(QUuid::fromString(idA)), first);
        QVERIFY(scene.nodes().last()->id() != first->id());
        QCOMPARE(scene.wireInto(scene.nodeById(QUuid::fromString(idC)), 0)->from(), first);
    }

    // Whatever order the file lists the wires in, the load keeps the graph rules exactly as
    // connecting them one by one in that order would: the same wires stand and the same ones
    // are refused.
    void connectionsAsIfConnectedOneByOne_data()
    {
        QTest::addColumn<QList<QList<int>>>("connections"); // from, to, input; elements 0 to 4
        // 0 is a Source, 1 to 3 are Pass, 4 is a Join.
        QTest::newRow("a chain in order") << QList<QList<int>> {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 4, 0}};
        QTest::newRow("a chain reversed") << QList<QList<int>> {{3, 4, 0}, {2, 3, 0}, {1, 2, 0}, {0, 1, 0}};
        QTest::newRow("a cycle closed last") << QList<QList<int>> {{1, 2, 0}, {2, 3, 0}, {3, 1, 0}};
        QTest::newRow("a cycle listed backwards") << QList<QList<int>> {{3, 1, 0}, {2, 3, 0}, {1, 2, 0}};
        QTest::newRow("a replaced wire lets the cycle's last wire in")
            << QList<QList<int>> {{1, 2, 0}, {2, 3, 0}, {0, 2, 0}, {3, 1, 0}};
        QTest::newRow("a cycle through a join")
            << QList<QList<int>> {{1, 4, 0}, {4, 2, 0}, {2, 3, 0}, {3, 4, 1}, {3, 1, 0}};
        QTest::newRow("wires to itself and a diamond")
            << QList<QList<int>> {{2, 2, 0}, {0, 1, 0}, {0, 2, 0}, {1, 4, 0}, {2, 4, 1}, {4, 3, 0}};
        QTest::newRow("every element into every other, twice")
            << QList<QList<int>> {{0, 1, 0}, {1, 2, 0}, {2, 1, 0}, {3, 4, 1}, {4, 3, 0}, {1, 4, 0},
                                  {4, 1, 0}, {2, 3, 0}, {3, 2, 0}, {0, 1, 0}, {1, 2, 0}, {2, 1, 0},
                                  {3, 4, 1}, {4, 3, 0}, {1, 4, 0}, {4, 1, 0}, {2, 3, 0}, {3, 2, 0}};
        // Drawn lists with repeats, replacements, cycles and inputs the elements lack.
        std::mt19937 random(2037);
        for (int i = 0; i < 60; ++i) {
            QList<QList<int>> drawn;
            const int count = 1 + int(random() % 16);
            for (int j = 0; j < count; ++j)
                drawn.append({int(random() % 5), int(random() % 5), int(random() % 3)});
            QTest::addRow("drawn %d", i) << drawn;
        }
    }
    void connectionsAsIfConnectedOneByOne()
    {
        QFETCH(QList<QList<int>>, connections);
        const QStringList ids {idA, idB, idC, idD, idE};
        const QStringList types {"Source", "Pass", "Pass", "Pass", "Join"};
        QJsonArray nodes;
        for (int i = 0; i < ids.size(); ++i)
            nodes.append(element(ids[i], types[i], i * 300, 0, {{"options", QJsonObject {{"value", "v"}}}}));
        QJsonArray wires;
        for (const QList<int> &c : connections)
            wires.append(wire(ids[c[0]], 0, ids[c[1]], c[2]));

        GraphScene reference(recordingRegistry(nullptr));
        QList<NodeItem *> made;
        for (int i = 0; i < ids.size(); ++i) {
            made << reference.addNode(types[i], QPointF(i * 300, 0), QUuid::fromString(ids[i]));
            made.last()->model()->restore(nodes[i].toObject().value("model").toObject());
        }
        int refused = 0;
        for (const QList<int> &c : connections)
            refused += reference.connectPorts(made[c[0]], 0, made[c[1]], c[2]) ? 0 : 1;

        GraphScene scene(recordingRegistry(nullptr));
        const QStringList messages = scene.load(json({{"nodes", nodes}, {"connections", wires}}));
        QCOMPARE(messages,
                 refused ? QStringList {QStringLiteral("%1 connection(s) could not be restored").arg(refused)}
                         : QStringList());
        auto described = [](const GraphScene &s) {
            QStringList list;
            for (const WireItem *w : s.wires())
                list << QStringLiteral("%1>%2.%3")
                            .arg(w->from()->id().toString(), w->to()->id().toString(),
                                 QString::number(w->inIndex()));
            return list;
        };
        QCOMPARE(described(scene), described(reference));
        // Every element ends with the values its wires bring.
        for (NodeItem *node : scene.nodes()) {
            NodeItem *twin = reference.nodeById(node->id());
            QCOMPARE(RecordingModel::text(node->model()->output(0)),
                     RecordingModel::text(twin->model()->output(0)));
        }
    }

    // A chain listed in any order: each element hears its input once, after the element that
    // feeds it has its value (a recording model also evaluates when restored).
    void eachElementHearsItsInputOnce_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::newRow("in order") << false;
        QTest::newRow("reversed") << true;
    }
    void eachElementHearsItsInputOnce()
    {
        QFETCH(bool, reversed);
        const int length = 30;
        auto id = [](int i) {
            return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(i + 1, 12, 10, QChar('0'));
        };
        QList<QJsonObject> nodes;
        QList<QJsonObject> wires;
        for (int i = 0; i < length; ++i) {
            nodes << element(id(i), i == 0 ? "Source" : "Pass", i * 300, 0,
                             {{"options", QJsonObject {{"value", "v"}}}});
            if (i > 0)
                wires << wire(id(i - 1), 0, id(i), 0);
        }
        if (reversed) {
            std::reverse(nodes.begin(), nodes.end());
            std::reverse(wires.begin(), wires.end());
        }
        QJsonArray nodeArray;
        for (const QJsonObject &node : std::as_const(nodes))
            nodeArray.append(node);
        QJsonArray wireArray;
        for (const QJsonObject &w : std::as_const(wires))
            wireArray.append(w);
        RecordingLog log;
        GraphScene scene(recordingRegistry(&log));
        QCOMPARE(scene.load(json({{"nodes", nodeArray}, {"connections", wireArray}})), QStringList());
        for (int i = 0; i < length; ++i) {
            NodeItem *node = scene.nodeById(QUuid::fromString(id(i)));
            QCOMPARE(recording(node)->evaluations(), i == 0 ? 1 : 2);
            QCOMPARE(RecordingModel::text(node->model()->output(0)), QStringLiteral("v"));
        }
        QCOMPARE(log.events.filter(QStringLiteral(".in0=")).size(), length - 1);
    }

    // A file may name an element the scene holds already (its own element of that id then
    // gets a new one): the element that was there hears the new wire's value.
    void wireIntoAnElementAlreadyThere()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *before = scene.addNode("Pass", QPointF(-900, 0), QUuid::fromString(idB));
        NodeItem *after = scene.addNode("Pass", QPointF(-900, 300));
        QVERIFY(scene.connectPorts(before, 0, after, 0));
        QCOMPARE(RecordingModel::text(after->model()->output(0)), QStringLiteral("-"));
        const QJsonObject project {
            {"nodes",
             QJsonArray {element(idA, "Source", 0, 0, {{"options", QJsonObject {{"value", "x"}}}}),
                         element(idB, "Pass", 300, 0)}},
            {"connections", QJsonArray {wire(idA, 0, idB, 0)}},
        };
        const QStringList messages = scene.load(json(project));
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().startsWith("Two elements share the id"));
        QCOMPARE(scene.wireInto(before, 0)->from()->id(), QUuid::fromString(idA));
        QCOMPARE(RecordingModel::text(before->model()->output(0)), QStringLiteral("x"));
        QCOMPARE(RecordingModel::text(after->model()->output(0)), QStringLiteral("x"));
    }

    // A wire of the file into an input the scene feeds already replaces the scene's wire, and a
    // later wire of the file into that input replaces that one in turn.
    void fileWiresReplaceSceneWires()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *source = scene.addNode("Source", QPointF(-900, 0), QUuid::fromString(idB));
        source->model()->restore(
            QJsonObject {{"name", "Source"}, {"options", QJsonObject {{"value", "old"}}}});
        NodeItem *target = scene.addNode("Pass", QPointF(-900, 300), QUuid::fromString(idD));
        QVERIFY(scene.connectPorts(source, 0, target, 0));
        QCOMPARE(RecordingModel::text(target->model()->output(0)), QStringLiteral("old"));
        QSignalSpy removed(&scene, &GraphScene::wireRemoved);
        const QJsonObject project {
            {"nodes",
             QJsonArray {element(idA, "Source", 0, 0, {{"options", QJsonObject {{"value", "x"}}}}),
                         element(idC, "Source", 0, 300, {{"options", QJsonObject {{"value", "y"}}}})}},
            {"connections", QJsonArray {wire(idA, 0, idD, 0), wire(idC, 0, idD, 0), wire(idD, 0, idD, 0)}},
        };
        QCOMPARE(scene.load(json(project)), QStringList {"1 connection(s) could not be restored"});
        QCOMPARE(scene.wires().size(), 1);
        QCOMPARE(scene.wireInto(target, 0)->from()->id(), QUuid::fromString(idC));
        QCOMPARE(RecordingModel::text(target->model()->output(0)), QStringLiteral("y"));
        QCOMPARE(removed.count(), 1);
        QVERIFY(!scene.isPortConnected(source, PortType::Out, 0));
    }

    void formerTypeName()
    {
        auto registry = std::make_shared<ModelRegistry>();
        registry->registerModel("Hash",
                                [] { return std::make_unique<RecordingModel>("SHA2-256", 1, 1, nullptr); });
        GraphScene scene(registry);
        const QJsonObject saved {{"name", "SHA256"}, {"options", QJsonObject {{"x", 1}}}};
        QCOMPARE(scene.load(json({{"nodes", QJsonArray {QJsonObject {{"model", saved}}}}})), QStringList());
        QCOMPARE(scene.nodes().size(), 1);
        QCOMPARE(scene.nodes().first()->model()->name(), QStringLiteral("SHA2-256"));
        QCOMPARE(recording(scene.nodes().first())->restored, saved);
        QCOMPARE(QJsonDocument::fromJson(scene.save())["nodes"][0]["model"]["name"].toString(),
                 QStringLiteral("SHA2-256"));
        QCOMPARE(scene.load(json({{"nodes", QJsonArray {element(idA, "MD4", 0, 0)}}})),
                 QStringList {"Unknown element type “MD4”"});
    }

    // Nothing moves while the project comes in; only elements that really
    // overlap once everything has its final size are separated afterwards.
    void loadingMovesNothingUntilTheEnd()
    {
        // F grows when its wire arrives (error strip); N sits within the push
        // margin of the grown F but does not overlap it.
        const QString idF = QStringLiteral("{00000000-0000-0000-0000-0000000000f0}");
        const QString idN = QStringLiteral("{00000000-0000-0000-0000-0000000000f1}");
        const QJsonObject project {
            {"nodes",
             QJsonArray {element(idA, "Source", -400, 0, {{"options", QJsonObject {{"value", "x"}}}}),
                         element(idF, "Pass", 0, 0, {{"options", QJsonObject {{"errorWhenFed", true}}}}),
                         element(idN, "Pass", 0, 95)}},
            {"connections", QJsonArray {wire(idA, 0, idF, 0)}},
        };
        const QByteArray text = QJsonDocument(project).toJson();
        GraphScene scene(recordingRegistry(nullptr));
        QCOMPARE(scene.load(text), QStringList());
        NodeItem *f = scene.nodeById(QUuid::fromString(idF));
        QCOMPARE(f->size().height(), 24.0 + 33 + 24);
        QCOMPARE(scene.nodeById(QUuid::fromString(idN))->pos(), QPointF(0, 95));
        // What was saved comes back byte for byte.
        GraphScene again(recordingRegistry(nullptr));
        QCOMPARE(again.load(scene.save()), QStringList());
        QCOMPARE(again.save(), scene.save());
    }

    void overlapsAreSeparatedAfterTheLoad()
    {
        GraphScene scene(recordingRegistry(nullptr));
        const QByteArray text = json({{"nodes",
                                       QJsonArray {element(idA, "Pass", 10, 10), element(idB, "Pass", 10, 10),
                                                   element(idC, "Pass", 12, 14)}}});
        QCOMPARE(scene.load(text), QStringList());
        const QList<NodeItem *> nodes = scene.nodes();
        QCOMPARE(nodes[0]->pos(), QPointF(10, 10));
        for (int i = 0; i < nodes.size(); ++i)
            for (int j = i + 1; j < nodes.size(); ++j)
                QVERIFY(!nodes[i]->sceneRectangle().intersects(nodes[j]->sceneRectangle()));

        // An undo snapshot is put back as it was, overlaps included.
        GraphScene exact(recordingRegistry(nullptr));
        bool savesAsText = true;
        QVERIFY(exact.replaceContent(text, &savesAsText));
        QCOMPARE(exact.nodes()[1]->pos(), QPointF(10, 10));
        QVERIFY(!savesAsText); // written compact, saved indented
        const QByteArray saved = exact.save();
        QVERIFY(exact.replaceContent(saved, &savesAsText));
        QVERIFY(savesAsText);
        QVERIFY(!exact.replaceContent("not a project", &savesAsText));
        QVERIFY(!savesAsText);
    }

    // A layout as it was arranged, overlaps and all, reopens exactly as it was saved.
    void savedLayoutReopensUnchanged_data()
    {
        QTest::addColumn<QList<QPointF>>("places");
        QTest::newRow("dragged half over another") << QList<QPointF> {{0, 0}, {45, 20}};
        QTest::newRow("neighbours in the margin of an overlap")
            << QList<QPointF> {{0, 0}, {40, 30}, {0, 100}, {150, 0}, {40, 160}};
        QTest::newRow("corners just apart") << QList<QPointF> {{0, 0}, {28, 0}, {0, 28}, {-28, 28}};
        QList<QPointF> crowd;
        for (int i = 0; i < 60; ++i)
            crowd << QPointF((i % 10) * 70.5, (i / 10) * 41.25);
        QTest::newRow("a crowd") << crowd;
    }

    void savedLayoutReopensUnchanged()
    {
        QFETCH(QList<QPointF>, places);
        GraphScene scene(recordingRegistry(nullptr));
        for (int i = 0; i < places.size(); ++i)
            scene.addNode("Pass", QPointF(i * 1000, 0));
        // Placed as a drag would leave them: nothing pushes its neighbours.
        for (int i = 0; i < places.size(); ++i)
            scene.nodes()[i]->setPos(places[i]);
        const QByteArray saved = scene.save();
        GraphScene reopened(recordingRegistry(nullptr));
        QCOMPARE(reopened.load(saved), QStringList());
        QCOMPARE(reopened.save(), saved);
    }

    // An element on the spot of an earlier one moves clear of all; the overlaps around stay.
    void onlyStackedElementsMove()
    {
        GraphScene scene(recordingRegistry(nullptr));
        const QByteArray text
            = json({{"nodes",
                     QJsonArray {element(idA, "Pass", 0, 0), element(idB, "Pass", 45, 20),
                                 element(idC, "Pass", 20, 10), element(idD, "Pass", 0, 0)}}});
        QCOMPARE(scene.load(text), QStringList());
        const QList<NodeItem *> nodes = scene.nodes();
        QCOMPARE(nodes[0]->pos(), QPointF(0, 0));
        QCOMPARE(nodes[1]->pos(), QPointF(45, 20));
        for (NodeItem *moved : {nodes[2], nodes[3]}) {
            QCOMPARE(moved->pos().x(), moved == nodes[2] ? 20.0 : 0.0);
            for (NodeItem *other : nodes)
                QVERIFY(other == moved || !other->sceneRectangle().intersects(moved->sceneRectangle()));
        }
    }
};

TEMBRIX_TEST(ProjectFileTest)
#include "tst_projectfile.moc"

#include "elements/catalogue/HashMacKdfNodes.h"
#include "elements/catalogue/LogicNodes.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/catalogue/SourceNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/WireItem.h"
#include "support/TestRegistry.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <memory>
#include <random>

using graph::GraphScene;
using graph::NodeItem;

namespace {

// Never the null id, which a load replaces by a new one.
QString idOf(int i)
{
    return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(i + 1, 12, 10, QLatin1Char('0'));
}

QJsonObject element(int i, const QString &type, const QJsonObject &options = QJsonObject())
{
    return QJsonObject {{"id", idOf(i)},
                        {"model", QJsonObject {{"name", type}, {"options", options}}},
                        {"position", QJsonObject {{"x", (i % 10) * 450.0}, {"y", (i / 10) * 250.0}}}};
}

QJsonObject wire(int from, int to, int inIndex = 0)
{
    return QJsonObject {{"out_id", idOf(from)}, {"out_index", 0}, {"in_id", idOf(to)}, {"in_index", inIndex}};
}

CryptoModel *crypto(NodeItem *node)
{
    return qobject_cast<CryptoModel *>(node->model());
}

// Element 0 is a Text Source feeding a chain of SHA2-256 elements 1 to `hashes`; the last hash
// feeds both inputs of an Equals element, and a second Text Source is wired into the first hash
// before the first source takes that input over.
struct Chain
{
    int hashes = 0;
    QList<QJsonObject> nodes;
    QList<QJsonObject> wires;

    explicit Chain(int count)
        : hashes(count)
    {
        nodes << element(0, "Text Source", {{"text", "Hello"}});
        for (int i = 1; i <= hashes; ++i)
            nodes << element(i, "SHA2-256");
        nodes << element(hashes + 1, "Equals") << element(hashes + 2, "Text Source", {{"text", "Other"}});
        wires << wire(hashes + 2, 1);
        for (int i = 0; i < hashes; ++i)
            wires << wire(i, i + 1);
        wires << wire(hashes, hashes + 1, 0) << wire(hashes, hashes + 1, 1);
    }

    QByteArray text(const QList<QJsonObject> &nodeList, const QList<QJsonObject> &wireList) const
    {
        QJsonArray n;
        for (const QJsonObject &node : nodeList)
            n.append(node);
        QJsonArray w;
        for (const QJsonObject &connection : wireList)
            w.append(connection);
        return QJsonDocument(QJsonObject {{"nodes", n}, {"connections", w}}).toJson();
    }
};

enum class Order { AsChained, Reversed, Shuffled };

template<class T> QList<T> ordered(QList<T> list, Order order, unsigned seed)
{
    if (order == Order::Reversed)
        std::reverse(list.begin(), list.end());
    else if (order == Order::Shuffled)
        std::shuffle(list.begin(), list.end(), std::mt19937(seed));
    return list;
}

} // namespace

Q_DECLARE_METATYPE(Order)

// Opening a project evaluates every element once, after the elements that feed it, whatever
// order the file lists elements and wires in.
class TestProjectLoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void eachElementEvaluatesOnce_data();
    void eachElementEvaluatesOnce();
    void savedKeysAreKeptAndMissingOnesMade();

private:
    std::shared_ptr<graph::ModelRegistry> registry = std::make_shared<graph::ModelRegistry>();
};

void TestProjectLoad::initTestCase()
{
    loadProviders();
    registerSources(*registry);
    registerDigests(*registry);
    registerLogic(*registry);
}

void TestProjectLoad::eachElementEvaluatesOnce_data()
{
    QTest::addColumn<Order>("nodeOrder");
    QTest::addColumn<Order>("wireOrder");
    QTest::newRow("in order") << Order::AsChained << Order::AsChained;
    QTest::newRow("reversed") << Order::Reversed << Order::Reversed;
    QTest::newRow("shuffled") << Order::Shuffled << Order::Shuffled;
    QTest::newRow("elements in order, wires reversed") << Order::AsChained << Order::Reversed;
    QTest::newRow("elements reversed, wires in order") << Order::Reversed << Order::AsChained;
}

void TestProjectLoad::eachElementEvaluatesOnce()
{
    QFETCH(Order, nodeOrder);
    QFETCH(Order, wireOrder);
    const Chain chain(40);
    QList<QJsonObject> wires = ordered(chain.wires, wireOrder, 7);
    // The replaced wire into the first hash comes before the one that replaces it.
    const QJsonObject replaced = chain.wires.first();
    wires.removeOne(replaced);
    wires.prepend(replaced);

    GraphScene scene(registry);
    bool ok = false;
    const QStringList problems = scene.load(chain.text(ordered(chain.nodes, nodeOrder, 11), wires), &ok);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QVERIFY(ok);
    QCOMPARE(scene.nodes().size(), chain.hashes + 3);
    QCOMPARE(scene.wires().size(), chain.hashes + 2);

    for (NodeItem *node : scene.nodes()) {
        QVERIFY(crypto(node));
        QCOMPARE(crypto(node)->evaluationCount(), 1);
        QCOMPARE(node->model()->status(), int(graph::NodeModel::Ok));
    }
    QByteArray digest = QByteArray("Hello");
    for (int i = 0; i < chain.hashes; ++i)
        digest = QCryptographicHash::hash(digest, QCryptographicHash::Sha256);
    QCOMPARE(scene.nodeById(QUuid::fromString(idOf(chain.hashes)))->model()->output(0), digest);
    QCOMPARE(scene.nodeById(QUuid::fromString(idOf(chain.hashes + 1)))->model()->output(0),
             QByteArray(1, '\x01'));
    QCOMPARE(scene.wireInto(scene.nodeById(QUuid::fromString(idOf(1))), 0)->from()->id(),
             QUuid::fromString(idOf(0)));
}

// The one evaluation of a key pair brings its saved key back, or makes one when the project
// holds none, also while key generation is deferred for the load.
void TestProjectLoad::savedKeysAreKeptAndMissingOnesMade()
{
    auto keys = std::make_shared<graph::ModelRegistry>();
    registerSources(*keys);
    registerEcc(*keys);
    GraphScene original(keys);
    NodeItem *pair = original.addNode(QStringLiteral("EC Key Pair"), QPointF(0, 0));
    QVERIFY(pair);
    const QByteArray key = pair->model()->output(0).value_or(QByteArray());
    QVERIFY(!key.isEmpty());
    QJsonObject project = QJsonDocument::fromJson(original.save()).object();
    QJsonArray nodes = project.value("nodes").toArray();
    QJsonObject keyless = nodes.first().toObject();
    QJsonObject model = keyless.value("model").toObject();
    model.remove("state");
    model.remove("stateTag");
    keyless.insert("model", model);
    keyless.insert("id", idOf(99));
    nodes.append(keyless);
    project.insert("nodes", nodes);

    const KeyGenerationDeferral deferral;
    GraphScene scene(keys);
    QCOMPARE(scene.load(QJsonDocument(project).toJson()), QStringList());
    QCOMPARE(scene.nodes().size(), 2);
    for (NodeItem *node : scene.nodes()) {
        QCOMPARE(crypto(node)->evaluationCount(), 1);
        QCOMPARE(node->model()->status(), int(graph::NodeModel::Ok));
    }
    QCOMPARE(scene.nodes().first()->model()->output(0), key);
    const QByteArray made = scene.nodes().last()->model()->output(0).value_or(QByteArray());
    QVERIFY(!made.isEmpty());
    QVERIFY(made != key);
}

TEMBRIX_TEST(TestProjectLoad)
#include "tst_projectload.moc"

#include "elements/catalogue/SourceNodes.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/ValueText.h"
#include "graph/GraphScene.h"
#include "graph/WireItem.h"
#include "support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

using graph::GraphScene;
using graph::NodeItem;
using graph::NodeModel;

namespace {

QString shown(NodeItem *node)
{
    QWidget *editor = node->model()->detailsWidget();
    auto *label = editor ? editor->findChild<QLabel *>() : nullptr;
    return label ? label->text() : QStringLiteral("<no label>");
}

NodeItem *byType(const GraphScene &scene, const QString &type)
{
    for (NodeItem *node : scene.nodes()) {
        if (node->model()->name() == type)
            return node;
    }
    return nullptr;
}

} // namespace

// A first model on a real scene: sources feed displays, live, and survive the project file.
class TestEndToEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void textThroughHexResult();
    void randomBytesSurviveTheProjectFile();
    void unavailableOptionSurvivesOpenAndSave();
    void removingTheSourceLeavesTheDisplayMissing();

private:
    std::shared_ptr<graph::ModelRegistry> registry = std::make_shared<graph::ModelRegistry>();
};

void TestEndToEnd::initTestCase()
{
    loadProviders();
    registerSources(*registry);
}

void TestEndToEnd::textThroughHexResult()
{
    GraphScene scene(registry);
    NodeItem *text = scene.addNode(QStringLiteral("Text Source"), QPointF(0, 0));
    NodeItem *hex = scene.addNode(QStringLiteral("HEX Result"), QPointF(300, 0));
    NodeItem *plain = scene.addNode(QStringLiteral("Text Result"), QPointF(300, 200));
    QVERIFY(text && hex && plain);
    QCOMPARE(hex->model()->statusMessage(), QStringLiteral("Missing input: Data"));
    QVERIFY(scene.connectPorts(text, 0, hex, 0));
    QVERIFY(scene.connectPorts(text, 0, plain, 0));
    QCOMPARE(hex->model()->status(), int(NodeModel::Ok));
    QCOMPARE(shown(hex), QStringLiteral("48656C6C 6F\n(5 bytes)"));
    QCOMPARE(shown(plain), QStringLiteral("Hello"));

    // An edit runs through at once.
    text->model()->detailsWidget()->findChild<QLineEdit *>()->setText(QStringLiteral("Hi"));
    QCOMPARE(shown(hex), QStringLiteral("4869\n(2 bytes)"));
    QCOMPARE(shown(plain), QStringLiteral("Hi"));
}

void TestEndToEnd::randomBytesSurviveTheProjectFile()
{
    QByteArray project;
    QByteArray bytes;
    {
        GraphScene scene(registry);
        NodeItem *random = scene.addNode(QStringLiteral("Random Bytes"), QPointF(0, 0));
        NodeItem *hex = scene.addNode(QStringLiteral("HEX Result"), QPointF(300, 0));
        QVERIFY(scene.connectPorts(random, 0, hex, 0));
        bytes = *random->model()->output(0);
        project = scene.save();
    }
    GraphScene reopened(registry);
    bool ok = false;
    const QStringList problems = reopened.load(project, &ok);
    QVERIFY(ok);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    NodeItem *random = byType(reopened, QStringLiteral("Random Bytes"));
    NodeItem *hex = byType(reopened, QStringLiteral("HEX Result"));
    QVERIFY(random && hex);
    QCOMPARE(*random->model()->output(0), bytes);
    QCOMPARE(shown(hex), hexDump(bytes));
    QCOMPARE(reopened.save(), project);
}

void TestEndToEnd::unavailableOptionSurvivesOpenAndSave()
{
    // Made with a build that offered a longer random value than this one allows.
    QByteArray project;
    {
        GraphScene scene(registry);
        scene.addNode(QStringLiteral("Random Bytes"), QPointF(0, 0));
        project = scene.save();
    }
    QJsonObject root = QJsonDocument::fromJson(project).object();
    QJsonArray nodes = root.value(QStringLiteral("nodes")).toArray();
    QJsonObject node = nodes.at(0).toObject();
    QJsonObject model = node.value(QStringLiteral("model")).toObject();
    model.insert(QStringLiteral("options"), QJsonObject {{QStringLiteral("length"), 70000}});
    model.insert(QStringLiteral("state"), QStringLiteral("00112233"));
    node.insert(QStringLiteral("model"), model);
    nodes.replace(0, node);
    root.insert(QStringLiteral("nodes"), nodes);
    const QByteArray edited = QJsonDocument(root).toJson();

    GraphScene scene(registry);
    bool ok = false;
    scene.load(edited, &ok);
    QVERIFY(ok);
    NodeItem *random = byType(scene, QStringLiteral("Random Bytes"));
    QCOMPARE(random->model()->status(), int(NodeModel::Error));
    QVERIFY(random->model()->statusMessage().contains(QStringLiteral("“length”")));
    const QJsonObject saved = QJsonDocument::fromJson(scene.save())
                                  .object()
                                  .value(QStringLiteral("nodes"))
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value(QStringLiteral("model"))
                                  .toObject();
    QCOMPARE(saved, model);
}

void TestEndToEnd::removingTheSourceLeavesTheDisplayMissing()
{
    GraphScene scene(registry);
    NodeItem *source = scene.addNode(QStringLiteral("HexSource"), QPointF(0, 0));
    NodeItem *hex = scene.addNode(QStringLiteral("HEX Result"), QPointF(300, 0));
    QVERIFY(scene.connectPorts(source, 0, hex, 0));
    QCOMPARE(shown(hex), QStringLiteral("AB\n(1 bytes)"));
    scene.removeNode(source);
    QCOMPARE(hex->model()->status(), int(NodeModel::MissingInput));
    QCOMPARE(shown(hex), QString());
}

TEMBRIX_TEST(TestEndToEnd)
#include "tst_endtoend.moc"

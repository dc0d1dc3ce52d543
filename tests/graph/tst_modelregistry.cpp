#include "RecordingModel.h"
#include "support/TestRegistry.h"

#include <QtTest>

using namespace graph;

class ModelRegistryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstRegistrationWins()
    {
        ModelRegistry registry;
        int secondCalls = 0;
        registry.registerModel(QStringLiteral("Alpha"), [] {
            return std::make_unique<RecordingModel>(QStringLiteral("X"), 1, 1, nullptr);
        });
        registry.registerModel(QStringLiteral("Beta"), [&] {
            ++secondCalls;
            return std::make_unique<RecordingModel>(QStringLiteral("X"), 2, 2, nullptr);
        });
        QCOMPARE(secondCalls, 1); // called once to learn the name, then dropped
        QCOMPARE(registry.names(), QStringList {QStringLiteral("X")});
        QCOMPARE(registry.category(QStringLiteral("X")), QStringLiteral("Alpha"));
        auto model = registry.create(QStringLiteral("X"));
        QVERIFY(model);
        QCOMPARE(model->portCount(PortType::In), 1u);
        QCOMPARE(secondCalls, 1);
    }

    void factoryWithoutModelIsRefused()
    {
        ModelRegistry registry;
        QTest::ignoreMessage(
            QtWarningMsg,
            "An element type of category “Broken” was not registered: its factory made no model");
        registry.registerModel(QStringLiteral("Broken"), [] { return std::unique_ptr<NodeModel>(); });
        QVERIFY(registry.names().isEmpty());
        QVERIFY(registry.categories().isEmpty());
        // A later, working registration is not hindered.
        registry.registerModel(QStringLiteral("Fine"), [] {
            return std::make_unique<RecordingModel>(QStringLiteral("Y"), 0, 1, nullptr);
        });
        QCOMPARE(registry.names(), QStringList {QStringLiteral("Y")});
    }

    void categoriesAreDistinctAndCaseSensitivelySorted()
    {
        ModelRegistry registry;
        const QList<QPair<QString, QString>> types {
            {"a", "logic"}, {"b", "Hash/SHA-2"}, {"c", "Hash/SHA-2"}, {"d", "Cipher"}, {"e", "hash"}};
        for (const auto &[name, path] : types)
            registry.registerModel(path,
                                   [name] { return std::make_unique<RecordingModel>(name, 0, 0, nullptr); });
        QCOMPARE(registry.categories(), (QStringList {"Cipher", "Hash/SHA-2", "hash", "logic"}));
        QCOMPARE(registry.names(), (QStringList {"a", "b", "c", "d", "e"}));
    }

    void unknownNamesGiveNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("unregistered") << QStringLiteral("Nope");
        QTest::newRow("case differs") << QStringLiteral("source");
    }
    void unknownNamesGiveNothing()
    {
        QFETCH(QString, name);
        auto registry = recordingRegistry(nullptr);
        QVERIFY(!registry->create(name));
        QVERIFY(registry->category(name).isNull());
    }

    void baseSaveHoldsOnlyTheName()
    {
        RecordingModel model(QStringLiteral("Plain"), 1, 1, nullptr);
        QCOMPARE(model.save(), QJsonObject({{"name", "Plain"}}));
    }

    void noValueAndEmptyValueStayDistinct()
    {
        RecordingModel model(QStringLiteral("Pass"), 1, 1, nullptr);
        model.setInput(0, std::nullopt);
        QCOMPARE(model.output(0), PortValue(QByteArray("-")));
        model.setInput(0, QByteArray());
        QCOMPARE(model.output(0), PortValue(QByteArray()));
        QCOMPARE(model.output(1), PortValue());
        QCOMPARE(model.output(-1), PortValue());
        QCOMPARE(model.portLabel(PortType::In, 1), QString());
    }
};

TEMBRIX_TEST(ModelRegistryTest)
#include "tst_modelregistry.moc"

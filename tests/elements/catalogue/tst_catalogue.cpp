#include "elements/catalogue/CryptoNodes.h"
#include "elements/catalogue/ElementRegistration.h"
#include "elements/code/CodeWriter.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QLineEdit>
#include <QTest>

#include <stdexcept>

namespace {

CryptoNodeSpec constantSpec(const QString &name, const QByteArray &value)
{
    CryptoNodeSpec spec;
    spec.name = name;
    spec.outputs = {QStringLiteral("Out")};
    spec.setup = [](CryptoModel &model) { model.addLineEdit(QStringLiteral("text"), QString(), QString()); };
    spec.compute = [value](CryptoModel &, const CryptoInputs &) { return QList<QByteArray> {value}; };
    return spec;
}

void noCode(CryptoModel &, CodeWriter &) { }

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { loadProviders(); }
    void categoryColour_data();
    void categoryColour();
    void firstRegistrationWins();
    void codeHookIsStored();
    void modelsShareNothing();
    void throwErrorCarriesUtf8();
    void entryPointRegistersSources();
};

void TestCatalogue::categoryColour_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QColor>("color");

    QTest::newRow("top category") << "Sources" << QColor(76, 175, 80);
    QTest::newRow("with sub-category") << "Symmetric Ciphers/AES" << QColor(66, 139, 245);
    QTest::newRow("hash family with a slash in it") << "Hash/SHA-1 & SHA-2" << QColor(171, 71, 188);
    QTest::newRow("unknown top category") << "Gadgets/Things" << QColor(117, 117, 117);
    QTest::newRow("case matters") << "sources" << QColor(117, 117, 117);
}

void TestCatalogue::categoryColour()
{
    QFETCH(QString, path);
    QFETCH(QColor, color);

    graph::ModelRegistry registry;
    add(registry, path, constantSpec(QStringLiteral("Thing"), "x"), noCode);
    QCOMPARE(registry.category(QStringLiteral("Thing")), path);
    const auto model = registry.create(QStringLiteral("Thing"));
    QVERIFY(model);
    QCOMPARE(model->color(), color);
}

void TestCatalogue::firstRegistrationWins()
{
    graph::ModelRegistry registry;
    add(registry, QStringLiteral("Logic"), constantSpec(QStringLiteral("Twice"), "first"), noCode);
    add(registry, QStringLiteral("MAC"), constantSpec(QStringLiteral("Twice"), "second"), noCode);
    QCOMPARE(registry.names(), QStringList {QStringLiteral("Twice")});
    QCOMPARE(registry.category(QStringLiteral("Twice")), QStringLiteral("Logic"));
    QCOMPARE(registry.create(QStringLiteral("Twice"))->output(0), graph::PortValue(QByteArray("first")));
}

void TestCatalogue::codeHookIsStored()
{
    graph::ModelRegistry registry;
    CryptoNodeSpec spec = constantSpec(QStringLiteral("Coded"), "x");
    spec.codegen = [](CryptoModel &, CodeWriter &writer) { writer.line(QStringLiteral("replaced")); };
    add(registry, QStringLiteral("Logic"), spec,
        [](CryptoModel &, CodeWriter &writer) { writer.line(QStringLiteral("from add")); });
    auto model = registry.create(QStringLiteral("Coded"));
    auto *crypto = dynamic_cast<CryptoModel *>(model.get());
    QVERIFY(crypto && crypto->spec.codegen);
    CodeWriter writer;
    crypto->spec.codegen(*crypto, writer);
    QCOMPARE(writer.lines, QStringList {QStringLiteral("from add")});
}

void TestCatalogue::modelsShareNothing()
{
    const auto factory = cryptoModelFactory(constantSpec(QStringLiteral("Fresh"), "x"));
    auto first = factory();
    auto second = factory();
    auto *a = static_cast<CryptoModel *>(first.get());
    auto *b = static_cast<CryptoModel *>(second.get());
    a->state = "generated";
    a->spec.name = QStringLiteral("Changed");
    a->detailsWidget()->findChild<QLineEdit *>()->setText(QStringLiteral("typed"));
    QVERIFY(b->state.isEmpty());
    QCOMPARE(b->name(), QStringLiteral("Fresh"));
    QCOMPARE(b->optionText(QStringLiteral("text")), QString());
    QVERIFY(a->detailsWidget() != b->detailsWidget());
}

void TestCatalogue::throwErrorCarriesUtf8()
{
    try {
        throwError(QStringLiteral("Inputs have different lengths (3 and 4 bytes) – “é”"));
        QFAIL("throwError returned");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Inputs have different lengths (3 and 4 bytes) – “é”"));
    }
}

void TestCatalogue::entryPointRegistersSources()
{
    graph::ModelRegistry registry;
    registerCryptoNodes(registry);
    const QStringList names = registry.names();
    for (const char *name : {"Text Source", "HexSource", "Random Bytes", "HEX Result", "Text Result"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    QVERIFY(registry.categories().contains(QStringLiteral("Display")));
}

TEMBRIX_TEST(TestCatalogue)
#include "tst_catalogue.moc"

/*
 * Drives the logic elements as a user of the graph would: it creates models by type name from one
 * shared registry, feeds them bytes, and checks the output, status, displayed text and generated
 * C++ or Python. The registry is filled once before the first test, and each data row then works
 * on a fresh model, so no inputs or options carry over between rows. Most tests are table driven,
 * with a function ending in _data supplying the rows that its partner fetches by column name. The
 * byte comparison behind the ordering elements is also tested directly, without a model.
 */
#include "ElementTestSupport.h"
#include "elements/catalogue/LogicNodes.h"
#include "elements/code/CodeWriter.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

using graph::NodeModel;
using graph::PortType;

namespace {

// These texts are the stored option values, so they must match the elements' own mode names
// character for character. elementTypes_data spells out the first one again inside its JSON.
const QString numbers = QStringLiteral("Unsigned number (big-endian)");
const QString lexicographic = QStringLiteral("Bytes (lexicographic)");

} // namespace

class TestLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot by its reserved name before any test function, which is why the
    // tests can rely on a filled registry.
    void initTestCase();
    void elementTypes_data();
    void elementTypes();
    void compute_data();
    void compute();
    void compareBytesOrder_data();
    void compareBytesOrder();
    void missingBranchInput();
    void code_data();
    void code();

private:
    // Not a slot, so Qt Test does not run it as a test. An empty mode leaves the new element with
    // its default options.
    std::unique_ptr<NodeModel> element(const QString &type, const QString &mode);
    graph::ModelRegistry registry;
};

void TestLogic::initTestCase()
{
    loadProviders();
    registerLogic(registry);
}

std::unique_ptr<NodeModel> TestLogic::element(const QString &type, const QString &mode)
{
    auto model = registry.create(type);
    // The mode is set through restore, using the same "options" object that save writes, so the
    // rows also exercise loading of a stored mode. A null model is handed back untouched for the
    // caller to deal with.
    if (model && !mode.isEmpty())
        model->restore(QJsonObject {{"name", type}, {"options", QJsonObject {{"mode", mode}}}});
    return model;
}

void TestLogic::elementTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QByteArray>("options");

    const QStringList pair {"A", "B"};
    const QStringList truth {"Result (01/00)"};
    const QByteArray noOptions("{}");
    // Options are compared with what a newly created element saves, so this also fixes the
    // default: an ordering element starts in numeric mode until told otherwise.
    const QByteArray mode(R"j({"mode": "Unsigned number (big-endian)"})j");
    QTest::newRow("Equals") << "Equals" << pair << truth << noOptions;
    QTest::newRow("Not Equals") << "Not Equals" << pair << truth << noOptions;
    QTest::newRow("Greater Than") << "Greater Than" << pair << truth << mode;
    QTest::newRow("Less Than") << "Less Than" << pair << truth << mode;
    QTest::newRow("Greater or Equal") << "Greater or Equal" << pair << truth << mode;
    QTest::newRow("Less or Equal") << "Less or Equal" << pair << truth << mode;
    QTest::newRow("If Else") << "If Else" << QStringList {"Condition", "Then", "Else"}
                             << QStringList {"Result"} << noOptions;
    QTest::newRow("Not") << "Not" << QStringList {"Condition"} << truth << noOptions;
}

void TestLogic::elementTypes()
{
    QFETCH(QString, type);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, outputs);
    QFETCH(QByteArray, options);

    // The total matches the eight rows of the table. Registering another logic element makes every
    // row fail here until the number is raised, a reminder to give the new element a row too.
    QCOMPARE(registry.names().size(), 8);
    QCOMPARE(registry.category(type), QStringLiteral("Logic"));
    auto model = registry.create(type);
    QVERIFY(model);
    QCOMPARE(model->caption(), type);
    QCOMPARE(labels(*model, PortType::In), inputs);
    QCOMPARE(labels(*model, PortType::Out), outputs);
    for (int i = 0; i < inputs.size(); ++i)
        QVERIFY(!model->isInputOptional(i));
    QCOMPARE(model->save().value(QStringLiteral("options")).toObject(), json(options));
    // With nothing connected, the message names just the first missing input, for example "Missing
    // input: Condition" for If Else, although Then and Else are missing as well.
    QCOMPARE(model->statusMessage(), QStringLiteral("Missing input: ") + inputs.first());
    QVERIFY(display(*model));
    // Elements without a mode have no combo box and skip this check. Where there is one, it offers
    // exactly the two modes, numeric and lexicographic.
    if (auto *combo = model->detailsWidget()->findChild<QComboBox *>())
        QCOMPARE(combo->count(), 2);
    auto *crypto = dynamic_cast<CryptoModel *>(model.get());
    QVERIFY(crypto && crypto->spec.codegen && !crypto->spec.summary);
}

void TestLogic::compute_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("mode");
    // Bytes are written as hex so that an empty value ("") and a single zero byte ("00") stay
    // distinct in the table.
    QTest::addColumn<QList<QByteArray>>("inputs"); // hex
    QTest::addColumn<QByteArray>("expected"); // hex
    QTest::addColumn<QString>("shown");

    const QString yes = QStringLiteral("✔ true (01)");
    const QString no = QStringLiteral("✘ false (00)");
    using L = QList<QByteArray>;
    QTest::newRow("equals empties") << "Equals"
                                    << "" << L {"", ""} << QByteArray("01") << yes;
    // Equality looks at length as well as content: one zero byte is not the same as no bytes, even
    // though both count as zero in numeric mode.
    QTest::newRow("equals 00 and empty") << "Equals"
                                         << "" << L {"00", ""} << QByteArray("00") << no;
    QTest::newRow("equals same bytes") << "Equals"
                                       << "" << L {"a1b2", "a1b2"} << QByteArray("01") << yes;
    QTest::newRow("equals prefix") << "Equals"
                                   << "" << L {"a1b2", "a1"} << QByteArray("00") << no;
    QTest::newRow("not equals differ") << "Not Equals"
                                       << "" << L {"01", "02"} << QByteArray("01") << yes;
    QTest::newRow("not equals same") << "Not Equals"
                                     << "" << L {"01", "01"} << QByteArray("00") << no;
    QTest::newRow("not equals empties") << "Not Equals"
                                        << "" << L {"", ""} << QByteArray("00") << no;

    // Numeric mode ignores leading zeros: 00ff and ff are both 255, so "greater" is false. In the
    // next row 0100 is 256 and beats 255.
    QTest::newRow("greater numeric leading zero equal")
        << "Greater Than" << numbers << L {"00ff", "ff"} << QByteArray("00") << no;
    QTest::newRow("greater numeric longer number")
        << "Greater Than" << numbers << L {"0100", "ff"} << QByteArray("01") << yes;
    // The same pair as in the numeric row, now decided by the first byte: 00 is below ff, so 00ff
    // is the smaller value and the zero matters.
    QTest::newRow("greater lexicographic leading zero")
        << "Greater Than" << lexicographic << L {"00ff", "ff"} << QByteArray("00") << no;
    QTest::newRow("less lexicographic leading zero")
        << "Less Than" << lexicographic << L {"00ff", "ff"} << QByteArray("01") << yes;
    QTest::newRow("less lexicographic prefix")
        << "Less Than" << lexicographic << L {"0102", "010203"} << QByteArray("01") << yes;
    // Guards against signed bytes. 80 is 128 and 7f is 127, but read as signed char 80 would be
    // -128 and the answer would flip. Both modes are checked.
    QTest::newRow("greater lexicographic unsigned bytes")
        << "Greater Than" << lexicographic << L {"80", "7f"} << QByteArray("01") << yes;
    QTest::newRow("greater numeric unsigned bytes")
        << "Greater Than" << numbers << L {"80", "7f"} << QByteArray("01") << yes;
    // An empty value reads as zero, so it equals 0000 and a strict "less" is false.
    QTest::newRow("less numeric empty is zero")
        << "Less Than" << numbers << L {"", "0000"} << QByteArray("00") << no;
    QTest::newRow("less numeric") << "Less Than" << numbers << L {"000005", "06"} << QByteArray("01") << yes;
    QTest::newRow("greater or equal numeric equal")
        << "Greater or Equal" << numbers << L {"000005", "05"} << QByteArray("01") << yes;
    QTest::newRow("greater or equal lexicographic equal")
        << "Greater or Equal" << lexicographic << L {"05", "05"} << QByteArray("01") << yes;
    QTest::newRow("greater or equal smaller")
        << "Greater or Equal" << numbers << L {"04", "05"} << QByteArray("00") << no;
    QTest::newRow("less or equal numeric equal")
        << "Less or Equal" << numbers << L {"05", "0005"} << QByteArray("01") << yes;
    QTest::newRow("less or equal lexicographic equal")
        << "Less or Equal" << lexicographic << L {"05", "05"} << QByteArray("01") << yes;
    QTest::newRow("less or equal greater")
        << "Less or Equal" << lexicographic << L {"06", "05"} << QByteArray("00") << no;

    // A condition is true when at least one byte is nonzero. Length plays no part: 0000 picks
    // Else, 0001 picks Then, and an empty condition has no nonzero byte, so it picks Else.
    QTest::newRow("if else 0000 chooses else")
        << "If Else"
        << "" << L {"0000", "aa", "bb"} << QByteArray("bb") << "Condition false → Else";
    QTest::newRow("if else 0001 chooses then")
        << "If Else"
        << "" << L {"0001", "aa", "bb"} << QByteArray("aa") << "Condition true → Then";
    QTest::newRow("if else empty chooses else")
        << "If Else"
        << "" << L {"", "aa", "bb"} << QByteArray("bb") << "Condition false → Else";
    QTest::newRow("not empty") << "Not"
                               << "" << L {""} << QByteArray("01") << yes;
    QTest::newRow("not 0000") << "Not"
                              << "" << L {"0000"} << QByteArray("01") << yes;
    // Not is logical rather than bitwise: 02 counts as true, so the result is the single byte 00
    // and not the complement fd.
    QTest::newRow("not 02") << "Not"
                            << "" << L {"02"} << QByteArray("00") << no;
}

void TestLogic::compute()
{
    QFETCH(QString, type);
    QFETCH(QString, mode);
    QFETCH(QList<QByteArray>, inputs);
    QFETCH(QByteArray, expected);
    QFETCH(QString, shown);

    auto model = element(type, mode);
    // An empty array still counts as a connected input. The rows with "" depend on this, since
    // they expect status Ok rather than a missing input.
    for (int i = 0; i < inputs.size(); ++i)
        model->setInput(i, QByteArray::fromHex(inputs.at(i)));
    // The message is compared before the status so that a failing row prints the element's own
    // error text. The has_value check further down must come before the output is dereferenced.
    QCOMPARE(model->statusMessage(), QString());
    QCOMPARE(model->status(), int(NodeModel::Ok));
    QVERIFY(model->output(0).has_value());
    QCOMPARE(model->output(0)->toHex(), expected);
    QCOMPARE(display(*model)->text(), shown);
}

void TestLogic::compareBytesOrder_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<int>("expected");

    QTest::newRow("numeric equal with zeros") << QByteArray("000005") << QByteArray("05") << true << 0;
    QTest::newRow("numeric empty and zero") << QByteArray("") << QByteArray("00") << true << 0;
    // Here ff is 255 and 0100 is 256, so the longer number wins despite its smaller first byte.
    // The next row pads ff to 00ff, showing that length counts only once leading zeros are
    // dropped.
    QTest::newRow("numeric shorter smaller") << QByteArray("ff") << QByteArray("0100") << true << -1;
    QTest::newRow("numeric longer larger") << QByteArray("0100") << QByteArray("00ff") << true << 1;
    // The counterpart of the first row: without numeric mode 0005 starts with 00, which is below
    // 05, so the result is -1 instead of 0.
    QTest::newRow("bytes zeros count") << QByteArray("0005") << QByteArray("05") << false << -1;
    QTest::newRow("bytes prefix smaller") << QByteArray("05") << QByteArray("0500") << false << -1;
    QTest::newRow("bytes high byte unsigned") << QByteArray("ff") << QByteArray("01") << false << 1;
    QTest::newRow("bytes equal") << QByteArray("abcd") << QByteArray("abcd") << false << 0;
}

void TestLogic::compareBytesOrder()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, numeric);
    QFETCH(int, expected);
    QCOMPARE(compareBytes(QByteArray::fromHex(a), QByteArray::fromHex(b), numeric), expected);
    // Swapping the arguments must negate the result, with 0 staying 0. The comparison is exact, so
    // compareBytes has to return -1, 0 or 1 and not just any value of the right sign.
    QCOMPARE(compareBytes(QByteArray::fromHex(b), QByteArray::fromHex(a), numeric), -expected);
}

// The condition is true and Then is present, so the result could be chosen already. The element
// still withholds its output until Else is connected, because no input is optional.
void TestLogic::missingBranchInput()
{
    auto model = element(QStringLiteral("If Else"), {});
    model->setInput(0, QByteArray("\x01"));
    model->setInput(1, QByteArray("then"));
    QCOMPARE(model->status(), int(NodeModel::MissingInput));
    QCOMPARE(model->statusMessage(), QStringLiteral("Missing input: Else"));
    QVERIFY(!model->output(0).has_value());
}

void TestLogic::code_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("mode");
    // The language travels through the table as an int, and code() casts it back to the enum.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("helpers");
    QTest::addColumn<QStringList>("imports");

    const QStringList logic {"logic"};
    const QStringList nothing;
    QTest::newRow("equals C++") << "Equals"
                                << "" << int(Cpp) << "bytes out = boolean(equal(a, b));" << logic << nothing;
    QTest::newRow("not equals C++") << "Not Equals"
                                    << "" << int(Cpp) << "bytes out = boolean(!equal(a, b));" << logic
                                    << nothing;
    QTest::newRow("equals Python") << "Equals"
                                   << "" << int(Python) << "out = boolean(hmac.compare_digest(a, b))" << logic
                                   << QStringList {"import hmac"};
    QTest::newRow("not equals Python") << "Not Equals"
                                       << "" << int(Python) << "out = boolean(not hmac.compare_digest(a, b))"
                                       << logic << QStringList {"import hmac"};
    // Numeric mode needs a different form in each language: C++ tests the sign of compare_numbers
    // against 0, while Python turns both values into integers and applies the operator directly.
    // In lexicographic mode both languages compare the byte values as they are.
    QTest::newRow("greater numeric C++")
        << "Greater Than" << numbers << int(Cpp) << "bytes out = boolean(compare_numbers(a, b) > 0);" << logic
        << nothing;
    QTest::newRow("less or equal numeric Python")
        << "Less or Equal" << numbers << int(Python)
        << "out = boolean(int.from_bytes(a, \"big\") <= int.from_bytes(b, \"big\"))" << logic << nothing;
    QTest::newRow("greater or equal bytes C++") << "Greater or Equal" << lexicographic << int(Cpp)
                                                << "bytes out = boolean(a >= b);" << logic << nothing;
    QTest::newRow("less bytes Python")
        << "Less Than" << lexicographic << int(Python) << "out = boolean(a < b)" << logic << nothing;
    QTest::newRow("if else C++") << "If Else"
                                 << "" << int(Cpp) << "bytes out = truthy(a) ? b : c;" << logic << nothing;
    // The one row without a helper: any is built into Python, and the result is b or c itself, so
    // boolean is not needed. The C++ form still needs the helper for truthy.
    QTest::newRow("if else Python") << "If Else"
                                    << "" << int(Python) << "out = b if any(a) else c" << nothing << nothing;
    QTest::newRow("not C++") << "Not"
                             << "" << int(Cpp) << "bytes out = boolean(!truthy(a));" << logic << nothing;
    QTest::newRow("not Python") << "Not"
                                << "" << int(Python) << "out = boolean(not any(a))" << logic << nothing;
}

void TestLogic::code()
{
    QFETCH(QString, type);
    QFETCH(QString, mode);
    QFETCH(int, language);
    QFETCH(QString, line);
    QFETCH(QStringList, helpers);
    QFETCH(QStringList, imports);

    auto model = element(type, mode);
    auto *crypto = dynamic_cast<CryptoModel *>(model.get());
    QVERIFY(crypto);
    CodeWriter writer;
    writer.language = CodeLanguage(language);
    // Trims the names to the element's input count, so Not sees only a, the comparisons see a and
    // b, and If Else sees all three.
    writer.inputs = QStringList {"a", "b", "c"}.mid(0, int(model->portCount(PortType::In)));
    writer.outputs = {"out"};
    // No input bytes are set before this call, so the generated line has to follow from the type,
    // the mode and the writer's variable names alone.
    crypto->spec.codegen(*crypto, writer);
    // A logic value's element prints its verdict as the canvas shows it; If Else chooses a value.
    QStringList lines {line};
    if (type != QLatin1String("If Else")) {
        lines
            << (language == Cpp
                    ? R"x(std::cout << "out: " << (truthy(out) ? "\342\234\224 true (01)" : "\342\234\230 false (00)") << std::endl;)x"
                    : R"x(print("out:", "\u2714 true (01)" if any(out) else "\u2718 false (00)"))x");
    }
    QCOMPARE(writer.lines, lines);
    QStringList gotHelpers = writer.helpers.values();
    QStringList gotImports = writer.imports.values();
    // Sorting makes the comparison independent of the order in which the writer's containers
    // return their values. A row that expects several entries must therefore list them in sorted
    // order.
    gotHelpers.sort();
    gotImports.sort();
    QCOMPARE(gotHelpers, helpers);
    QCOMPARE(gotImports, imports);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it; otherwise its meta-object would be undefined when linking.
TEMBRIX_TEST(TestLogic)
#include "tst_logic.moc"

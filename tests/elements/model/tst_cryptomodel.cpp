/*
 * Tests CryptoModel from outside, by building small throwaway elements and checking their status,
 * outputs, saved JSON and editor widgets. Most tests go through a Recorder shared with the compute
 * hook: a test fills in results or a failure, triggers an evaluation, then reads back how often
 * the hook ran and with what inputs. The constructor already evaluates, so call counts start at
 * one for an element with no missing input. Options are driven through save() and restore() or by
 * finding the real widgets under detailsWidget(). The last part covers who owns the editor, the
 * form layout and the drop-down used on a graphics canvas.
 */
#include "elements/model/CryptoModel.h"
#include "elements/model/FittingComboBox.h"
#include "elements/model/ValueSizeLimit.h"
#include "elements/model/WindowedLineEdit.h"
#include "graph/JsonText.h"
#include "support/TestRegistry.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <openssl/err.h>

#include <memory>
#include <random>
#include <stdexcept>

using graph::NodeModel;
using graph::PortType;
using graph::PortValue;

namespace {

// What the compute hook of a test element saw, call by call.
struct Recorder
{
    // Counts every entry into the hook, including calls that go on to throw.
    int calls = 0;
    // The inputs of the latest call. It keeps its old content when an evaluation stops before the
    // hook, so check calls as well before relying on it.
    CryptoInputs last;
    // Handed back on each successful call. Left empty, the hook succeeds with no results, so the
    // element is Ok while its outputs have no value.
    QList<QByteArray> results;
    QString failure; // thrown when not empty
};

// Builds a spec without setup or summary; callers add those before constructing the model. The
// hook holds the shared pointer by value, so the recorder lives as long as any copy of the spec,
// and a change to results or failure made after construction takes effect at the next evaluation.
CryptoNodeSpec recordingSpec(const QStringList &inputs, const QStringList &outputs,
                             const std::shared_ptr<Recorder> &recorder)
{
    CryptoNodeSpec spec;
    spec.name = QStringLiteral("Probe");
    spec.inputs = inputs;
    spec.outputs = outputs;
    spec.compute = [recorder](CryptoModel &, const CryptoInputs &in) {
        // Counted and recorded before the throw, so a failing evaluation is still visible to the
        // test.
        ++recorder->calls;
        recorder->last = in;
        if (!recorder->failure.isEmpty())
            throw std::runtime_error(recorder->failure.toStdString());
        return recorder->results;
    };
    return spec;
}

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error. A typo in a literal therefore shows up as a comparison with {}.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// A saved probe element holding a text, and a description when one is given.
QJsonObject probeHolding(const QString &text, const QString &description = QString())
{
    // The name matches the one recordingSpec() gives. The text goes inside the "options" member,
    // and an empty description leaves the member out altogether.
    QJsonObject saved = json(R"({"name": "Probe"})");
    saved.insert(QStringLiteral("options"), QJsonObject {{QStringLiteral("text"), text}});
    if (!description.isEmpty())
        saved.insert(QStringLiteral("description"), description);
    return saved;
}

// A long text of every kind of character the project text writes apart, a lone surrogate
// included.
QString everyKindOfText()
{
    QString text;
    // Whole phrases are appended until the minimum is reached, so the result is at least minLength
    // long and may overshoot by part of a phrase. The full stop after U+D800 keeps that surrogate
    // unpaired whatever a test appends to the text.
    while (text.size() < graph::LongStrings::minLength)
        text += QStringLiteral("plain \"quoted\" back\\slash\n\t\x01 é 日本 😀 ") + QChar(0xd800)
            + QChar(u'.');
    return text;
}

// An element with one option of every kind, as a family's set-up would build it.
CryptoNodeSpec optionsSpec(const std::shared_ptr<Recorder> &recorder)
{
    // The defaults set here (16, true, AES-128-CBC, "Hello" and an empty key) are repeated in the
    // expected JSON of saveFormat() and restoreOptions_data(). Changing a default, a range or a
    // key means changing those rows too. The order matters as well: some tests take the first
    // matching child widget.
    CryptoNodeSpec spec = recordingSpec({}, {QStringLiteral("Out")}, recorder);
    spec.setup = [](CryptoModel &model) {
        model.addSpinBox(QStringLiteral("length"), QStringLiteral("Bytes"), 1, 64, 16);
        model.addCheckBox(QStringLiteral("padding"), QStringLiteral("Padding"), true);
        model.addComboBox(QStringLiteral("cipher"), QStringLiteral("Cipher"),
                          {QStringLiteral("AES-128-CBC"), QStringLiteral("AES-256-CBC")},
                          QStringLiteral("AES-128-CBC"));
        model.addLineEdit(QStringLiteral("text"), QString(), QStringLiteral("Hello"));
        model.addPlainTextEdit(QStringLiteral("key"), QStringLiteral("PEM"));
    };
    return spec;
}

} // namespace

// Each slot builds its own models, so tests share nothing but process-wide state: OpenSSL's error
// queue, the value size limit and the clipboard. A test that depends on the first two resets or
// restores them itself.
class TestCryptoModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newElementStatus_data();
    void newElementStatus();
    void inputPresence();
    void computeErrors();
    void openSslErrorQueueLeftEmpty_data();
    void openSslErrorQueueLeftEmpty();
    void resultCount_data();
    void resultCount();
    void setInputOutOfRange();
    void everySetInputEvaluatesAndAnnounces();
    void portLabels_data();
    void portLabels();
    void saveFormat();
    void optionValuesCutLongTexts_data();
    void optionValuesCutLongTexts();
    void optionValuesFollowEdits();
    void optionChoices();
    void noteField();
    void restoreOptions_data();
    void restoreOptions();
    void restoreEvaluatesOnce();
    void fallbackSkipsReservedMembers();
    void unavailableOptionKeepsState();
    void valuesNoEditorHoldsAreDropped_data();
    void valuesNoEditorHoldsAreDropped();
    void keptValuesAreQuotedShort_data();
    void keptValuesAreQuotedShort();
    void unreadableState_data();
    void unreadableState();
    void resultsAboveTheSizeLimit_data();
    void resultsAboveTheSizeLimit();
    void lineEditsKeepLongTexts();
    void longTextsWrittenByReference();
    void longTextsReadFromTheirText();
    void typingEditsLongTextsInPlace();
    void editorGuarded();
    void embeddedEditorOwnedByProxy();
    void builders();
    void comboEvaluatesOnChangeOnly();
    void notePlacement_data();
    void notePlacement();
    void summaryLabel();
    void fittingComboInWindow();
    void fittingComboOnCanvas();
    void setupChangesDoNotEvaluate();
};

void TestCryptoModel::newElementStatus_data()
{
    // The expected number of hook calls doubles as the expectation for the output: one call means
    // output 0 has a value, none means it has not.
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("computeCalls");

    QTest::newRow("no inputs") << QStringList() << int(NodeModel::Ok) << QString() << 1;
    QTest::newRow("first required of two")
        << QStringList {"A", "B"} << int(NodeModel::MissingInput) << QStringLiteral("Missing input: A") << 0;
    // A trailing "?" marks an input as optional. "Key?" is passed over although it comes first,
    // and the message names "Data", the first input that is required.
    QTest::newRow("optional first, caption without ?")
        << QStringList {"Key?", "Data"} << int(NodeModel::MissingInput)
        << QStringLiteral("Missing input: Data") << 0;
    QTest::newRow("only optional inputs")
        << QStringList {"IV?", "AAD?"} << int(NodeModel::Ok) << QString() << 1;
}

void TestCryptoModel::newElementStatus()
{
    QFETCH(QStringList, inputs);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(int, computeCalls);

    auto recorder = std::make_shared<Recorder>();
    recorder->results = {QByteArray("x")};
    // No input is ever set here; everything checked below comes from the evaluation in the
    // constructor.
    CryptoModel model(recordingSpec(inputs, {QStringLiteral("Out")}, recorder));
    QCOMPARE(model.status(), status);
    QCOMPARE(model.statusMessage(), message);
    QCOMPARE(recorder->calls, computeCalls);
    QCOMPARE(model.output(0).has_value(), computeCalls > 0);
    QVERIFY(model.detailsWidget());
    if (computeCalls > 0) {
        // The hook gets one entry per declared input even when none has arrived. For "IV?" and
        // "AAD?" that is two times false and two empty arrays, so a hook can index by input number
        // without checking the size.
        QCOMPARE(recorder->last.present, QList<bool>(inputs.size(), false));
        QCOMPARE(recorder->last.values, QList<QByteArray>(inputs.size()));
    }
}

void TestCryptoModel::inputPresence()
{
    auto recorder = std::make_shared<Recorder>();
    // The element starts without its required A, so the first evaluation that reaches the hook is
    // the one caused by the first setInput().
    CryptoModel model(recordingSpec({"A", "B?"}, {}, recorder));

    // An empty array is a value; no value is not.
    model.setInput(0, QByteArray());
    QCOMPARE(model.status(), int(NodeModel::Ok));
    QCOMPARE(recorder->last.present, (QList<bool> {true, false}));

    model.setInput(1, QByteArray("\x01\x02", 2));
    QCOMPARE(recorder->last.present, (QList<bool> {true, true}));
    QCOMPARE(recorder->last.values.at(1), QByteArray("\x01\x02", 2));

    // Taken before A is withdrawn, to show that an element with a missing input does not run its
    // hook, even though B still has a value.
    const int calls = recorder->calls;
    model.setInput(0, std::nullopt);
    QCOMPARE(model.status(), int(NodeModel::MissingInput));
    QCOMPARE(model.statusMessage(), QStringLiteral("Missing input: A"));
    QCOMPARE(recorder->calls, calls);
}

void TestCryptoModel::computeErrors()
{
    auto recorder = std::make_shared<Recorder>();
    recorder->results = {QByteArray("a"), QByteArray("b")};
    CryptoNodeSpec spec = recordingSpec({"In"}, {"X", "Y"}, recorder);
    // The display label is the only QLabel in this editor, which is why findChild() without a name
    // is enough further down.
    spec.setup = [](CryptoModel &model) { model.displayLabel(); };
    CryptoModel model(spec);
    model.setInput(0, QByteArray("1"));
    QCOMPARE(model.status(), int(NodeModel::Ok));
    QVERIFY(model.output(1).has_value());
    // Puts something in the label first; otherwise finding it empty after the failure would prove
    // nothing.
    model.setDisplayText(QStringLiteral("shown"));

    // The dash and the accented letter check the encoding: the text leaves the hook as UTF-8 bytes
    // in a std::runtime_error and must come back as the same QString.
    recorder->failure = QStringLiteral("Inputs have different lengths (3 and 4 bytes) – é");
    model.setInput(0, QByteArray("2"));
    QCOMPARE(model.status(), int(NodeModel::Error));
    QCOMPARE(model.statusMessage(), recorder->failure);
    // Both outputs held values from the first run. A failure has to remove them, or elements
    // further on would go on working with results of the old input.
    QVERIFY(!model.output(0).has_value());
    QVERIFY(!model.output(1).has_value());
    QCOMPARE(model.detailsWidget()->findChild<QLabel *>()->text(), QString());

    // An error is not sticky: the next evaluation that succeeds clears the message and brings the
    // outputs back.
    recorder->failure.clear();
    model.setInput(0, QByteArray("3"));
    QCOMPARE(model.status(), int(NodeModel::Ok));
    QCOMPARE(model.statusMessage(), QString());
    QCOMPARE(model.output(0), PortValue(QByteArray("a")));
}

void TestCryptoModel::openSslErrorQueueLeftEmpty_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("compute succeeds with errors queued") << "ok";
    QTest::newRow("compute throws an error") << "throw";
    QTest::newRow("compute throws something else") << "other";
    QTest::newRow("summary leaves errors") << "summary";
}

// Whatever a hook leaves in OpenSSL's error queue never reaches the next element's message.
void TestCryptoModel::openSslErrorQueueLeftEmpty()
{
    QFETCH(QString, how);
    CryptoNodeSpec spec;
    spec.name = QStringLiteral("Probe");
    spec.outputs = {QStringLiteral("Out")};
    // The return type has to be written out, because a lambda's return type cannot be deduced from
    // a braced list.
    spec.compute = [how](CryptoModel &, const CryptoInputs &) -> QList<QByteArray> {
        // Raised in all four cases, before the hook succeeds or throws, so the queue is never
        // empty when the hook ends. The summary case adds a second error from another hook.
        ERR_raise(ERR_LIB_USER, 1);
        if (how == QLatin1String("throw"))
            throw std::runtime_error("The computation failed here");
        if (how == QLatin1String("other"))
            throw 42;
        return {QByteArray("x")};
    };
    if (how == QLatin1String("summary")) {
        spec.summary = [](CryptoModel &) {
            ERR_raise(ERR_LIB_USER, 2);
            return QStringLiteral("summary");
        };
    }
    // Removes what earlier code on this thread may have left, so that the checks below see only
    // errors raised by this element.
    ERR_clear_error();
    CryptoModel model(spec);
    QCOMPARE(ERR_peek_error(), 0UL);
    // The constructor's evaluation was checked above; this repeats the check for an evaluation
    // asked for explicitly.
    model.evaluate();
    QCOMPARE(ERR_peek_error(), 0UL);
}

void TestCryptoModel::resultCount_data()
{
    QTest::addColumn<QList<QByteArray>>("results");
    QTest::addColumn<QList<bool>>("hasValue");

    // The element has two outputs, so "c" has nowhere to go and is dropped without an error.
    QTest::newRow("more results than outputs")
        << QList<QByteArray> {"a", "b", "c"} << QList<bool> {true, true};
    // Results are matched to outputs by position: "a" goes to X, and Y is left without a value
    // while the status stays Ok.
    QTest::newRow("fewer results") << QList<QByteArray> {"a"} << QList<bool> {true, false};
    QTest::newRow("none") << QList<QByteArray> {} << QList<bool> {false, false};
}

void TestCryptoModel::resultCount()
{
    QFETCH(QList<QByteArray>, results);
    QFETCH(QList<bool>, hasValue);

    auto recorder = std::make_shared<Recorder>();
    recorder->results = results;
    CryptoModel model(recordingSpec({}, {"X", "Y"}, recorder));
    QCOMPARE(model.status(), int(NodeModel::Ok));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(model.output(i).has_value(), hasValue.at(i));
    // Port 2 is one past the end. Asking for a port that does not exist gives no value, the same
    // answer as for a port that has none.
    QVERIFY(!model.output(2).has_value());
    QVERIFY(!model.output(-1).has_value());
}

// With a single input, 1 and -1 are the nearest indexes outside the range. Both are ignored
// completely: no signal, no call, and the required input still counts as missing.
void TestCryptoModel::setInputOutOfRange()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(recordingSpec({"A"}, {"X"}, recorder));
    QSignalSpy changed(&model, &NodeModel::appearanceChanged);
    model.setInput(1, QByteArray("x"));
    model.setInput(-1, QByteArray("x"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(recorder->calls, 0);
    QCOMPARE(model.status(), int(NodeModel::MissingInput));
}

void TestCryptoModel::everySetInputEvaluatesAndAnnounces()
{
    auto recorder = std::make_shared<Recorder>();
    recorder->results = {QByteArray("a"), QByteArray("b")};
    CryptoModel model(recordingSpec({"A"}, {"X", "Y"}, recorder));

    // Both signals write to one list, so their order relative to each other is tested and not just
    // their number.
    QStringList order;
    connect(&model, &NodeModel::outputChanged, this, [&order](int port) { order << QString::number(port); });
    connect(&model, &NodeModel::appearanceChanged, this, [&order] { order << QStringLiteral("appearance"); });

    // The same value is sent twice on purpose. There is no shortcut for an unchanged input: each
    // call evaluates and announces both outputs and then the appearance.
    model.setInput(0, QByteArray("same"));
    model.setInput(0, QByteArray("same"));
    QCOMPARE(recorder->calls, 2);
    QCOMPARE(order, (QStringList {"0", "1", "appearance", "0", "1", "appearance"}));

    // Missing inputs announce too.
    order.clear();
    // Both ports are announced although the hook does not run, so that whoever listens learns that
    // their values are gone.
    model.setInput(0, std::nullopt);
    QCOMPARE(order, (QStringList {"0", "1", "appearance"}));
}

void TestCryptoModel::portLabels_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("optional");

    QTest::newRow("required input") << int(PortType::In) << 0 << "Key" << false;
    QTest::newRow("optional input") << int(PortType::In) << 1 << "IV" << true;
    QTest::newRow("only one ? removed") << int(PortType::In) << 2 << "What?" << true;
    QTest::newRow("input past the end") << int(PortType::In) << 3 << "" << false;
    QTest::newRow("negative input") << int(PortType::In) << -1 << "" << false;
    QTest::newRow("output") << int(PortType::Out) << 0 << "Tag" << false;
    // Outputs lose a trailing "?" from their label by the same rule.
    QTest::newRow("output rule of ?") << int(PortType::Out) << 1 << "Maybe" << false;
    QTest::newRow("output past the end") << int(PortType::Out) << 2 << "" << false;
}

void TestCryptoModel::portLabels()
{
    QFETCH(int, side);
    QFETCH(int, index);
    QFETCH(QString, label);
    QFETCH(bool, optional);

    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(recordingSpec({"Key", "IV?", "What??"}, {"Tag", "Maybe?"}, recorder));
    QCOMPARE(model.portCount(PortType::In), 3u);
    QCOMPARE(model.portCount(PortType::Out), 2u);
    QCOMPARE(model.portLabel(PortType(side), index), label);
    // Only inputs can be optional, so the last column is not checked in the output rows.
    if (side == int(PortType::In))
        QCOMPARE(model.isInputOptional(index), optional);
}

void TestCryptoModel::saveFormat()
{
    auto recorder = std::make_shared<Recorder>();
    {
        // An element without options still writes an "options" member, as an empty object, and
        // leaves out state, stateTag and description.
        CryptoModel bare(recordingSpec({}, {}, recorder));
        QCOMPARE(bare.save(), json(R"({"name": "Probe", "options": {}})"));
    }

    CryptoModel model(optionsSpec(recorder));
    QCOMPARE(model.save(), json(R"({"name": "Probe", "options": {"cipher": "AES-128-CBC", "key": "",
        "length": 16, "padding": true, "text": "Hello"}})"));

    // The state is saved as lower-case hexadecimal text. The leading zero byte checks that it is
    // not treated as a string ending at the first NUL.
    model.state = QByteArray::fromHex("00ff10");
    model.stateTag = QStringLiteral("RSA 2048");
    auto *note = model.detailsWidget()->findChild<QLineEdit *>(QStringLiteral("elementDescription"));
    QVERIFY(note);
    // A description of nothing but spaces counts as none and is not saved.
    note->setText(QStringLiteral("   "));
    QVERIFY(!model.save().contains(QStringLiteral("description")));
    // The spaces around the note are trimmed only in description(); the saved form keeps them, so
    // reopening a project shows the field exactly as it was typed.
    note->setText(QStringLiteral("  my note "));
    QCOMPARE(model.description(), QStringLiteral("my note"));
    const QJsonObject saved = model.save();
    QCOMPARE(saved.value(QStringLiteral("state")).toString(), QStringLiteral("00ff10"));
    QCOMPARE(saved.value(QStringLiteral("stateTag")).toString(), QStringLiteral("RSA 2048"));
    QCOMPARE(saved.value(QStringLiteral("description")).toString(), QStringLiteral("  my note "));
}

void TestCryptoModel::optionValuesCutLongTexts_data()
{
    QTest::addColumn<QString>("text");
    // The limit counts UTF-8 bytes, not QChars.
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("kept"); // the value the view keeps
    const QString euro(5, QChar(0x20AC)); // 3 bytes each
    const QString key = QString::fromUcs4(U"\U0001F511"); // a surrogate pair, 4 bytes
    QTest::newRow("short") << "Hello" << 10 << "Hello";
    QTest::newRow("at the limit") << QString(10, 'a') << 10 << QString(10, 'a');
    QTest::newRow("one byte over") << QString(11, 'a') << 10 << QString(10, 'a');
    // Three characters make 9 bytes and a fourth would make 12, above the limit of 10, so three
    // are kept and one byte of room stays unused.
    QTest::newRow("three-byte characters") << euro << 10 << euro.left(3);
    // Two pairs make 8 bytes and a third would make 12, so two pairs are kept, which is four
    // QChars.
    QTest::newRow("surrogate pairs") << key.repeated(3) << 10 << key.repeated(2);
    // Seven letters leave 3 bytes of room and the pair needs 4, so the whole pair goes rather than
    // half of it.
    QTest::newRow("pair not split") << QStringLiteral("abcdefg") + key << 10 << QStringLiteral("abcdefg");
    // A surrogate without its partner counts as one byte here: 2 for "ab", 1 for the surrogate and
    // 1 for "c" fill the limit of 4.
    QTest::newRow("lone high surrogate") << QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("cdefghij")
                                         << 4 << QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("c");
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) + QStringLiteral("abcdefghijk") << 4
                                        << QString(QChar(0xDC00)) + QStringLiteral("abc");
    // An empty text fits even a limit of zero, so it is not reported as cut.
    QTest::newRow("empty") << "" << 0 << "";
}

// The view of the options keeps a prefix of a long text and its exact UTF-8 length, for both
// kinds of text field; everything else is what save() writes.
void TestCryptoModel::optionValuesCutLongTexts()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, kept);
    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(optionsSpec(recorder));
    model.restore(QJsonObject {{"name", "Probe"}, {"options", QJsonObject {{"key", text}, {"text", text}}}});
    const QJsonObject saved = model.save().value(QStringLiteral("options")).toObject();
    // Receives the full UTF-8 length of each text that was shortened, by option key. A key that is
    // absent was returned whole.
    QHash<QString, qsizetype> cut;
    const QJsonObject view = model.optionValues(limit, &cut);
    QCOMPARE(view.keys(), saved.keys());
    for (const QString &key : {QStringLiteral("key"), QStringLiteral("text")}) {
        const QString full = saved.value(key).toString();
        // Makes sure restore() and save() kept the full text, so that any shortening seen below
        // comes from optionValues() alone.
        QCOMPARE(full, text);
        QCOMPARE(view.value(key).toString(), kept);
        if (kept == full)
            QVERIFY(!cut.contains(key));
        else
            QCOMPARE(cut.value(key), full.toUtf8().size());
    }
    for (const QString &key : {QStringLiteral("cipher"), QStringLiteral("length"), QStringLiteral("padding")})
        QCOMPARE(view.value(key), saved.value(key));
}

void TestCryptoModel::optionValuesFollowEdits()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(optionsSpec(recorder));
    // The spec has one plain text field, so this is the editor of "key".
    auto *edit = model.detailsWidget()->findChild<QPlainTextEdit *>();
    QVERIFY(edit);
    edit->setPlainText(QString(50, 'a'));
    QHash<QString, qsizetype> cut;
    QCOMPARE(model.optionValues(10, &cut).value(QStringLiteral("key")).toString(), QString(10, 'a'));
    QCOMPARE(cut.value(QStringLiteral("key")), 50);
    // Every edit is seen, by the view, the reader and the saved project alike.
    edit->setPlainText(QString(3, QChar(0x20AC)) + QString(30, 'b'));
    // Emptied by hand before each call, so that an entry left from the previous one cannot satisfy
    // the check.
    cut.clear();
    // Three euro signs take 9 of the 10 bytes, which leaves room for a single "b". The full text
    // is 9 + 30 = 39 bytes.
    QCOMPARE(model.optionValues(10, &cut).value(QStringLiteral("key")).toString(),
             QString(3, QChar(0x20AC)) + QLatin1Char('b'));
    QCOMPARE(cut.value(QStringLiteral("key")), 39);
    QCOMPARE(model.optionText(QStringLiteral("key")), QString(3, QChar(0x20AC)) + QString(30, 'b'));
    edit->setPlainText(QStringLiteral("c"));
    cut.clear();
    QCOMPARE(model.optionValues(10, &cut).value(QStringLiteral("key")).toString(), QStringLiteral("c"));
    QVERIFY(cut.isEmpty());
    QCOMPARE(model.save().value(QStringLiteral("options")).toObject().value(QStringLiteral("key")).toString(),
             QStringLiteral("c"));

    // Also what is set while the editors' signals are blocked.
    QLineEdit *line = nullptr;
    // findChildren() searches the whole tree, so besides the note it also returns the line edit
    // inside the spin box. The last one that is not the note wins, and that is the "text" option,
    // which is added after the spin box.
    for (QLineEdit *candidate : model.detailsWidget()->findChildren<QLineEdit *>()) {
        if (candidate->objectName() != QLatin1String("elementDescription"))
            line = candidate;
    }
    QVERIFY(line);
    QCOMPARE(model.optionText(QStringLiteral("text")), QStringLiteral("Hello"));
    {
        // With signals blocked the model gets no notice of the change. A copy of the text
        // refreshed only on textChanged would be stale here, so the model has to ask the editor
        // itself.
        const QSignalBlocker quiet(line);
        line->setText(QString(20, 'q'));
    }
    {
        const QSignalBlocker quiet(edit);
        edit->setPlainText(QString(20, 'p'));
    }
    QCOMPARE(model.optionText(QStringLiteral("text")), QString(20, 'q'));
    QCOMPARE(model.optionText(QStringLiteral("key")), QString(20, 'p'));
    cut.clear();
    const QJsonObject view = model.optionValues(10, &cut);
    QCOMPARE(cut.value(QStringLiteral("text")), 20);
    QCOMPARE(view.value(QStringLiteral("key")).toString(), QString(10, 'p'));
}

void TestCryptoModel::optionChoices()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(optionsSpec(recorder));
    QCOMPARE(model.optionChoices(QStringLiteral("cipher")),
             QStringList({QStringLiteral("AES-128-CBC"), QStringLiteral("AES-256-CBC")}));
    // Only a drop-down has choices. Other kinds of option and an unknown key both give an empty
    // list, so an empty answer does not tell them apart.
    for (const QString &key : {QStringLiteral("length"), QStringLiteral("padding"), QStringLiteral("text"),
                               QStringLiteral("key"), QStringLiteral("missing")})
        QVERIFY(model.optionChoices(key).isEmpty());
}

void TestCryptoModel::noteField()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(optionsSpec(recorder));
    auto *note = model.detailsWidget()->findChild<QLineEdit *>(QStringLiteral("elementDescription"));
    QVERIFY(note);
    QCOMPARE(note->placeholderText(), QStringLiteral("Description"));
    QCOMPARE(note->toolTip(),
             QStringLiteral("Your note about this element, written under it in the diagram"));
    QVERIFY(note->isClearButtonEnabled());
    // The field may grow with the editor, but only between these two widths.
    QVERIFY(note->minimumWidth() >= 140 && note->maximumWidth() <= 320);

    QSignalSpy appearance(&model, &NodeModel::appearanceChanged);
    const int calls = recorder->calls;
    // Each key redraws the element, hence two signals for two letters. The hook does not run,
    // because the note has no part in the result.
    QTest::keyClicks(note, QStringLiteral("ab"));
    QCOMPARE(appearance.count(), 2);
    QCOMPARE(recorder->calls, calls);
    QCOMPARE(model.description(), QStringLiteral("ab"));
}

void TestCryptoModel::restoreOptions_data()
{
    QTest::addColumn<QByteArray>("saved");
    // What save() must write after the restore. It differs from what the widgets show when a saved
    // value could not be applied.
    QTest::addColumn<QByteArray>("expectedOptions");
    QTest::addColumn<QStringList>("unapplied");
    QTest::addColumn<int>("length"); // what the spin box shows

    // The option "unknown" has no editor. It is dropped silently: not written back, not listed as
    // unapplied and no reason for an error.
    QTest::newRow("every kind applied")
        << QByteArray(R"({"name": "Probe", "options": {"cipher": "AES-256-CBC", "key": "k", "length": 32,
                      "padding": false, "text": "Hi", "unknown": 5}})")
        << QByteArray(
               R"({"cipher": "AES-256-CBC", "key": "k", "length": 32, "padding": false, "text": "Hi"})")
        << QStringList() << 32;
    // Without an "options" member, each option is looked up beside "name". Options not found there
    // keep their defaults.
    QTest::newRow("older file: options at the top level")
        << QByteArray(R"({"name": "Probe", "length": 20, "text": "old"})")
        << QByteArray(R"({"cipher": "AES-128-CBC", "key": "", "length": 20, "padding": true, "text": "old"})")
        << QStringList() << 20;
    QTest::newRow("options member wins over the top level")
        << QByteArray(R"({"name": "Probe", "length": 20, "options": {"length": 30}})")
        << QByteArray(
               R"({"cipher": "AES-128-CBC", "key": "", "length": 30, "padding": true, "text": "Hello"})")
        << QStringList() << 30;
    // A malformed "options" member counts as holding nothing: all defaults stay and the element
    // computes.
    QTest::newRow("options not an object")
        << QByteArray(R"({"name": "Probe", "options": [1, 2]})")
        << QByteArray(
               R"({"cipher": "AES-128-CBC", "key": "", "length": 16, "padding": true, "text": "Hello"})")
        << QStringList() << 16;
    // The widgets show the nearest they can; the saved values are kept and written back.
    QTest::newRow("algorithm this build lacks")
        << QByteArray(R"({"name": "Probe", "options": {"cipher": "AES-512-XYZ"}})")
        << QByteArray(
               R"({"cipher": "AES-512-XYZ", "key": "", "length": 16, "padding": true, "text": "Hello"})")
        << QStringList {"cipher"} << 16;
    // The string "20" is not converted to a number. The spin box shows 1, the low end of its
    // range, while the string is kept for saving.
    QTest::newRow("spin box given a string")
        << QByteArray(R"({"name": "Probe", "options": {"length": "20"}})")
        << QByteArray(
               R"({"cipher": "AES-128-CBC", "key": "", "length": "20", "padding": true, "text": "Hello"})")
        << QStringList {"length"} << 1;
    // The box shows 64, the top of its range, but 1000 is written back, so opening and saving a
    // project does not change it.
    QTest::newRow("spin box out of range")
        << QByteArray(R"({"name": "Probe", "options": {"length": 1000}})")
        << QByteArray(
               R"({"cipher": "AES-128-CBC", "key": "", "length": 1000, "padding": true, "text": "Hello"})")
        << QStringList {"length"} << 64;
    // A fraction is not rounded to 2 or 3; the box shows 1 and 2.5 is kept.
    QTest::newRow("spin box fraction")
        << QByteArray(R"({"name": "Probe", "options": {"length": 2.5}})")
        << QByteArray(
               R"({"cipher": "AES-128-CBC", "key": "", "length": 2.5, "padding": true, "text": "Hello"})")
        << QStringList {"length"} << 1;
    // Two values fail in one restore. Both are listed, and the status message names the first.
    QTest::newRow("check box given a number")
        << QByteArray(R"({"name": "Probe", "options": {"padding": 1, "text": 7}})")
        << QByteArray(R"({"cipher": "AES-128-CBC", "key": "", "length": 16, "padding": 1, "text": 7})")
        << QStringList {"padding", "text"} << 16;
}

void TestCryptoModel::restoreOptions()
{
    QFETCH(QByteArray, saved);
    QFETCH(QByteArray, expectedOptions);
    QFETCH(QStringList, unapplied);
    QFETCH(int, length);

    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(optionsSpec(recorder));
    model.restore(QJsonDocument::fromJson(saved).object());
    QCOMPARE(model.save().value(QStringLiteral("options")).toObject(),
             QJsonDocument::fromJson(expectedOptions).object());
    QCOMPARE(model.unappliedOptions(), unapplied);
    // Reads the widget, whereas save() above gave the kept value. In the row with 1000 the two are
    // 64 and 1000.
    QCOMPARE(model.optionInt(QStringLiteral("length")), length);
    // The drop-down falls back to its default, which is why computing now would use an algorithm
    // the project never asked for.
    if (unapplied.contains(QStringLiteral("cipher")))
        QCOMPARE(model.optionText(QStringLiteral("cipher")), QStringLiteral("AES-128-CBC"));
    if (unapplied.isEmpty()) {
        QCOMPARE(model.status(), int(NodeModel::Ok));
        return;
    }
    QCOMPARE(model.status(), int(NodeModel::Error));
    // The typographic quotes are part of the message, so the option is found by its quoted name
    // and not by a chance match elsewhere in the text.
    QVERIFY2(model.statusMessage().contains(QStringLiteral("option “%1”").arg(unapplied.constFirst())),
             qPrintable(model.statusMessage()));
    QVERIFY(!model.output(0).has_value());
}

void TestCryptoModel::restoreEvaluatesOnce()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoNodeSpec spec = optionsSpec(recorder);
    QString seen;
    // The hook writes into a local variable by reference. That is sound because seen is declared
    // before the model and so outlives it.
    spec.compute = [&seen, recorder](CryptoModel &model, const CryptoInputs &) {
        ++recorder->calls;
        seen = QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(model.optionText(QStringLiteral("cipher")), model.optionText(QStringLiteral("text")),
                        QString::number(model.optionInt(QStringLiteral("length"))),
                        QString::fromLatin1(model.state.toHex()), model.stateTag);
        return QList<QByteArray> {};
    };
    CryptoModel model(spec);
    QCOMPARE(recorder->calls, 1);
    QSignalSpy appearance(&model, &NodeModel::appearanceChanged);
    // Every option differs from its default, so each editor changes during the restore, and any
    // one of them could set off an evaluation of its own.
    model.restore(json(R"({"name": "Probe", "options": {"cipher": "AES-256-CBC", "length": 40, "text": "T",
        "padding": false, "key": "K"}, "state": "0A0b", "stateTag": "tag", "description": "note"})"));
    // One call from the constructor and one for the whole restore. More calls would mean that the
    // hook ran on a mixture of old and new options.
    QCOMPARE(recorder->calls, 2);
    // Options, state and tag are all in place by the time the hook runs. The state was written as
    // "0A0b" and reads back in lower case, since it passed through bytes.
    QCOMPARE(seen, QStringLiteral("AES-256-CBC T 40 0a0b tag"));
    QCOMPARE(model.description(), QStringLiteral("note"));
    // One from the note, one from the evaluation.
    QCOMPARE(appearance.count(), 2);
}

void TestCryptoModel::fallbackSkipsReservedMembers()
{
    // A PKCS #12 element keeps its friendly name under "name", like the saved type name.
    auto recorder = std::make_shared<Recorder>();
    CryptoNodeSpec spec = recordingSpec({}, {"Out"}, recorder);
    spec.setup = [](CryptoModel &model) {
        // Five of these keys collide with members of the saved element itself; "password" is the
        // ordinary one, for comparison.
        for (const char *key : {"name", "options", "state", "stateTag", "description", "password"})
            model.addLineEdit(QLatin1String(key), QString(), QStringLiteral("default"));
    };
    CryptoModel model(spec);
    // There is no "options" member, so options are looked up at the top level. There "name" is the
    // element type and "state" its key material; taking them as options would put those into the
    // text fields.
    model.restore(json(R"({"name": "PKCS #12 Export", "state": "00ff", "stateTag": "tag",
        "description": "note", "password": "secret"})"));
    for (const char *key : {"name", "options", "state", "stateTag", "description"})
        QCOMPARE(model.optionText(QLatin1String(key)), QStringLiteral("default"));
    QCOMPARE(model.optionText(QStringLiteral("password")), QStringLiteral("secret"));
    QCOMPARE(model.state, QByteArray::fromHex("00ff"));
    QCOMPARE(model.description(), QStringLiteral("note"));
    QCOMPARE(model.status(), int(NodeModel::Ok));
}

void TestCryptoModel::unavailableOptionKeepsState()
{
    // A key pair in miniature: regenerates its key when the key type changes.
    auto generated = std::make_shared<int>(0);
    CryptoNodeSpec spec;
    spec.name = QStringLiteral("Pair");
    spec.outputs = {QStringLiteral("Key")};
    spec.setup = [](CryptoModel &model) {
        model.addComboBox(QStringLiteral("type"), QStringLiteral("Type"),
                          {QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("A"));
        // Clearing the state is all the button does; making a new key is left to the next run of
        // the hook, which finds the state empty.
        model.addButton(QStringLiteral("Regenerate"), [](CryptoModel &m) { m.state.clear(); });
    };
    spec.compute = [generated](CryptoModel &model, const CryptoInputs &) {
        // A key is made when there is none or when the tag names another type than the one
        // selected. Otherwise the state is handed out again, so repeated evaluations give the same
        // key.
        if (model.state.isEmpty() || model.stateTag != model.optionText(QStringLiteral("type"))) {
            // Each new key is filled with the running count, so no two keys made here are alike
            // and the counter shows how many there were.
            model.state = QByteArray(4, char(++*generated));
            model.stateTag = model.optionText(QStringLiteral("type"));
        }
        return QList<QByteArray> {model.state};
    };
    CryptoModel model(spec);
    QCOMPARE(*generated, 1);

    const QJsonObject saved
        = json(R"({"name": "Pair", "options": {"type": "C"}, "state": "c0ffee", "stateTag": "C"})");
    // Type "C" is not on offer, so the drop-down shows "A" while the tag says "C". Running the
    // hook would take that for a change of type and replace the saved key; the counter staying at
    // 1 proves that it did not run.
    model.restore(saved);
    QCOMPARE(*generated, 1);
    QCOMPARE(model.status(), int(NodeModel::Error));
    QCOMPARE(model.statusMessage(), QStringLiteral("Saved value “C” of option “type” is not available"));
    QCOMPARE(model.state, QByteArray::fromHex("c0ffee"));
    // Type, state and tag all come back unchanged, so a build that does offer "C" can still use
    // the saved key.
    QCOMPARE(model.save(), saved);

    // Later evaluations (inputs arriving) do not apply the default in its place.
    model.evaluate();
    QCOMPARE(*generated, 1);
    QCOMPARE(model.status(), int(NodeModel::Error));
    QCOMPARE(model.save(), saved);

    // The user's own choice ends it.
    model.detailsWidget()->findChild<QComboBox *>()->setCurrentIndex(1);
    // Choosing "B" drops the kept "C", so the hook runs again. The tag "C" does not match "B" and
    // a second key is made; from here on the saved key is gone.
    QCOMPARE(model.status(), int(NodeModel::Ok));
    QCOMPARE(*generated, 2);
    QCOMPARE(model.stateTag, QStringLiteral("B"));
    QCOMPARE(
        model.save().value(QStringLiteral("options")).toObject().value(QStringLiteral("type")).toString(),
        QStringLiteral("B"));
}

void TestCryptoModel::valuesNoEditorHoldsAreDropped_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("topLevel"); // an older file's option beside "name"
    QTest::addColumn<QString>("kind");
    const QJsonArray numbers {1, 2, 3};
    const QJsonObject object {{QStringLiteral("length"), 16}};
    QTest::newRow("array in a spin box") << "length" << QJsonValue(numbers) << false << "array";
    QTest::newRow("object in a spin box") << "length" << QJsonValue(object) << false << "object";
    QTest::newRow("empty array in a check box") << "padding" << QJsonValue(QJsonArray()) << false << "array";
    QTest::newRow("array of names in a drop-down")
        << "cipher" << QJsonValue(QJsonArray {QStringLiteral("AES-256-CBC")}) << false << "array";
    QTest::newRow("object in a line edit") << "text" << QJsonValue(object) << false << "object";
    QTest::newRow("array in a text field") << "key" << QJsonValue(numbers) << false << "array";
    QTest::newRow("older file, array beside the name") << "length" << QJsonValue(numbers) << true << "array";
    // A file of megabytes built of one option: it must not be kept to be written back.
    QJsonArray many;
    // Built once while the rows are set up. The size is there to show that the drop does not
    // depend on how much the value holds.
    for (int i = 0; i < 100000; ++i)
        many.append(i % 10);
    QTest::newRow("100000 numbers in a spin box") << "length" << QJsonValue(many) << false << "array";
}

// No editor can hold a JSON array or object, so no such value is kept to be written back: the
// option keeps its default, the element computes, and the load says what it left out.
void TestCryptoModel::valuesNoEditorHoldsAreDropped()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, topLevel);
    QFETCH(QString, kind);

    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(optionsSpec(recorder));
    // Taken from the untouched element; after the restore, save() has to give exactly this again.
    const QJsonObject defaults = model.save();
    QJsonObject saved {{QStringLiteral("name"), QStringLiteral("Probe")}};
    if (topLevel)
        saved.insert(key, value);
    else
        saved.insert(QStringLiteral("options"), QJsonObject {{key, value}});
    model.restore(saved);
    QCOMPARE(model.save(), defaults);
    // A dropped value is not an unapplied one. It blocks nothing, so the element stays Ok and the
    // loss is told only through restoreNotes().
    QCOMPARE(model.unappliedOptions(), QStringList());
    QCOMPARE(model.status(), int(NodeModel::Ok));
    QCOMPARE(
        model.restoreNotes(),
        QStringList {QStringLiteral("Option “%1” of “Probe” held a JSON %2, which it cannot take; it was "
                                    "left out")
                         .arg(key, kind)});
    // The next restore reports its own.
    model.restore(defaults);
    // Notes belong to the latest restore and do not add up.
    QCOMPARE(model.restoreNotes(), QStringList());
}

void TestCryptoModel::keptValuesAreQuotedShort_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << QString();
    QTest::newRow("39 characters") << QString(39, QLatin1Char('x'));
    // The longest value quoted whole. One more character and the quote is cut to make room for the
    // ellipsis.
    QTest::newRow("40 characters") << QString(40, QLatin1Char('y'));
    QTest::newRow("41 characters") << QString(41, QLatin1Char('z'));
    // Characters 39 and 40 are the two halves of the pair. Keeping 39 characters before the
    // ellipsis would end on the first half, so the cut has to come at least one earlier.
    QTest::newRow("a pair across the cut")
        << QString(38, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("tail");
    QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('m'));
    // Drawn texts of every width of character, around the length quoted whole.
    std::mt19937 random(3737);
    // These take from one to four bytes in UTF-8, and U+1D11E takes two QChars. The line break and
    // "<" check that the quote is passed on without being changed.
    const QList<char32_t> characters {U'a', U'\u00e9', U'\u20ac', U'\U0001D11E', U'\n', U'<'};
    for (int i = 0; i < 30; ++i) {
        QString text;
        // Gives 0 to 59 characters, so the drawn texts fall on both sides of the limit of 40. The
        // seed is fixed, so a failing row can be repeated.
        const int length = int(random() % 60);
        for (int j = 0; j < length; ++j) {
            const char32_t c = characters.at(int(random() % characters.size()));
            text += QString::fromUcs4(&c, 1);
        }
        QTest::addRow("drawn %d", i) << text;
    }
}

// A saved drop-down value this build lacks is kept and written back as it was; the element's
// status quotes its first few dozen characters only, whatever its length.
void TestCryptoModel::keptValuesAreQuotedShort()
{
    QFETCH(QString, value);
    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(optionsSpec(recorder));
    model.restore(QJsonObject {{QStringLiteral("name"), QStringLiteral("Probe")},
                               {QStringLiteral("options"), QJsonObject {{QStringLiteral("cipher"), value}}}});
    QCOMPARE(model.status(), int(NodeModel::Error));
    const QString message = model.statusMessage();
    const QString head = QStringLiteral("Saved value “");
    const QString tail = QStringLiteral("” of option “cipher” is not available");
    QVERIFY2(message.startsWith(head) && message.endsWith(tail), qPrintable(message.left(200)));
    // What is left between the fixed head and tail is the quote itself. It is found by length and
    // not by searching for quotation marks, so the content of the value cannot mislead it.
    const QString quoted = message.sliced(head.size(), message.size() - head.size() - tail.size());
    QVERIFY2(quoted.size() <= 40, qPrintable(quoted));
    if (value.size() <= 40) {
        QCOMPARE(quoted, value);
    } else {
        // The ellipsis takes one of the 40 places, so at most 39 characters of the value come
        // before it.
        QVERIFY(quoted.endsWith(QChar(0x2026)));
        QVERIFY(value.startsWith(quoted.chopped(1)));
        QVERIFY(quoted.size() >= 38); // at most one character short of the room, never half of one
        QVERIFY(!quoted.chopped(1).back().isHighSurrogate());
    }
    // Only the message is shortened; the kept value is written back whole, even at a megabyte.
    QCOMPARE(model.save().value(QStringLiteral("options")).toObject().value(QStringLiteral("cipher")),
             QJsonValue(value));
}

void TestCryptoModel::unreadableState_data()
{
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<bool>("reported");

    QTest::newRow("absent") << QByteArray(R"({"name": "Probe"})") << QByteArray() << false;
    // Both cases of letters are accepted, unlike the text written by save(), which is in lower
    // case.
    QTest::newRow("upper and lower case")
        << QByteArray(R"({"name": "Probe", "state": "0aFF"})") << QByteArray::fromHex("0aff") << false;
    QTest::newRow("odd digits") << QByteArray(R"({"name": "Probe", "state": "abc"})") << QByteArray() << true;
    QTest::newRow("not hex") << QByteArray(R"({"name": "Probe", "state": "00zz11"})") << QByteArray() << true;
    // QByteArray::fromHex() would skip the space and accept this. The element is stricter, so that
    // nothing is guessed about damaged material.
    QTest::newRow("separators") << QByteArray(R"({"name": "Probe", "state": "00 11"})") << QByteArray()
                                << true;
    // The second character is a digit in Unicode but not a hexadecimal one.
    QTest::newRow("non-ASCII digit") << QByteArray(R"({"name": "Probe", "state": "0١"})") << QByteArray()
                                     << true;
    QTest::newRow("a number") << QByteArray(R"({"name": "Probe", "state": 1234})") << QByteArray() << true;
}

void TestCryptoModel::unreadableState()
{
    QFETCH(QByteArray, saved);
    QFETCH(QByteArray, state);
    QFETCH(bool, reported);

    auto recorder = std::make_shared<Recorder>();
    recorder->results = {QByteArray("out")};
    CryptoModel model(optionsSpec(recorder));
    // Something for the restore to replace. Even when no state was saved the old one has to go, or
    // the element would keep the material from before.
    model.state = QByteArray("old");
    model.restore(QJsonDocument::fromJson(saved).object());
    QCOMPARE(model.state, state);
    QCOMPARE(model.status(), reported ? int(NodeModel::Error) : int(NodeModel::Ok));
    if (!reported)
        return;
    QCOMPARE(model.statusMessage(),
             QStringLiteral("The saved state is not valid hexadecimal; it is kept as it is "
                            "until you edit this element"));
    // The single call is the constructor's. The restore did not run the hook, which would have
    // started from an empty state.
    QCOMPARE(recorder->calls, 1);
    // Written back exactly as it was read, so that opening and saving loses nothing.
    const QJsonValue savedState = QJsonDocument::fromJson(saved).object().value(QStringLiteral("state"));
    // Compared as a JSON value and not as text, so the row with the number 1234 must come back as
    // a number.
    QCOMPARE(model.save().value(QStringLiteral("state")), savedState);
    // The next edit of the element computes as usual; the text stays until new material replaces it.
    model.detailsWidget()->findChild<QSpinBox *>()->setValue(20);
    QCOMPARE(model.status(), int(NodeModel::Ok));
    QCOMPARE(recorder->calls, 2);
    // The hook ran but left the state empty, so the unreadable text is still the best record of it
    // and continues to be saved.
    QCOMPARE(model.save().value(QStringLiteral("state")), savedState);
    // Once there is real state it takes the place of the kept text. The letters n, e and w are the
    // bytes 6e, 65 and 77.
    model.state = QByteArray("new");
    QCOMPARE(model.save().value(QStringLiteral("state")).toString(), QStringLiteral("6e6577"));
}

void TestCryptoModel::resultsAboveTheSizeLimit_data()
{
    QTest::addColumn<QList<QByteArray>>("results");
    QTest::addColumn<QString>("message");
    // The limit is 16 bytes for each output, not for their sum: two values of 16 bytes pass.
    QTest::newRow("at the limit") << QList<QByteArray> {QByteArray(16, 'x'), QByteArray(16, 'y')} << "";
    QTest::newRow("first output above it") << QList<QByteArray> {QByteArray(17, 'x'), QByteArray()}
                                           << "The result would be 17 bytes; values above 16 bytes are "
                                              "refused (setting “elements/maxValueBytes”)";
    // The first output is within the limit, so the message must give the size of the second, 40
    // bytes.
    QTest::newRow("second output above it") << QList<QByteArray> {QByteArray(), QByteArray(40, 'y')}
                                            << "The result would be 40 bytes; values above 16 bytes are "
                                               "refused (setting “elements/maxValueBytes”)";
}

// No element hands on a value above the limit; all its outputs go without value.
void TestCryptoModel::resultsAboveTheSizeLimit()
{
    QFETCH(QList<QByteArray>, results);
    QFETCH(QString, message);
    // The limit belongs to the process, not to a model, so it has to be put back for the tests
    // that follow.
    const qint64 saved = valueSizeLimit();
    setValueSizeLimit(16);
    // A failing QCOMPARE returns from the function at once; the guard restores the limit on that
    // path too. The limit itself must be set before the model is built, because the constructor
    // evaluates.
    const auto restoreLimit = qScopeGuard([saved] { setValueSizeLimit(saved); });
    auto recorder = std::make_shared<Recorder>();
    recorder->results = results;
    CryptoModel model(recordingSpec({}, {QStringLiteral("A"), QStringLiteral("B")}, recorder));
    QCOMPARE(model.statusMessage(), message);
    QCOMPARE(model.status(), message.isEmpty() ? int(NodeModel::Ok) : int(NodeModel::Error));
    QCOMPARE(model.output(0).has_value(), message.isEmpty());
    // One value that is too large empties both outputs, including the one that would have fitted.
    QCOMPARE(model.output(1).has_value(), message.isEmpty());
    QCOMPARE(model.refusedByLimit(), !message.isEmpty());
    // A later failure of another kind is no refusal by the limit.
    recorder->results = {};
    // The recorder now throws, so this failure has nothing to do with size and refusedByLimit()
    // must go back to false.
    recorder->failure = QStringLiteral("no");
    model.evaluate();
    QVERIFY(!model.refusedByLimit());
}

void TestCryptoModel::lineEditsKeepLongTexts()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(optionsSpec(recorder));
    // A plain QLineEdit cuts its text at 32767 characters unless told otherwise; this one is about
    // three times as long.
    const QString longText(100000, QLatin1Char('x'));

    model.restore(probeHolding(longText, longText));
    QCOMPARE(model.optionText(QStringLiteral("text")).size(), longText.size());
    QCOMPARE(model.description().size(), longText.size());
    QCOMPARE(
        model.save().value(QStringLiteral("options")).toObject().value(QStringLiteral("text")).toString(),
        longText);
    // A second element loaded from the saved form shows that nothing is lost in a full round trip,
    // description included.
    CryptoModel reopened(optionsSpec(recorder));
    reopened.restore(model.save());
    QCOMPARE(reopened.optionText(QStringLiteral("text")), longText);
    QCOMPARE(reopened.save(), model.save());

    // Pasted or typed into the field.
    auto *edit = model.detailsWidget()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly).constFirst();
    QVERIFY(edit && edit->objectName() != QStringLiteral("elementDescription"));
    // The text is now entered through the editor's own operations, which apply a length limit
    // separately from restore().
    edit->clear();
    edit->insert(longText + QStringLiteral("yz"));
    QCOMPARE(model.optionText(QStringLiteral("text")).size(), longText.size() + 2);
    QTest::keyClicks(edit, QStringLiteral("!"));
    QCOMPARE(model.optionText(QStringLiteral("text")).right(3), QStringLiteral("yz!"));
    edit->clear();
    // Replaces the content of the system clipboard and does not put it back.
    QGuiApplication::clipboard()->setText(longText);
    edit->paste();
    QCOMPARE(model.optionText(QStringLiteral("text")), longText);
}

void TestCryptoModel::longTextsWrittenByReference()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(optionsSpec(recorder));
    const QString longText = everyKindOfText();
    // The description gets one extra character, so that exchanging the two long texts would be
    // noticed.
    model.restore(probeHolding(longText, longText + QStringLiteral("!")));
    // Has to be taken before the LongStrings object exists, since save() writes differently while
    // there is one.
    const QJsonObject plain = model.save();
    QCOMPARE(plain.value(QStringLiteral("description")).toString(), longText + QStringLiteral("!"));

    const graph::LongStrings strings;
    const QJsonObject byReference = model.save();
    // Stand-ins only: the texts themselves are not copied into the object.
    QVERIFY(byReference.value(QStringLiteral("description")).toString().size() < 100);
    QVERIFY(byReference.value(QStringLiteral("options"))
                .toObject()
                .value(QStringLiteral("text"))
                .toString()
                .size()
            < 100);
    QCOMPARE(graph::indentedJson(QJsonObject {{QStringLiteral("model"), byReference}}, &strings),
             QJsonDocument(QJsonObject {{QStringLiteral("model"), plain}}).toJson(QJsonDocument::Indented));
}

void TestCryptoModel::longTextsReadFromTheirText()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(optionsSpec(recorder));
    const QString longText = everyKindOfText();
    QJsonObject saved = probeHolding(longText, longText + QStringLiteral("!"));
    QJsonObject options = saved.value(QStringLiteral("options")).toObject();
    // The three long texts end in nothing, "!" and "?", so a text that landed in the wrong field
    // would be noticed.
    options.insert(QStringLiteral("key"), longText + QStringLiteral("?"));
    saved.insert(QStringLiteral("options"), options);
    model.restore(saved);
    const QJsonObject plain = model.save();
    QCOMPARE(plain.value(QStringLiteral("options"))[QStringLiteral("key")].toString(),
             longText + QStringLiteral("?"));

    // Read as the undo history reads a snapshot: each long text decoded once, by the model.
    const QByteArray text = QJsonDocument(QJsonObject {{QStringLiteral("model"), plain}}).toJson();
    const graph::LongStringReader reader(text);
    QVERIFY(reader.shortened().size() < 1000);
    CryptoModel read(optionsSpec(recorder));
    read.restore(QJsonDocument::fromJson(reader.shortened())[QStringLiteral("model")].toObject());
    QCOMPARE(read.save(), plain);

    // The field holds the text where it was decoded, with room: a key is typed in place.
    auto *edit = qobject_cast<WindowedLineEdit *>(
        read.detailsWidget()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly).constFirst());
    QVERIFY(edit && edit->isWindowed());
    // Only the address is kept, to compare later. If it is unchanged after a key, the text was
    // neither copied nor moved to a larger buffer.
    const void *held = edit->wholeText().constData();
    edit->setFocus();
    // Moves the cursor to the end without selecting; a selection would be replaced by the typed
    // key.
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("a"));
    QCOMPARE(read.optionText(QStringLiteral("text")), longText + QStringLiteral("a"));
    QCOMPARE(static_cast<const void *>(edit->wholeText().constData()), held);
}

void TestCryptoModel::typingEditsLongTextsInPlace()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(optionsSpec(recorder));
    model.restore(probeHolding(QString(100000, QLatin1Char('x'))));
    auto *edit = qobject_cast<WindowedLineEdit *>(
        model.detailsWidget()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly).constFirst());
    // A condition of the test: a text short enough for the field to hold whole would not exercise
    // the windowed editing at all.
    QVERIFY(edit && edit->isWindowed());
    edit->setFocus();
    edit->end(false);
    const void *held = edit->wholeText().constData();
    // Two rounds are needed: the second key comes after the model has read a text that was already
    // edited, so a copy kept from that read would show up as a new address.
    for (const QString &key : {QStringLiteral("a"), QStringLiteral("b")}) {
        // The model reads the text (and keeps a shared copy of it), then a key comes.
        QCOMPARE(model.optionText(QStringLiteral("text")).size(), edit->wholeText().size());
        QTest::keyClicks(edit, key);
        QCOMPARE(model.optionText(QStringLiteral("text")).right(1), key);
        // Edited where it is held: a key copies no megabytes.
        QCOMPARE(static_cast<const void *>(edit->wholeText().constData()), held);
    }
}

void TestCryptoModel::editorGuarded()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoNodeSpec spec = optionsSpec(recorder);
    spec.inputs = {QStringLiteral("In")};
    // The capture copies the old setup before the assignment replaces it. Calling spec.setup from
    // inside the new one would call itself.
    spec.setup = [setup = spec.setup](CryptoModel &model) {
        setup(model);
        model.displayLabel();
    };
    // The hook writes to the display label, so it also covers a hook that touches a widget after
    // the editor has gone.
    spec.compute = [](CryptoModel &model, const CryptoInputs &in) {
        model.setDisplayText(QString::fromLatin1(in.values.at(0)));
        return QList<QByteArray> {in.values.at(0)};
    };
    auto model = std::make_unique<CryptoModel>(spec);
    // Whoever owned the editor has destroyed it; the model lives on.
    delete model->detailsWidget();
    // The model notices the deletion by itself; nobody told it.
    QVERIFY(!model->detailsWidget());
    model->setInput(0, QByteArray("abc"));
    QCOMPARE(model->output(0), PortValue(QByteArray("abc")));
    model->setDisplayText(QStringLiteral("x"));
    QCOMPARE(model->description(), QString());
    // Without editors there is nothing to read the options from, so they come back empty or zero.
    // The default "Hello" is not used as a fallback.
    QCOMPARE(model->optionText(QStringLiteral("text")), QString());
    QCOMPARE(model->optionInt(QStringLiteral("length")), 0);
    QCOMPARE(
        model->save().value(QStringLiteral("options")).toObject().value(QStringLiteral("cipher")).toString(),
        QString());
    // There is nowhere to put the values, so they are passed over and the element still evaluates.
    model->restore(json(R"({"name": "Probe", "options": {"text": "t"}, "description": "d"})"));
    QCOMPARE(model->status(), int(NodeModel::Ok));
    // Destroys the model while the test is still watching; it must not delete the editor a second
    // time.
    model.reset();
}

void TestCryptoModel::embeddedEditorOwnedByProxy()
{
    auto recorder = std::make_shared<Recorder>();
    QGraphicsScene scene;
    auto model = std::make_unique<CryptoModel>(optionsSpec(recorder));
    // A QPointer turns null when the widget is destroyed, whoever destroys it, so it can tell
    // below which owner did so.
    QPointer<QWidget> editor = model->detailsWidget();
    // Embedding hands the widget over to the proxy, so the model must no longer delete it.
    QGraphicsProxyWidget *proxy = scene.addWidget(editor);
    model.reset();
    QVERIFY(editor); // the proxy owns it now
    QVERIFY(proxy->widget() == editor);
    // Edits of an editor whose model has gone reach nothing.
    editor->findChild<QSpinBox *>()->setValue(30);
    // Deletes the proxy, and the editor with it. If nobody owned the editor now, the pointer would
    // stay set.
    scene.clear();
    QVERIFY(!editor);
}

void TestCryptoModel::builders()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoNodeSpec spec = recordingSpec({}, {}, recorder);
    // Filled from inside the setup, which runs during construction, so that the test can work the
    // spin box later.
    QPointer<QSpinBox> clamped;
    spec.setup = [&clamped](CryptoModel &model) {
        // The same key twice: both fields stay in the form, but reading and saving go to the one
        // added last.
        model.addLineEdit(QStringLiteral("dup"), QString(), QStringLiteral("first"));
        model.addLineEdit(QStringLiteral("dup"), QString(), QStringLiteral("second"));
        // The initial value 100 is above the range of 4 to 16, so the box starts at 16.
        clamped = model.addSpinBox(QStringLiteral("n"), QStringLiteral("N"), 4, 16, 100);
        model.addComboBox(QStringLiteral("empty"), QString(), {}, QStringLiteral("x"));
        // "B" does not match "b", so the initial choice is not found and the first entry stays
        // selected.
        model.addComboBox(QStringLiteral("pick"), QString(), {QStringLiteral("a"), QStringLiteral("b")},
                          QStringLiteral("B"));
        model.addCheckBox(QStringLiteral("on"), QStringLiteral("On"), true);
    };
    CryptoModel model(spec);
    QCOMPARE(recorder->calls, 1); // building never evaluates; only the constructor does
    QCOMPARE(model.optionText(QStringLiteral("dup")), QStringLiteral("second"));
    QCOMPARE(model.save().value(QStringLiteral("options")).toObject().value(QStringLiteral("dup")).toString(),
             QStringLiteral("second"));
    QCOMPARE(model.optionInt(QStringLiteral("n")), 16);
    // Reading an option as the wrong kind gives the blank value of the kind asked for, not a
    // conversion: the number 16 does not become the text "16".
    QCOMPARE(model.optionText(QStringLiteral("n")), QString());
    QCOMPARE(model.optionInt(QStringLiteral("dup")), 0);
    QCOMPARE(model.optionChecked(QStringLiteral("dup")), false);
    QCOMPARE(model.optionChecked(QStringLiteral("on")), true);
    QCOMPARE(model.optionText(QStringLiteral("empty")), QString());
    QCOMPARE(model.optionText(QStringLiteral("pick")), QStringLiteral("a")); // case-sensitive match
    QCOMPARE(model.optionText(QStringLiteral("missing")), QString());
    // Both options and the note.
    QCOMPARE(model.detailsWidget()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly).size(), 3);
    QVERIFY(clamped);
    clamped->setValue(5);
    QCOMPARE(recorder->calls, 2);
}

void TestCryptoModel::comboEvaluatesOnChangeOnly()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoModel model(optionsSpec(recorder));
    auto *combo = model.detailsWidget()->findChild<QComboBox *>();
    QVERIFY(combo);
    // Entry 0 is already selected, so choosing it again changes nothing and must not count as an
    // edit.
    combo->setCurrentIndex(0);
    QCOMPARE(recorder->calls, 1);
    combo->setCurrentIndex(1);
    QCOMPARE(recorder->calls, 2);
    combo->setCurrentIndex(1);
    QCOMPARE(recorder->calls, 2);
}

void TestCryptoModel::notePlacement_data()
{
    QTest::addColumn<bool>("labelled");
    QTest::newRow("all rows span") << false;
    QTest::newRow("a labelled row") << true;
}

void TestCryptoModel::notePlacement()
{
    QFETCH(bool, labelled);
    auto recorder = std::make_shared<Recorder>();
    CryptoNodeSpec spec = recordingSpec({}, {}, recorder);
    spec.setup = [labelled](CryptoModel &model) {
        // A row without a label spans the full width of the form.
        model.addLineEdit(QStringLiteral("a"), labelled ? QStringLiteral("A") : QString(), QString());
    };
    CryptoModel model(spec);
    auto *layout = qobject_cast<QFormLayout *>(model.detailsWidget()->layout());
    QVERIFY(layout);
    auto *note = model.detailsWidget()->findChild<QLineEdit *>(QStringLiteral("elementDescription"));
    int row = -1;
    QFormLayout::ItemRole role;
    // If the note is not in the layout, the row is -1 and the role is not set. The row is compared
    // first, so a failure stops the test before the role is read.
    layout->getWidgetPosition(note, &row, &role);
    QCOMPARE(row, layout->rowCount() - 1);
    // The note follows the other rows: with a labelled row it lines up with the fields, otherwise
    // it spans the form like them.
    QCOMPARE(role, labelled ? QFormLayout::FieldRole : QFormLayout::SpanningRole);
    // The note brings no label of its own, so the only one found is that of the option.
    QCOMPARE(model.detailsWidget()->findChildren<QLabel *>().size(), labelled ? 1 : 0);
    QCOMPARE(layout->contentsMargins().bottom(), 10);
}

void TestCryptoModel::summaryLabel()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoNodeSpec spec = recordingSpec({"Key"}, {"Out"}, recorder);
    spec.summary = [](CryptoModel &) { return QStringLiteral("AES-128-CBC, 16-byte key"); };
    CryptoModel model(spec);
    auto *label = model.detailsWidget()->findChild<QLabel *>();
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("AES-128-CBC, 16-byte key"));
    // The summary is already shown although the required key is missing, so it does not wait for a
    // successful evaluation.
    QCOMPARE(model.status(), int(NodeModel::MissingInput));
    recorder->failure = QStringLiteral("Bad key");
    model.setInput(0, QByteArray("k"));
    QCOMPARE(model.status(), int(NodeModel::Error));
    // The summary stays after a failure, unlike the display label in computeErrors(), which is
    // emptied.
    QCOMPARE(label->text(), QStringLiteral("AES-128-CBC, 16-byte key"));
}

void TestCryptoModel::fittingComboInWindow()
{
    FittingComboBox box;
    box.addItems({QStringLiteral("a"), QStringLiteral("b")});
    box.show();
    // The popup is placed relative to the window, so the window has to be on the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.showPopup();
    // In an ordinary window the popup has a fixed limit of five rows, even though this box has
    // only two entries.
    QCOMPARE(box.maxVisibleItems(), 5);
    box.hidePopup();
    QCOMPARE(box.styleSheet(), QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

void TestCryptoModel::fittingComboOnCanvas()
{
    QGraphicsScene scene(0, 0, 400, 1000);
    QGraphicsView view(&scene);
    view.resize(420, 320);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    auto *element = scene.addRect(0, 0, 200, 60);
    auto *neighbour = scene.addRect(0, 0, 10, 10);
    // The element starts at the default height of 0, below this neighbour, so the popup would open
    // behind it unless the element is raised.
    neighbour->setZValue(5);
    auto *box = new FittingComboBox;
    for (int i = 0; i < 20; ++i)
        box->addItem(QStringLiteral("Item %1").arg(i));
    // The proxy is a child of the element, so its stacking against the neighbour is decided by the
    // element's height, not its own.
    auto *proxy = new QGraphicsProxyWidget(element);
    proxy->setWidget(box);
    // Near the bottom of the visible part: more room above.
    element->setPos(10, 260);
    // Scrolls to the top of the scene. The view is 320 high and the element reaches from 260 to
    // 320, so there is hardly any room left below the drop-down.
    view.ensureVisible(QRectF(0, 0, 10, 10), 0, 0);

    box->showPopup();
    QVERIFY(element->zValue() > 5);
    // The number of rows depends on the room found, which varies with fonts and style, so only its
    // bounds are tested: at least three and no more than the 20 entries.
    QVERIFY(box->maxVisibleItems() >= 3 && box->maxVisibleItems() <= 20);
    // The visible part in scene coordinates, to compare with the popup's place. Half a unit is
    // allowed for rounding.
    const QRectF visible = view.mapToScene(view.viewport()->rect()).boundingRect();
    // The place is checked only when the popup is embedded in the scene; a popup without a proxy
    // has no scene position to compare.
    if (QGraphicsProxyWidget *popup = box->view()->window()->graphicsProxyWidget())
        QVERIFY(popup->sceneBoundingRect().top() >= visible.top() - 0.5);
    box->hidePopup();
    QVERIFY(element->zValue() > 5); // stays raised
}

void TestCryptoModel::setupChangesDoNotEvaluate()
{
    auto recorder = std::make_shared<Recorder>();
    CryptoNodeSpec spec = recordingSpec({}, {"Out"}, recorder);
    spec.setup = [](CryptoModel &model) {
        // The drop-down starts empty, so adding entries makes the first one current. That is a
        // change of selection and would count as an edit if it came from the user.
        QComboBox *box = model.addComboBox(QStringLiteral("digest"), QStringLiteral("Digest"), {}, QString());
        box->addItems({QStringLiteral("SHA2-256"), QStringLiteral("SHA3-256")});
        model.addSpinBox(QStringLiteral("size"), QString(), 0, 64, 0)
            ->setSpecialValueText(QStringLiteral("default"));
        // Changes the value from 0 to 8 after the box was built, which is the same trap for a spin
        // box.
        model.addSpinBox(QStringLiteral("n"), QString(), 0, 64, 0)->setValue(8);
    };
    CryptoModel model(spec);
    // Neither change evaluated by itself. The only call is the constructor's own, made once the
    // setup is done, so the hook never sees a half-built element.
    QCOMPARE(recorder->calls, 1);
    QCOMPARE(model.optionText(QStringLiteral("digest")), QStringLiteral("SHA2-256"));
    QCOMPARE(model.optionInt(QStringLiteral("n")), 8);
}

TEMBRIX_TEST(TestCryptoModel)
#include "tst_cryptomodel.moc"

#include "elements/catalogue/HashMacKdfNodes.h"
#include "elements/catalogue/KeyTools.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/catalogue/SourceNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/WindowedLineEdit.h"
#include "graph/GraphScene.h"
#include "graph/JsonText.h"
#include "graph/NodeItem.h"
#include "graph/ProjectFile.h"
#include "graph/UndoHistory.h"
#include "support/TestRegistry.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using graph::GraphScene;
using graph::NodeItem;

namespace {

QString units(std::initializer_list<char16_t> list)
{
    QString text;
    for (char16_t unit : list)
        text.append(QChar(unit));
    return text;
}

// Characters of every class the project text writes or reads apart: plain ASCII, what JSON
// escapes, control characters, UTF-8 of two to four bytes, surrogate pairs and lone halves,
// noncharacters, the byte-order mark, and what editors turn into others (no-break space, line
// and paragraph separators, carriage returns).
const QStringList &pieces()
{
    static const QStringList all {
        QStringLiteral("a"),       QStringLiteral("lorem ipsum "),
        QStringLiteral("\""),      QStringLiteral("\\"),
        QStringLiteral("/"),       QString(QChar(0)),
        units({0x01, 0x1f, 0x7f}), units({0x08, 0x0c, 0x0a, 0x09}),
        QStringLiteral("\r\n"),    QStringLiteral("\r"),
        QStringLiteral("é"),       units({0x7ff, 0x800}),
        QStringLiteral("日本語"),  units({0xfffe, 0xffff}),
        units({0xfeff}),           QStringLiteral("𝄞😀"),
        units({0xd800}),           units({0xdc00}),
        units({0x00a0}),           units({0x2028}),
        units({0x2029}),           QStringLiteral("e\u0301"),
    };
    return all;
}

// A text of the pieces, sometimes opening with a byte-order mark, sometimes longer than the
// project writer and the undo history hand over by reference.
QString randomText(QRandomGenerator &random)
{
    QString text;
    if (random.bounded(3) == 0)
        text += QChar(0xfeff);
    const int count = random.bounded(0, 16);
    for (int i = 0; i < count; ++i)
        text += pieces().at(random.bounded(int(pieces().size())));
    if (random.bounded(4) == 0)
        text += QString(graph::LongStrings::minLength, QLatin1Char('x')) + pieces().join(QString());
    return text;
}

CryptoModel *crypto(NodeItem *node)
{
    return qobject_cast<CryptoModel *>(node->model());
}

// The field of a Text Source's text, or its note.
WindowedLineEdit *field(NodeItem *node, bool note)
{
    for (auto *edit : node->model()->detailsWidget()->findChildren<WindowedLineEdit *>()) {
        if ((edit->objectName() == QLatin1String("elementDescription")) == note)
            return edit;
    }
    return nullptr;
}

// What the user gave two Text Sources, their texts and notes, and what a hash computes of the
// first text.
struct Texts
{
    QStringList values;
    bool operator==(const Texts &) const = default;
};

// A note is kept as typed, blanks around it included, unless it is blanks alone.
Texts textsOf(const QList<NodeItem *> &sources)
{
    Texts texts;
    for (NodeItem *source : sources) {
        const QString note = field(source, true)->wholeText();
        texts.values << crypto(source)->optionText(QStringLiteral("text"))
                     << (note.trimmed().isEmpty() ? QString() : note);
    }
    return texts;
}

QString firstDifference(const Texts &actual, const Texts &expected)
{
    for (qsizetype i = 0; i < expected.values.size(); ++i) {
        const QString a = actual.values.value(i);
        const QString e = expected.values.at(i);
        if (a == e)
            continue;
        qsizetype at = 0;
        while (at < a.size() && at < e.size() && a.at(at) == e.at(at))
            ++at;
        return QStringLiteral("text %1 (of %2 and %3 characters) differs at %4: U+%5 instead of U+%6")
            .arg(i)
            .arg(a.size())
            .arg(e.size())
            .arg(at)
            .arg(at < a.size() ? a.at(at).unicode() : 0, 4, 16, QLatin1Char('0'))
            .arg(at < e.size() ? e.at(at).unicode() : 0, 4, 16, QLatin1Char('0'));
    }
    return QStringLiteral("the texts are the same");
}

} // namespace

// Nothing the user gave an element changes on its way through the project text: Save then
// Open, and undo and redo, give back every character.
class TestTextRoundTrip : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void textsSurviveSaveOpenUndoAndRedo_data();
    void textsSurviveSaveOpenUndoAndRedo();
    void privateKeyTextIsKeptAsSet_data();
    void privateKeyTextIsKeptAsSet();
    void privateKeyTextFollowsTheUsersEdit();

private:
    std::shared_ptr<graph::ModelRegistry> registry = std::make_shared<graph::ModelRegistry>();
};

void TestTextRoundTrip::initTestCase()
{
    loadProviders();
    registerSources(*registry);
    registerDigests(*registry);
    registerKeyTools(*registry);
}

void TestTextRoundTrip::textsSurviveSaveOpenUndoAndRedo_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 12; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

// Random texts typed into two Text Sources and their notes, one after another: every step
// undoes and redoes to exactly what was typed, and the project saved and opened again holds the
// last texts, with the hash of the first computed from them.
void TestTextRoundTrip::textsSurviveSaveOpenUndoAndRedo()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    GraphScene scene(registry);
    const QList<NodeItem *> sources {scene.addNode(QStringLiteral("Text Source"), QPointF(0, 0)),
                                     scene.addNode(QStringLiteral("Text Source"), QPointF(0, 300))};
    NodeItem *hash = scene.addNode(QStringLiteral("SHA2-256"), QPointF(500, 0));
    QVERIFY(scene.connectPorts(sources.first(), 0, hash, 0));
    UndoHistory history(&scene);

    QList<Texts> steps {textsOf(sources)};
    for (int edits = 0; edits < 8; ++edits) {
        WindowedLineEdit *edit = field(sources.at(random.bounded(2)), random.bounded(3) == 0);
        QVERIFY(edit);
        edit->setWholeText(randomText(random));
        const qsizetype before = history.undoCount();
        history.capture();
        // A note of blanks alone is no note, and no step.
        if (history.undoCount() > before)
            steps << textsOf(sources);
    }

    for (qsizetype i = steps.size() - 2; i >= 0; --i) {
        history.undo();
        const Texts now = textsOf(scene.nodes().mid(0, 2));
        QVERIFY2(now == steps.at(i),
                 qPrintable(QStringLiteral("undo to step %1: ").arg(i) + firstDifference(now, steps.at(i))));
    }
    for (qsizetype i = 1; i < steps.size(); ++i) {
        history.redo();
        const Texts now = textsOf(scene.nodes().mid(0, 2));
        QVERIFY2(now == steps.at(i),
                 qPrintable(QStringLiteral("redo to step %1: ").arg(i) + firstDifference(now, steps.at(i))));
    }

    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("texts.flow"));
    const QByteArray saved = scene.save();
    QVERIFY(graph::ProjectFile::writeFile(path, saved));
    scene.clear();
    bool ok = false;
    QCOMPARE(scene.loadFile(path, &ok), QStringList());
    QVERIFY(ok);
    const Texts opened = textsOf(scene.nodes().mid(0, 2));
    QVERIFY2(opened == steps.last(),
             qPrintable(QStringLiteral("opened: ") + firstDifference(opened, steps.last())));
    QCOMPARE(scene.save(), saved);
    const QByteArray typed = steps.last().values.first().toUtf8();
    QCOMPARE(scene.nodes().at(2)->model()->output(0),
             QCryptographicHash::hash(typed, QCryptographicHash::Sha256));
}

void TestTextRoundTrip::privateKeyTextIsKeptAsSet_data()
{
    QTest::addColumn<QString>("text");
    const PkeyPtr key = parseKey(generateKeyPair({QStringLiteral("P-256"), "EC", "P-256", 0}));
    const QString pem = QString::fromLatin1(exportPrivateKey(key.get(), true));
    QTest::newRow("no-break space") << pem + QStringLiteral("\u00a0");
    QTest::newRow("line separator") << QStringLiteral("\u2028") + pem;
    QTest::newRow("paragraph separator") << pem + QStringLiteral("\u2029");
    QTest::newRow("carriage returns") << QString(pem).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QTest::newRow("CRLF") << QString(pem).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QTest::newRow("all of them in a raw key") << QStringLiteral(
        "\u00a0c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721\r\n\u2028\u2029\r");
    QTest::newRow("opening byte-order mark") << QStringLiteral("\ufeff") + pem;
}

// A key text set by a project keeps every character through the element, its saved text, Save
// then Open, and undo and redo of another edit.
void TestTextRoundTrip::privateKeyTextIsKeptAsSet()
{
    QFETCH(QString, text);
    GraphScene scene(registry);
    NodeItem *node = scene.addNode(QStringLiteral("Private Key"), QPointF(0, 0));
    node->model()->restore(QJsonObject {{"name", "Private Key"}, {"options", QJsonObject {{"key", text}}}});
    QCOMPARE(crypto(node)->optionText(QStringLiteral("key")), text);
    QCOMPARE(node->model()->save().value("options").toObject().value("key").toString(), text);

    UndoHistory history(&scene);
    const QByteArray saved = scene.save();
    scene.clear();
    QCOMPARE(scene.load(saved), QStringList());
    node = scene.nodes().constFirst();
    QCOMPARE(crypto(node)->optionText(QStringLiteral("key")), text);
    QCOMPARE(scene.save(), saved);

    // Another element edited, then undone and redone: the key text stays as it was.
    history.capture();
    NodeItem *other = scene.addNode(QStringLiteral("Text Source"), QPointF(0, 400));
    field(other, false)->setWholeText(QStringLiteral("edited"));
    history.capture();
    history.undo();
    QCOMPARE(crypto(scene.nodes().constFirst())->optionText(QStringLiteral("key")), text);
    QCOMPARE(scene.save(), saved);
    history.redo();
    QCOMPARE(crypto(scene.nodes().constFirst())->optionText(QStringLiteral("key")), text);
}

// Once the user edits the key text, the element takes what the editor holds.
void TestTextRoundTrip::privateKeyTextFollowsTheUsersEdit()
{
    GraphScene scene(registry);
    NodeItem *node = scene.addNode(QStringLiteral("Private Key"), QPointF(0, 0));
    node->model()->restore(
        QJsonObject {{"name", "Private Key"}, {"options", QJsonObject {{"key", "ab\u00a0cd"}}}});
    auto *editor = node->model()->detailsWidget()->findChild<QPlainTextEdit *>();
    QVERIFY(editor);
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    QTest::keyClicks(editor, QStringLiteral("e"));
    QCOMPARE(crypto(node)->optionText(QStringLiteral("key")), editor->toPlainText());
    QCOMPARE(crypto(node)->optionText(QStringLiteral("key")), QStringLiteral("ab cde"));
}

TEMBRIX_TEST(TestTextRoundTrip)
#include "tst_textroundtrip.moc"

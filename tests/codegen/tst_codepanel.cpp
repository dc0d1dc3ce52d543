// The Code page offscreen: where it scrolls and when it keeps the reader's place, what Copy
// and Save… take, how a failed save and a failing code hook show, that a hidden page does
// not regenerate, and the highlighter's rules.
#include "codegen/CodeGenerator.h"
#include "codegen/CodeHighlighter.h"
#include "codegen/CodePanel.h"
#include "elements/catalogue/ElementRegistration.h"
#include "elements/catalogue/EncodingNodes.h"
#include "elements/catalogue/HashMacKdfNodes.h"
#include "elements/catalogue/SourceNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/NodeItem.h"
#include "graph/SceneWatcher.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <unistd.h>

using graph::NodeItem;

namespace {

// The static local is filled on the first call and shared from then on, so the pages of all tests
// use one registry and registration runs once per process.
std::shared_ptr<graph::ModelRegistry> catalogue()
{
    static const std::shared_ptr<graph::ModelRegistry> registry = [] {
        auto filled = std::make_shared<graph::ModelRegistry>();
        registerSources(*filled);
        registerEncoding(*filled);
        registerDigests(*filled);
        // Thrower computes normally, one value for its one output, and fails in its code hook
        // alone. A scene can therefore hold and evaluate it while generating the program throws,
        // which is the case failingHookIsShown() needs.
        CryptoNodeSpec thrower;
        thrower.name = QStringLiteral("Thrower");
        thrower.outputs = {QStringLiteral("Out")};
        thrower.compute
            = [](CryptoModel &, const CryptoInputs &) { return QList<QByteArray> {QByteArray("x")}; };
        add(*filled, QStringLiteral("Test"), thrower, [](CryptoModel &, CodeWriter &) {
            throw std::runtime_error("The hook cannot write this element");
        });
        return filled;
    }();
    return registry;
}

// A scene of a few elements with a shown panel beside it; the panel goes first.
struct Page
{
    // The first elements come before the panel, so that it starts from them.
    Page()
        : scene(catalogue())
        , panel(populated(scene))
    {
        // The small size keeps the program taller and wider than the view, so that both scroll
        // bars have a range; the scrolling tests wait for or set values above zero.
        panel.resize(500, 300);
        panel.show();
    }

    // Digests of one text: the program carries helpers, so its graph starts well down.
    static graph::GraphScene *populated(graph::GraphScene &scene)
    {
        // One source feeds six digests through its output 0, which makes seven nodes. It returns
        // the scene's address so that it can run inside the panel's initialiser.
        NodeItem *text = scene.addNode(QStringLiteral("Text Source"), QPointF(-400, 0));
        for (int i = 0; i < 6; ++i)
            scene.connectPorts(text, 0, scene.addNode(QStringLiteral("SHA2-256"), QPointF(0, 200.0 * i)), 0);
        return &scene;
    }

    // Places the node below the ones already there: with the seven first nodes present, the next
    // lands at y = 1400. Options and note go in through the model's restore(), and a node with
    // neither keeps its defaults. The caller has to call settle() before it looks at the panel.
    NodeItem *add(const QString &type, const QJsonObject &options = {}, const QString &note = {})
    {
        NodeItem *node = scene.addNode(type, QPointF(0, 200.0 * scene.nodes().size()));
        if (node && (!options.isEmpty() || !note.isEmpty()))
            node->model()->restore(QJsonObject {{"name", type}, {"options", options}, {"description", note}});
        return node;
    }

    // Found by object name, as the editor is a private part of the panel. The name here and the
    // one the panel sets have to stay the same, since vertical() uses the result unchecked.
    QPlainTextEdit *editor() const { return panel.findChild<QPlainTextEdit *>(QStringLiteral("codeEditor")); }
    QScrollBar *vertical() const { return editor()->verticalScrollBar(); }
    QString hint() const { return panel.findChild<QLabel *>(QStringLiteral("panelHint"))->text(); }

    // Matches the whole label, including the single ellipsis character in "Save…". Without a match
    // it gives null, and the tests click the result directly, so a renamed button has to be
    // renamed here too.
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *button : panel.findChildren<QPushButton *>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    // The line the view scrolls to: the one that opens the per-element statements.
    int graphLine() const
    {
        // Counts the line breaks before the marker, which gives a zero-based line: a marker on the
        // fourth line has three breaks before it and yields 3. QPlainTextEdit's vertical scroll
        // bar counts in lines as well, so the result compares directly with its value. The marker
        // text leaves out the comment sign and so fits C++ and Python alike.
        const QString code = panel.code();
        return int(
            QStringView(code).left(code.indexOf(QStringLiteral("The graph, node by node"))).count(u'\n'));
    }

    // Waits for the watcher's one signal after a burst of changes, which the panel answers first.
    void settle()
    {
        // The spy sees signals emitted after it is made, so settle() has to follow a change
        // directly: if events were processed in between, the signal could be gone and the wait
        // would run out after five seconds. A failed check here returns from settle() alone; the
        // test is marked as failed but goes on.
        QSignalSpy changed(panel.findChild<SceneWatcher *>(), &SceneWatcher::changed);
        QVERIFY(changed.wait(5000));
    }

    // setValue() alone looks like a scroll by the program. triggerAction() also emits
    // actionTriggered(), as a user's scroll does, and setValue() afterwards replaces the page step
    // with the exact line, clipped to the bar's range.
    void userScroll(int to)
    {
        vertical()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        vertical()->setValue(to);
    }

    // The order of these two members matters: the panel's initialiser fills the scene, so the
    // scene has to exist first, and destruction in reverse order takes the panel away while its
    // scene is still alive.
    graph::GraphScene scene;
    CodePanel panel;
};

// Turns a format back into the name of a rule by its colour and slant; other properties are not
// compared. A format that matches no entry counts as "plain", so a colour changed in the
// highlighter has to be changed in this table as well.
QString formatName(const QTextCharFormat &format)
{
    // The seven colours all differ, so the order of the entries does not affect the result.
    static const QList<std::pair<QString, QTextCharFormat>> formats {
        {"keyword", makeFormat(QColor(0x56, 0x9c, 0xd6), false)},
        {"type", makeFormat(QColor(0x4e, 0xc9, 0xb0), false)},
        {"function", makeFormat(QColor(0xdc, 0xdc, 0xaa), false)},
        {"number", makeFormat(QColor(0xb5, 0xce, 0xa8), false)},
        {"string", makeFormat(QColor(0xce, 0x91, 0x78), false)},
        {"comment", makeFormat(QColor(0x6a, 0x99, 0x55), true)},
        {"preprocessor", makeFormat(QColor(0xc5, 0x86, 0xc0), false)},
    };
    for (const auto &[name, known] : formats) {
        if (format.foreground() == known.foreground() && format.fontItalic() == known.fontItalic())
            return name;
    }
    return QStringLiteral("plain");
}

} // namespace

// Qt Test runs initTestCase() first and then the slots in the order they are declared, calling a
// slot once per row where a slot of the same name ending in _data fills a table. Each test that
// needs a panel builds a Page of its own, so what passes between tests is the shared registry and
// the system clipboard.
class TestCodePanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void highlighter_data();
    void highlighter();
    void firstFillShowsTheGraph();
    void unchangedTextKeepsScrollAndHint();
    void userPlaceSurvivesNewText();
    void languageSwitchShowsTheGraph();
    void hintCountsLines();
    void copyTakesTheGeneratedText();
    void longLinesAreShownShortened();
    void longTextsAreWrittenOnceTakenWhole_data();
    void longTextsAreWrittenOnceTakenWhole();
    void saveWritesTheGeneratedBytes_data();
    void saveWritesTheGeneratedBytes();
    void failedSaveSaysSo_data();
    void failedSaveSaysSo();
    void cancelledSaveChangesNothing();
    void saveGivesTheSuffix_data();
    void saveGivesTheSuffix();
    void saveProposesTheProjectsPlace();
    void failingHookIsShown();
    void hiddenPageWaits();
};

void TestCodePanel::initTestCase()
{
    // The registry is filled on its first use. Calling catalogue() here puts that after
    // loadProviders() and before the first Page.
    loadProviders();
    catalogue();
}

void TestCodePanel::highlighter_data()
{
    // A row gives a language, one line of code, a zero-based character index into it and the rule
    // name formatName() should find there. The language travels as an int and is cast back in
    // highlighter().
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("format");

    const int cpp = Cpp;
    const int python = Python;
    QTest::newRow("C++ type") << cpp << "bytes key = from_hex(\"00\");" << 0 << "type";
    QTest::newRow("C++ standard type") << cpp << "std::string s;" << 5 << "type";
    QTest::newRow("C++ keyword") << cpp << "return 0;" << 0 << "keyword";
    // Two rules match "if" here, and the one for calls wins because a parenthesis follows
    // directly.
    QTest::newRow("C++ keyword before a parenthesis is a call") << cpp << "if(x)" << 0 << "function";
    QTest::newRow("C++ call") << cpp << "bytes k = digest(\"SHA2-256\", d);" << 10 << "function";
    QTest::newRow("C++ OpenSSL call") << cpp << "EVP_MD_fetch(nullptr, n, nullptr);" << 0 << "function";
    QTest::newRow("C++ OpenSSL type") << cpp << "EVP_MD *md;" << 0 << "type";
    QTest::newRow("C++ number") << cpp << "bytes tag(16);" << 10 << "number";
    QTest::newRow("C++ hex number") << cpp << "x = 0x1F;" << 4 << "number";
    QTest::newRow("C++ RSA constant") << cpp << "f(RSA_PKCS1_PADDING);" << 2 << "number";
    // Index 12 lies inside "openssl", well past the directive's own word: the colour covers more
    // than "#include".
    QTest::newRow("C++ preprocessor") << cpp << "#include <openssl/evp.h>" << 12 << "preprocessor";
    QTest::newRow("C++ string over a keyword") << cpp << "str(\"return\");" << 6 << "string";
    // Index 9 is the blank between b and c, after the escaped quote at 7. Were that quote taken as
    // the end, the blank would lie outside the string.
    QTest::newRow("C++ escaped quote stays in the string") << cpp << "str(\"a\\\"b c\");" << 9 << "string";
    QTest::newRow("C++ comment over a string") << cpp << "x(); // \"quoted\" 12" << 9 << "comment";
    // Index 12 is the parenthesis after the closing quote. The comment colour starts at the
    // slashes and runs on past the literal.
    QTest::newRow("C++ slashes in a string start a comment") << cpp << "str(\"a // b\");" << 12 << "comment";
    QTest::newRow("C++ plain name") << cpp << "bytes key = x;" << 6 << "plain";
    // String literals are found before the other rules run; these lines pin what they find.
    QTest::newRow("C++ an unclosed quote opens no string") << cpp << "x = \"abc return 1;" << 9 << "keyword";
    // The first literal spans 2 to 6, with the escaped quote at 5, and the second opens at 9, so b
    // at 10 is inside. If the quote at 5 closed the first one, the next would run from 6 to 9 and
    // leave b outside.
    QTest::newRow("C++ after an escaped quote another string")
        << cpp << "f(\"a\\\"\", \"b\")" << 10 << "string";
    // Matching from the first quote to the last would swallow the 12 at index 7; each literal has
    // to end at its own closing quote.
    QTest::newRow("C++ between two strings is code") << cpp << "f(\"a\", 12, \"b\")" << 7 << "number";
    QTest::newRow("C++ a trailing backslash closes nothing") << cpp << "f(x) \"a\\" << 0 << "function";
    // Index 6 is a digit, yet the string rule takes it, so the number rule must not show inside a
    // literal.
    QTest::newRow("C++ a key's next line") << cpp << "    \"3082aa\"" << 6 << "string";
    // The closing quote is at 11, so the semicolon at 13 shows that the string colour stops in
    // time.
    QTest::newRow("C++ a key's last line") << cpp << "    \"3082aa\");" << 13 << "plain";
    // The b at index 1 is coloured as a literal's prefix though it ends a longer word; the next
    // row pins that the a before it stays uncoloured.
    QTest::newRow("C++ a b before the quote belongs to the string") << cpp << "ab\"x\"" << 1 << "string";
    QTest::newRow("C++ the word before it does not") << cpp << "ab\"x\"" << 0 << "plain";
    QTest::newRow("Python a literal line with a comment") << python << "    \"ab\" # c" << 10 << "comment";
    QTest::newRow("Python keyword") << python << "from hashlib import sha256" << 0 << "keyword";
    QTest::newRow("Python None") << python << "x = None" << 4 << "keyword";
    QTest::newRow("Python bytes is a call, not a type") << python << "bytes(3)" << 0 << "function";
    QTest::newRow("Python def") << python << "def f(x):" << 0 << "keyword";
    QTest::newRow("Python byte string") << python << "k = b\"\\x00\"" << 4 << "string";
    QTest::newRow("Python comment") << python << "# The graph" << 2 << "comment";
    // Index 6 is the blank itself, not the hash at 7: the comment's range includes the blank that
    // lets it start. The next row has no blank before its hash, so no comment begins.
    QTest::newRow("Python blank before hash starts a comment in a string")
        << python << "s = \"a #b\"" << 6 << "comment";
    QTest::newRow("Python hash without a blank is no comment") << python << "s = a#b" << 5 << "plain";
    QTest::newRow("Python C++ type names are plain") << python << "Params = 1" << 0 << "plain";
    QTest::newRow("Python no preprocessor") << python << "#include" << 1 << "comment";
}

void TestCodePanel::highlighter()
{
    QFETCH(int, language);
    QFETCH(QString, line);
    QFETCH(int, at);
    QFETCH(QString, format);

    // The formats are read without returning to the event loop, while a new QSyntaxHighlighter
    // leaves its first pass to that loop. The colours therefore have to come from setLanguage()
    // highlighting at once.
    QTextDocument document;
    document.setPlainText(line);
    CodeHighlighter highlighter(&document);
    highlighter.setLanguage(CodeLanguage(language));
    QString found = QStringLiteral("plain");
    // A highlighter stores its colours in the block's layout and leaves the document's own
    // character formats alone, so they are read from there. A position that no range covers keeps
    // "plain".
    for (const QTextLayout::FormatRange &range : document.firstBlock().layout()->formats()) {
        if (at >= range.start && at < range.start + range.length)
            found = formatName(range.format);
    }
    QCOMPARE(found, format);
}

void TestCodePanel::firstFillShowsTheGraph()
{
    Page page;
    QVERIFY(page.panel.code().startsWith(QLatin1String("// Generated by Tembrix")));
    QVERIFY(page.graphLine() > 20);
    // The scroll comes later from the event loop, hence the retrying compare. The bar cannot go
    // past its maximum, so a graph line near the end is reached only as far as the maximum allows.
    QTRY_COMPARE(page.vertical()->value(), std::min(page.graphLine(), page.vertical()->maximum()));
}

void TestCodePanel::unchangedTextKeepsScrollAndHint()
{
    Page page;
    // Waits for the first, deferred scroll to the graph. Without this it could run after
    // userScroll() and overwrite the place under test.
    QTRY_VERIFY(page.vertical()->value() > 0);
    page.userScroll(7);
    QScrollBar *horizontal = page.editor()->horizontalScrollBar();
    horizontal->setValue(3);
    // Read back rather than assumed to be 3, since the bar clips the value to its range.
    const int left = horizontal->value();
    // Copy's message serves as a marker: a panel that took the text as new would replace it with
    // the line count.
    page.button(QStringLiteral("Copy"))->click();
    QCOMPARE(page.hint(), QStringLiteral("Copied to clipboard"));
    const int generations = page.panel.generations();

    // Scene data under an unrelated key wakes the watcher but leaves the program the same.
    page.scene.setSceneData(QStringLiteral("unrelated"), 1);
    page.settle();
    // Proves that the program was generated again, so that the checks below do not pass merely
    // because nothing ran.
    QCOMPARE(page.panel.generations(), generations + 1);
    QCOMPARE(page.hint(), QStringLiteral("Copied to clipboard"));
    QCOMPARE(page.vertical()->value(), 7);
    QCOMPARE(horizontal->value(), left);
}

void TestCodePanel::userPlaceSurvivesNewText()
{
    Page page;
    QTRY_VERIFY(page.vertical()->value() > 0);
    page.userScroll(5);
    const QString before = page.panel.code();
    page.add(QStringLiteral("MD5"));
    page.settle();
    QVERIFY(page.panel.code() != before);
    QVERIFY(page.hint().startsWith(u"C++ · "));
    // The deferred scroll to the graph would run now; it must not.
    QCoreApplication::processEvents();
    QCOMPARE(page.vertical()->value(), 5);
}

void TestCodePanel::languageSwitchShowsTheGraph()
{
    Page page;
    QTRY_VERIFY(page.vertical()->value() > 0);
    // Moves the view as a user would, so that the panel has a place it could keep. New text in the
    // same language keeps it, but a switch of language gives it up and goes to the graph.
    page.userScroll(page.vertical()->maximum());
    page.button(QStringLiteral("Python"))->click();
    // Checked straight after the click, without settle(): the switch generates the new program at
    // once and does not wait for the watcher.
    QVERIFY(page.panel.code().contains(QLatin1String("# The graph, node by node")));
    QVERIFY(page.hint().startsWith(u"Python · "));
    QTRY_COMPARE(page.vertical()->value(), std::min(page.graphLine(), page.vertical()->maximum()));
    QVERIFY(page.button(QStringLiteral("Python"))->isChecked());
    QVERIFY(!page.button(QStringLiteral("C++"))->isChecked());
}

void TestCodePanel::hintCountsLines()
{
    Page page;
    // The hint counts line breaks, so the expected number is taken from the program itself and
    // does not depend on its length.
    const QString lines = QString::number(page.panel.code().count(QLatin1Char('\n')));
    QCOMPARE(page.hint(), QStringLiteral("C++ · %1 lines · c++ -std=c++17 sandvoe.cpp -lcrypto").arg(lines));
    page.button(QStringLiteral("Python"))->click();
    QCOMPARE(page.hint(),
             QStringLiteral("Python · %1 lines · pip install cryptography")
                 .arg(page.panel.code().count(QLatin1Char('\n'))));
}

// The editor shows a no-break space as a blank and would hand out the blank.
void TestCodePanel::copyTakesTheGeneratedText()
{
    Page page;
    page.add(QStringLiteral("Text Source"), {{"text", "a\u00a0b\u2028c"}},
             QStringLiteral("note\u00a0with NBSP"));
    page.settle();
    QVERIFY(page.panel.code().contains(QChar(0xa0)));
    // Makes sure that the editor's text and the program really differ here; otherwise the
    // clipboard check could not tell which of the two Copy took.
    QVERIFY(page.editor()->toPlainText() != page.panel.code());
    page.button(QStringLiteral("Copy"))->click();
    QCOMPARE(QApplication::clipboard()->text(QClipboard::Clipboard), page.panel.code());
}

// A literal of megabytes would take the editor seconds to lay out: the editor shows such a line
// shortened in the middle, with every line in its place; Copy still gives the program whole.
void TestCodePanel::longLinesAreShownShortened()
{
    Page page;
    const QString text = QString(30000, QLatin1Char('a')) + QStringLiteral("END");
    page.add(QStringLiteral("Text Source"), {{"text", text}});
    page.settle();
    const QString code = page.panel.code();
    QVERIFY(code.contains(text));
    const QStringList shown = page.editor()->toPlainText().split(QLatin1Char('\n'));
    const QStringList lines = code.split(QLatin1Char('\n'));
    // Equal counts let the loop compare line by line, and they keep graphLine() valid as a scroll
    // position.
    QCOMPARE(shown.size(), lines.size());
    int shortened = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // A shortened line holds 3800 characters of its start, 200 of its end and a short notice
        // between them, which stays below 4100.
        QVERIFY(shown[i].size() <= 4100);
        if (shown[i] == lines[i])
            continue;
        ++shortened;
        QVERIFY(lines[i].contains(text));
        QVERIFY(shown[i].startsWith(lines[i].left(3000)));
        QVERIFY(shown[i].endsWith(lines[i].right(100)));
        QVERIFY(shown[i].contains(QStringLiteral("characters not shown")));
    }
    // The text is written in one line of the program, so exactly one line may differ from what is
    // shown.
    QCOMPARE(shortened, 1);
    page.button(QStringLiteral("Copy"))->click();
    QCOMPARE(QApplication::clipboard()->text(QClipboard::Clipboard), code);
}

void TestCodePanel::longTextsAreWrittenOnceTakenWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("note");
    QString mixed;
    while (mixed.size() < 70000)
        mixed += QStringLiteral("ml-kem \"quoted\" back\\slash ?\?/ é 日本 😀 \r\n\t");
    // Plain letters that need no escaping, 300003 in all. END marks the tail, so that a lost or
    // cut end shows; the last row uses the first 100000 as its note.
    const QString ascii = QString(300000, QLatin1Char('a')) + QStringLiteral("END");
    for (const QString language : {"C++", "Python"}) {
        QTest::addRow("%s, long text", qPrintable(language)) << language << mixed << QString();
        QTest::addRow("%s, long note", qPrintable(language)) << language << QStringLiteral("short") << mixed;
        QTest::addRow("%s, both", qPrintable(language)) << language << ascii << ascii.left(100000);
    }
}

// A text or note of megabytes is not written out at each change while the page is shown, yet
// the page shows what it showed before, and Copy and Save take the program whole.
void TestCodePanel::longTextsAreWrittenOnceTakenWhole()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QString, note);
    Page page;
    page.button(language)->click();
    NodeItem *source = page.add(QStringLiteral("Text Source"), {{"text", text}}, note);
    page.settle();
    const CodeLanguage chosen = language == QLatin1String("C++") ? Cpp : Python;
    // Compares the page with a program generated afresh from the scene, so a long text or note
    // that the panel handles apart has to come out exactly as in a full run. Its checks return
    // from the lambda alone, and the test goes on after a failure.
    const auto checkShown = [&page, chosen] {
        const QString whole = generateCode(page.scene, chosen);
        QCOMPARE(page.panel.code(), whole);
        // Each line as the page shows any long line: its start and end, and the count between.
        const QStringList lines = whole.split(QLatin1Char('\n'));
        const QStringList shown = page.editor()->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(shown.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Up to 4000 characters a line is shown whole. One of 300000 shows its first 3800 and
            // last 200, and the notice says 296000 characters not shown.
            const QString &line = lines.at(i);
            const QString expected = line.size() <= 4000 ? line
                                                         : line.left(3800)
                    + QStringLiteral(" \u2026 %1 characters not shown \u2026 ").arg(line.size() - 4000)
                    + line.right(200);
            // The editor hands out a no-break space as a blank, so a line also passes if it
            // matches once those are replaced.
            if (shown.at(i) != expected
                && QString(expected).replace(QChar(0xa0), QLatin1Char(' ')) != shown.at(i))
                QFAIL(qPrintable(QStringLiteral("line %1 is shown otherwise").arg(i)));
        }
        // The hint's parts are separated by a middle dot, and section 1 is the second of them,
        // such as "120 lines" in "C++ · 120 lines · …".
        QCOMPARE(page.hint().section(QStringLiteral(" \u00b7 "), 1, 1),
                 QStringLiteral("%1 lines").arg(whole.count(QLatin1Char('\n'))));
    };
    checkShown();
    page.button(QStringLiteral("Copy"))->click();
    QCOMPARE(QApplication::clipboard()->text(QClipboard::Clipboard), generateCode(page.scene, chosen));

    // A change at the end of the long text reaches the program and the shown end of its line.
    const QString changed = text.chopped(1) + QStringLiteral("Z");
    // The last character becomes Z and the length stays as it was, so the change can be told from
    // the content but not from the size. The note is passed again because restore() takes the
    // whole state.
    source->model()->restore(QJsonObject {
        {"name", "Text Source"}, {"options", QJsonObject {{"text", changed}}}, {"description", note}});
    page.settle();
    checkShown();
    // The Z has to stand directly before the closing quote, which shows that the new end reached
    // the literal and nothing of the old one follows it.
    QVERIFY(
        page.panel.code().contains(chosen == Cpp ? QStringLiteral("Z\")") : QStringLiteral("Z\".encode()")));
}

void TestCodePanel::saveWritesTheGeneratedBytes_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("filter");
    QTest::newRow("C++ with NBSP") << "C++"
                                   << "cpp"
                                   << "C++ (*.cpp)";
    QTest::newRow("Python with a line separator") << "Python"
                                                  << "py"
                                                  << "Python (*.py)";
}

void TestCodePanel::saveWritesTheGeneratedBytes()
{
    QFETCH(QString, language);
    QFETCH(QString, suffix);
    QFETCH(QString, filter);

    Page page;
    page.add(QStringLiteral("Text Source"), {{"text", "line\u2028separator\u00a0"}},
             QStringLiteral("no\u00a0break"));
    page.settle();
    page.button(language)->click();
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("program.") + suffix);
    QStringList asked;
    QWidget *dialogParent = nullptr;
    page.panel.setSaveDialog(
        [&](QWidget *parent, const QString &caption, const QString &name, const QString &kind) {
            asked << caption << name << kind;
            dialogParent = parent;
            return path;
        });
    page.button(QStringLiteral("Save…"))->click();
    // No project file is set on the panel, so the proposal is the default name in the home folder,
    // with the suffix and filter of the chosen language.
    QCOMPARE(asked,
             (QStringList {"Save code", QDir::home().filePath(QStringLiteral("sandvoe.") + suffix), filter}));
    QCOMPARE(dialogParent, &page.panel);
    QCOMPARE(page.hint(), QStringLiteral("Saved to ") + path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // Compared as bytes with the program, not with the editor's text, in which the no-break spaces
    // would already be blanks.
    QCOMPARE(saved, page.panel.code().toUtf8());
    // The line separator reaches the program only escaped, never as a character of its own.
    QVERIFY(!saved.contains("\xe2\x80\xa8"));
    QVERIFY(saved.contains("\xc2\xa0"));
}

void TestCodePanel::failedSaveSaysSo_data()
{
    // Picks the obstacle that failedSaveSaysSo() sets up. Where the exact reason is known, it
    // comes from strerror(), so the expected text is the one this system uses.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason"); // empty: any reason the system gives
    QTest::newRow("read-only folder") << "read-only" << QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("missing folder") << "missing" << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("a folder in the path's place") << "folder" << QString();
    // Read-only for every user, root included.
    QTest::newRow("folder of a read-only file system") << "proc" << QString();
}

void TestCodePanel::failedSaveSaysSo()
{
    QFETCH(QString, where);
    QFETCH(QString, reason);
    Page page;
    QTemporaryDir directory;
    QString path = directory.filePath(QStringLiteral("sandvoe.cpp"));
    if (where == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(directory.path(), QFile::ReadOwner | QFile::ExeOwner));
        // Permission bits do not stop root, for whom the save would succeed. The bits are put back
        // before the skip, so that the temporary folder can be cleaned up.
        if (::access(qPrintable(directory.path()), W_OK) == 0) {
            QFile::setPermissions(directory.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("This user writes into read-only folders (root)");
        }
    } else if (where == QLatin1String("proc")) {
        if (!QFileInfo(QStringLiteral("/proc/self")).exists())
            QSKIP("No /proc here");
        path = QStringLiteral("/proc/sandvoe.cpp");
    } else if (where == QLatin1String("missing")) {
        path = directory.filePath(QStringLiteral("gone/sandvoe.cpp"));
    } else {
        // A folder with the target's own name: its parent is writable and the path exists, yet no
        // file can be written there.
        QVERIFY(QDir(directory.path()).mkdir(QStringLiteral("sandvoe.cpp")));
    }
    page.panel.setSaveDialog(
        [&](QWidget *, const QString &, const QString &, const QString &) { return path; });
    page.button(QStringLiteral("Save…"))->click();
    // Given back before the first check, since a failing check leaves the function at once. In the
    // other cases this changes nothing that matters.
    QFile::setPermissions(directory.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The system's reason follows the path, so that the user knows what to do.
    const QString said = QStringLiteral("Cannot write %1: ").arg(path);
    QVERIFY2(page.hint().startsWith(said), qPrintable(page.hint()));
    // With no fixed reason, it is enough that some text follows the path and that it is not Qt's
    // empty phrase "Unknown error".
    if (reason.isEmpty())
        QVERIFY2(page.hint().size() > said.size() && !page.hint().endsWith(QLatin1String("Unknown error")),
                 qPrintable(page.hint()));
    else
        QCOMPARE(page.hint(), said + reason);
    QVERIFY(!QFileInfo(path).isFile());
    // A partly written file left in the folder would be counted here. The folder made as an
    // obstacle is not, because QDir::Files lists files alone.
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files).size(), 0);
}

void TestCodePanel::cancelledSaveChangesNothing()
{
    Page page;
    const QString hint = page.hint();
    // An empty path is how the dialog reports a cancel; the panel then has to leave its hint as it
    // was.
    page.panel.setSaveDialog(
        [](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
    page.button(QStringLiteral("Save…"))->click();
    QCOMPARE(page.hint(), hint);
}

// A name typed without a suffix gets the language's: "prog" is no file a compiler takes for a
// source. A name with a suffix of its own is written as typed.
void TestCodePanel::saveGivesTheSuffix_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("C++ without suffix") << "C++"
                                        << "prog"
                                        << "prog.cpp";
    QTest::newRow("Python without suffix") << "Python"
                                           << "prog"
                                           << "prog.py";
    QTest::newRow("C++ with its suffix") << "C++"
                                         << "prog.cpp"
                                         << "prog.cpp";
    QTest::newRow("C++ with another suffix") << "C++"
                                             << "prog.cc"
                                             << "prog.cc";
    // The suffix counts in any case of letters, so this must not become PROG.PY.py.
    QTest::newRow("Python in upper case") << "Python"
                                          << "PROG.PY"
                                          << "PROG.PY";
    // Only the last part of the path decides: the dot in "v1.2" is no suffix of "prog", and .cpp
    // is still added.
    QTest::newRow("a dot in a folder's name") << "C++"
                                              << "v1.2/prog"
                                              << "v1.2/prog.cpp";
}

void TestCodePanel::saveGivesTheSuffix()
{
    QFETCH(QString, language);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    Page page;
    page.button(language)->click();
    QTemporaryDir directory;
    QVERIFY(QDir(directory.path()).mkpath(QStringLiteral("v1.2")));
    page.panel.setSaveDialog([&](QWidget *, const QString &, const QString &, const QString &) {
        return directory.filePath(typed);
    });
    page.button(QStringLiteral("Save…"))->click();
    QCOMPARE(page.hint(), QStringLiteral("Saved to ") + directory.filePath(written));
    QFile file(directory.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), page.panel.code().toUtf8());
    // Where a suffix was added, the bare name must not exist as well, so the file is written once
    // and under the name the hint gives.
    if (typed != written)
        QVERIFY(!QFileInfo::exists(directory.filePath(typed)));
}

// The dialog opens beside the project, named after it; once the user has chosen a folder for
// programs, there, until another project is open.
void TestCodePanel::saveProposesTheProjectsPlace()
{
    Page page;
    QTemporaryDir project;
    QTemporaryDir elsewhere;
    QStringList proposals;
    // While this is empty the dialog counts as cancelled, so save() reveals the proposal without
    // writing a file or choosing a folder.
    QString answer;
    page.panel.setSaveDialog([&](QWidget *, const QString &, const QString &proposed, const QString &) {
        proposals << proposed;
        return answer;
    });
    auto save = [&] { page.button(QStringLiteral("Save…"))->click(); };

    save(); // untitled
    QCOMPARE(proposals.takeLast(), QDir::home().filePath(QStringLiteral("sandvoe.cpp")));

    // The panel learns of the project through its window file path. Folder and base name come from
    // there and the suffix from the language: task2.flow gives task2.cpp, then task2.py.
    page.panel.setWindowFilePath(project.filePath(QStringLiteral("task2.flow")));
    save();
    QCOMPARE(proposals.takeLast(), project.filePath(QStringLiteral("task2.cpp")));
    page.button(QStringLiteral("Python"))->click();
    save();
    QCOMPARE(proposals.takeLast(), project.filePath(QStringLiteral("task2.py")));

    // The one save that succeeds, and so the one that makes the panel remember a folder. The name
    // lacks a suffix and gets .py, as Python is still chosen.
    answer = elsewhere.filePath(QStringLiteral("mine"));
    save();
    QCOMPARE(page.hint(), QStringLiteral("Saved to ") + elsewhere.filePath(QStringLiteral("mine.py")));
    answer.clear();
    save();
    // The folder is remembered but the typed name is not: the proposal is task2.py, not mine.py.
    QCOMPARE(proposals.takeLast(), elsewhere.filePath(QStringLiteral("task2.py")));
    page.button(QStringLiteral("C++"))->click();
    save();
    QCOMPARE(proposals.takeLast(), elsewhere.filePath(QStringLiteral("task2.cpp")));

    // Another project: beside it again.
    page.panel.setWindowFilePath(project.filePath(QStringLiteral("other.project.flow")));
    save();
    // A new project path drops the remembered folder. Just the last suffix is replaced, so
    // other.project.flow becomes other.project.cpp.
    QCOMPARE(proposals.takeLast(), project.filePath(QStringLiteral("other.project.cpp")));
}

// A code hook that throws is reported in the page; the program goes on running.
void TestCodePanel::failingHookIsShown()
{
    Page page;
    NodeItem *thrower = page.add(QStringLiteral("Thrower"));
    page.settle();
    QCOMPARE(page.hint(), QStringLiteral("Code generation failed"));
    QVERIFY(page.editor()->toPlainText().contains(QLatin1String("The hook cannot write this element")));
    // The error text stands in the editor alone. code() is empty, so there is no program to take,
    // and both buttons are disabled to match.
    QVERIFY(page.panel.code().isEmpty());
    QVERIFY(!page.button(QStringLiteral("Copy"))->isEnabled());
    QVERIFY(!page.button(QStringLiteral("Save…"))->isEnabled());

    // Taking the element away has to bring the page back by itself, with program, buttons and
    // hint. The pointer must not be used after this.
    page.scene.removeNode(thrower);
    page.settle();
    QVERIFY(page.panel.code().contains(QLatin1String("// SHA2-256")));
    QVERIFY(page.button(QStringLiteral("Copy"))->isEnabled());
    QVERIFY(page.hint().startsWith(u"C++ · "));
}

void TestCodePanel::hiddenPageWaits()
{
    Page page;
    page.panel.hide();
    const QString before = page.panel.code();
    const int generations = page.panel.generations();
    page.add(QStringLiteral("MD5"));
    // The watcher signals even while the panel is hidden, so this wait ends normally and the
    // unchanged count below shows that the panel chose not to act.
    page.settle();
    QCOMPARE(page.panel.generations(), generations);
    QCOMPARE(page.panel.code(), before);

    page.panel.show();
    // Showing the page makes up for the missed change with a single run, however it is scheduled,
    // hence the retrying compare.
    QTRY_COMPARE(page.panel.generations(), generations + 1);
    QVERIFY(page.panel.code().contains(QLatin1String("// MD5")));
}

TEMBRIX_TEST(TestCodePanel)
#include "tst_codepanel.moc"

// Building the diagram from a scene: edges through hidden elements, the names of values,
// the value labels, determinism, and the manual layout kept in the project.
#include "FigureModel.h"
#include "GeometryChecks.h"
#include "support/TestRegistry.h"

#include "diagram/Diagram.h"
#include "graph/GraphScene.h"
#include "graph/NodeItem.h"
#include "graph/UndoHistory.h"
#include "graph/WireItem.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>

using graph::GraphScene;
using graph::NodeItem;

namespace {

// Tests address ports by their position in these lists: for AES Encrypt, input 1 is the key, input
// 2 the IV, and output 0 the ciphertext. Reordering a list or renaming a type breaks the data rows
// that spell them out, such as "AES Encrypt:1".
std::shared_ptr<graph::ModelRegistry> figureRegistry()
{
    auto registry = std::make_shared<graph::ModelRegistry>();
    FigureModel::add(*registry, "Sources", "Text Source", {}, {"UTF-8 bytes"});
    FigureModel::add(*registry, "Sources", "Random Bytes", {}, {"Random"});
    FigureModel::add(*registry, "Sources", "HexSource", {}, {"Bytes"});
    FigureModel::add(*registry, "Display", "HEX Result", {"Data"}, {});
    FigureModel::add(*registry, "Display", "Text Result", {"Data"}, {});
    FigureModel::add(*registry, "Symmetric Ciphers/AES", "AES Encrypt", {"Plaintext", "Key", "IV?", "AAD?"},
                     {"Ciphertext", "Tag"});
    FigureModel::add(*registry, "Hash/SHA-2", "SHA2-256", {"Data"}, {"Digest"});
    FigureModel::add(*registry, "MAC", "HMAC", {"Key", "Data"}, {"MAC"});
    FigureModel::add(*registry, "Encoding", "Pass", {"Data"}, {"Data"});
    FigureModel::add(*registry, "Encoding", "Join", {"A", "B"}, {"Result"});
    return registry;
}

// The cast is unchecked, so it may be used only on nodes whose model was registered through
// FigureModel::add, as the registry above does.
FigureModel *figure(NodeItem *item)
{
    return static_cast<FigureModel *>(item->model());
}

// Each test function, and each data row, builds its own Fixture, so no scene, value or stored
// layout carries over from one to the next.
struct Fixture
{
    GraphScene scene {figureRegistry()};

    // Height comes first and x second, the reverse of QPointF, because many tests place elements
    // by height alone: add("HMAC", 120, 400) puts the element at x 400, y 120.
    NodeItem *add(const QString &type, double y = 0, double x = 0)
    {
        NodeItem *item = scene.addNode(type, QPointF(x, y));
        Q_ASSERT(item);
        return item;
    }
    NodeItem *source(const QString &type, const QByteArray &value, double y = 0)
    {
        NodeItem *item = add(type, y);
        figure(item)->setValue(value);
        return item;
    }
    // QVERIFY leaves a function through a bare return, so this helper has to stay void.
    void wire(NodeItem *from, int out, NodeItem *to, int in)
    {
        QVERIFY(scene.connectPorts(from, out, to, in));
    }
    // Builds a fresh diagram from the scene as it stands now. Tests take one before and one after
    // a change and compare the two.
    Diagram diagram() const { return Diagram::fromScene(scene); }
};

// Gives -1 when the element has no box, which is how tests check that it is hidden. With duplicate
// ids the first match wins, so such nodes must be reached by index instead.
int nodeOf(const Diagram &d, NodeItem *item)
{
    for (qsizetype i = 0; i < d.nodes.size(); ++i) {
        if (d.nodes.at(i).uuid == item->id())
            return int(i);
    }
    return -1;
}

// The form in which offsets and wire bends are stored in the scene data: a JSON array of x and y.
QJsonArray pair(double x, double y)
{
    return QJsonArray {x, y};
}

// Boxes and wires relative to the first box: a rebuilt diagram may sit at other margins.
QList<QPointF> shape(const Diagram &d)
{
    QList<QPointF> points;
    // value(0) gives a default node when the diagram is empty, where at(0) would be out of range.
    const QPointF origin = d.nodes.value(0).rect.topLeft();
    // Both corners are taken, so a box that only changed its size is noticed as well as one that
    // moved.
    for (const DiagramNode &node : d.nodes)
        points << node.rect.topLeft() - origin << node.rect.bottomRight() - origin;
    // The points of all routes go into one flat list, so an added or lost bend shows up as a
    // different list length.
    for (const QList<QPointF> &route : d.routes) {
        for (const QPointF &p : route)
            points << p - origin;
    }
    return points;
}

// Equal within the precision of stored bends (a tenth of a unit).
bool sameShape(const QList<QPointF> &a, const QList<QPointF> &b)
{
    // Must come first: the loop indexes b with the positions of a.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Rounding to a tenth moves a coordinate by at most 0.05, and the extra 0.001 absorbs
        // floating point error. A bend at 12.34 stored as 12.3 is off by 0.04 and passes, while a
        // shift of 0.1 fails.
        if (std::abs(a.at(i).x() - b.at(i).x()) > 0.051 || std::abs(a.at(i).y() - b.at(i).y()) > 0.051)
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs a slot named x_data before the slot x, then calls x once for each row. The names
// given to QFETCH and QTEST must therefore match the columns added in the _data slot, and so must
// their types.
class TestScene : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyAndHidden();
    void bridging_data();
    void bridging();
    void hiddenChains_data();
    void hiddenChains();
    void sourceNames_data();
    void sourceNames();
    void repeatedNames();
    void keysBesideTheBoxTheyEnter();
    void valueLabels_data();
    void valueLabels();
    void displayShowsItsOwnInput();
    void controlCharactersNeverReachTheSvg();
    void longNotesShowTheirBeginning();
    void sameSceneSameGeometry();
    void storedValues_data();
    void storedValues();
    void hiddenElementsKeepTheirLayout();
    void duplicateIdsTakeTheEntryOnce();
    void layoutSurvivesSaveLoadAndUndo();
};

void TestScene::emptyAndHidden()
{
    Fixture f;
    Diagram d = f.diagram();
    QVERIFY(d.nodes.isEmpty() && d.edges.isEmpty());
    // This is Qt's invalid size, the value of a default QSizeF, so an empty diagram can be told
    // from one that has an area of zero.
    QCOMPARE(d.size, QSizeF(-1, -1));
    NodeItem *a = f.source("Text Source", "x");
    // A scene whose only element is hidden has to give the same result as a scene with no
    // elements.
    a->setHiddenInDiagram(true);
    d = f.diagram();
    QVERIFY(d.nodes.isEmpty());
    QCOMPARE(d.size, QSizeF(-1, -1));
}

void TestScene::bridging_data()
{
    QTest::addColumn<int>("fedInputs");
    QTest::addColumn<bool>("bridged");
    QTest::newRow("hidden element without a fed input") << 0 << false;
    QTest::newRow("one fed input is transparent") << 1 << true;
    // With both inputs fed there is no single origin the outgoing wire could be drawn from, so it
    // is dropped rather than attached to one of them.
    QTest::newRow("two fed inputs stop the wire") << 2 << false;
}

void TestScene::bridging()
{
    QFETCH(int, fedInputs);
    QFETCH(bool, bridged);
    Fixture f;
    NodeItem *a = f.source("Text Source", "a");
    NodeItem *b = f.source("HexSource", "\x01");
    NodeItem *join = f.add("Join");
    NodeItem *hash = f.add("SHA2-256");
    // The steps add up: 1 feeds only the first input of Join, 2 feeds both, and 0 leaves it
    // without input.
    if (fedInputs >= 1)
        f.wire(a, 0, join, 0);
    if (fedInputs >= 2)
        f.wire(b, 0, join, 1);
    // This wire exists in every row, so the number of fed inputs is the only thing that decides
    // whether an edge appears.
    f.wire(join, 0, hash, 0);
    join->setHiddenInDiagram(true);
    const Diagram d = f.diagram();
    // The two sources and the hash. Sources keep their boxes even when no edge reaches them any
    // more.
    QCOMPARE(d.nodes.size(), 3);
    QCOMPARE(nodeOf(d, join), -1);
    // A wire into the hidden element never shows.
    QCOMPARE(d.edges.size(), bridged ? 1 : 0);
    // The bridged edge must carry the ports of its visible ends, the source's output and the
    // hash's input, and nothing of Join.
    if (bridged) {
        const DiagramEdge &e = d.edges.first();
        QCOMPARE(e.fromNode, nodeOf(d, a));
        QCOMPARE(e.fromPort, 0);
        QCOMPARE(e.toNode, nodeOf(d, hash));
        QCOMPARE(e.toPort, 0);
    }
}

void TestScene::hiddenChains_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("bridged");
    QTest::newRow("none hidden") << 0 << true;
    QTest::newRow("one") << 1 << true;
    // This row and the next pin the limit from both sides: a wire is followed through 100 hidden
    // elements, and one more makes it disappear.
    QTest::newRow("100") << 100 << true;
    QTest::newRow("101") << 101 << false;
}

void TestScene::hiddenChains()
{
    QFETCH(int, length);
    QFETCH(bool, bridged);
    Fixture f;
    NodeItem *a = f.source("Text Source", "a");
    // With length 0 the loop does not run and previous is still the source, so the final wire
    // joins the two visible elements directly.
    NodeItem *previous = a;
    for (int i = 0; i < length; ++i) {
        NodeItem *pass = f.add("Pass", 0, 100 + i);
        pass->setHiddenInDiagram(true);
        f.wire(previous, 0, pass, 0);
        previous = pass;
    }
    NodeItem *b = f.add("SHA2-256");
    f.wire(previous, 0, b, 0);
    const Diagram d = f.diagram();
    // Past the limit only the edge is lost; both visible boxes remain.
    QCOMPARE(d.nodes.size(), 2);
    QCOMPARE(d.edges.size(), bridged ? 1 : 0);
}

void TestScene::sourceNames_data()
{
    QTest::addColumn<QStringList>("targets"); // "type:port"
    QTest::addColumn<QString>("name");
    // A random value is called r until its uses say otherwise. It takes the symbol of the inputs
    // it feeds when they agree on one, and a display has no say: a key input plus a display still
    // gives k, a display alone leaves r.
    QTest::newRow("key only") << QStringList {"AES Encrypt:1"} << "k";
    QTest::newRow("key and a display") << QStringList {"AES Encrypt:1", "HEX Result:0"} << "k";
    // The two uses ask for different names, so neither is taken and the value stays r.
    QTest::newRow("key and iv keep their own name") << QStringList {"AES Encrypt:1", "AES Encrypt:2"} << "r";
    QTest::newRow("two keys") << QStringList {"AES Encrypt:1", "HMAC:0"} << "k";
    QTest::newRow("an input without a symbol") << QStringList {"Join:0"} << "r";
    QTest::newRow("only a display") << QStringList {"HEX Result:0"} << "r";
    QTest::newRow("message") << QStringList {"SHA2-256:0"} << "m";
}

void TestScene::sourceNames()
{
    QFETCH(QStringList, targets);
    Fixture f;
    NodeItem *random = f.source("Random Bytes", QByteArray(16, 'x'));
    // Every target gets an element of its own, so a type listed twice means two separate boxes fed
    // by the same source.
    for (const QString &target : std::as_const(targets)) {
        // "AES Encrypt:1" splits into the type "AES Encrypt" and the input number 1.
        NodeItem *item = f.add(target.section(':', 0, 0), 100);
        f.wire(random, 0, item, target.section(':', 1).toInt());
    }
    const Diagram d = f.diagram();
    const DiagramNode &node = d.nodes.at(nodeOf(d, random));
    QTEST(node.outputNames.value(0), "name");
    // The label must use the same name as the output. The superscript is the length in bits: 16
    // bytes times 8 gives 128.
    QCOMPARE(node.valueLabel, node.outputNames.value(0) + QStringLiteral(" \u2190$ {0,1}\u00B9\u00B2\u2078"));
}

void TestScene::repeatedNames()
{
    Fixture f;
    NodeItem *m = f.source("Text Source", "m");
    // Added before the upper one but placed below it, so that numbering by height and numbering by
    // order of adding give different results.
    NodeItem *lower = f.add("SHA2-256", 300);
    NodeItem *upper = f.add("SHA2-256", 100);
    // This hash and the next share the height 500, which leaves the order of adding to break the
    // tie.
    NodeItem *first = f.add("SHA2-256", 500);
    NodeItem *second = f.add("SHA2-256", 500);
    for (NodeItem *hash : {lower, upper, first, second})
        f.wire(m, 0, hash, 0);
    const Diagram d = f.diagram();
    // One layer: numbered from the top of the model canvas, then in the order added.
    QCOMPARE(d.nodes.at(nodeOf(d, upper)).outputNames, QStringList {"h\u2081"});
    QCOMPARE(d.nodes.at(nodeOf(d, lower)).outputNames, QStringList {"h\u2082"});
    QCOMPARE(d.nodes.at(nodeOf(d, first)).outputNames, QStringList {"h\u2083"});
    QCOMPARE(d.nodes.at(nodeOf(d, second)).outputNames, QStringList {"h\u2084"});
    // A name that occurs once gets no number.
    QCOMPARE(d.nodes.at(nodeOf(d, m)).outputNames, QStringList {"m"});
    // Nodes keep the scene's order, whatever their height on the canvas.
    QCOMPARE(nodeOf(d, m), 0);
    QCOMPARE(nodeOf(d, lower), 1);
    QCOMPARE(nodeOf(d, upper), 2);
}

void TestScene::keysBesideTheBoxTheyEnter()
{
    // Encrypt-then-MAC over iv and ciphertext: the MAC key is used only by the last box.
    Fixture f;
    // Placed highest on the canvas, although its only use is at the far end of the chain. This
    // sets its place in the numbering against its place in the drawing.
    NodeItem *macKey = f.source("Random Bytes", QByteArray(32, 'a'), 0);
    NodeItem *m = f.source("Text Source", "attack at dawn", 80);
    NodeItem *encKey = f.source("Random Bytes", QByteArray(16, 'b'), 160);
    NodeItem *iv = f.source("Random Bytes", QByteArray(16, 'c'), 240);
    NodeItem *enc = f.add("AES Encrypt", 120, 200);
    NodeItem *join = f.add("Join", 200, 300);
    NodeItem *mac = f.add("HMAC", 120, 400);
    NodeItem *showC = f.add("HEX Result", 40, 600);
    NodeItem *showTag = f.add("HEX Result", 200, 600);
    f.wire(m, 0, enc, 0);
    f.wire(encKey, 0, enc, 1);
    f.wire(iv, 0, enc, 2);
    f.wire(iv, 0, join, 0);
    f.wire(enc, 0, join, 1);
    f.wire(join, 0, mac, 1);
    f.wire(macKey, 0, mac, 0);
    f.wire(enc, 0, showC, 0);
    f.wire(mac, 0, showTag, 0);
    const Diagram d = f.diagram();
    // Both geometry checks return an empty string when they find nothing, so a failure prints the
    // description of what they found.
    QCOMPARE(geometry::firstFault(d), QString());
    QCOMPARE(geometry::firstCloseParallel(d, 10), QString());

    // Its label stands in the column just left of the MAC, and its wire turns at most once.
    const DiagramNode &key = d.nodes.at(nodeOf(d, macKey));
    const DiagramNode &hmac = d.nodes.at(nodeOf(d, mac));
    // A source has no inputs and could stand in column 0. Here it has to move right until it is
    // next to the box it feeds.
    QCOMPARE(key.layer, hmac.layer - 1);
    QVERIFY(key.rect.left() >= d.layerX.at(key.layer));
    QVERIFY(key.rect.right() < hmac.rect.left());
    // Everything in an earlier column must end before the key label begins, so the moved label
    // does not reach into the columns to its left.
    for (qsizetype i = 0; i < d.nodes.size(); ++i) {
        const QRectF &r = d.nodes.at(i).rect;
        if (d.nodes.at(i).layer < key.layer)
            QVERIFY(r.right() < key.rect.left());
    }
    // The MAC key has a single wire, so the loop finds at most one edge. The index also selects
    // the route, since routes run parallel to edges.
    int keyEdge = -1;
    for (qsizetype e = 0; e < d.edges.size(); ++e) {
        if (d.edges.at(e).fromNode == nodeOf(d, macKey))
            keyEdge = int(e);
    }
    QVERIFY(keyEdge >= 0);
    // Two points make a straight wire and three make one turn.
    QVERIFY2(d.routes.at(keyEdge).size() <= 3, qPrintable(QString::number(d.routes.at(keyEdge).size())));

    // Names are numbered by the columns of the longest chains, where both keys stand first:
    // the one higher on the model canvas is k1 wherever the drawing puts it.
    QCOMPARE(key.outputNames, QStringList {"k\u2081"});
    QCOMPARE(d.nodes.at(nodeOf(d, encKey)).outputNames, QStringList {"k\u2082"});
    QCOMPARE(key.valueLabel, QStringLiteral("k\u2081 \u2190$ {0,1}\u00B2\u2075\u2076"));
    // The encryption key feeds the first box of the chain and so stays in the first column, unlike
    // the MAC key.
    QCOMPARE(d.nodes.at(nodeOf(d, encKey)).layer, 0);
}

void TestScene::valueLabels_data()
{
    QTest::addColumn<QString>("sourceType");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("displayType");
    QTest::addColumn<QString>("sourceLabel");
    QTest::addColumn<QString>("displayLabel");
    // The source and the display cut at different lengths. Of these 30 characters the source keeps
    // 17 and the display 19, each followed by the ellipsis, which makes 18 and 20 in all.
    QTest::newRow("text, elided") << "Text Source" << QByteArray("abcdefghijklmnopqrstuvwxyz0123")
                                  << "Text Result"
                                  << "m = \u201Cabcdefghijklmnopq\u2026\u201D"
                                  << "m = \u201Cabcdefghijklmnopqrs\u2026\u201D";
    // The source label turns each whitespace character into one space, so a newline and two spaces
    // become three. The display label collapses each run to one space and trims the end.
    QTest::newRow("text display on one line") << "Text Source" << QByteArray("a\n  b\tc ") << "Text Result"
                                              << "m = \u201Ca   b c \u201D"
                                              << "m = \u201Ca b c\u201D";
    // The source shows 0x and 11 digits, so the cut may fall inside a byte: BB is followed by half
    // of CC. The display shows 8 whole bytes without the prefix, and the ninth byte here brings
    // the ellipsis.
    QTest::newRow("hex") << "HexSource" << QByteArray::fromHex("00ff10aabbccddeeff") << "HEX Result"
                         << "x = 0x00FF10AABBC\u2026"
                         << "x = 00FF10AABBCCDDEE\u2026";
    // The source label tells how the value was drawn, 32 bytes being 256 bits, while the display
    // shows the actual bytes: the letter r is 0x72.
    QTest::newRow("random bytes") << "Random Bytes" << QByteArray(32, 'r') << "HEX Result"
                                  << "r \u2190$ {0,1}\u00B2\u2075\u2076"
                                  << "r = 7272727272727272\u2026";
    // The emoji takes two UTF-16 units, the 17th and 18th. Keeping 17 units as in the first row
    // would split it, so the cut moves back to the 16 letters before it.
    QTest::newRow("surrogate pair at the cut")
        << "Text Source" << QStringLiteral("abcdefghijklmnop\U0001F600z").toUtf8() << "HEX Result"
        << "m = \u201Cabcdefghijklmnop\u2026\u201D"
        << "m = 6162636465666768\u2026";
}

void TestScene::valueLabels()
{
    QFETCH(QString, sourceType);
    QFETCH(QByteArray, value);
    QFETCH(QString, displayType);
    Fixture f;
    NodeItem *source = f.source(sourceType, value);
    NodeItem *display = f.add(displayType, 0, 200);
    f.wire(source, 0, display, 0);
    // Nothing is wired to this display, so it has a question mark in place of a value.
    NodeItem *lonely = f.add(displayType, 100, 200);
    const Diagram d = f.diagram();
    QTEST(d.nodes.at(nodeOf(d, source)).valueLabel, "sourceLabel");
    QTEST(d.nodes.at(nodeOf(d, display)).valueLabel, "displayLabel");
    QCOMPARE(d.nodes.at(nodeOf(d, lonely)).valueLabel, QStringLiteral("?"));
}

void TestScene::displayShowsItsOwnInput()
{
    Fixture f;
    NodeItem *source = f.source("Text Source", "raw");
    NodeItem *pass = f.add("Pass", 0, 100);
    // The suffix makes the output of the hidden element differ from its input. Without it, a label
    // wrongly taken from the source would look the same as the right one.
    figure(pass)->setOptions(QJsonObject {{"suffix", "+encoded"}});
    NodeItem *display = f.add("Text Result", 0, 200);
    f.wire(source, 0, pass, 0);
    f.wire(pass, 0, display, 0);
    pass->setHiddenInDiagram(true);
    const Diagram d = f.diagram();
    QCOMPARE(d.edges.size(), 1);
    // Named after the visible source, valued by what reaches the display.
    QCOMPARE(d.nodes.at(nodeOf(d, display)).valueLabel, QStringLiteral("m = \u201Craw+encoded\u201D"));
}

void TestScene::controlCharactersNeverReachTheSvg()
{
    Fixture f;
    QByteArray controls;
    // All 32 codes from 0x00 to 0x1F, appended one at a time because the first is a zero byte,
    // which would end a string literal.
    for (char c = 0; c < 0x20; ++c)
        controls += c;
    // The bytes enter through a hex source but are read by a text display, so they pass through
    // the text form of the value label.
    NodeItem *source = f.source("HexSource", controls);
    NodeItem *display = f.add("Text Result", 0, 200);
    f.wire(source, 0, display, 0);
    figure(display)->setNote(QStringLiteral("note\x01with\x02controls"));
    const Diagram d = f.diagram();
    for (const DiagramNode &node : d.nodes) {
        for (const QString &text : {node.valueLabel, node.note, node.symbol, node.detail}) {
            for (const QChar c : text)
                QVERIFY2(c.unicode() >= 0x20 || c == QLatin1Char('\n') || c == QLatin1Char('\t'),
                         qPrintable(text));
        }
    }
}

// A note of megabytes would make the diagram millions of pixels tall: it shows the beginning.
void TestScene::longNotesShowTheirBeginning()
{
    Fixture f;
    NodeItem *item = f.add("SHA2-256");
    // 100000 characters, far beyond what is shown.
    const QString note = QStringLiteral("word ").repeated(20000);
    figure(item)->setNote(note);
    Diagram d = f.diagram();
    // The limit includes the ellipsis: 999 characters of the note and one for the mark.
    QCOMPARE(d.nodes.first().note.size(), 1000);
    QVERIFY(d.nodes.first().note.endsWith(QChar(0x2026)));
    // Without its last character, the ellipsis, the shown text must be an unchanged beginning of
    // the note.
    QVERIFY(note.startsWith(d.nodes.first().note.chopped(1)));
    QVERIFY(d.size.height() < 2000);
    // A note below the limit comes through whole, with no ellipsis.
    figure(item)->setNote(QStringLiteral("short"));
    QCOMPARE(f.diagram().nodes.first().note, QStringLiteral("short"));
}

void TestScene::sameSceneSameGeometry()
{
    Fixture f;
    NodeItem *k = f.source("Random Bytes", QByteArray(16, 'k'), 0);
    NodeItem *m = f.source("Text Source", "message", 80);
    NodeItem *iv = f.source("Random Bytes", QByteArray(12, 'i'), 160);
    NodeItem *enc = f.add("AES Encrypt", 60, 200);
    NodeItem *mac = f.add("HMAC", 60, 400);
    NodeItem *out = f.add("HEX Result", 60, 600);
    f.wire(k, 0, enc, 1);
    f.wire(m, 0, enc, 0);
    f.wire(iv, 0, enc, 2);
    f.wire(k, 0, mac, 0);
    f.wire(enc, 0, mac, 1);
    f.wire(mac, 0, out, 0);
    // A wrapping note brings text measurement and a taller box into the comparison.
    figure(enc)->setNote(
        QStringLiteral("A note long enough to be wider than its box and wrap onto a second line"));
    const Diagram a = f.diagram();
    // Built again from the untouched scene. Any dependence on state left by the first build, or on
    // an unstable iteration order, would show as a difference.
    const Diagram b = f.diagram();
    QCOMPARE(a.nodes.size(), b.nodes.size());
    for (qsizetype i = 0; i < a.nodes.size(); ++i) {
        QCOMPARE(a.nodes.at(i).rect, b.nodes.at(i).rect);
        QCOMPARE(a.nodes.at(i).inputSlots, b.nodes.at(i).inputSlots);
    }
    QCOMPARE(a.routes, b.routes);
    QCOMPARE(a.layerX, b.layerX);
    QCOMPARE(a.size, b.size);
}

// The offset and wire columns hold raw JSON as a project might contain it. The others give the
// expected shift of the box, whether each entry is kept in the diagram, and how many problems are
// reported.
void TestScene::storedValues_data()
{
    QTest::addColumn<QJsonValue>("offset");
    QTest::addColumn<QJsonValue>("wire");
    QTest::addColumn<QPointF>("moved");
    QTest::addColumn<bool>("offsetKept");
    QTest::addColumn<bool>("wireKept");
    QTest::addColumn<int>("problems");

    // One bend more than the 64 that are accepted. The height alternates between 20 and 0, so
    // neighbouring points differ.
    QJsonArray longWire;
    for (int i = 0; i < 65; ++i)
        longWire.append(pair(10, i % 2 ? 0 : 20));
    // Exactly at the limit. All points coincide, and the entry must still be kept.
    QJsonArray maxWire;
    for (int i = 0; i < 64; ++i)
        maxWire.append(pair(30, 0));
    QTest::newRow("usable") << QJsonValue(pair(12.5, -4))
                            << QJsonValue(QJsonArray {pair(30, 0), pair(30, 40)}) << QPointF(12.5, -4) << true
                            << true << 0;
    QTest::newRow("overflowing number")
        << QJsonValue(pair(1e300, 0)) << QJsonValue() << QPointF() << false << false << 1;
    // Numbers out of range are dropped and reported as a problem. The limit itself is still
    // accepted, as the next row shows.
    QTest::newRow("beyond 100000") << QJsonValue(pair(0, -100001)) << QJsonValue() << QPointF() << false
                                   << false << 1;
    QTest::newRow("at 100000") << QJsonValue(pair(100000, 0)) << QJsonValue() << QPointF(100000, 0) << true
                               << false << 0;
    // An entry of the wrong form is dropped too, but without a problem being reported.
    QTest::newRow("three numbers") << QJsonValue(QJsonArray {1, 2, 3}) << QJsonValue() << QPointF() << false
                                   << false << 0;
    QTest::newRow("not an array") << QJsonValue(QStringLiteral("12,4")) << QJsonValue() << QPointF() << false
                                  << false << 0;
    // An array of two is accepted whatever it holds: the text converts to 0, so the box moves by 0
    // and 7.
    QTest::newRow("text reads as 0") << QJsonValue(QJsonArray {"a", 7}) << QJsonValue() << QPointF(0, 7)
                                     << true << false << 0;
    QTest::newRow("65 bends") << QJsonValue() << QJsonValue(longWire) << QPointF() << false << false << 1;
    QTest::newRow("64 bends") << QJsonValue() << QJsonValue(maxWire) << QPointF() << false << true << 0;
    QTest::newRow("empty wire") << QJsonValue() << QJsonValue(QJsonArray()) << QPointF() << false << false
                                << 0;
    // One bend out of range discards the whole wire, including the usable bend before it.
    QTest::newRow("far bend") << QJsonValue() << QJsonValue(QJsonArray {pair(30, 0), pair(30, 1e6)})
                              << QPointF() << false << false << 1;
}

void TestScene::storedValues()
{
    QFETCH(QJsonValue, offset);
    QFETCH(QJsonValue, wire);
    QFETCH(QPointF, moved);
    Fixture f;
    NodeItem *a = f.source("Text Source", "a");
    NodeItem *b = f.add("SHA2-256", 0, 200);
    f.wire(a, 0, b, 0);
    // Taken before any layout is stored, as the baseline for the shift measured below.
    const Diagram plain = f.diagram();
    const QString key = b->id().toString(QUuid::WithBraces);
    // The key is asked from the diagram, so the test does not depend on how it is put together.
    const QString wireKey = plain.wireKey(plain.edges.first());
    if (!offset.isUndefined())
        f.scene.setSceneData(QStringLiteral("diagramOffsets"), QJsonObject {{key, offset}});
    if (!wire.isUndefined())
        f.scene.setSceneData(QStringLiteral("diagramWires"), QJsonObject {{wireKey, wire}});
    const Diagram d = f.diagram();
    QTEST(d.offsets.contains(key), "offsetKept");
    QTEST(d.wires.contains(wireKey), "wireKept");
    QTEST(int(d.problems.size()), "problems");
    // The moved box keeps its place relative to the unmoved one.
    const QPointF relative = (d.nodes.at(1).rect.topLeft() - d.nodes.at(0).rect.topLeft())
        - (plain.nodes.at(1).rect.topLeft() - plain.nodes.at(0).rect.topLeft());
    QCOMPARE(relative, moved);
    // A kept offset may be as large as 100000, so the diagram can become very large but has to
    // stay bounded.
    QVERIFY(d.size.width() < 2e5 + 1000 && d.size.height() < 2e5 + 1000);
    // There is one entry per edge even when no bends are stored, so the list can be indexed by
    // edge.
    QCOMPARE(d.wirePoints.size(), d.edges.size());
}

void TestScene::hiddenElementsKeepTheirLayout()
{
    Fixture f;
    NodeItem *a = f.source("Text Source", "a");
    NodeItem *b = f.add("SHA2-256", 0, 200);
    NodeItem *gone = f.add("SHA2-256", 100, 200);
    f.wire(a, 0, b, 0);
    const QString key = b->id().toString(QUuid::WithBraces);
    const QString goneKey = gone->id().toString(QUuid::WithBraces);
    // Stored while both elements exist, so the entry of the removed one is really there to be
    // dropped.
    f.scene.setSceneData(QStringLiteral("diagramOffsets"),
                         QJsonObject {{key, pair(0, 40)}, {goneKey, pair(5, 5)}});
    f.scene.removeNode(gone);
    // Read after the removal, so that hiding and showing b again is the only change between this
    // position and the last one.
    const QPointF shown = f.diagram().nodes.at(1).rect.topLeft();
    b->setHiddenInDiagram(true);
    const Diagram hidden = f.diagram();
    // Hiding can be reversed, so the entry stays although no box uses it. The entry of a removed
    // element goes.
    QCOMPARE(hidden.offsets.value(key), QJsonValue(pair(0, 40)));
    QVERIFY(!hidden.offsets.contains(goneKey));
    b->setHiddenInDiagram(false);
    QCOMPARE(f.diagram().nodes.at(1).rect.topLeft(), shown);
}

// Two elements share one id, and so one key in the stored offsets. Only the first may take the
// entry.
void TestScene::duplicateIdsTakeTheEntryOnce()
{
    Fixture f;
    const QUuid id = QUuid::createUuid();
    NodeItem *first = f.scene.addNode(QStringLiteral("SHA2-256"), QPointF(0, 0), id);
    NodeItem *second = f.scene.addNode(QStringLiteral("SHA2-256"), QPointF(0, 300), id);
    QVERIFY(first && second);
    const Diagram plain = f.diagram();
    f.scene.setSceneData(QStringLiteral("diagramOffsets"),
                         QJsonObject {{id.toString(QUuid::WithBraces), pair(300, 0)}});
    const Diagram d = f.diagram();
    QCOMPARE(d.nodes.size(), 2);
    // Nodes are reached by index because nodeOf finds the first one for either element. If both
    // took the offset, the distance between them would not change; it has to grow by 300.
    QCOMPARE(d.nodes.at(0).rect.left() - d.nodes.at(1).rect.left(),
             plain.nodes.at(0).rect.left() - plain.nodes.at(1).rect.left() + 300);
}

void TestScene::layoutSurvivesSaveLoadAndUndo()
{
    Fixture f;
    NodeItem *a = f.source("Text Source", "a");
    NodeItem *b = f.add("SHA2-256", 0, 200);
    f.wire(a, 0, b, 0);
    // Attached before the layout is stored, so that these changes can be recorded.
    UndoHistory history(&f.scene);
    Diagram d = f.diagram();
    d.moveNode(1, QPointF(30, 60));
    // A route of n points has n - 1 segments, so n - 2 is the index of the last one.
    d.beginWireDrag(WireHit {0, int(d.routes.first().size()) - 2, false});
    d.dragWireSegment(QPointF(0, 20));
    d.endWireDrag();
    // Makes sure the drag left something to store. With no wires the later comparisons would pass
    // without testing them.
    QVERIFY(!d.wires.isEmpty());
    f.scene.setSceneData(QStringLiteral("diagramOffsets"), d.offsets);
    f.scene.setSceneData(QStringLiteral("diagramWires"), d.wires);
    const Diagram stored = f.diagram();
    // Compared with a tolerance because the dragged route is still unrounded while the stored one
    // went through rounding.
    QVERIFY(sameShape(shape(stored), shape(d)));

    // Save, clear, load.
    const QByteArray project = f.scene.save();
    f.scene.clear();
    QVERIFY(f.diagram().nodes.isEmpty());
    // load returns an empty result on success.
    QVERIFY(f.scene.load(project).isEmpty());
    const Diagram loaded = f.diagram();
    // No tolerance is needed here: both diagrams are built from the same stored numbers.
    QCOMPARE(shape(loaded), shape(stored));
    QCOMPARE(loaded.offsets, stored.offsets);
    QCOMPARE(loaded.wires, stored.wires);

    // Undo a later move: the stored layout returns.
    QSignalSpy captured(&history, &UndoHistory::changed);
    QVERIFY(captured.wait());
    Diagram moved = f.diagram();
    moved.moveNode(0, QPointF(0, 90));
    f.scene.setSceneData(QStringLiteral("diagramOffsets"), moved.offsets);
    QVERIFY(captured.wait());
    // Confirms that the move is visible first, since otherwise the checks after undo would prove
    // nothing.
    QVERIFY(shape(f.diagram()) != shape(stored));
    history.undo();
    const Diagram undone = f.diagram();
    QCOMPARE(undone.offsets, stored.offsets);
    QCOMPARE(undone.wires, stored.wires);
    QCOMPARE(shape(undone), shape(stored));
}

// The class has Q_OBJECT and is declared in a source file, so the generated moc file has to be
// included below it.
TEMBRIX_TEST(TestScene)
#include "tst_scene.moc"

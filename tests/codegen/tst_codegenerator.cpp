/*
 * Exercises the generator that turns a graph scene into a C++ or Python program. A registry of
 * tiny elements, filled once before the tests, lets most tests place and wire nodes on a scene,
 * generate the program and compare its lines, names and order with literal text. Others skip the
 * scene and feed literals to single steps such as sanitizeIdentifier, withDependencies,
 * mentionedNames, selectHelpers and assembleProgram, or walk the real helper table to check rules
 * its entries must keep. A slot whose name ends in _data fills a table, and Qt Test runs the slot
 * of the same name once per row.
 */
#include "codegen/CodeGenerator.h"
#include "codegen/CodeHelpers.h"
#include "codegen/HelperPieces.h"
#include "codegen/ProgramSkeleton.h"
#include "elements/catalogue/ElementRegistration.h"
#include "elements/code/PythonNames.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "support/TestRegistry.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

using graph::GraphScene;
using graph::NodeItem;

namespace {

// A small catalogue whose hooks show what the generator hands them.
void registerTestElements(graph::ModelRegistry &registry)
{
    // Holds the registry by reference, so it may be called only while this function runs. The
    // compute function inside takes its copy of the outputs by value instead, because it runs
    // later, when a model is evaluated.
    const auto element
        = [&registry](const QString &name, const QStringList &inputs, const QStringList &outputs,
                      std::function<void(CryptoModel &, CodeWriter &)> hook) {
              CryptoNodeSpec spec;
              spec.name = name;
              spec.inputs = inputs;
              spec.outputs = outputs;
              // The value of the "value" property where one is set, as an element handing on a key.
              spec.compute = [outputs](CryptoModel &model, const CryptoInputs &) {
                  const QByteArray value = model.property("value").toByteArray();
                  // One entry per output, all with the same bytes. An unset property reads as an
                  // invalid QVariant, whose byte array is empty, so the output then holds "x" and
                  // is never empty.
                  return QList<QByteArray>(outputs.size(), value.isEmpty() ? QByteArray("x") : value);
              };
              add(registry, QStringLiteral("Test"), spec, std::move(hook));
          };
    // Each output defined from the inputs, so that the lines show the wiring.
    const auto define = [](CryptoModel &, CodeWriter &writer) {
        // The last argument of writeBytesAssignment is the index of the output to define. With the
        // input source_3 and the output pass_2 the C++ line becomes "bytes pass_2 = f(source_3);".
        // An element without outputs has nothing to assign, so it writes a use(...) statement that
        // still lists its inputs.
        for (int i = 0; i < writer.outputs.size(); ++i)
            writeBytesAssignment(writer,
                                 QStringLiteral("f(%1)").arg(writer.inputs.join(QStringLiteral(", "))), i);
        if (writer.outputs.isEmpty())
            writer.line(QStringLiteral("use(%1);").arg(writer.inputs.join(QStringLiteral(", "))));
    };
    // The captions matter to the naming tests as much as the ports do. "SHA2-256" needs its dash
    // replaced, "XOR" turns into a C++ operator word, "Pass" into a Python keyword, and "Source
    // Tag" into the very name that belongs to the tag of a "Source". Renaming one here changes
    // what those tests prove.
    element(QStringLiteral("SHA2-256"), {QStringLiteral("Data")}, {QStringLiteral("Digest")}, define);
    element(QStringLiteral("Source"), {}, {QStringLiteral("Bytes")}, define);
    element(QStringLiteral("RSA Key Pair"), {}, {QStringLiteral("Private key"), QStringLiteral("Public key")},
            define);
    // The question mark makes the second input optional: an element is still written when that
    // input has no usable source, while a missing first input skips it.
    element(QStringLiteral("Sink"), {QStringLiteral("A"), QStringLiteral("B?")}, {}, define);
    element(QStringLiteral("Pass"), {QStringLiteral("In")}, {QStringLiteral("Out")}, define);
    element(QStringLiteral("XOR"), {}, {QStringLiteral("A xor B")}, define);
    element(QStringLiteral("Source Tag"), {}, {QStringLiteral("Bytes")}, define);
    // Has an output but writes no statement, so the name of its output is never defined in the
    // program.
    element(QStringLiteral("Silent"), {}, {QStringLiteral("Out")}, [](CryptoModel &, CodeWriter &) { });
    // Writes the statements its "statements" property holds.
    element(QStringLiteral("Statements"), {}, {QStringLiteral("Out")},
            [](CryptoModel &model, CodeWriter &writer) {
                // Each string goes to the writer as it stands, so a test can put any statement
                // into a program. Without the property the list is empty and nothing is written.
                for (const QString &statement : model.property("statements").toStringList())
                    writer.line(statement);
            });
    // Finds its cipher's mode missing in Python after taking the cipher's class.
    element(QStringLiteral("Abandoned"), {}, {QStringLiteral("Out")}, [](CryptoModel &, CodeWriter &writer) {
        // The && keeps C++ out of the cipher lookup, so only the Python form writes anything.
        // There the lookup succeeds for RC2-CBC first, and the element then gives up with the
        // unsupported message, which leaves the writer with requests that no statement uses.
        PythonCipher cipher;
        if (writer.language == Python && pythonCipherAlgorithm(writer, QStringLiteral("RC2-CBC"), cipher))
            writeUnsupported(writer, QStringLiteral("RC2-ECB encryption"));
    });
    // Names more helpers than its statement calls.
    element(QStringLiteral("Digest"), {}, {QStringLiteral("Out")}, [](CryptoModel &, CodeWriter &writer) {
        // The C++ statement calls mac and key_to_jwk, the Python one only key_to_jwk, and neither
        // calls anything from "logic". Neither names os or x509 either, yet the test of the Python
        // imports expects both of those lines in the head.
        writer.helpers << QStringLiteral("mac") << QStringLiteral("jwk") << QStringLiteral("logic");
        writer.imports << QStringLiteral("import os") << QStringLiteral("from cryptography import x509");
        writeBytesAssignment(writer,
                             writer.language == Cpp
                                 ? QStringLiteral("mac(\"HMAC\", key_to_jwk(bytes(), false), bytes())")
                                 : QStringLiteral("key_to_jwk(b\"\", False)"),
                             0);
    });
}

// The statements between the skeleton's head and its end, as the generator wrote them.
QStringList body(const QString &program, CodeLanguage language)
{
    QStringList lines = program.split(QLatin1Char('\n'));
    if (language == Cpp) {
        // Finds the first line that reads exactly like the opening of the try block in main and
        // takes what follows up to the catch. The statements stand two levels deep there, so eight
        // columns are cut from each to compare them as the elements wrote them.
        const qsizetype from = lines.indexOf(QStringLiteral("    try {")) + 1;
        const qsizetype to = lines.indexOf(QStringLiteral("    } catch (const std::exception &e) {"));
        QStringList statements = lines.mid(from, to - from);
        for (QString &line : statements)
            line = line.mid(8);
        return statements;
    }
    // The marker line and the blank line after it are stepped over by the 2. A program ends in a
    // newline, so the split leaves an empty last entry, which the length leaves out: with the
    // marker at index 5 and 9 entries, from is 7 and exactly one line is returned.
    const qsizetype from = lines.indexOf(QStringLiteral("# The graph, node by node")) + 2;
    return lines.mid(from, lines.size() - 1 - from);
}

} // namespace

// Qt Test calls the private slots by itself and runs initTestCase once ahead of the rest. Tests
// that need a canvas build their own GraphScene over the shared registry, so nodes placed by one
// test never show up in another.
class TestCodeGenerator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sanitize_data();
    void sanitize();
    void reservedNamesAreIdentifiers();
    void pythonHelpersCallOnlyReservedNames();
    void cppHelperFunctionsAreReserved();
    void emptyModel_data();
    void emptyModel();
    void names();
    void tagNamesStayFree();
    void orderFollowsWiresThenPage();
    void orderFollowsWiresUpThePage();
    void skippedElements();
    void elementWithoutCode();
    void noteIsOneCommentLine();
    void sameSceneSameText();
    void helperClosure_data();
    void helperClosure();
    void cppIncludes();
    void pythonImportsAndVersionCheck();
    void packageVersion_data();
    void packageVersion();
    void mlKeysAskForTheirRelease_data();
    void mlKeysAskForTheirRelease();
    void helperPiecesDefineOneName();
    void mentionedNames_data();
    void mentionedNames();
    void selection_data();
    void selection();
    void pythonWithoutPackage();
    void importsOncePerModule();
    void movedClassesFallBack();
    void deprecatedFallbackImportsQuietly();
    void pythonStopsInOneLine_data();
    void pythonStopsInOneLine();
    void openSslRequirement_data();
    void openSslRequirement();
    void unsupportedElementImportsNothing();
    void newerOpenSslNamesGuarded();

private:
    // Stands outside the slots, or Qt Test would take it for a test.
    NodeItem *add(GraphScene &scene, const QString &type, double x, double y);
    // Created empty with the test object and filled in initTestCase. The scenes share it, and no
    // test changes it afterwards.
    std::shared_ptr<graph::ModelRegistry> registry = std::make_shared<graph::ModelRegistry>();
};

void TestCodeGenerator::initTestCase()
{
    // The providers come before any test asks OpenSSL for a key, as the ML key rows do through the
    // default library context. Registration belongs here and not in a per-test init, which would
    // add the same elements to the shared registry again and again.
    loadProviders();
    registerTestElements(*registry);
}

// Positions are part of what is tested: names and statements follow the page from top to bottom
// and then from left to right, with y growing downwards. An element moved by a few points could
// change the expected order.
NodeItem *TestCodeGenerator::add(GraphScene &scene, const QString &type, double x, double y)
{
    NodeItem *item = scene.addNode(type, QPointF(x, y));
    // Placement may move an element off a crowded spot; the tests place them exactly.
    item->setPos(x, y);
    return item;
}

void TestCodeGenerator::sanitize_data()
{
    // The rows together give the rule: letters become lower case, a run of characters outside a-z
    // and 0-9 becomes one underscore, underscores at the ends go, a leading digit gets the prefix
    // n_, and a caption with nothing left becomes "value". So "A -- B" loses its four middle
    // characters to a single underscore and gives a_b.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("identifier");
    QTest::newRow("digest") << "SHA2-256"
                            << "sha2_256";
    QTest::newRow("words") << "Random Bytes"
                           << "random_bytes";
    QTest::newRow("leading digit") << "3DES"
                                   << "n_3des";
    QTest::newRow("brackets and blanks") << "  (Tag)  "
                                         << "tag";
    QTest::newRow("punctuation only") << "#!?"
                                      << "value";
    QTest::newRow("empty") << ""
                           << "value";
    // Accented letters are not folded to plain ones. The first letter falls away at the start, the
    // blank and the last letter form one run at the end and fall away too, and "clair" is left.
    QTest::newRow("accents count as outside") << QStringLiteral("Éclair Ü") << "clair";
    QTest::newRow("runs collapse") << "A -- B"
                                   << "a_b";
}

void TestCodeGenerator::sanitize()
{
    QFETCH(QString, caption);
    QFETCH(QString, identifier);
    QCOMPARE(sanitizeIdentifier(caption), identifier);
}

void TestCodeGenerator::reservedNamesAreIdentifiers()
{
    // A reserved name that no caption can produce would protect nothing.
    for (const QString &name : reservedNames())
        QCOMPARE(sanitizeIdentifier(name), name);
    // The loop above passes on an empty list as well, so these samples show that the list really
    // covers keywords of both languages, Python modules and names of helpers. A name taken from it
    // would let a caption such as "Lambda" or "Slice" break or shadow something in the program.
    for (const char *name :
         {"class", "template", "nullptr", "xor", "not", "lambda", "mlkem", "mldsa", "sympadding", "any",
          "load_legacy_provider", "rsasve_encapsulate", "rsasve_decapsulate", "cryptography", "errno",
          "owned", "data_of", "slice", "hmac"})
        QVERIFY2(reservedNames().contains(QLatin1String(name)), name);
}

// A module-level variable shadows a built-in for every function of the script, so each name a
// helper calls without a dot in front must be reserved, unless the helper defines it locally.
void TestCodeGenerator::pythonHelpersCallOnlyReservedNames()
{
    // Matches a lower-case name directly before a bracket. The lookbehind rejects a dot, so
    // methods do not count, and a word character, so a match cannot start in the middle of a
    // longer name. It works on plain text, so a word before a bracket in a string or a comment of
    // a helper has to be reserved too.
    static const QRegularExpression call(QStringLiteral(R"((?<![\w.])([a-z_][a-z0-9_]*)\()"));
    // At least one blank before "def" marks a function inside another. The multiline option lets ^
    // match at each line and not only at the start of the helper's text.
    static const QRegularExpression nested(QStringLiteral(R"(^ +def ([a-z_][a-z0-9_]*)\()"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression topLevel(QStringLiteral(R"(^def ([a-z_][a-z0-9_]*)\()"),
                                             QRegularExpression::MultilineOption);
    for (const CodeHelper &helper : codeHelpers()) {
        // Gathered from the whole entry before its calls are checked, so a nested function excuses
        // a call to it anywhere in the same entry, but not in another one.
        QSet<QString> local;
        for (const auto &match : nested.globalMatch(helper.python))
            local << match.captured(1);
        for (const auto &match : topLevel.globalMatch(helper.python))
            QVERIFY2(reservedNames().contains(match.captured(1)), qPrintable(match.captured(1)));
        for (const auto &match : call.globalMatch(helper.python)) {
            const QString name = match.captured(1);
            QVERIFY2(local.contains(name) || reservedNames().contains(name),
                     qPrintable(helper.name + QStringLiteral(": ") + name));
        }
    }
}

// Statements in main call the helpers by name; a variable of that name would hide one.
void TestCodeGenerator::cppHelperFunctionsAreReserved()
{
    // Takes the last word before the first bracket of a line that starts with "static", with or
    // without an attribute such as [[maybe_unused]] in front: "static bytes mac(" gives mac. No
    // equals sign may come before the bracket, which keeps a static variable set from a call from
    // passing as a function.
    static const QRegularExpression function(QStringLiteral(R"(^(?:\[\[[^\]]*\]\] )?static [^(=]*?(\w+)\()"),
                                             QRegularExpression::MultilineOption);
    QString texts;
    for (const CodeHelper &helper : codeHelpers())
        texts += helper.cpp;
    int found = 0;
    for (const auto &match : function.globalMatch(texts)) {
        QVERIFY2(reservedNames().contains(match.captured(1)), qPrintable(match.captured(1)));
        ++found;
    }
    // If the helpers changed their style and the pattern matched nothing, the loop would pass
    // without checking a name. The floor turns that into a failure.
    QVERIFY2(found > 40, qPrintable(QString::number(found)));
}

void TestCodeGenerator::emptyModel_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("line");
    QTest::newRow("C++") << int(Cpp) << "// Drag elements onto the canvas to generate code";
    QTest::newRow("Python") << int(Python) << "# Drag elements onto the canvas to generate code";
}

void TestCodeGenerator::emptyModel()
{
    QFETCH(int, language);
    QFETCH(QString, line);
    GraphScene scene(registry);
    const QString program = generateCode(scene, CodeLanguage(language));
    // Without elements the skeleton is still complete and its body is the one hint line. The
    // program must end in exactly one newline, which body() also counts on when it drops the last
    // entry of the split.
    QCOMPARE(body(program, CodeLanguage(language)), QStringList {line});
    QVERIFY(program.endsWith(QLatin1String("\n")) && !program.endsWith(QLatin1String("\n\n")));
    QCOMPARE(program.count(QStringLiteral("The graph, node by node")), 1);
    if (language == Python) {
        // No imports and no helpers: three blank lines between the docstring and the body.
        QVERIFY(program.contains(QStringLiteral("cryptography\"\"\"\n\n\n\n# The graph, node by node\n")));
        // Searches for the bare word, so even "import sys", which programs with statements get,
        // must be absent here.
        QVERIFY(!program.contains(QStringLiteral("import")));
    } else {
        // The blank line straight after evp.h shows that no helper has added a header to the two
        // the skeleton needs.
        QVERIFY(program.contains(QStringLiteral("#include <openssl/err.h>\n#include <openssl/evp.h>\n\n")));
    }
}

void TestCodeGenerator::names()
{
    GraphScene scene(registry);
    NodeItem *first = add(scene, QStringLiteral("SHA2-256"), 0, 0);
    add(scene, QStringLiteral("SHA2-256"), 300, 0);
    add(scene, QStringLiteral("SHA2-256"), 600, 0);
    add(scene, QStringLiteral("RSA Key Pair"), 0, 300);
    add(scene, QStringLiteral("XOR"), 300, 300);
    add(scene, QStringLiteral("Source"), 600, 300);
    add(scene, QStringLiteral("Source"), 900, 300);
    const GeneratedProgram program = generateProgram(scene, Cpp);
    // Flattened in program order. An element with one output takes its caption alone, while the
    // key pair joins caption and port, as in rsa_key_pair_private_key. Repeated captions count up
    // from _2, and the only XOR is already xor_2 because plain xor is an operator in C++.
    QStringList names;
    for (const ElementCode &element : program.elements)
        names << element.outputs;
    // A reserved caption takes its suffix at once.
    QCOMPARE(names,
             (QStringList {"sha2_256", "sha2_256_2", "sha2_256_3", "rsa_key_pair_private_key",
                           "rsa_key_pair_public_key", "xor_2", "source", "source_2"}));
    QCOMPARE(program.elements.first().item, first);
}

// Statements may define N_tag next to N (the Decrypt element's tag), so neither name may
// belong to another element, whichever comes first.
void TestCodeGenerator::tagNamesStayFree()
{
    GraphScene scene(registry);
    // The first Source takes source and thereby keeps source_tag for itself, so the two Source Tag
    // elements get source_tag_2 and source_tag_3. The last Source finds source taken and moves to
    // source_2, whose own tag name source_2_tag is still free.
    add(scene, QStringLiteral("Source"), 0, 0);
    add(scene, QStringLiteral("Source Tag"), 300, 0);
    add(scene, QStringLiteral("Source Tag"), 0, 300);
    add(scene, QStringLiteral("Source"), 300, 300);
    QStringList names;
    for (const ElementCode &element : generateProgram(scene, Cpp).elements)
        names << element.outputs;
    QCOMPARE(names, (QStringList {"source", "source_tag_2", "source_tag_3", "source_2"}));
}

void TestCodeGenerator::orderFollowsWiresThenPage()
{
    GraphScene scene(registry);
    NodeItem *pass = add(scene, QStringLiteral("Pass"), 0, 0);
    NodeItem *right = add(scene, QStringLiteral("Source"), 600, 100);
    NodeItem *left = add(scene, QStringLiteral("Source"), 0, 100);
    NodeItem *below = add(scene, QStringLiteral("Source"), 0, 500);
    QVERIFY(scene.connectPorts(below, 0, pass, 0));
    const GeneratedProgram program = generateProgram(scene, Cpp);
    // The right-hand source was added before the left one, so an order by insertion would fail
    // here. Both lie at y 100, and the smaller x goes first. The Pass at the top of the page has
    // to wait until the source at y 500 has been written.
    QList<NodeItem *> order;
    for (const ElementCode &element : program.elements)
        order << element.item;
    // Pass waits for its source, which sits below everything else.
    QCOMPARE(order, (QList<NodeItem *> {left, right, below, pass}));
    // Names are given in the order of the program, so the source at the bottom is the third one
    // and Pass reads source_3. The lines of an element are its caption as a comment, its
    // statements, and an empty one that separates it from the next.
    QCOMPARE(program.elements.last().inputs, QStringList {"source_3"});
    // "pass" is a Python keyword.
    QCOMPARE(program.elements.last().lines, (QStringList {"// Pass", "bytes pass_2 = f(source_3);", ""}));
}

// A chain that climbs the page: each element waits for the one below it, while elements that
// are ready keep their page order.
void TestCodeGenerator::orderFollowsWiresUpThePage()
{
    GraphScene scene(registry);
    NodeItem *top = add(scene, QStringLiteral("Source"), 0, 0);
    QList<NodeItem *> passes;
    for (int i = 0; i < 6; ++i)
        passes << add(scene, QStringLiteral("Pass"), 300, 100 + 100 * i);
    NodeItem *bottom = add(scene, QStringLiteral("Source"), 0, 900);
    NodeItem *last = add(scene, QStringLiteral("Source"), 600, 900);
    QVERIFY(scene.connectPorts(bottom, 0, passes.last(), 0));
    // Wires each Pass to the one above it, from the lowest at y 600 up to the highest at y 100, so
    // the flow of data runs against the page order at every step.
    for (int i = 5; i > 0; --i)
        QVERIFY(scene.connectPorts(passes[i], 0, passes[i - 1], 0));
    QList<NodeItem *> order;
    for (const ElementCode &element : generateProgram(scene, Cpp).elements)
        order << element.item;
    // After top, two sources at y 900 are ready and bottom has the smaller x. Writing it frees the
    // Pass at y 600, which lies above last and so goes first; that one frees the next at y 500,
    // and so on. The second source stays at the end, because at each step the element highest on
    // the page is chosen among those that are ready.
    QList<NodeItem *> expected {top, bottom};
    for (int i = 5; i >= 0; --i)
        expected << passes[i];
    expected << last;
    QCOMPARE(order, expected);
}

void TestCodeGenerator::skippedElements()
{
    GraphScene scene(registry);
    NodeItem *pass = add(scene, QStringLiteral("Pass"), 0, 0);
    NodeItem *sink = add(scene, QStringLiteral("Sink"), 300, 0);
    NodeItem *source = add(scene, QStringLiteral("Source"), 0, 300);
    NodeItem *optional = add(scene, QStringLiteral("Sink"), 300, 300);
    // Page order gives the indexes used below: pass 0, sink 1, source 2, optional 3. The Pass has
    // no wire on its input, so it is skipped, and its missing code carries over to the Sink that
    // needs it. Skipped elements keep an entry in the list, with a comment that tells the reason.
    QVERIFY(scene.connectPorts(pass, 0, sink, 0));
    QVERIFY(scene.connectPorts(source, 0, optional, 0));
    QVERIFY(scene.connectPorts(pass, 0, optional, 1));
    for (const CodeLanguage language : {Cpp, Python}) {
        const GeneratedProgram program = generateProgram(scene, language);
        const QString prefix = language == Cpp ? QStringLiteral("// ") : QStringLiteral("# ");
        QCOMPARE(program.elements.at(0).lines,
                 (QStringList {prefix + R"(Pass: skipped, input "In" is not connected)", ""}));
        QCOMPARE(program.elements.at(1).lines,
                 (QStringList {prefix + R"(Sink: skipped, the element feeding input "A" has no code)", ""}));
        QVERIFY(!program.elements.at(0).emitted && !program.elements.at(1).emitted);
        // Fed only through an optional input, the element is written with that input empty.
        QCOMPARE(program.elements.at(3).item, optional);
        QVERIFY(program.elements.at(3).emitted);
        // The empty string keeps the place of the second input, so a hook can still find its
        // inputs by port index.
        QCOMPARE(program.elements.at(3).inputs, (QStringList {"source", ""}));
    }
}

void TestCodeGenerator::elementWithoutCode()
{
    GraphScene scene(registry);
    NodeItem *silent = add(scene, QStringLiteral("Silent"), 0, 0);
    NodeItem *pass = add(scene, QStringLiteral("Pass"), 300, 0);
    QVERIFY(scene.connectPorts(silent, 0, pass, 0));
    // An element whose hook writes nothing keeps its caption line and adds a second comment, where
    // a skipped one has a single line. For whatever reads its output it counts the same as a
    // skipped element, or the program would use a variable that was never declared.
    const GeneratedProgram program = generateProgram(scene, Cpp);
    // Nothing defines "silent", so nothing may read it.
    QCOMPARE(program.elements.at(0).lines,
             (QStringList {"// Silent", "// Silent: no code for its current settings", ""}));
    QVERIFY(!program.elements.at(0).emitted);
    QCOMPARE(program.elements.at(1).lines,
             (QStringList {R"(// Pass: skipped, the element feeding input "In" has no code)", ""}));
    QVERIFY(!program.text.contains(QStringLiteral("f(silent)")));
}

void TestCodeGenerator::noteIsOneCommentLine()
{
    GraphScene scene(registry);
    NodeItem *source = add(scene, QStringLiteral("Source"), 0, 0);
    QJsonObject saved = source->model()->save();
    // The text holds a line feed, a carriage return, a Unicode line separator and a backslash at
    // the end. A raw line feed would end the comment and leave "rm -rf /" standing as code, and in
    // C++ a backslash at the end of a // line pulls the next line into the comment. The breaks
    // become one kind of visible sign and the backslash another.
    saved.insert(QStringLiteral("description"), QStringLiteral("first\nrm -rf /\rx\u2028y\\"));
    source->model()->restore(saved);
    QVERIFY(!source->model()->description().isEmpty());
    for (const CodeLanguage language : {Cpp, Python}) {
        const GeneratedProgram program = generateProgram(scene, language);
        const QString prefix = language == Cpp ? QStringLiteral("// ") : QStringLiteral("# ");
        QCOMPARE(program.elements.first().lines.first(),
                 prefix + QStringLiteral("Source: first\u21B5rm -rf /\u21B5x\u21B5y\u29F5"));
        // Caption, statement and separator: no part of the note has spilled into a line of its
        // own.
        QCOMPARE(program.elements.first().lines.size(), 3);
    }
}

void TestCodeGenerator::sameSceneSameText()
{
    GraphScene scene(registry);
    NodeItem *source = add(scene, QStringLiteral("Source"), 0, 0);
    NodeItem *pass = add(scene, QStringLiteral("Pass"), 300, 0);
    QVERIFY(scene.connectPorts(source, 0, pass, 0));
    add(scene, QStringLiteral("Digest"), 0, 300);
    // Helper keys and imports pass through sets, whose iteration order is arbitrary, so the text
    // must take its order from somewhere else. The second run also shows that generating leaves
    // nothing behind in the scene that would change the next program.
    for (const CodeLanguage language : {Cpp, Python})
        QCOMPARE(generateCode(scene, language), generateCode(scene, language));
}

void TestCodeGenerator::helperClosure_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("closed");
    // The expected lists are sorted by name and include the key that was asked for. They follow
    // dependencies of any depth, so a new dependency in the helper table can change rows that do
    // not mention it.
    QTest::newRow("mac") << QStringList {"mac"} << QStringList {"mac", "params"};
    QTest::newRow("raw_key") << QStringList {"raw_key"}
                             << QStringList {"keygen", "keys", "params", "raw_key", "unsupported"};
    QTest::newRow("jwk") << QStringList {"jwk"}
                         << QStringList {"base64", "jwk", "key_raw", "keys", "unsupported"};
    QTest::newRow("ML-KEM and ML-DSA keys")
        << QStringList {"ml_keys"} << QStringList {"keys", "ml_keys", "unsupported"};
    QTest::newRow("pkcs12 loads the legacy provider")
        << QStringList {"pkcs12"} << QStringList {"keys", "legacy", "pkcs12", "unsupported"};
    // A key without an entry is passed through, neither dropped nor treated as an error.
    QTest::newRow("unknown key stays") << QStringList {"nothing"} << QStringList {"nothing"};
}

void TestCodeGenerator::helperClosure()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, closed);
    QStringList got = withDependencies(QSet<QString>(keys.cbegin(), keys.cend())).values();
    // The values of a set come in no fixed order, and the expected lists are alphabetical.
    got.sort();
    QCOMPARE(got, closed);
    // Every entry comes after the entries it depends on.
    QStringList seen;
    for (const CodeHelper &helper : codeHelpers()) {
        // The table's order is also the order of the texts in a program, and C++ needs a function
        // declared before the first call to it. The check rules out circular dependencies too,
        // since two entries cannot both come after each other.
        for (const QString &dependency : helper.dependsOn)
            QVERIFY2(seen.contains(dependency),
                     qPrintable(helper.name + QStringLiteral(" before ") + dependency));
        seen << helper.name;
    }
}

void TestCodeGenerator::cppIncludes()
{
    GraphScene scene(registry);
    add(scene, QStringLiteral("Digest"), 0, 0);
    const QString program = generateCode(scene, Cpp);
    const QStringList lines = program.split(QLatin1Char('\n'));
    const qsizetype first = lines.indexOf(QStringLiteral("#include <map>"));
    // The headers that the helpers ask for stand in one alphabetical block in which standard and
    // OpenSSL headers are mixed, so <map> comes just before the first of OpenSSL.
    QCOMPARE(lines.mid(first, 4),
             (QStringList {"#include <map>", "#include <openssl/bn.h>", "#include <openssl/core_names.h>",
                           "#include <openssl/decoder.h>"}));
    // First and last position differ only if the line occurs more than once. A standard header may
    // be included again without effect, so the block of the helpers need not leave out what the
    // skeleton already includes.
    QVERIFY(lines.indexOf(QStringLiteral("#include <string>"))
            < lines.lastIndexOf(QStringLiteral("#include <string>")));
    // Helper texts in table order, never in the order of first use.
    QVERIFY(program.indexOf(QStringLiteral("struct Params"))
            < program.indexOf(QStringLiteral("static bytes mac(")));
    QVERIFY(program.indexOf(QStringLiteral("static bytes mac("))
            < program.indexOf(QStringLiteral("load_key(")));
    // "logic" was named, but nothing calls its functions, and nothing includes its header.
    QVERIFY(!program.contains(QStringLiteral("boolean(")));
    QVERIFY(!program.contains(QStringLiteral("openssl/crypto.h")));
    // The caption alone would give digest, which is the name of a helper function and therefore
    // reserved, so the variable is digest_2. The empty line that ends each element is dropped
    // before the catch.
    QVERIFY(program.contains(QStringLiteral("    try {\n        // Digest\n        bytes digest_2 = "
                                            "mac(\"HMAC\", key_to_jwk(bytes(), false), bytes());\n"
                                            "    } catch")));
}

void TestCodeGenerator::pythonImportsAndVersionCheck()
{
    GraphScene scene(registry);
    add(scene, QStringLiteral("Digest"), 0, 0);
    const QString program = generateCode(scene, Python);
    // Everything before the first top-level function, which is the part with the imports. Plain
    // imports come first, then the "from" lines, each group in alphabetical order. There is no
    // "import cryptography" of its own, because only a version check needs the package by name.
    const QString head = program.section(QStringLiteral("\n\n\ndef "), 0, 0);
    // Only the lines the statements and the helpers they call use; nothing here needs a
    // recent version of the package.
    QCOMPARE(head.split(QLatin1Char('\n')),
             (QStringList {"#!/usr/bin/env python3",
                           "\"\"\"Generated by Tembrix. Requires: pip install cryptography\"\"\"", "",
                           "import base64", "import json", "import os", "import sys",
                           "from cryptography import x509",
                           "from cryptography.exceptions import UnsupportedAlgorithm",
                           "from cryptography.hazmat.primitives import serialization",
                           "from cryptography.hazmat.primitives.asymmetric import ec, ed25519, ed448, rsa, "
                           "x25519, x448"}));
    // "mac" and "params" have no Python text and add nothing.
    QVERIFY(!program.contains(QStringLiteral("Params")));
    QVERIFY(program.contains(QStringLiteral("def key_to_jwk(")));
}

void TestCodeGenerator::packageVersion_data()
{
    // Version 0 stands for a program without any check. Otherwise the check asks for the higher of
    // two numbers, the release told and the one the code needs: told 42 with ML-KEM code gives 48,
    // and told 48 with Argon2id, which needs 44, stays at 48.
    QTest::addColumn<QString>("import");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("told"); // the release the caller says the program needs
    QTest::addColumn<int>("version");
    QTest::newRow("ML-KEM") << "from cryptography.hazmat.primitives.asymmetric import mlkem"
                            << "_key = mlkem.MLKEM768PrivateKey.generate()" << 0 << 48;
    // Two classes with different needs in one statement: RC2 asks for 43 in a row further down,
    // ML-DSA for 48, and the higher one wins.
    QTest::newRow("ML-DSA and RC2") << "from cryptography.hazmat.primitives.asymmetric import mldsa"
                                    << "k = mldsa.MLDSA44PrivateKey.generate(); c = RC2(b\"\")" << 0 << 48;
    QTest::newRow("Argon2id") << "from cryptography.hazmat.primitives.kdf.argon2 import Argon2id"
                              << "k = Argon2id(salt=s, length=32, iterations=2, lanes=1, memory_cost=8)" << 0
                              << 44;
    // A class with no older place to import from cannot use the fallback that lets TripleDES and
    // Camellia run on any release, so its release becomes a requirement.
    QTest::newRow("RC2, in the decrepit module only")
        << "from cryptography.hazmat.decrepit.ciphers.algorithms import RC2" << "c = RC2(key)" << 0 << 43;
    // Every release has these, in their old place before the move.
    QTest::newRow("decrepit modes") << "from cryptography.hazmat.decrepit.ciphers.modes import CFB"
                                    << "m = CFB(iv)" << 0 << 0;
    QTest::newRow("Camellia") << "from cryptography.hazmat.decrepit.ciphers.algorithms import Camellia"
                              << "c = Camellia(key)" << 0 << 0;
    QTest::newRow("decrepit classes")
        << "from cryptography.hazmat.decrepit.ciphers.algorithms import TripleDES" << "c = TripleDES(key)"
        << 0 << 0;
    QTest::newRow("AES-GCM-SIV") << "from cryptography.hazmat.primitives.ciphers.aead import AESGCMSIV"
                                 << "c = AESGCMSIV(key)" << 0 << 42;
    QTest::newRow("AES-GCM and HMAC run on any")
        << "from cryptography.hazmat.primitives.ciphers.aead import AESGCM"
        << "c = AESGCM(key)" << 0 << 0;
    // Only names in the code count. The words inside the string literal and the trailing comment
    // must not make a program ask for a newer package.
    QTest::newRow("a user's text is no use of the package")
        << "from cryptography.hazmat.primitives import hashes" << "t = \"ML-KEM mlkem\".encode()  # mldsa"
        << 0 << 0;
    // Keys the code passes on without naming their classes.
    QTest::newRow("told, the code names nothing")
        << "from cryptography.hazmat.primitives.serialization import pkcs12" << "k, c = pkcs12_import(d, p)"
        << 48 << 48;
    QTest::newRow("told more than the code needs")
        << "from cryptography.hazmat.primitives.kdf.argon2 import Argon2id"
        << "k = Argon2id(salt=s, length=32)" << 48 << 48;
    QTest::newRow("told less than the code needs")
        << "from cryptography.hazmat.primitives.asymmetric import mlkem"
        << "_key = mlkem.MLKEM768PrivateKey.generate()" << 42 << 48;
}

void TestCodeGenerator::packageVersion()
{
    QFETCH(QString, import);
    QFETCH(QString, statement);
    QFETCH(int, told);
    QFETCH(int, version);
    const QString program
        = assembleProgram(Python, {statement}, {}, {}, {import}, {}, {told, "The keys it handles came"});
    // The comparison uses the major number alone: a package with the version 48.0.1 splits into
    // 48, 0 and 1, and 48 is enough.
    const QString check
        = QStringLiteral("if int(cryptography.__version__.split(\".\")[0]) < %1:").arg(version);
    if (version == 0) {
        QVERIFY(!program.contains(QStringLiteral("cryptography.__version__")));
        QVERIFY(!program.contains(QStringLiteral("import cryptography\n")));
        return;
    }
    QVERIFY2(program.contains(check), qPrintable(program));
    // The check comes before the first import from the package, so an old one ends it with a message.
    QVERIFY(program.indexOf(check) < program.indexOf(QStringLiteral("\nfrom cryptography")));
    QVERIFY(program.indexOf(QStringLiteral("import cryptography\n")) < program.indexOf(check));
    // The wording is checked only where the caller gave a reason to choose between. Since version
    // is already the higher number, told >= version holds exactly when the caller's number
    // decided: 48 against Argon2id's 44 keeps the caller's words, 42 against ML-KEM's 48 replaces
    // them.
    if (told == 0)
        return;
    // The comment names what the release is for: what the caller said, unless the code needs a newer one.
    const QString comment = QStringLiteral("\n# %1 with version %2 of the 'cryptography' package.\n")
                                .arg(told >= version ? QStringLiteral("The keys it handles came")
                                                     : QStringLiteral("ML-KEM and ML-DSA came"),
                                     QString::number(version));
    QVERIFY2(program.contains(comment), qPrintable(program));
}

void TestCodeGenerator::mlKeysAskForTheirRelease_data()
{
    QTest::addColumn<QByteArray>("algorithm");
    QTest::addColumn<bool>("privatePart");
    QTest::addColumn<bool>("pem");
    QTest::addColumn<QStringList>("before"); // the statements of an element ahead of the key's
    QTest::addColumn<QStringList>("statements"); // the statements of the element that has the key
    QTest::addColumn<bool>("asks");
    // A statement that mentions no key type at all. The generator can then learn of the ML key
    // only from the value of the element's output.
    const QStringList passOn {QStringLiteral("statements_2 = b\"\"")};
    const QStringList none;
    // As PKCS #12 Import gives it, and as typed into a Text Source.
    QTest::newRow("ML-DSA private key") << QByteArray("ML-DSA-44") << true << false << none << passOn << true;
    QTest::newRow("ML-KEM public key in PEM")
        << QByteArray("ML-KEM-768") << false << true << none << passOn << true;
    QTest::newRow("another type") << QByteArray("X25519") << true << true << none << passOn << false;
    // No release would hold it: the program says so on every one.
    QTest::newRow("ML-KEM-512") << QByteArray("ML-KEM-512") << true << false << none << passOn << false;
    // A stop no input can avoid ends the program before the key.
    QTest::newRow("after a stop") << QByteArray("ML-DSA-44") << true << false
                                  << QStringList {QStringLiteral("statements = unsupported(\"X\")")} << passOn
                                  << false;
    // The element that holds the key is itself the one that stops, so the key never gets into the
    // running program and no newer package would help.
    QTest::newRow("the key's element stops")
        << QByteArray("ML-KEM-768") << false << false << none
        << QStringList {QStringLiteral("statements_2 = unsupported(\"ML-KEM-768 key generation\")")} << false;
    // The condition is true whenever this program runs, yet the check is still expected: a stop
    // behind an "if" does not count as certain, so the key after it does.
    QTest::newRow("after a stop on a condition")
        << QByteArray("ML-DSA-44") << true << false
        << QStringList {QStringLiteral("if len(b\"\") == 0: unsupported(\"X\")"),
                        QStringLiteral("statements = b\"\"")}
        << passOn << true;
}

// A program that holds an ML key asks for the release that holds one before it starts, whether or
// not its code names the key's classes; no older one would read the key or say why it fails.
void TestCodeGenerator::mlKeysAskForTheirRelease()
{
    QFETCH(QByteArray, algorithm);
    QFETCH(bool, privatePart);
    QFETCH(bool, pem);
    QFETCH(QStringList, before);
    QFETCH(QStringList, statements);
    QFETCH(bool, asks);
    // Generates with the default library context and no property query. The result is null when
    // the linked OpenSSL does not know the algorithm, and ML-KEM and ML-DSA need 3.5, so on an
    // older library these rows fail at the check below. The smart pointer owns the key until the
    // end of the row.
    const PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, algorithm.constData()));
    QVERIFY(key);
    GraphScene scene(registry);
    // Placed at y 0, above the element with the key at y 100. No wire joins the two, so only the
    // page order puts the stop ahead of the key.
    if (!before.isEmpty())
        add(scene, QStringLiteral("Statements"), 0, 0)->model()->setProperty("statements", before);
    graph::NodeModel *model = add(scene, QStringLiteral("Statements"), 0, 100)->model();
    model->setProperty("statements", statements);
    model->setProperty("value",
                       privatePart ? exportPrivateKey(key.get(), pem) : exportPublicKey(key.get(), pem));
    // Setting the property changes no output by itself. This call runs compute, which copies the
    // key into the output where the generator can find it, so it has to come after the property
    // and before generateCode.
    qobject_cast<CryptoModel *>(model)->evaluate();
    const QString program = generateCode(scene, Python);
    QVERIFY2(program.contains(QStringLiteral("if int(cryptography.__version__.split(\".\")[0]) < 48:"))
                 == asks,
             qPrintable(program));
    // The check imports the package itself and nothing the code does not use.
    QVERIFY2(!program.contains(QStringLiteral("mldsa")) && !program.contains(QStringLiteral("mlkem")),
             qPrintable(program));
}

// A piece is what a program carries or leaves out as a whole: one name each, and no name
// twice in one entry.
void TestCodeGenerator::helperPiecesDefineOneName()
{
    int pieces = 0;
    for (const CodeHelper &helper : codeHelpers()) {
        for (const QList<HelperPiece> *list : {&helper.cppPieces, &helper.pythonPieces}) {
            QSet<QString> names;
            for (const HelperPiece &piece : *list) {
                // A piece with two names would bring both into a program that needs one, and a
                // second piece of the same name would make it unclear which to carry. The message
                // shows the start of the text rather than the name, since the name may be what is
                // wrong.
                QVERIFY2(piece.defines == QSet<QString> {piece.name},
                         qPrintable(helper.name + QStringLiteral(": ") + piece.text.left(80)));
                QVERIFY2(!names.contains(piece.name),
                         qPrintable(helper.name + QStringLiteral(": ") + piece.name));
                names.insert(piece.name);
                ++pieces;
            }
        }
    }
    // The checks in the loop say nothing when the lists are empty, so the count shows that the
    // helper texts were really split.
    QVERIFY2(pieces > 70, qPrintable(QString::number(pieces)));
}

void TestCodeGenerator::mentionedNames_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("names");
    // What follows a dot or an arrow is a member and cannot refer to a helper, so b and d are left
    // out, as are the words of the comment. The expected names are in alphabetical order because
    // the test sorts what it gets.
    QTest::newRow("members and comments") << int(Cpp) << "a.b(c)->d(e) // f g" << QStringList {"a", "c", "e"};
    // After a scope only the outermost name counts, so r::s gives r and std::string gives std.
    // Neither the escaped quote in the string nor the quote in the character literal may throw off
    // the search for the end of a literal, or the names after it would be lost. Keywords such as
    // char are not filtered out.
    QTest::newRow("scopes, strings and characters")
        << int(Cpp) << R"(std::string x = "y \" z"; char q = '"'; r::s(t);)"
        << QStringList {"char", "q", "r", "std", "t", "x"};
    QTest::newRow("numbers") << int(Cpp) << "0x1f + 3e5 + n2" << QStringList {"n2"};
    // The prefix of a bytes literal is read as a name of its own, which explains the b. Triple
    // quotes and the # comment hide what they hold, and the scan goes on in the next line.
    QTest::newRow("Python literals and comments")
        << int(Python) << "x = b\"def y\" + '''z(w)''' # v(u)\nt.s(r)" << QStringList {"b", "r", "t", "x"};
    QTest::newRow("a hash in C++ is no comment")
        << int(Cpp) << "#include <a>" << QStringList {"a", "include"};
}

void TestCodeGenerator::mentionedNames()
{
    QFETCH(int, language);
    QFETCH(QString, code);
    QFETCH(QStringList, names);
    // The leading :: is needed because the test slot has the same name and hides the free function
    // inside the class.
    QStringList got = ::mentionedNames(code, CodeLanguage(language)).values();
    got.sort();
    QCOMPARE(got, names);
}

void TestCodeGenerator::selection_data()
{
    // The keys only offer helper entries, and what the statement calls decides which pieces are
    // carried. Calls are followed from piece to piece, so the digest row also lists what digest
    // and str rest on. The pieces are expected in the order in which they stand in the program.
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("imports");
    QTest::newRow("a digest") << int(Cpp) << QStringList {"digest"}
                              << R"(bytes d = digest("SHA1", str("x"));)"
                              << QStringList {"bytes", "owned", "check", "data_of", "str", "digest"}
                              << QStringList {};
    QTest::newRow("named but not called") << int(Cpp) << QStringList {"logic", "keys"} << "bytes b = bytes();"
                                          << QStringList {"bytes"} << QStringList {};
    // Reading a key checks it as the elements do: PEM block by block, a key pair first, its parts.
    QTest::newRow("the helpers a helper calls")
        << int(Cpp) << QStringList {"pem"} << "bytes p = key_to_pem(bytes(), true);"
        << QStringList {"bytes",      "owned",       "check",     "bn_param", "no_passphrase", "decode_key",
                        "pem_blocks", "rsa_problem", "check_key", "load_key", "save_key",      "key_to_pem"}
        << QStringList {};
    // Keys of a type the package cannot hold stop as unsupported wherever they are read.
    const QStringList reading {"unsupported",       "key_candidates", "der_items",      "key_info",
                               "refuse_unheld_key", "rsa_problem",    "read_private",   "read_public",
                               "check_private_key", "read_key",       "load_public_key"};
    // Imports that the pieces for reading a key bring with them, shared by the Python rows below.
    // Their order is free, since the test sorts both sides.
    const QString keyImports[] {"from cryptography.exceptions import UnsupportedAlgorithm",
                                "from cryptography.hazmat.primitives import serialization", "import base64",
                                "from cryptography.hazmat.primitives.asymmetric import ec"};
    QTest::newRow("an Ed25519 signature checked")
        << int(Python) << QStringList {"keys", "verified"}
        << "v = verified(lambda: load_public_key(k).verify(s, m))" << reading + QStringList {"verified"}
        << QStringList {"from cryptography.exceptions import InvalidSignature", keyImports[0], keyImports[1],
                        keyImports[2], keyImports[3]};
    QTest::newRow("a public key written")
        << int(Python) << QStringList {"keys"} << "p = public_der(load_public_key(k))"
        << reading + QStringList {"public_der"}
        << QStringList {keyImports[0], keyImports[1], keyImports[2], keyImports[3]};
    // The entry ml_keys brings its own read_private, which calls seed_key. It takes the place of
    // the usual one, so the list is the same as before plus seed_key at the end. Python looks a
    // function up only when the call runs, so seed_key may stand after its caller.
    QTest::newRow("OpenSSL's ML-KEM and ML-DSA keys")
        << int(Python) << QStringList {"keys", "ml_keys"} << "p = load_public_key(k)"
        << reading + QStringList {"seed_key"}
        << QStringList {keyImports[0],
                        keyImports[1],
                        "from cryptography.hazmat.primitives.asymmetric import mldsa",
                        "from cryptography.hazmat.primitives.asymmetric import mlkem",
                        keyImports[2],
                        keyImports[3]};
}

void TestCodeGenerator::selection()
{
    QFETCH(int, language);
    QFETCH(QStringList, keys);
    QFETCH(QString, statement);
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, imports);
    const HelperSelection selection
        = selectHelpers(CodeLanguage(language), {statement}, QSet<QString>(keys.cbegin(), keys.cend()));
    QStringList names;
    for (const QString &text : selection.texts) {
        // The selection returns bare texts, so each is split once more to learn its name. A size
        // of 1 also proves that no text carries a second piece along.
        const QList<HelperPiece> split = splitHelperText(text, CodeLanguage(language));
        QCOMPARE(split.size(), 1);
        names << split.first().name;
    }
    QCOMPARE(names, pieces);
    QStringList gotImports = selection.imports.values();
    gotImports.sort();
    imports.sort();
    QCOMPARE(gotImports, imports);
    // A replacement stands where the piece it replaces stood, and is the one that is used.
    if (keys.contains(QLatin1String("ml_keys")))
        QVERIFY(selection.texts.at(names.indexOf(QLatin1String("read_private")))
                    .contains(QLatin1String("seed_key(")));
}

void TestCodeGenerator::pythonWithoutPackage()
{
    GraphScene scene(registry);
    add(scene, QStringLiteral("Source"), 0, 0);
    // The hook of Source names no import and no helper, so nothing in this program asks for the
    // package and an old or missing one must not stop it.
    const QString program = generateCode(scene, Python);
    QVERIFY(!program.contains(QStringLiteral("cryptography.__version__")));
}

// Two elements may need names of one module: the program imports it once, with all of them.
void TestCodeGenerator::importsOncePerModule()
{
    const QString program = assembleProgram(
        Python, {QStringLiteral("c = Cipher(algorithms.AES(k), modes.CBC(iv))")}, {}, {},
        {QStringLiteral("from cryptography.hazmat.primitives.ciphers import algorithms"),
         QStringLiteral("from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes"),
         QStringLiteral("from cryptography.exceptions import InvalidSignature")});
    QCOMPARE(program.count(QStringLiteral("from cryptography.hazmat.primitives.ciphers import")), 1);
    QVERIFY(program.contains(
        QStringLiteral("\nfrom cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes\n")));
    // UnsupportedAlgorithm was not passed in. The error handler at the end of a program names it
    // as soon as the package is imported, and it joins the line that already exists for the same
    // module.
    QVERIFY(program.contains(
        QStringLiteral("\nfrom cryptography.exceptions import InvalidSignature, UnsupportedAlgorithm\n")));
}

// A class the package moved among its decrepit ones comes from there, or from its old place
// on a release from before the move; one block per module and release of the move.
void TestCodeGenerator::movedClassesFallBack()
{
    const QString program = assembleProgram(
        Python, {QStringLiteral("c = Cipher(Camellia(k), CFB(iv)); d = Cipher(TripleDES(k), OFB(iv))")}, {},
        {},
        {QStringLiteral("from cryptography.hazmat.decrepit.ciphers.algorithms import TripleDES"),
         QStringLiteral("from cryptography.hazmat.decrepit.ciphers.algorithms import Camellia"),
         QStringLiteral("from cryptography.hazmat.decrepit.ciphers.modes import OFB"),
         QStringLiteral("from cryptography.hazmat.decrepit.ciphers.modes import CFB"),
         QStringLiteral("from cryptography.hazmat.primitives.ciphers import Cipher, modes")});
    QVERIFY(!program.contains(QStringLiteral("cryptography.__version__")));
    // TripleDES moved with release 43 and Camellia with 47, so they need separate blocks although
    // both modules are the same: on release 45 a joint import would fail for Camellia and send
    // TripleDES to its old place as well. CFB and OFB moved together and share a block, in
    // alphabetical order although OFB was passed first.
    for (const char *block :
         {"try:\n    from cryptography.hazmat.decrepit.ciphers.algorithms import TripleDES\nexcept "
          "ImportError:  "
          "# cryptography 42 and older\n    from cryptography.hazmat.primitives.ciphers.algorithms import "
          "TripleDES\n",
          "try:\n    from cryptography.hazmat.decrepit.ciphers.algorithms import Camellia\nexcept "
          "ImportError:  "
          "# cryptography 46 and older\n    from cryptography.hazmat.primitives.ciphers.algorithms import "
          "Camellia\n",
          "try:\n    from cryptography.hazmat.decrepit.ciphers.modes import CFB, OFB\nexcept ImportError:  # "
          "cryptography 46 and older\n    from cryptography.hazmat.primitives.ciphers.modes import CFB, "
          "OFB\n"})
        QVERIFY2(program.contains(QLatin1String(block)), qPrintable(program));
    QVERIFY(program.contains(
        QStringLiteral("\nfrom cryptography.hazmat.primitives.ciphers import Cipher, modes\n")));
}

void TestCodeGenerator::deprecatedFallbackImportsQuietly()
{
    // Releases 37 to 42 warn at the old place of Blowfish and its kin, which -W error turns into
    // a stop before the program starts; TripleDES never warned there.
    const QString program = assembleProgram(
        Python, {QStringLiteral("c = Cipher(Blowfish(k), CBC(iv)); d = Cipher(TripleDES(k), CBC(iv))")}, {},
        {},
        {QStringLiteral("from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish"),
         QStringLiteral("from cryptography.hazmat.decrepit.ciphers.algorithms import TripleDES")});
    // Both classes fall back for the same releases and so share one block, which puts TripleDES
    // under the filter too. The filter is undone when the with block ends, so later warnings still
    // appear, and the warnings module is imported only when the fallback runs.
    QVERIFY2(program.contains(QLatin1String(
                 "except ImportError:  # cryptography 42 and older\n    import warnings\n    with "
                 "warnings.catch_warnings():\n        warnings.simplefilter(\"ignore\")\n        from "
                 "cryptography.hazmat.primitives.ciphers.algorithms import Blowfish, TripleDES\n")),
             qPrintable(program));
}

void TestCodeGenerator::pythonStopsInOneLine_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("import");
    QTest::addColumn<QStringList>("handlers");
    // Without the package the name UnsupportedAlgorithm is never imported, so the handler must not
    // mention it: Python would raise a NameError while looking for a matching clause.
    QTest::newRow("standard library only")
        << "d = hashlib.sha256(b\"\").digest()" << "import hashlib"
        << QStringList {"    except (NotImplementedError, ValueError) as error:"};
    QTest::newRow("the package")
        << "k = load_private_key(b\"\")" << "from cryptography.hazmat.primitives import serialization"
        << QStringList {"    except (NotImplementedError, ValueError, UnsupportedAlgorithm) as error:"};
    // InvalidTag derives from none of the types in the general handler, so it needs a clause of
    // its own.
    QTest::newRow("AEAD") << "p = AESGCM(k).decrypt(n, c, None)"
                          << "from cryptography.hazmat.primitives.ciphers.aead import AESGCM"
                          << QStringList {
                                 "    except InvalidTag:",
                                 "    except (NotImplementedError, ValueError, UnsupportedAlgorithm) as "
                                 "error:"};
    // The statement's own "except" ends up four columns deep inside main, at the same depth as the
    // handlers around the call to main. The search by prefix finds it as well, so it leads the
    // expected list.
    QTest::newRow("an entry of several lines")
        << "try:\n    d = hashlib.sha256(b\"\").digest()\nexcept OverflowError:\n    d = b\"\""
        << "import hashlib"
        << QStringList {"    except OverflowError:",
                        "    except (NotImplementedError, ValueError) as error:"};
    // The exception is reached through the module that the statement already uses, so no further
    // import is needed.
    QTest::newRow("key unwrap")
        << "k = keywrap.aes_key_unwrap(kek, w)" << "from cryptography.hazmat.primitives import keywrap"
        << QStringList {"    except keywrap.InvalidUnwrap:",
                        "    except (NotImplementedError, ValueError, UnsupportedAlgorithm) as error:"};
}

// The statements run in main; its caller turns the expected failures into one line on
// standard error and the exit status 1, as the C++ main does, and lets anything else through.
void TestCodeGenerator::pythonStopsInOneLine()
{
    QFETCH(QString, statement);
    QFETCH(QString, import);
    QFETCH(QStringList, handlers);
    const QString program
        = assembleProgram(Python, {QStringLiteral("# Element"), statement, QString()}, {}, {}, {import});
    // Every line of an entry has to move four columns in, not just its first, or the try block
    // would fall out of main. The empty entry at the end is dropped, which leaves the two blank
    // lines before the call to main.
    QVERIFY2(
        program.contains(QStringLiteral("# The graph, node by node\n\ndef main():\n    # Element\n    ")
                         + QString(statement).replace(QLatin1Char('\n'), QStringLiteral("\n    "))
                         + QStringLiteral("\n\n\nif __name__ == \"__main__\":\n    try:\n        main()\n")),
        qPrintable(program));
    QStringList found;
    for (const QString &line : program.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("    except ")))
            found << line;
    }
    QCOMPARE(found, handlers);
    // Needed in every one of these programs, because the last handler calls sys.exit. Given a
    // string, that function prints it to standard error and ends with status 1.
    QVERIFY(program.contains(QStringLiteral("\nimport sys\n")));
    QVERIFY(program.endsWith(QStringLiteral("        sys.exit(\"Error: %s\" % error)\n")));
}

void TestCodeGenerator::openSslRequirement_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("head");
    QTest::newRow("AES-CBC") << QStringList {"bytes c = cipher(\"AES-128-CBC\", true, p, k, iv, bytes(), t);"}
                             << "";
    // The name has to be compared as a whole. KECCAK-KMAC-128 asks for nothing, while KECCAK-256
    // in a later row needs 3.2, so a match on the common start would be wrong.
    QTest::newRow("KMAC, Keccak of OpenSSL 3.0")
        << QStringList {"bytes d = digest(\"KECCAK-KMAC-128\", p);"} << "";
    QTest::newRow("AES-GCM-SIV")
        << QStringList {"bytes c = cipher(\"AES-128-GCM-SIV\", true, p, k, iv, bytes(), t);"}
        << "// Needs OpenSSL 3.2 or newer for AES-GCM-SIV";
    // The newest release comes first, as it is the one that builds the whole program. Features of
    // the same release share one part, so Argon2 and Keccak stand together after 3.2.
    QTest::newRow("ML-DSA and Argon2")
        << QStringList {"auto [a, b] = generate_key(\"ML-DSA-65\", Params());",
                        "bytes d = kdf(\"ARGON2ID\", 32, Params());", "bytes e = digest(\"KECCAK-256\", p);"}
        << "// Needs OpenSSL 3.5 or newer for ML-DSA, 3.2 or newer for Argon2, Keccak";
    QTest::newRow("EC DHKEM and SHA-256/192")
        << QStringList {"bytes c = encapsulate(k, \"DHKEM\", s);", "bytes d = digest(\"SHA2-256/192\", p);"}
        << "// Needs OpenSSL 3.2 or newer for DHKEM, SHA-256/192";
    QTest::newRow("SM4 modes of OpenSSL 3.0")
        << QStringList {"bytes c = cipher(\"SM4-CBC\", true, p, k, iv, bytes(), t);",
                        "bytes d = cipher(\"SM4-CTR\", true, p, k, iv, bytes(), t);"}
        << "";
    // Modes of one cipher can differ in release, so SM4 alone decides nothing. The text for 3.1
    // names GCM together with CCM even though only CCM is used here.
    QTest::newRow("SM4 modes that came later")
        << QStringList {"bytes c = cipher(\"SM4-XTS\", true, p, k, iv, bytes(), t);",
                        "bytes d = cipher(\"SM4-CCM\", true, p, k, iv, bytes(), t);"}
        << "// Needs OpenSSL 3.2 or newer for SM4-XTS, 3.1 or newer for SM4-GCM and SM4-CCM";
}

// OpenSSL 3.0 and 3.1 build every program; one that uses what came later says so in its head.
void TestCodeGenerator::openSslRequirement()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, head);
    GraphScene scene(registry);
    NodeItem *item = add(scene, QStringLiteral("Statements"), 0, 0);
    item->model()->setProperty("statements", statements);
    const QString program = generateCode(scene, Cpp);
    const QStringList lines = program.split(QLatin1Char('\n'));
    // The fourth line of the program is either the notice or blank. With a notice a blank line
    // follows it, and without one the includes start right there, so both positions are checked
    // together.
    QCOMPARE(lines.at(3), head);
    QCOMPARE(lines.at(4), head.isEmpty() ? QStringLiteral("#include <openssl/err.h>") : QString());
    // The Python program checks the package instead.
    QVERIFY(!generateCode(scene, Python).contains(QStringLiteral("Needs OpenSSL")));
}

// An element that stops as unsupported before any statement of its own imports nothing: its
// abandoned form's imports would ask for a recent package for nothing.
void TestCodeGenerator::unsupportedElementImportsNothing()
{
    GraphScene scene(registry);
    add(scene, QStringLiteral("Abandoned"), 0, 0);
    const QString program = generateCode(scene, Python);
    // RC2 by itself would bring a check for release 43, as the version rows show. Here the word is
    // left only inside the message of the stop, and a string is no use of the class.
    QVERIFY2(!program.contains(QStringLiteral("import RC2")), qPrintable(program));
    QVERIFY(!program.contains(QStringLiteral("cryptography.__version__")));
    QVERIFY(program.contains(QStringLiteral("    abandoned = unsupported(\"RC2-ECB encryption\")\n")));
}

// What OpenSSL 3.0's headers lack stands only between an #ifdef of its name and the #endif.
void TestCodeGenerator::newerOpenSslNamesGuarded()
{
    // OpenSSL CHANGES, 3.1 to 3.2.0: AES-GCM-SIV
    const QStringList newer {QStringLiteral("EVP_CIPH_GCM_SIV_MODE")};
    for (const CodeHelper &helper : codeHelpers()) {
        // The name of the #ifdef in force, one level deep. It is empty outside such a block and
        // also after #else, which is the part compiled when the headers lack the name.
        QString guard;
        for (const QString &line : helper.cpp.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("#ifdef ")))
                guard = line.section(QLatin1Char(' '), 1, 1);
            else if (line.startsWith(QLatin1String("#else")) || line.startsWith(QLatin1String("#endif")))
                guard.clear();
            // A name added to this list has to be a macro, since the preprocessor cannot test for
            // a function or an enum value with #ifdef.
            for (const QString &name : newer) {
                if (line.contains(name) && !line.startsWith(QLatin1String("#ifdef ")))
                    QVERIFY2(guard == name, qPrintable(helper.name + QStringLiteral(": ") + line));
            }
        }
    }
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the text that moc
// generates for it is included below, after the class is complete. Without it the meta-object code
// would be undefined when linking.
TEMBRIX_TEST(TestCodeGenerator)
#include "tst_codegenerator.moc"

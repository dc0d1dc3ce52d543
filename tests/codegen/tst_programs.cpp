#include "ProgramRunner.h"
#include "codegen/CodeGenerator.h"
#include "codegen/HelperPieces.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/ValueSizeLimit.h"
#include "graph/GraphScene.h"
#include "graph/NodeItem.h"
#include "graph/WireItem.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using graph::GraphScene;
using graph::NodeModel;

namespace {

// How a generated program must end, read from the app: it prints what the displays show
// until the first element that fails in the app (it fails there too) or that has no code
// in the language (it stops there with the unsupported message).
struct Expectation
{
    enum class Stop { Completes, Fails, Unsupported };
    Stop stop = Stop::Completes;
    QString where; // the element it stops at, for messages
    QString message; // the app's message where it fails
    QString unsupported;
    QList<QByteArray> lines;
    QStringList variables; // one per line
    QStringList notes; // the note of each line's display, "" when it has none
    QStringList unsupportedFound; // every unsupported statement of the program
    QStringList
        mismatches; // elements the program writes although the app has no value, or skips although it has
};

struct LanguageCase
{
    QString file;
    Expectation expected;
    int build = -1; // jobs of the queue; no build for Python
    int run = -1;
};

// A value handed from a program back to the app: the program's printed display `printed`
// goes into the app's Hex Source `into`, and the app's display `check` must then show
// `expect` (hex), or what the program printed for its display `expectPrinted`.
struct Handover
{
    QString printed;
    QString into;
    QString check;
    QString expect;
    QString expectPrinted;
};

// A fixture: a project and, in its project values under "fixture", what it is for and where
// the generated programs may stop as unsupported ("unsupported": {"cpp": [...], "python": [...]})
// or print a line that differs from the app by design ("uncompared": {"python": [variable or
// note]}), where a helper stops a program as unsupported while it runs ("stops": {"python":
// {"at": note, "unsupported": what}}), and the app's limit on the size of values it runs with
// ("valueSizeLimit": bytes), the release of the 'cryptography' package the Python program must
// ask for before it imports from it ("packageVersion": major version), and the app's refusals it is
// about ("refusals": [{"at": note, "message": the app's, without the reasons OpenSSL adds}]), which the
// programs then repeat where they reach them. Elements are named by their notes:
// "fromApp" ([{"output", "port", "into"}]) puts the app's value of an element's output into a Hex Source
// before the programs are written, so that they read what the app made; "toApp" ([Handover]) checks that the
// app reads what the programs made.
struct Fixture
{
    QString name;
    QString purpose;
    QStringList problems;
    QStringList declared[2];
    QStringList uncompared[2];
    QJsonObject stops[2];
    int packageVersion = 0;
    QList<Handover> toApp;
    std::shared_ptr<GraphScene> scene;
    LanguageCase languages[2];
};

graph::NodeItem *noted(const GraphScene &scene, const QString &note)
{
    for (graph::NodeItem *item : scene.nodes()) {
        if (item->model()->description() == note)
            return item;
    }
    return nullptr;
}

// The value the display shows, read from the element that feeds it.
std::optional<QByteArray> shownBy(const GraphScene &scene, graph::NodeItem *display)
{
    const graph::WireItem *wire = display ? scene.wireInto(display, 0) : nullptr;
    return wire ? wire->from()->model()->output(wire->outIndex()) : std::nullopt;
}

void setHex(graph::NodeItem *source, const QByteArray &bytes)
{
    source->model()->restore(
        QJsonObject {{"name", QStringLiteral("HexSource")},
                     {"options", QJsonObject {{"hexdata", QString::fromLatin1(bytes.toHex())}}},
                     {"description", source->model()->description()}});
}

const char *const languageKeys[] = {"cpp", "python"};

QString unescape(const QString &literal)
{
    QString text;
    for (qsizetype i = 0; i < literal.size(); ++i)
        text
            += literal.at(i) == QLatin1Char('\\') && i + 1 < literal.size() ? literal.at(++i) : literal.at(i);
    return text;
}

QStringList unsupportedIn(const QStringList &lines)
{
    static const QRegularExpression call(
        QStringLiteral("(?:^|= )unsupported\\(\"((?:[^\"\\\\]|\\\\.)*)\"\\)"));
    QStringList found;
    for (const QString &line : lines) {
        if (const auto match = call.match(line); match.hasMatch())
            found << unescape(match.captured(1));
    }
    return found;
}

Expectation expect(const GraphScene &scene, const GeneratedProgram &program, CodeLanguage language,
                   const QJsonObject &stop)
{
    Expectation expected;
    for (const ElementCode &element : program.elements) {
        if (element.emitted)
            expected.unsupportedFound << unsupportedIn(element.lines);
    }
    for (const ElementCode &element : program.elements) {
        const NodeModel *model = element.item->model();
        if (!stop.isEmpty() && model->description() == stop.value(QStringLiteral("at")).toString()) {
            expected.stop = Expectation::Stop::Unsupported;
            expected.where = model->caption();
            expected.unsupported = stop.value(QStringLiteral("unsupported")).toString();
            break;
        }
        if (model->status() == NodeModel::Error) {
            expected.stop = Expectation::Stop::Fails;
            expected.where = model->caption() + QStringLiteral(": ") + model->statusMessage();
            expected.message = model->statusMessage();
            break;
        }
        if ((model->status() == NodeModel::Ok) != element.emitted) {
            expected.mismatches << QStringLiteral("%1 is %2 in the app but %3 in the program")
                                       .arg(model->caption(),
                                            model->status() == NodeModel::Ok ? QStringLiteral("Ok")
                                                                             : model->statusMessage(),
                                            element.emitted ? QStringLiteral("written")
                                                            : QStringLiteral("skipped"));
        }
        if (!element.emitted)
            continue;
        if (const QStringList found = unsupportedIn(element.lines); !found.isEmpty()) {
            expected.stop = Expectation::Stop::Unsupported;
            expected.where = model->caption();
            expected.unsupported = found.first();
            break;
        }
        // Verify and logic elements print the verdict their display shows.
        static const QStringList logic {"Equals",           "Not Equals",    "Greater Than", "Less Than",
                                        "Greater or Equal", "Less or Equal", "Not"};
        if (model->name().endsWith(QLatin1String(" Verify")) || logic.contains(model->name())) {
            const QString variable = element.outputs.value(0);
            auto *crypto = qobject_cast<CryptoModel *>(element.item->model());
            expected.lines << variable.toUtf8() + ": " + crypto->displayLabel()->text().toUtf8();
            expected.variables << variable;
            expected.notes << QString();
            continue;
        }
        const bool hex = model->name() == QLatin1String("HEX Result");
        if (!hex && model->name() != QLatin1String("Text Result"))
            continue;
        const graph::WireItem *wire = scene.wireInto(element.item, 0);
        const QByteArray value = wire->from()->model()->output(wire->outIndex()).value_or(QByteArray());
        const QString variable = element.inputs.value(0);
        QByteArray shown = hex ? value.toHex().toUpper() : value;
        if (!hex && language == Python)
            shown = QString::fromUtf8(value).toUtf8(); // printed after decoding with replacement
        expected.lines << variable.toUtf8() + " = " + shown;
        expected.variables << variable;
        expected.notes << model->description();
    }
    return expected;
}

// The functions and types a program defines but never uses: a reader would wonder what for.
QStringList unusedDefinitions(const QString &program, CodeLanguage language)
{
    const QList<HelperPiece> pieces = splitHelperText(program, language);
    QStringList unused;
    for (const HelperPiece &piece : pieces) {
        static const QRegularExpression pythonDefinition(QStringLiteral("^(def|class) "),
                                                         QRegularExpression::MultilineOption);
        const bool definition = language == Cpp ? !piece.name.isEmpty() && piece.name != QLatin1String("main")
                                                : piece.text.contains(pythonDefinition);
        if (!definition)
            continue;
        const bool used = std::any_of(pieces.cbegin(), pieces.cend(), [&piece](const HelperPiece &other) {
            return &other != &piece && other.uses.contains(piece.name);
        });
        if (!used)
            unused << piece.name;
    }
    return unused;
}

// A stopped program's standard error ends with its one "Error: " line and holds no other
// such line; a Python program writes nothing else (a traceback is a fault), a C++ program may
// write OpenSSL's error queue before it.
bool endsWithOneStop(const QStringList &errors, CodeLanguage language)
{
    const auto stops = std::count_if(errors.cbegin(), errors.cend(), [](const QString &line) {
        return line.startsWith(QLatin1String("Error: "));
    });
    return stops == 1 && errors.constLast().startsWith(QLatin1String("Error: "))
        && (language == Cpp || errors.size() == 1);
}

QStringList sortedStrings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list << item.toString();
    list.sort();
    return list;
}

} // namespace

// Every fixture project in fixtures/ becomes a C++ and a Python program; both are built and
// run, and must print what the app shows, fail where the app fails, and stop as unsupported
// only where the fixture says so.
class TestPrograms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cpp_data();
    void cpp();
    void python_data();
    void python();

private:
    void prepare(const QString &path);
    void rows();
    void check(CodeLanguage language);
    void handBack(const Fixture &fixture, const QHash<QString, QByteArray> &printed,
                  const Expectation &expected);

    std::shared_ptr<graph::ModelRegistry> registry = std::make_shared<graph::ModelRegistry>();
    QTemporaryDir directory;
    QList<Fixture> fixtures;
    QString pythonPath;
    QString pythonProblem;
    // Every program builds and runs in the background; each row waits for its own.
    ProgramQueue queue {parallelJobs()};
};

void TestPrograms::prepare(const QString &path)
{
    Fixture fixture;
    fixture.name = QFileInfo(path).completeBaseName();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray project = file.readAll();
    const QJsonObject about = QJsonDocument::fromJson(project)
                                  .object()
                                  .value(QStringLiteral("sceneData"))
                                  .toObject()
                                  .value(QStringLiteral("fixture"))
                                  .toObject();
    // The limit holds while the app computes the project and the programs are written.
    const qint64 savedLimit = valueSizeLimit();
    const auto restoreLimit = qScopeGuard([savedLimit] { setValueSizeLimit(savedLimit); });
    if (const qint64 limit = about.value(QStringLiteral("valueSizeLimit")).toInteger(); limit > 0)
        setValueSizeLimit(limit);
    fixture.scene = std::make_shared<GraphScene>(registry);
    GraphScene &scene = *fixture.scene;
    bool ok = false;
    fixture.problems = scene.load(project, &ok, GraphScene::Placement::AsSaved);
    if (!ok)
        fixture.problems << QStringLiteral("not a project");
    fixture.purpose = about.value(QStringLiteral("purpose")).toString();
    fixture.packageVersion = about.value(QStringLiteral("packageVersion")).toInt();
    if (fixture.purpose.isEmpty())
        fixture.problems << QStringLiteral("no \"fixture\" project value with a \"purpose\"");
    for (const QJsonValue &entry : about.value(QStringLiteral("fromApp")).toArray()) {
        const QJsonObject from = entry.toObject();
        graph::NodeItem *source = noted(scene, from.value(QStringLiteral("output")).toString());
        graph::NodeItem *into = noted(scene, from.value(QStringLiteral("into")).toString());
        const auto value
            = source ? source->model()->output(from.value(QStringLiteral("port")).toInt()) : std::nullopt;
        if (!into || !value)
            fixture.problems
                << QStringLiteral("fromApp %1 has no value or no target").arg(QJsonDocument(from).toJson());
        else
            setHex(into, *value);
    }
    for (const QJsonValue &entry : about.value(QStringLiteral("refusals")).toArray()) {
        const QString at = entry.toObject().value(QStringLiteral("at")).toString();
        const QString message = entry.toObject().value(QStringLiteral("message")).toString();
        const graph::NodeItem *item = noted(scene, at);
        if (!item || item->model()->status() != NodeModel::Error
            || !sameStop(item->model()->statusMessage(), message))
            fixture.problems << QStringLiteral("the app does not refuse at %1 with \"%2\"").arg(at, message);
    }
    for (const QJsonValue &entry : about.value(QStringLiteral("toApp")).toArray()) {
        const QJsonObject to = entry.toObject();
        const auto text = [&to](const char *key) { return to.value(QLatin1String(key)).toString(); };
        fixture.toApp << Handover {text("printed"), text("into"), text("check"), text("expect"),
                                   text("expectPrinted")};
    }
    for (const CodeLanguage language : {Cpp, Python}) {
        const QString key = QLatin1String(languageKeys[language]);
        fixture.declared[language]
            = sortedStrings(about.value(QStringLiteral("unsupported")).toObject().value(key));
        fixture.uncompared[language]
            = sortedStrings(about.value(QStringLiteral("uncompared")).toObject().value(key));
        fixture.stops[language] = about.value(QStringLiteral("stops")).toObject().value(key).toObject();
        const GeneratedProgram program = generateProgram(scene, language);
        LanguageCase &target = fixture.languages[language];
        target.expected = expect(scene, program, language, fixture.stops[language]);
        target.file = directory.filePath(
            fixture.name + (language == Cpp ? QStringLiteral(".cpp") : QStringLiteral(".py")));
        QFile out(target.file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(program.text.toUtf8());
    }
    fixtures.append(fixture);
}

void TestPrograms::initTestCase()
{
    loadProviders();
    registerCryptoNodes(*registry);
    QVERIFY(directory.isValid());
    if (qEnvironmentVariableIsSet("TEMBRIX_KEEP_PROGRAMS")) {
        directory.setAutoRemove(false);
        qInfo("Generated programs are kept in %s", qPrintable(directory.path()));
    }
    const QDir source(QStringLiteral(TEMBRIX_CODEGEN_TEST_DIR "/fixtures"));
    const QStringList names = source.entryList({QStringLiteral("*.flow")}, QDir::Files, QDir::Name);
    QVERIFY2(names.size() >= 25, qPrintable(source.path()));
    for (const QString &name : names)
        prepare(source.filePath(name));

    pythonPath = pythonInterpreter(&pythonProblem);
    if (pythonPath.isEmpty())
        qWarning("The Python half is skipped: %s", qPrintable(pythonProblem));

    // Each program's build, then its run, before the next program's: the rows check them in order.
    const QString precompiled = precompileCommonHeaders(directory.path());
    for (Fixture &fixture : fixtures) {
        LanguageCase &cpp = fixture.languages[Cpp];
        cpp.build = queue.add(compileJob(cpp.file, cpp.file.chopped(4), precompiled), 600000);
        cpp.run = queue.add(binaryJob(cpp.file.chopped(4)), 300000, cpp.build);
        if (!pythonPath.isEmpty()) {
            LanguageCase &python = fixture.languages[Python];
            python.run = queue.add(pythonJob(pythonPath, python.file), 300000);
        }
    }
}

void TestPrograms::rows()
{
    QTest::addColumn<int>("index");
    for (qsizetype i = 0; i < fixtures.size(); ++i)
        QTest::newRow(qPrintable(fixtures.at(i).name)) << int(i);
}

void TestPrograms::check(CodeLanguage language)
{
    QFETCH(int, index);
    const Fixture &fixture = fixtures.at(index);
    const LanguageCase &target = fixture.languages[language];
    const Expectation &expected = target.expected;
    const QString where
        = fixture.name + QStringLiteral(" (") + fixture.purpose + QStringLiteral(") in ") + target.file;
    QVERIFY2(fixture.problems.isEmpty(), qPrintable(fixture.problems.join(QStringLiteral("; "))));
    QVERIFY2(expected.mismatches.isEmpty(), qPrintable(expected.mismatches.join(QStringLiteral("; "))));

    QFile source(target.file);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(source.readAll());
    if (language == Python && fixture.packageVersion > 0) {
        // An older package would fail on the first key it cannot read instead of saying what it needs.
        const QRegularExpression check(
            QStringLiteral("^if .*__version__.* < %1:$").arg(fixture.packageVersion),
            QRegularExpression::MultilineOption);
        QVERIFY2(
            check.match(text).hasMatch(),
            qPrintable(
                QStringLiteral("does not ask for version %1 of the package").arg(fixture.packageVersion)));
    }
    const QStringList unused = unusedDefinitions(text, language);
    QVERIFY2(unused.isEmpty(),
             qPrintable(QStringLiteral("defines but never uses ") + unused.join(QStringLiteral(", "))));

    QStringList found = expected.unsupportedFound;
    found.removeDuplicates();
    found.sort();
    QVERIFY2(found == fixture.declared[language],
             qPrintable(QStringLiteral("unsupported statements %1, the fixture declares %2")
                            .arg(found.join(QStringLiteral(", ")),
                                 fixture.declared[language].join(QStringLiteral(", ")))));

    if (language == Cpp) {
        const ProgramRun &build = queue.wait(target.build);
        QVERIFY2(build.succeeded() && build.err.isEmpty(),
                 qPrintable(QStringLiteral("does not build: ") + build.describe()));
    }

    const ProgramRun &run = queue.wait(target.run);
    QVERIFY2(run.failure.isEmpty() && !run.crashed,
             qPrintable(where + QStringLiteral(": ") + run.describe()));
    QList<QByteArray> lines = run.out.split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    const QString stderrText = QString::fromUtf8(run.err);
    QStringList errors = stderrText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    switch (expected.stop) {
    case Expectation::Stop::Completes:
        QVERIFY2(run.exitCode == 0, qPrintable(where + QStringLiteral(" should succeed: ") + run.describe()));
        QVERIFY2(run.err.isEmpty(), qPrintable(where + QStringLiteral(" wrote to stderr: ") + stderrText));
        break;
    case Expectation::Stop::Fails: {
        // A program that succeeds where the app fails is a fault.
        QVERIFY2(run.exitCode == 1,
                 qPrintable(where + QStringLiteral(" should fail at ") + expected.where + QStringLiteral(": ")
                            + run.describe()));
        QVERIFY2(
            endsWithOneStop(errors, language),
            qPrintable(where + QStringLiteral(" should end with one \"Error: \" line: ") + run.describe()));
        // Where the program repeats the element's own check, it says what the app says.
        if (programRepeatsMessage(expected.message)) {
            const QString said = errors.constLast().mid(7);
            QVERIFY2(errors.constLast().startsWith(QLatin1String("Error: "))
                         && sameStop(expected.message, said),
                     qPrintable(where + QStringLiteral(" should end with \"Error: ") + expected.message
                                + QStringLiteral("\": ") + run.describe()));
        }
        break;
    }
    case Expectation::Stop::Unsupported: {
        const QString message = language == Cpp
            ? QStringLiteral("Error: %1 has no generated C++ code yet").arg(expected.unsupported)
            : QStringLiteral("Error: %1 is not available in the 'cryptography' package, switch the code "
                             "view to C++")
                  .arg(expected.unsupported);
        QVERIFY2(run.exitCode == 1 && endsWithOneStop(errors, language) && errors.constLast() == message,
                 qPrintable(where + QStringLiteral(" should stop with \"") + message + QStringLiteral("\": ")
                            + run.describe()));
        break;
    }
    }

    QVERIFY2(lines.size() == expected.lines.size(),
             qPrintable(QStringLiteral("%1 printed %2 lines, the app shows %3 before %4")
                            .arg(where, QString::number(lines.size()), QString::number(expected.lines.size()),
                                 expected.where.isEmpty() ? QStringLiteral("the end") : expected.where)));
    QHash<QString, QByteArray> printed; // by note
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray head = expected.variables.at(i).toUtf8() + " = ";
        if (!expected.notes.at(i).isEmpty() && lines.at(i).startsWith(head))
            printed.insert(expected.notes.at(i), QByteArray::fromHex(lines.at(i).mid(head.size())));
        if (fixture.uncompared[language].contains(expected.variables.at(i))
            || fixture.uncompared[language].contains(expected.notes.at(i))) {
            QVERIFY(lines.at(i).startsWith(head));
            continue;
        }
        QCOMPARE(lines.at(i), expected.lines.at(i));
    }
    handBack(fixture, printed, expected);
}

void TestPrograms::handBack(const Fixture &fixture, const QHash<QString, QByteArray> &printed,
                            const Expectation &expected)
{
    GraphScene &scene = *fixture.scene;
    for (const Handover &handover : fixture.toApp) {
        const QString what = QStringLiteral("%1 handed %2 to the app").arg(fixture.name, handover.printed);
        // A program that stopped as unsupported before the display has nothing to hand over.
        if (!printed.contains(handover.printed) && expected.stop == Expectation::Stop::Unsupported)
            continue;
        QVERIFY2(printed.contains(handover.printed), qPrintable(what + QStringLiteral(": not printed")));
        graph::NodeItem *into = noted(scene, handover.into);
        graph::NodeItem *check = noted(scene, handover.check);
        QVERIFY2(into && check, qPrintable(what + QStringLiteral(": no such elements")));
        const QString before = into->model()
                                   ->save()
                                   .value(QStringLiteral("options"))
                                   .toObject()
                                   .value(QStringLiteral("hexdata"))
                                   .toString();
        setHex(into, printed.value(handover.printed));
        const std::optional<QByteArray> shown = shownBy(scene, check);
        const QString status = shown ? QString() : QStringLiteral(" (no value)");
        setHex(into, QByteArray::fromHex(before.toLatin1()));
        const QByteArray wanted = handover.expectPrinted.isEmpty()
            ? QByteArray::fromHex(handover.expect.toLatin1())
            : printed.value(handover.expectPrinted);
        QVERIFY2(!wanted.isEmpty(), qPrintable(what + QStringLiteral(": nothing to compare with")));
        QVERIFY2(shown == wanted,
                 qPrintable(what
                            + QStringLiteral(": the app shows %1, expected %2%3")
                                  .arg(QString::fromLatin1(shown.value_or(QByteArray()).toHex()),
                                       QString::fromLatin1(wanted.toHex()), status)));
    }
}

void TestPrograms::cpp_data()
{
    rows();
}

void TestPrograms::cpp()
{
    check(Cpp);
}

void TestPrograms::python_data()
{
    if (pythonPath.isEmpty())
        QSKIP(qPrintable(QStringLiteral("No Python to run generated scripts: ") + pythonProblem));
    rows();
}

void TestPrograms::python()
{
    check(Python);
}

TEMBRIX_TEST(TestPrograms)
#include "tst_programs.moc"

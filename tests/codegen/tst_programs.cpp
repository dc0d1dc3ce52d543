#include "ProgramRunner.h"
#include "codegen/CodeGenerator.h"
#include "elements/CryptoNodes.h"
#include "elements/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/WireItem.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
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
    QString unsupported;
    QList<QByteArray> lines;
    QStringList variables; // one per line
    QStringList unsupportedFound; // every unsupported statement of the program
    QStringList mismatches;       // elements the program writes although the app has no value, or skips although it has
};

struct LanguageCase
{
    QString file;
    Expectation expected;
    ProgramRun build;
    ProgramRun run;
};

// A fixture: a project and, in its project values under "fixture", what it is for and where
// the generated programs may stop as unsupported ("unsupported": {"cpp": [...], "python": [...]})
// or print a line that differs from the app by design ("uncompared": {"python": [variable]}).
struct Fixture
{
    QString name;
    QString purpose;
    QStringList problems;
    QStringList declared[2];
    QStringList uncompared[2];
    LanguageCase languages[2];
};

const char *const languageKeys[] = {"cpp", "python"};

QString unescape(const QString &literal)
{
    QString text;
    for (qsizetype i = 0; i < literal.size(); ++i)
        text += literal.at(i) == QLatin1Char('\\') && i + 1 < literal.size() ? literal.at(++i) : literal.at(i);
    return text;
}

QStringList unsupportedIn(const QStringList &lines)
{
    static const QRegularExpression call(QStringLiteral("(?:^|= )unsupported\\(\"((?:[^\"\\\\]|\\\\.)*)\"\\)"));
    QStringList found;
    for (const QString &line : lines) {
        if (const auto match = call.match(line); match.hasMatch())
            found << unescape(match.captured(1));
    }
    return found;
}

Expectation expect(const GraphScene &scene, const GeneratedProgram &program, CodeLanguage language)
{
    Expectation expected;
    for (const ElementCode &element : program.elements) {
        if (element.emitted)
            expected.unsupportedFound << unsupportedIn(element.lines);
    }
    for (const ElementCode &element : program.elements) {
        const NodeModel *model = element.item->model();
        if (model->status() == NodeModel::Error) {
            expected.stop = Expectation::Stop::Fails;
            expected.where = model->caption() + QStringLiteral(": ") + model->statusMessage();
            break;
        }
        if ((model->status() == NodeModel::Ok) != element.emitted) {
            expected.mismatches << QStringLiteral("%1 is %2 in the app but %3 in the program")
                                       .arg(model->caption(), model->status() == NodeModel::Ok ? QStringLiteral("Ok")
                                                                                             : model->statusMessage(),
                                            element.emitted ? QStringLiteral("written") : QStringLiteral("skipped"));
        }
        if (!element.emitted)
            continue;
        if (const QStringList found = unsupportedIn(element.lines); !found.isEmpty()) {
            expected.stop = Expectation::Stop::Unsupported;
            expected.where = model->caption();
            expected.unsupported = found.first();
            break;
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
    }
    return expected;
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

    std::shared_ptr<graph::ModelRegistry> registry = std::make_shared<graph::ModelRegistry>();
    QTemporaryDir directory;
    QList<Fixture> fixtures;
    QString pythonPath;
    QString pythonProblem;
};

void TestPrograms::prepare(const QString &path)
{
    Fixture fixture;
    fixture.name = QFileInfo(path).completeBaseName();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    GraphScene scene(registry);
    bool ok = false;
    fixture.problems = scene.load(file.readAll(), &ok, GraphScene::Placement::AsSaved);
    if (!ok)
        fixture.problems << QStringLiteral("not a project");
    const QJsonObject about = scene.sceneData().value(QStringLiteral("fixture")).toObject();
    fixture.purpose = about.value(QStringLiteral("purpose")).toString();
    if (fixture.purpose.isEmpty())
        fixture.problems << QStringLiteral("no \"fixture\" project value with a \"purpose\"");
    for (const CodeLanguage language : {Cpp, Python}) {
        const QString key = QLatin1String(languageKeys[language]);
        fixture.declared[language] = sortedStrings(about.value(QStringLiteral("unsupported")).toObject().value(key));
        fixture.uncompared[language] = sortedStrings(about.value(QStringLiteral("uncompared")).toObject().value(key));
        const GeneratedProgram program = generateProgram(scene, language);
        LanguageCase &target = fixture.languages[language];
        target.expected = expect(scene, program, language);
        target.file = directory.filePath(fixture.name + (language == Cpp ? QStringLiteral(".cpp") : QStringLiteral(".py")));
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

    QList<ProgramJob> builds;
    for (const Fixture &fixture : std::as_const(fixtures)) {
        const QString &file = fixture.languages[Cpp].file;
        builds << compileJob(file, file.chopped(4));
    }
    const QList<ProgramRun> built = runJobs(builds, parallelJobs(), 600000);
    QList<ProgramJob> runs;
    QList<LanguageCase *> targets;
    for (qsizetype i = 0; i < fixtures.size(); ++i) {
        LanguageCase &cpp = fixtures[i].languages[Cpp];
        cpp.build = built.at(i);
        if (cpp.build.succeeded()) {
            runs << binaryJob(cpp.file.chopped(4));
            targets << &cpp;
        }
        if (!pythonPath.isEmpty()) {
            runs << pythonJob(pythonPath, fixtures[i].languages[Python].file);
            targets << &fixtures[i].languages[Python];
        }
    }
    const QList<ProgramRun> results = runJobs(runs, parallelJobs(), 120000);
    for (qsizetype i = 0; i < results.size(); ++i)
        targets.at(i)->run = results.at(i);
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
    const QString where = fixture.name + QStringLiteral(" (") + fixture.purpose + QStringLiteral(") in ") + target.file;
    QVERIFY2(fixture.problems.isEmpty(), qPrintable(fixture.problems.join(QStringLiteral("; "))));
    QVERIFY2(expected.mismatches.isEmpty(), qPrintable(expected.mismatches.join(QStringLiteral("; "))));

    QStringList found = expected.unsupportedFound;
    found.removeDuplicates();
    found.sort();
    QVERIFY2(found == fixture.declared[language],
             qPrintable(QStringLiteral("unsupported statements %1, the fixture declares %2")
                            .arg(found.join(QStringLiteral(", ")), fixture.declared[language].join(QStringLiteral(", ")))));

    if (language == Cpp)
        QVERIFY2(target.build.succeeded() && target.build.err.isEmpty(),
                 qPrintable(QStringLiteral("does not build: ") + target.build.describe()));

    const ProgramRun &run = target.run;
    QVERIFY2(run.failure.isEmpty() && !run.crashed, qPrintable(where + QStringLiteral(": ") + run.describe()));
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
    case Expectation::Stop::Fails:
        // A program that succeeds where the app fails is a fault.
        QVERIFY2(run.exitCode == 1, qPrintable(where + QStringLiteral(" should fail at ") + expected.where
                                               + QStringLiteral(": ") + run.describe()));
        if (language == Cpp)
            QVERIFY2(stderrText.startsWith(QLatin1String("Error: ")) || stderrText.contains(QLatin1String("\nError: ")),
                     qPrintable(stderrText));
        else
            QVERIFY2(stderrText.contains(QLatin1String("Traceback")), qPrintable(stderrText));
        break;
    case Expectation::Stop::Unsupported: {
        const QString message = language == Cpp
                                    ? QStringLiteral("Error: %1 has no generated C++ code yet").arg(expected.unsupported)
                                    : QStringLiteral("NotImplementedError: %1 is not available in the 'cryptography' "
                                                     "package, switch the code view to C++")
                                          .arg(expected.unsupported);
        QVERIFY2(run.exitCode == 1 && !errors.isEmpty() && errors.constLast() == message,
                 qPrintable(where + QStringLiteral(" should stop with \"") + message + QStringLiteral("\": ")
                            + run.describe()));
        break;
    }
    }

    QVERIFY2(lines.size() == expected.lines.size(),
             qPrintable(QStringLiteral("%1 printed %2 lines, the app shows %3 before %4")
                            .arg(where, QString::number(lines.size()), QString::number(expected.lines.size()),
                                 expected.where.isEmpty() ? QStringLiteral("the end") : expected.where)));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (fixture.uncompared[language].contains(expected.variables.at(i))) {
            QVERIFY(lines.at(i).startsWith(expected.variables.at(i).toUtf8() + " = "));
            continue;
        }
        QCOMPARE(lines.at(i), expected.lines.at(i));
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

QTEST_MAIN(TestPrograms)
#include "tst_programs.moc"

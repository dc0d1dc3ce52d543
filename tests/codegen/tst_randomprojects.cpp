// Projects nobody wrote by hand, each evaluated by the app and run as both generated programs:
// every value a program prints equals the app's, or the program stops at the element where the
// app stops, with one "Error: " line naming that element's reason; never a value where the app
// refuses, never a traceback. Many projects share one C++ program, each in a function of its
// own, so that few builds serve them; each Python program is one project, as the user gets it.
//
// TEMBRIX_RANDOM_PROJECTS (how many, default 24) and TEMBRIX_RANDOM_SEED (default 39) choose the
// sample (a large one draws its projects longer than Qt Test lets one function run: raise
// QTEST_FUNCTION_TIMEOUT for it); TEMBRIX_RANDOM_DIR keeps the programs, the projects and the app's side
// (expectations.json) there. TEMBRIX_RANDOM_REPLAY names a folder of outcomes of those kept
// programs on other runtimes, as run_random_programs.sh writes them: the test then judges those
// instead of running anything.
#include "KeyPool.h"
#include "ProgramRunner.h"
#include "ProjectGenerator.h"
#include "RandomOutcomes.h"
#include "codegen/CodeGenerator.h"
#include "codegen/CodeHelpers.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/ModelRegistry.h"
#include "graph/NodeItem.h"
#include "graph/WireItem.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/crypto.h>

#include <memory>

using graph::NodeModel;

namespace {

// One build and one run serve up to this many projects, and the last program takes the remainder:
// 30 projects give programs of 12, 12 and 6.
constexpr int projectsPerCppProgram = 12;
// Only groups test rows. Inside a row each script is still a process of its own with its own
// outcome.
constexpr int projectsPerPythonRow = 12;
// Evaluations of each project; more where values drawn at random reach an element, whose outcome may
// then vary (an RSA ciphertext of one key may or may not fit below another key's modulus).
constexpr int rolls = 3;
// Counts the evaluation the project arrives with, so at most seven rerolls follow it.
constexpr int drawnRolls = 8;

// Elements whose display text is their result: the programs print it as the canvas shows it.
bool showsVerdict(const QString &type)
{
    // These are whole names, while the Verify elements are matched by their ending, leading space
    // included.
    static const QStringList logic {"Equals",           "Not Equals",    "Greater Than", "Less Than",
                                    "Greater or Equal", "Less or Equal", "Not"};
    return type.endsWith(QLatin1String(" Verify")) || logic.contains(type);
}

// Bytes as Python's decode(errors="replace") gives them: each maximal ill-formed subpart becomes
// one U+FFFD (Unicode 15, section 3.9), where Qt's decoder may give more.
QByteArray pythonReplaced(const QByteArray &bytes)
{
    // U+FFFD in UTF-8.
    const QByteArray replacement("\xEF\xBF\xBD");
    QByteArray out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto lead = uchar(bytes.at(i));
        int need = 0;
        // The permitted range of the first continuation byte only; later ones always run from 0x80
        // to 0xBF.
        uchar low = 0x80;
        uchar high = 0xBF;
        if (lead < 0x80) {
            out += char(lead);
            ++i;
            continue;
        }
        // 0xC0, 0xC1 and anything from 0xF5 up start no well-formed sequence. They fall to the
        // last branch with stray continuation bytes, and each costs one replacement.
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            // The narrowed second byte keeps out what UTF-8 forbids: overlong forms after 0xE0,
            // surrogates after 0xED. The four-byte branch does the same for overlong forms after
            // 0xF0 and for values beyond U+10FFFF after 0xF4.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            out += replacement;
            ++i;
            continue;
        }
        // j stops on the first byte that does not fit and leaves it unconsumed, so it is read
        // again as a lead. E2 82 41 becomes one U+FFFD and then "A". ED A0 80 becomes three,
        // because A0 is already refused after ED and then A0 and 80 stand alone.
        qsizetype j = i + 1;
        for (int k = 0; k < need; ++k, ++j) {
            // Past the end the 0 is only a filler; the size test in the condition below ends the
            // loop.
            const uchar next = j < bytes.size() ? uchar(bytes.at(j)) : 0;
            if (j >= bytes.size() || next < (k == 0 ? low : 0x80) || next > (k == 0 ? high : 0xBF))
                break;
        }
        // Equal only when all the continuation bytes were found; a sequence cut short, by the end
        // of the input too, becomes a single replacement whatever its length.
        if (j - i == need + 1)
            out += bytes.mid(i, j - i);
        else
            out += replacement;
        i = j;
    }
    return out;
}

// One element in one evaluation. A failed element has a message and no lines; an element that
// prints nothing has neither lines nor, necessarily, a failure.
struct Shown
{
    bool failed = false;
    QString message;
    QList<QByteArray> lines[2]; // by language
    // One entry per output port, empty where the port holds no value. Comparing these lists
    // between evaluations shows whether the element's result was drawn anew.
    QList<QByteArray> outputs;
};

// What the canvas shows of each element, in program order.
QList<Shown> snapshot(const graph::GraphScene &scene, const GeneratedProgram &program)
{
    // Entry i belongs to program.elements.at(i). The evaluations are later compared index by
    // index, so an entry is added even for an element that prints nothing.
    QList<Shown> shown;
    for (const ElementCode &element : program.elements) {
        auto *model = qobject_cast<CryptoModel *>(element.item->model());
        Shown entry;
        entry.failed = model->status() == NodeModel::Error;
        entry.message = model->statusMessage();
        for (int port = 0; port < int(model->portCount(graph::PortType::Out)); ++port)
            entry.outputs << model->output(port).value_or(QByteArray());
        const QString type = model->name();
        // An element that is in error, or that the program leaves out, is given no lines to
        // expect.
        if (model->status() == NodeModel::Ok && element.emitted) {
            if (type == QLatin1String("HEX Result") || type == QLatin1String("Text Result")) {
                // The printed value is the one on the incoming wire, so it is read from the output
                // at the wire's other end, not from the result element.
                const graph::WireItem *wire = scene.wireInto(element.item, 0);
                const QByteArray value
                    = wire->from()->model()->output(wire->outIndex()).value_or(QByteArray());
                const QByteArray head = element.inputs.value(0).toUtf8() + " = ";
                const bool hex = type == QLatin1String("HEX Result");
                // For an input called x holding the bytes 0A FF, the hex line is "x = 0AFF". Text
                // goes out as raw bytes from C++.
                entry.lines[Cpp] << head + (hex ? value.toHex().toUpper() : value);
                // The two languages differ only for ill-formed text: a lone FF stays FF in the C++
                // line and becomes EF BF BD here.
                entry.lines[Python] << head + (hex ? value.toHex().toUpper() : pythonReplaced(value));
            } else if (showsVerdict(type)) {
                // The verdict is taken from the label on the canvas, so a change of its wording
                // changes what both programs must print.
                const QByteArray line
                    = element.outputs.value(0).toUtf8() + ": " + model->displayLabel()->text().toUtf8();
                entry.lines[Cpp] << line;
                entry.lines[Python] << line;
            }
        }
        shown << entry;
    }
    return shown;
}

// Every element evaluated again, with new keys, random bytes, encapsulations and signatures.
void reroll(const GeneratedProgram &program)
{
    // State is cleared in a pass of its own, so that no evaluation starts while a later key pair
    // or Random Bytes element still holds its old draw. The scene is changed in place, and code
    // generated from it afterwards carries the newest values.
    for (const ElementCode &element : program.elements) {
        auto *model = qobject_cast<CryptoModel *>(element.item->model());
        if (model->name().endsWith(QLatin1String(" Key Pair"))
            || model->name() == QLatin1String("Random Bytes"))
            model->state.clear();
    }
    for (const ElementCode &element : program.elements)
        qobject_cast<CryptoModel *>(element.item->model())->evaluate();
}

// The app's side of a project, from several evaluations: what stays the same must be printed as it
// is, what is drawn anew each time only in its shape.
ProjectExpectation expectation(const RandomProject &project, const GeneratedProgram &program)
{
    // The first entry is the project as it arrived, before any reroll.
    QList<QList<Shown>> seen {snapshot(*project.scene, program)};
    // True once any element's outputs differ from those of the first evaluation. Printed lines are
    // not consulted, so a drawn value counts even if nothing shows it.
    const auto drawn = [&seen] {
        return std::any_of(seen.cbegin(), seen.cend(), [&seen](const QList<Shown> &roll) {
            for (qsizetype k = 0; k < roll.size(); ++k) {
                if (roll.at(k).outputs != seen.constFirst().at(k).outputs)
                    return true;
            }
            return false;
        });
    };
    // Rolls 1 and 2 always run, giving three evaluations. Only if they differed does the loop go
    // on, up to roll 7 and eight evaluations in total.
    for (int roll = 1; roll < rolls || (roll < drawnRolls && drawn()); ++roll) {
        reroll(program);
        seen << snapshot(*project.scene, program);
    }
    ProjectExpectation expected;
    expected.number = project.number;
    expected.story = project.story;
    expected.requirement = program.requirement;
    for (qsizetype i = 0; i < program.elements.size(); ++i) {
        // The last evaluation is the reference, because the programs are written from what the
        // scene holds when this function returns. Taking an earlier one would expect keys and
        // random bytes that the programs no longer contain.
        const Shown &last = seen.constLast().at(i);
        ExpectedElement element;
        element.caption = QStringLiteral("#%1 %2").arg(QString::number(i),
                                                       program.elements.at(i).item->model()->caption());
        element.failed = last.failed;
        element.message = last.message;
        // A changed failure, message or number of lines makes the whole project unstable, not just
        // this element, since such a project has no single outcome to hold a program to.
        for (const QList<Shown> &roll : std::as_const(seen)) {
            const Shown &entry = roll.at(i);
            if (entry.failed != last.failed || entry.message != last.message
                || entry.lines[Cpp].size() != last.lines[Cpp].size())
                expected.unstable = true;
        }
        // Key Details writes OpenSSL's dump of the key; the Python program can only name the package's
        // class of it (describe_key), by design.
        const bool described
            = std::any_of(program.elements.cbegin(), program.elements.cend(), [&](const ElementCode &other) {
                  // The question is whether a Key Details element lies upstream of this one, in
                  // which case its text may have flowed into what is printed here.
                  return other.item->model()->name() == QLatin1String("Key Details")
                      && project.scene->reaches(other.item, program.elements.at(i).item);
              });
        for (const CodeLanguage language : {Cpp, Python}) {
            // Once the project is unstable, no lines are gathered for this element or the later
            // ones. This also keeps at(j) within range below, since the evaluations may then have
            // different numbers of lines.
            for (qsizetype j = 0; !expected.unstable && j < last.lines[language].size(); ++j) {
                // Python lines fed by Key Details start as unstable whatever the evaluations say;
                // others start as stable.
                ExpectedLine line {last.lines[language].at(j), !(described && language == Python)};
                // One differing evaluation is enough to make the line unstable. If a line is the
                // same in two evaluations and different in the third, the text kept is the last
                // one and only its shape counts.
                for (const QList<Shown> &roll : std::as_const(seen))
                    line.stable = line.stable && roll.at(i).lines[language].at(j) == line.text;
                element.lines[language] << line;
            }
        }
        // Anything upstream that came out otherwise in another evaluation was drawn at random.
        for (qsizetype k = 0; k < program.elements.size(); ++k) {
            // Compares outputs, not printed lines, so an element with a fixed verdict is still
            // marked as drawn when it stands behind a random key.
            const bool changed = std::any_of(seen.cbegin(), seen.cend(), [&](const QList<Shown> &roll) {
                return roll.at(k).outputs != seen.constFirst().at(k).outputs;
            });
            if (changed && project.scene->reaches(program.elements.at(k).item, program.elements.at(i).item))
                element.drawn = true;
        }
        expected.elements << element;
    }
    return expected;
}

// An element that grows to show its value pushes its neighbours down the page, and a program
// follows the page: the expectation, gathered along one program, follows the program written last.
void followProgram(ProjectExpectation &expected, const GeneratedProgram &gathered,
                   const GeneratedProgram &written)
{
    // Elements are matched by their item on the canvas, as positions may have shifted. Both
    // programs must come from the same scene, or an item would have no match.
    QList<ExpectedElement> ordered;
    for (const ElementCode &element : written.elements) {
        const auto at = std::find_if(gathered.elements.cbegin(), gathered.elements.cend(),
                                     [&](const ElementCode &other) { return other.item == element.item; });
        // A position in the gathered program is also the position in expected.elements, which was
        // filled in that order.
        ExpectedElement moved = expected.elements.at(at - gathered.elements.cbegin());
        // The number in the caption is the position in the written program, the same one its
        // marker prints. An element that moved from 3 to 5 is renamed from #3 to #5.
        moved.caption
            = QStringLiteral("#%1 %2").arg(QString::number(ordered.size()), element.item->model()->caption());
        ordered << moved;
    }
    expected.elements = ordered;
    expected.requirement = written.requirement;
}

// The order of elements as pointers, so that two programs of one scene can be compared directly.
QList<const graph::NodeItem *> itemsOf(const GeneratedProgram &program)
{
    QList<const graph::NodeItem *> items;
    for (const ElementCode &element : program.elements)
        items << element.item;
    return items;
}

// Markers are put into the source as literals of the target language, with the same writer the
// generated code uses, so their quoting follows that language's rules.
QString cppLiteral(const QByteArray &bytes)
{
    CodeWriter writer;
    writer.language = Cpp;
    return writer.literal(bytes);
}

QString pythonLiteral(const QByteArray &bytes)
{
    CodeWriter writer;
    writer.language = Python;
    return writer.literal(bytes);
}

QString projectFunction(int number, const GeneratedProgram &program)
{
    // A function for each project gives it a scope of its own, so variable names may repeat
    // between the projects sharing a program.
    QStringList lines {QStringLiteral("static void project_%1()").arg(number), QStringLiteral("{")};
    for (qsizetype i = 0; i < program.elements.size(); ++i) {
        // The marker precedes the element's code and is flushed at once. If the element stops the
        // project, the last marker in the output names it.
        lines << QStringLiteral("    std::cout << %1 << std::endl;").arg(cppLiteral(elementMarker(int(i))));
        for (const QString &line : program.elements.at(i).lines)
            lines << (line.isEmpty() ? QString() : QStringLiteral("    ") + line);
    }
    lines << QStringLiteral("}");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList projectCall(int number)
{
    // The stop is caught here, around one project, so the projects after it still run. The output
    // of a project is its marker, its elements, and then either the end line or the stop line with
    // the exception's text.
    return {QStringLiteral("std::cout << %1 << std::endl;").arg(cppLiteral(projectMarker(number))),
            QStringLiteral("try {"),
            QStringLiteral("    project_%1();").arg(number),
            QStringLiteral("    std::cout << %1 << std::endl;").arg(cppLiteral(projectEnd())),
            QStringLiteral("} catch (const std::exception &stop) {"),
            QStringLiteral("    std::cout << %1 << stop.what() << std::endl;").arg(cppLiteral(projectStop())),
            QStringLiteral("}")};
}

QString pythonProgram(const GeneratedProgram &program)
{
    // The same element markers as in C++, but no project markers and no try: the script is one
    // project, and a stop shows in its error output and exit status.
    QStringList statements;
    for (qsizetype i = 0; i < program.elements.size(); ++i) {
        statements << QStringLiteral("print(%1)").arg(pythonLiteral(elementMarker(int(i))));
        statements << program.elements.at(i).lines;
    }
    return assembleStatements(program, Python, statements);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Replaces an existing file. A short write counts as failure, as does a file that cannot be
    // opened.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    // A file that is absent reads the same as an empty one. Callers rely on this: an empty status
    // differs from "0", and an empty manifest is reported.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct CppProgram
{
    QString file;
    QList<int> projects; // indexes into the project list
    // Numbers given out by the queue in start(); they stay -1 in a replay, where nothing is built
    // or run.
    int build = -1;
    int run = -1;
};

} // namespace

// The work is prepared once and judged in rows. initTestCase either generates the projects and
// queues all builds and runs, or loads the kept expectations for a replay. The data functions then
// make rows from those lists, and the test functions wait for the queued jobs or read the replayed
// files before comparing outcomes with expectations. Tallies and faults gather across the rows
// until cleanupTestCase writes them out, so the members filled first must stay unchanged while
// rows run.
class TestRandomProjects : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cpp_data();
    void cpp();
    void python_data();
    void python();

private:
    void generate(int count, quint64 seed);
    void writeCppProgram(CppProgram &program, const QStringList &functions, const QSet<QString> &keys);
    void readManifest();
    void start();
    QStringList judgeAll(CodeLanguage language, const QMap<int, ProjectRun> &runs, const QList<int> &members);
    ProjectRun replayed(const QString &file, bool combined, int project);

    QString directory;
    // Set only when no directory was named; the folder and its programs then vanish with this
    // object.
    std::unique_ptr<QTemporaryDir> temporary;
    QString replayDirectory;
    // The number is the minor version of OpenSSL 3 for C++ and the release of the cryptography
    // package for Python. initTestCase replaces the C++ one, or in a replay the one the outcomes
    // come from.
    Runtime runtimes[2] {{Cpp, 0}, {Python, 48}};
    bool judged[2] = {true, true}; // the languages whose outcomes are at hand
    // Held by position. C++ programs list positions, while outcomes are keyed by the project's own
    // number, so the two must not be mixed.
    QList<ProjectExpectation> projects;
    QList<CppProgram> cppPrograms;
    QStringList pythonFiles; // one per project
    // Parallel to pythonFiles, with -1 where there is no interpreter; empty in a replay.
    QList<int> pythonRuns;
    ProgramQueue queue {parallelJobs()};
    QString pythonPath;
    QString pythonProblem;
    // By language, how many projects ended in each outcome.
    QMap<QString, int> tally[2];
    QStringList allFaults;
    QElapsedTimer clock;
};

void TestRandomProjects::initTestCase()
{
    clock.start();
    directory = qEnvironmentVariable("TEMBRIX_RANDOM_DIR");
    if (directory.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        QVERIFY(temporary->isValid());
        directory = temporary->path();
    }
    QVERIFY(QDir().mkpath(directory));
    replayDirectory = qEnvironmentVariable("TEMBRIX_RANDOM_REPLAY");
    // A replay returns early from this branch: it generates nothing, queues nothing and leaves
    // pythonPath empty.
    if (!replayDirectory.isEmpty()) {
        readManifest();
        // "cpp 0" or "python 38": the runtime the outcomes come from.
        const QList<QByteArray> words
            = readFile(replayDirectory + QStringLiteral("/runtime")).simplified().split(' ');
        // simplified() has already dropped the final newline and doubled spaces, so exactly two
        // words remain in a well-formed file.
        QVERIFY2(words.size() == 2, "the replay folder names no runtime");
        const CodeLanguage language = words.first() == "cpp" ? Cpp : Python;
        judged[Cpp] = language == Cpp;
        judged[Python] = language == Python;
        runtimes[language].release = words.last().toInt();
        return;
    }
    const int count = qEnvironmentVariableIsSet("TEMBRIX_RANDOM_PROJECTS")
        ? qEnvironmentVariableIntValue("TEMBRIX_RANDOM_PROJECTS")
        : 24;
    const quint64 seed = qEnvironmentVariableIsSet("TEMBRIX_RANDOM_SEED")
        ? qEnvironmentVariable("TEMBRIX_RANDOM_SEED").toULongLong()
        : 39;
    // Asked of the library this test is linked with, so OpenSSL 3.2 gives 2.
    runtimes[Cpp].release = int(OPENSSL_version_minor());
    qInfo("%d projects from seed %llu in %s", count, seed, qPrintable(directory));
    generate(count, seed);
    qInfo("generated and evaluated in %lld s", clock.elapsed() / 1000);
    start();
}

void TestRandomProjects::generate(int count, quint64 seed)
{
    loadProviders();
    auto registry = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*registry);
    const KeyPool pool;
    ProjectGenerator generator(registry, pool, seed);
    QStringList functions;
    QSet<QString> keys;
    CppProgram current;
    QJsonArray saved;
    for (int number = 0; number < count; ++number) {
        // The generated programs below point at items of this scene, so they are usable only
        // within this pass of the loop. What outlives it is kept as values, text and files.
        const RandomProject project = generator.next(number);
        // Needed before the evaluations, as it fixes which elements there are and in which order
        // they are observed.
        const GeneratedProgram first = generateProgram(*project.scene, Cpp);
        ProjectExpectation expected = expectation(project, first);
        // Written after the evaluations, from what the elements hold now.
        const GeneratedProgram cpp = generateProgram(*project.scene, Cpp);
        const GeneratedProgram python = generateProgram(*project.scene, Python);
        // One expectation serves both languages by index, which holds only if both programs visit
        // the same items in the same order.
        QCOMPARE(itemsOf(python), itemsOf(cpp));
        followProgram(expected, first, cpp);
        projects << expected;
        QVERIFY(writeFile(directory + QStringLiteral("/project_%1.flow").arg(number), project.scene->save()));
        const QString script = directory + QStringLiteral("/python_%1.py").arg(number);
        QVERIFY(writeFile(script, pythonProgram(python).toUtf8()));
        pythonFiles << script;
        functions << projectFunction(number, cpp);
        // Helpers are shared by the projects of one C++ file, so their keys are merged until the
        // file is written.
        keys.unite(cpp.helperKeys);
        current.projects << int(projects.size()) - 1;
        // The second condition writes the last, partly filled program.
        if (current.projects.size() == projectsPerCppProgram || number == count - 1) {
            current.file = directory + QStringLiteral("/cpp_%1.cpp").arg(cppPrograms.size());
            writeCppProgram(current, functions, keys);
            cppPrograms << current;
            // Starts the next file; a list left uncleared would repeat these projects in it.
            current = CppProgram();
            functions.clear();
            keys.clear();
        }
    }
    QJsonArray expectations;
    for (const ProjectExpectation &expected : std::as_const(projects))
        expectations.append(toJson(expected));
    QJsonArray programs;
    for (const CppProgram &program : std::as_const(cppPrograms)) {
        QJsonArray members;
        for (const int index : program.projects)
            members.append(index);
        // Only the file name is kept, and readManifest puts the directory in front again, so the
        // folder can be moved to another machine.
        programs.append(QJsonObject {{"file", QFileInfo(program.file).fileName()}, {"projects", members}});
    }
    // The seed is stored as a string because JSON numbers are doubles here, and a 64-bit seed
    // above 2^53 could lose digits.
    QVERIFY(writeFile(
        directory + QStringLiteral("/expectations.json"),
        QJsonDocument(
            QJsonObject {{"seed", QString::number(seed)}, {"projects", expectations}, {"cpp", programs}})
            .toJson()));
}

void TestRandomProjects::writeCppProgram(CppProgram &program, const QStringList &functions,
                                         const QSet<QString> &keys)
{
    // The projects of this program must already be in the list, since their numbers are looked up
    // there.
    QStringList calls;
    for (const int index : std::as_const(program.projects))
        calls << projectCall(projects.at(index).number);
    // Helpers are chosen from the text of functions and calls together, with the keys collected
    // while generating.
    const HelperSelection selected = selectHelpers(Cpp, functions + calls, keys);
    // The helper texts come before the project functions because C++ needs a declaration before
    // its use.
    const QString text = assembleProgram(
        Cpp, calls, selected.texts + QStringList {functions.join(QLatin1Char('\n'))}, selected.includes, {});
    QVERIFY(writeFile(program.file, text.toUtf8()));
}

void TestRandomProjects::readManifest()
{
    const QJsonObject manifest
        = QJsonDocument::fromJson(readFile(directory + QStringLiteral("/expectations.json"))).object();
    // Also reached when the file exists but does not parse, as both give an empty object.
    QVERIFY2(!manifest.isEmpty(), "no expectations.json in TEMBRIX_RANDOM_DIR");
    for (const QJsonValue &value : manifest.value(QStringLiteral("projects")).toArray()) {
        // The saved order is kept, so the positions listed under "cpp" still point at the right
        // projects.
        projects << expectationFromJson(value.toObject());
        pythonFiles << directory + QStringLiteral("/python_%1.py").arg(projects.constLast().number);
    }
    for (const QJsonValue &value : manifest.value(QStringLiteral("cpp")).toArray()) {
        CppProgram program;
        program.file
            = directory + QLatin1Char('/') + value.toObject().value(QStringLiteral("file")).toString();
        for (const QJsonValue &member : value.toObject().value(QStringLiteral("projects")).toArray())
            program.projects << member.toInt();
        cppPrograms << program;
    }
}

void TestRandomProjects::start()
{
    pythonPath = pythonInterpreter(&pythonProblem);
    const QString precompiled = precompileCommonHeaders(directory);
    for (CppProgram &program : cppPrograms) {
        // Drops ".cpp": cpp_0.cpp builds cpp_0.
        const QString binary = program.file.chopped(4);
        program.build = queue.add(compileJob(program.file, binary, precompiled), 1800000);
        // Passing the build's number ties the run to it, so the build has to be queued first.
        program.run = queue.add(binaryJob(binary), 900000, program.build);
    }
    // The -1 keeps the list aligned with the files when there is no interpreter; python_data then
    // skips before any of these is waited for.
    for (const QString &file : std::as_const(pythonFiles))
        pythonRuns << (pythonPath.isEmpty() ? -1 : queue.add(pythonJob(pythonPath, file), 300000));
}

QStringList TestRandomProjects::judgeAll(CodeLanguage language, const QMap<int, ProjectRun> &runs,
                                         const QList<int> &members)
{
    QStringList faults;
    for (const int index : members) {
        const ProjectExpectation &expected = projects.at(index);
        // A project whose number is absent from the output gets an empty ProjectRun and is still
        // judged, so it cannot drop out unnoticed.
        const Judgement judgement = judge(expected, runs.value(expected.number), runtimes[language]);
        // Counted whether or not there is a fault, so the totals in the report cover every project
        // judged.
        ++tally[language][judgement.outcome];
        if (judgement.fault) {
            faults << QStringLiteral("%1 project %2, %3: %4\n    %5")
                          .arg(language == Cpp ? QStringLiteral("C++") : QStringLiteral("Python"),
                               QString::number(expected.number), judgement.outcome, judgement.detail,
                               expected.story.join(QStringLiteral("\n    ")));
        }
    }
    // Kept beyond this row, because the failure message of a row shows only a few faults.
    allFaults << faults;
    return faults;
}

// An outcome run_random_programs.sh wrote: out, err and exit status ("crash" for a signal).
ProjectRun TestRandomProjects::replayed(const QString &file, bool combined, int project)
{
    const QString base = replayDirectory + QLatin1Char('/') + QFileInfo(file).fileName();
    const QByteArray out = readFile(base + QStringLiteral(".out"));
    const QByteArray status = readFile(base + QStringLiteral(".status")).trimmed();
    if (combined)
        return readProjects(out).value(project);
    // The crash is passed separately because toInt() turns the word "crash" into 0, which alone
    // would look like a normal exit.
    return readProgram(out, readFile(base + QStringLiteral(".err")), status.toInt(), status == "crash");
}

void TestRandomProjects::cpp_data()
{
    if (!judged[Cpp])
        QSKIP("the outcomes are of Python programs");
    QTest::addColumn<int>("index");
    // Rows bear the file's name, so one program can be picked on the command line.
    for (qsizetype i = 0; i < cppPrograms.size(); ++i)
        QTest::newRow(qPrintable(QFileInfo(cppPrograms.at(i).file).fileName())) << int(i);
}

void TestRandomProjects::cpp()
{
    QFETCH(int, index);
    const CppProgram &program = cppPrograms.at(index);
    QMap<int, ProjectRun> outcomes;
    if (replayDirectory.isEmpty()) {
        const ProgramRun &build = queue.wait(program.build);
        // Any text on the error stream fails the row, so a warning in generated code counts as
        // much as an error.
        QVERIFY2(build.succeeded() && build.err.isEmpty(),
                 qPrintable(program.file + QStringLiteral(" does not build: ") + build.describe()));
        const ProgramRun &run = queue.wait(program.run);
        // Stops of projects are caught inside the program, so a run that does not succeed is a
        // failure of the whole program and none of its projects is judged.
        QVERIFY2(run.succeeded(), qPrintable(program.file + QStringLiteral(": ") + run.describe()));
        outcomes = readProjects(run.out);
    } else {
        const QString base = replayDirectory + QLatin1Char('/') + QFileInfo(program.file).fileName();
        // The same demand as for a live run; a missing status file fails it too.
        QVERIFY2(readFile(base + QStringLiteral(".status")).trimmed() == "0",
                 qPrintable(program.file + QStringLiteral(" did not end well: ")
                            + QString::fromUtf8(readFile(base + QStringLiteral(".err")).right(2000))));
        outcomes = readProjects(readFile(base + QStringLiteral(".out")));
    }
    const QStringList faults = judgeAll(Cpp, outcomes, program.projects);
    // Shows at most six faults with their stories; the rest are found in the faults file.
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 projects:\n").arg(faults.size()).arg(program.projects.size())
                        + faults.mid(0, 6).join(QLatin1Char('\n'))));
}

void TestRandomProjects::python_data()
{
    if (!judged[Python])
        QSKIP("the outcomes are of C++ programs");
    // An interpreter is needed only to run scripts, so a replay goes ahead without one.
    if (replayDirectory.isEmpty() && pythonPath.isEmpty())
        QSKIP(qPrintable(QStringLiteral("No Python to run generated scripts: ") + pythonProblem));
    QTest::addColumn<int>("first");
    // With 30 projects the rows are "projects 0-11", "projects 12-23" and "projects 24-29".
    for (qsizetype i = 0; i < projects.size(); i += projectsPerPythonRow)
        QTest::newRow(qPrintable(QStringLiteral("projects %1-%2")
                                     .arg(i)
                                     .arg(std::min(i + projectsPerPythonRow, projects.size()) - 1)))
            << int(i);
}

void TestRandomProjects::python()
{
    QFETCH(int, first);
    QMap<int, ProjectRun> outcomes;
    QList<int> members;
    for (int index = first; index < std::min<int>(first + projectsPerPythonRow, int(projects.size()));
         ++index) {
        members << index;
        const int number = projects.at(index).number;
        // Outcomes are stored under the project's number, the key judgeAll looks them up by.
        if (!replayDirectory.isEmpty()) {
            outcomes.insert(number, replayed(pythonFiles.at(index), false, number));
            continue;
        }
        const ProgramRun &run = queue.wait(pythonRuns.at(index));
        // Only the run's failure text is checked here. An exit status other than 0 passes on to
        // readProgram, since a script may rightly stop where the app does.
        QVERIFY2(run.failure.isEmpty(),
                 qPrintable(pythonFiles.at(index) + QStringLiteral(": ") + run.describe()));
        outcomes.insert(number, readProgram(run.out, run.err, run.exitCode, run.crashed));
    }
    const QStringList faults = judgeAll(Python, outcomes, members);
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 projects:\n").arg(faults.size()).arg(members.size())
                        + faults.mid(0, 6).join(QLatin1Char('\n'))));
}

void TestRandomProjects::cleanupTestCase()
{
    QStringList report;
    for (const CodeLanguage language : {Cpp, Python}) {
        // A language that was skipped or not replayed has no tally and gets no line in the report.
        if (tally[language].isEmpty())
            continue;
        QStringList parts;
        int total = 0;
        for (auto it = tally[language].cbegin(); it != tally[language].cend(); ++it) {
            parts << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
            total += it.value();
        }
        const QString release = QString::number(runtimes[language].release);
        report << QStringLiteral("%1 (%2): %3 projects: %4")
                      .arg(language == Cpp ? QStringLiteral("C++") : QStringLiteral("Python"),
                           language == Cpp ? QStringLiteral("OpenSSL 3.") + release
                                           : QStringLiteral("cryptography ") + release,
                           QString::number(total), parts.join(u", "));
    }
    report << QStringLiteral("%1 s in all").arg(clock.elapsed() / 1000);
    for (const QString &line : std::as_const(report))
        qInfo("%s", qPrintable(line));
    // A replay's files are named after its runtime, such as report-python38.txt, so replays of
    // several runtimes in one directory do not overwrite each other or the report of the live run.
    const QString suffix = replayDirectory.isEmpty()
        ? QString()
        : QStringLiteral("-%1%2").arg(judged[Cpp] ? QStringLiteral("cpp") : QStringLiteral("python"),
                                      QString::number(runtimes[judged[Cpp] ? Cpp : Python].release));
    writeFile(directory + QStringLiteral("/report%1.txt").arg(suffix),
              report.join(QLatin1Char('\n')).toUtf8() + '\n');
    // Written even without faults, which replaces the list of an earlier run in the same
    // directory.
    writeFile(directory + QStringLiteral("/faults%1.txt").arg(suffix),
              allFaults.join(QLatin1Char('\n')).toUtf8() + '\n');
}

TEMBRIX_TEST(TestRandomProjects)
#include "tst_randomprojects.moc"

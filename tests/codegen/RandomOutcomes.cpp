/*
 * Turns the raw output of generated programs into runs and judges each run against what the app
 * shows. Expectations can travel as JSON and come back through expectationFromJson. The marker
 * functions give the lines that frame the output: readProjects splits a many-project output by
 * them, readProgram takes one project's output with its exit state, and both pass their lines to
 * readElements, which files them by element. The resulting ProjectRun goes to judge, which looks
 * at faults first, then printed values, then where and why the run stopped. Marker functions and
 * readers share one prefix and must change together.
 */
#include "RandomOutcomes.h"
#include "ProgramRunner.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

// Two record separator characters lead each marker. The readers skip them and two more characters
// to reach a number, so the "@@" and "##" that follow must stay two characters long.
const QByteArray mark("\x1e\x1e");

// Matched by the ending, so whatever the message names before it does not matter.
bool unsupported(const QString &message)
{
    return message.endsWith(
               QLatin1String(" is not available in the 'cryptography' package, switch the code view "
                             "to C++"))
        || message.endsWith(QLatin1String(" has no generated C++ code yet"));
}

// Joined without a final newline, just as readElements joins what was printed, so the two blocks
// compare byte for byte; no lines give an empty block.
QByteArray expectedBlock(const QList<ExpectedLine> &lines)
{
    QList<QByteArray> texts;
    for (const ExpectedLine &line : lines)
        texts << line.text;
    return texts.join('\n');
}

// A line's head: the variable and what separates it from the value.
QByteArray head(const QByteArray &line)
{
    // The separator that comes first wins: "v = a: b" gives "v = " and "v: a = b" gives "v: ". A
    // line with neither is its own head.
    const qsizetype equals = line.indexOf(" = ");
    const qsizetype colon = line.indexOf(": ");
    const qsizetype cut = equals >= 0 && (colon < 0 || equals < colon) ? equals + 3
        : colon >= 0                                                   ? colon + 2
                                                                       : -1;
    return cut < 0 ? line : line.left(cut);
}

// Whether what the element printed is what the app shows; a value drawn at random only by its
// variable, since even its length may differ (a DER signature, a key's leading zeros).
bool printedAsShown(const QList<ExpectedLine> &lines, const QByteArray &printed)
{
    // With no lines all_of is true, so an element that shows nothing must also print nothing.
    const bool stable
        = std::all_of(lines.cbegin(), lines.cend(), [](const ExpectedLine &line) { return line.stable; });
    if (stable)
        return printed == expectedBlock(lines);
    // One random line loosens the whole block: the comparison is then down to the head of its
    // first line.
    return !lines.isEmpty() && printed.startsWith(head(lines.first().text));
}

// Each run of digits becomes one "#", so "70 bytes" and "128 bytes" both read "# bytes" and
// differing lengths no longer matter.
QString withoutNumbers(QString text)
{
    static const QRegularExpression number(QStringLiteral("[0-9]+"));
    return text.replace(number, QStringLiteral("#"));
}

// The text goes through Base64 because a JSON string holds Unicode, and printed bytes need not be
// valid UTF-8.
QJsonArray linesToJson(const QList<ExpectedLine> &lines)
{
    QJsonArray array;
    for (const ExpectedLine &line : lines)
        array.append(
            QJsonObject {{"text", QString::fromLatin1(line.text.toBase64())}, {"stable", line.stable}});
    return array;
}

QList<ExpectedLine> linesFromJson(const QJsonValue &value)
{
    QList<ExpectedLine> lines;
    for (const QJsonValue &line : value.toArray()) {
        const QJsonObject l = line.toObject();
        lines << ExpectedLine {QByteArray::fromBase64(l.value(QStringLiteral("text")).toString().toLatin1()),
                               l.value(QStringLiteral("stable")).toBool()};
    }
    return lines;
}

// For messages only: newlines become visible signs so that the detail stays on one line, and text
// beyond 160 characters is cut.
QString shortText(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes).replace(QLatin1Char('\n'), QStringLiteral("⏎"));
    return text.size() > 160 ? text.left(160) + QStringLiteral("…") : text;
}

} // namespace

// Elements count from 0 in program order, since judge looks up what was printed by the index in
// the expectation's list.
QByteArray elementMarker(int element)
{
    return mark + "@@" + QByteArray::number(element);
}

QByteArray projectMarker(int project)
{
    return mark + "##" + QByteArray::number(project);
}

QByteArray projectEnd()
{
    return mark + "==";
}

// A prefix, unlike projectEnd, which is a whole line: the rest of the line is the message that
// readProjects takes as the error.
QByteArray projectStop()
{
    return mark + "!!Error: ";
}

QJsonObject toJson(const ProjectExpectation &expectation)
{
    QJsonArray elements;
    for (const ExpectedElement &element : expectation.elements) {
        elements.append(QJsonObject {{"caption", element.caption},
                                     {"failed", element.failed},
                                     {"message", element.message},
                                     {"drawn", element.drawn},
                                     {"cpp", linesToJson(element.lines[Cpp])},
                                     {"python", linesToJson(element.lines[Python])}});
    }
    return {{"number", expectation.number},
            {"unstable", expectation.unstable},
            {"requirement", expectation.requirement},
            {"elements", elements},
            {"story", QJsonArray::fromStringList(expectation.story)}};
}

// The inverse of toJson, so keys must match in both. A missing key gives Qt's default, an empty
// string, 0, false or an empty list, not the default of the struct.
ProjectExpectation expectationFromJson(const QJsonObject &object)
{
    ProjectExpectation expectation;
    expectation.number = object.value(QStringLiteral("number")).toInt();
    expectation.unstable = object.value(QStringLiteral("unstable")).toBool();
    expectation.requirement = object.value(QStringLiteral("requirement")).toString();
    for (const QJsonValue &value : object.value(QStringLiteral("story")).toArray())
        expectation.story << value.toString();
    for (const QJsonValue &value : object.value(QStringLiteral("elements")).toArray()) {
        const QJsonObject saved = value.toObject();
        ExpectedElement element;
        element.caption = saved.value(QStringLiteral("caption")).toString();
        element.failed = saved.value(QStringLiteral("failed")).toBool();
        element.message = saved.value(QStringLiteral("message")).toString();
        element.drawn = saved.value(QStringLiteral("drawn")).toBool();
        element.lines[Cpp] = linesFromJson(saved.value(QStringLiteral("cpp")));
        element.lines[Python] = linesFromJson(saved.value(QStringLiteral("python")));
        expectation.elements << element;
    }
    return expectation;
}

namespace {

// Splits the element markers out of a project's output.
void readElements(const QList<QByteArray> &lines, ProjectRun &run)
{
    QMap<int, QList<QByteArray>> blocks;
    for (const QByteArray &line : lines) {
        if (line.startsWith(mark + "@@")) {
            run.reached = line.mid(mark.size() + 2).toInt();
            // Creates the block even if no line follows, so an element that prints nothing is
            // still recorded as entered.
            blocks[run.reached];
        } else if (run.reached >= 0) {
            blocks[run.reached] << line;
        } else if (!line.isEmpty()) {
            run.fault = QStringLiteral("printed before its first element: ") + shortText(line);
        }
    }
    for (auto it = blocks.cbegin(); it != blocks.cend(); ++it)
        run.printed.insert(it.key(), it.value().join('\n'));
}

} // namespace

QMap<int, ProjectRun> readProjects(const QByteArray &out)
{
    QMap<int, ProjectRun> runs;
    QList<QByteArray> lines;
    int current = -1;
    // Closes the open project, if there is one, and files its lines. A null error with completed
    // false means that neither an end nor a stop line was seen, which becomes a fault unless
    // readElements has already set one.
    const auto finish = [&](bool completed, const QString &error) {
        if (current < 0)
            return;
        ProjectRun &run = runs[current];
        run.found = true;
        readElements(lines, run);
        run.completed = completed;
        run.error = error;
        if (!completed && error.isNull() && run.fault.isEmpty())
            run.fault = QStringLiteral("ended without a stop line");
        lines.clear();
        current = -1;
    };
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith(mark + "##")) {
            // A new project marker while another project is open means that the earlier one broke
            // off; its end or stop line would have reset current to -1.
            finish(false, QString());
            current = line.mid(mark.size() + 2).toInt();
        } else if (line == projectEnd()) {
            finish(true, QString());
        } else if (line.startsWith(projectStop())) {
            finish(false, QString::fromUtf8(line.mid(projectStop().size())));
        } else if (current >= 0) {
            lines << line;
        }
    }
    // Output that breaks off inside a project, as after a crash, leaves it open until here.
    // Projects after it get no entry in the map.
    finish(false, QString());
    return runs;
}

ProjectRun readProgram(const QByteArray &out, const QByteArray &err, int exitCode, bool crashed)
{
    ProjectRun run;
    run.found = true;
    QList<QByteArray> lines = out.split('\n');
    // Output ending in a newline splits into one empty last piece, which would add a newline to
    // the last element's block and make it differ from the expected one.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    readElements(lines, run);
    const QList<QByteArray> errors = err.trimmed().split('\n');
    if (crashed) {
        run.fault = QStringLiteral("crashed");
    } else if (exitCode == 0 && err.isEmpty()) {
        // Exit code 0 alone is not enough: anything on stderr, such as a warning, sends the run on
        // to the fault below.
        run.completed = true;
    } else if (exitCode == 1 && errors.size() == 1 && errors.first().startsWith("Error: ")) {
        // Skips the 7 characters of "Error: ", leaving the bare message for judge to compare.
        run.error = QString::fromUtf8(errors.first().mid(7));
    } else if (run.fault.isEmpty()) {
        run.fault
            = QStringLiteral("exit code %1: %2").arg(QString::number(exitCode), shortText(err.right(600)));
    }
    return run;
}

Judgement judge(const ProjectExpectation &expected, const ProjectRun &run, const Runtime &runtime)
{
    // Comes before the check for a missing run, so an unstable project counts as no fault whatever
    // the program did.
    if (expected.unstable)
        return {QStringLiteral("unstable in the app"), false, {}};
    if (!run.found)
        return {QStringLiteral("not run"), true, {}};
    if (!run.fault.isEmpty())
        return {runtime.language == Python ? QStringLiteral("traceback or other end")
                                           : QStringLiteral("crash or other end"),
                true, run.fault};
    const int count = int(expected.elements.size());
    // The first failing element is where a correct program has to stop; -1 means that the app
    // computes them all.
    int appStop = -1;
    for (int i = 0; i < count && appStop < 0; ++i) {
        if (expected.elements.at(i).failed)
            appStop = i;
    }
    // A stop before the first element's number (the package's version check) is a stop there.
    const int stop = run.completed ? -1 : std::max(run.reached, 0);
    const bool versionStop = run.error.startsWith(QLatin1String("This program needs version"));
    // A C++ program with a requirement may stop on OpenSSL below 3.5 without a fault, as may one
    // stopped by its version check.
    const bool gap
        = versionStop || (runtime.language == Cpp && !expected.requirement.isEmpty() && runtime.release < 5);
    // Every element the program went through printed what the app shows.
    const int through = std::min(stop < 0 ? count : stop, appStop < 0 ? count : appStop);
    // With four elements, the app refusing element 3 and the program stopping at 2, through is 2
    // and elements 0 and 1 are compared. This precedes the look at the stop, so a right stop does
    // not hide a wrong value before it.
    for (int i = 0; i < through; ++i) {
        const ExpectedElement &element = expected.elements.at(i);
        const QList<ExpectedLine> &lines = element.lines[runtime.language];
        const QByteArray printed = run.printed.value(i);
        if (!printedAsShown(lines, printed)) {
            return {QStringLiteral("wrong value"), true,
                    QStringLiteral("%1 printed \"%2\", the app shows \"%3\"")
                        .arg(element.caption, shortText(printed), shortText(expectedBlock(lines)))};
        }
    }
    const QString where
        = stop >= 0 && stop < count ? expected.elements.at(stop).caption : QStringLiteral("the start");
    if (versionStop && stop < 0 && !run.completed)
        return {QStringLiteral("runtime gap"), false, {}};
    if (appStop >= 0) {
        const ExpectedElement &refusing = expected.elements.at(appStop);
        // Entering an element after the refused one shows that the program got through the refused
        // one, even if it stopped later.
        if (run.completed || stop > appStop) {
            return {QStringLiteral("silent success"), true,
                    QStringLiteral("goes on past %1, which the app refuses: %2")
                        .arg(refusing.caption, refusing.message)};
        }
        if (stop == appStop) {
            // Numbers are ignored only for an element that reads random values, where a length in
            // the message may differ from run to run.
            if (sameStop(refusing.message, run.error)
                || (refusing.drawn && sameStop(withoutNumbers(refusing.message), withoutNumbers(run.error))))
                return {QStringLiteral("stops as the app does"), false, {}};
            if (unsupported(run.error))
                return {QStringLiteral("unsupported where the app refuses"), false, {}};
            if (gap)
                return {QStringLiteral("runtime gap"), false, {}};
            return {QStringLiteral("stops with another message"), true,
                    QStringLiteral("at %1 says \"%2\", the app \"%3\"")
                        .arg(refusing.caption, run.error, refusing.message)};
        }
    } else if (run.completed) {
        return {QStringLiteral("equal"), false, {}};
    }
    // Reached when the program stopped before the app's refusal, or stopped though the app
    // computes everything. Only a missing feature or an old runtime excuses that.
    if (unsupported(run.error))
        return {QStringLiteral("unsupported"), false, {}};
    if (gap)
        return {QStringLiteral("runtime gap"), false, {}};
    return {QStringLiteral("stops where the app computes"), true,
            QStringLiteral("stops at %1 with \"%2\"").arg(where, run.error)};
}

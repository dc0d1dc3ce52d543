// Project files crafted to freeze the window, exhaust memory, lose a saved key or show a
// key the file does not hold, opened as the user opens them: through the main window's
// Open Project. Each must end with the element's own message, and saving, opening and
// saving again must give the same bytes.

#include "app/MainWindow.h"
#include "app/Startup.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/ValueSizeLimit.h"
#include "graph/GraphScene.h"
#include "graph/NodeItem.h"
#include "graph/ProjectFile.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <memory>
#include <random>

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does, so the tests
// check that saveProjectAs() succeeded before they compare what it wrote.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every element of the file as "type: status message", in file order; "type: Ok" when it computed.
QStringList outcomes(graph::GraphScene *scene)
{
    QStringList lines;
    for (graph::NodeItem *node : scene->nodes()) {
        const graph::NodeModel *model = node->model();
        // Any status other than Ok is shown through its message, so a refused value and a missing
        // input both become text that a data row can match by its beginning.
        lines << model->name() + QStringLiteral(": ")
                + (model->status() == graph::NodeModel::Ok ? QStringLiteral("Ok") : model->statusMessage());
    }
    return lines;
}

// Answers the window's file dialogs from the lists, in order, and records its warnings.
ShellDialogs scripted(QStringList &openAnswers, QStringList &saveAnswers, QStringList &warnings)
{
    // The lambdas hold references to the three lists, so the lists must outlive the window that
    // receives the dialogs; the tests declare them before it. It also means that a path appended
    // or a warning cleared after setDialogs() takes effect at the next dialog. Questions are
    // answered with Discard, so one about unsaved changes would not hold up a second open.
    return {
        [&openAnswers](QWidget *, const QString &, const QString &, const QString &) {
            // A null string is what Qt's file dialogs return when they are cancelled, so a call
            // beyond the end of the script acts as a cancel.
            return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
        },
        [&saveAnswers](QWidget *, const QString &, const QString &, const QString &) {
            return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
        },
        [](QWidget *, const QString &, const QString &, QMessageBox::StandardButtons,
           QMessageBox::StandardButton) { return QMessageBox::Discard; },
        [&warnings](QWidget *, const QString &title, const QString &text) {
            // The bar between title and text is why the expected warnings begin with “Project
            // partly loaded|” or “Save Project|”.
            warnings << title + QLatin1Char('|') + text;
        },
    };
}

// The peak resident size of this process in bytes.
qint64 peakMemory()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, hence the factor. The value is the highest since the process
    // started, so it also covers the rows and tests that ran before the caller.
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace

// Three data-driven tests share one registry. For each row a new MainWindow opens a project file
// through scripted dialogs; the test then compares the messages shown and the bytes saved.
class TestHostileProjects : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void open_data();
    void open();
    void openKeepsOnlyWhatCanBeShown_data();
    void openKeepsOnlyWhatCanBeShown();
    void longTextsOpenWhole_data();
    void longTextsOpenWhole();

private:
    // Stands in for the user's settings directory, so that the run neither reads nor changes the
    // real settings.
    QTemporaryDir settingsDir;
    // Receives first.flow and second.flow from open(); its rows share the directory and write over
    // both files.
    QTemporaryDir work;
    // Built once in initTestCase() and handed to the windows and to the reference scene, so both
    // sides of a comparison know the same element types.
    std::shared_ptr<graph::ModelRegistry> registry;
};

void TestHostileProjects::initTestCase()
{
    QVERIFY(settingsDir.isValid() && work.isValid());
    // Comes before setUpApplication() because QSettings::setPath() has no effect on QSettings
    // objects that already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    setUpApplication();
    // Values above 1 MiB are refused here, so that the doubling chains stop early and cheaply.
    setValueSizeLimit(1 << 20);
    // The full catalogue serves only as a source: the reduced registry forwards each creation to
    // it.
    auto catalogue = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*catalogue);
    // The palette builds one model of every type: only the types of the fixtures.
    registry = std::make_shared<graph::ModelRegistry>();
    for (const QString name : {"Random Bytes", "If Else", "HEX Result", "EC Key Pair", "RSA Key Pair",
                               "Text Source", "PBKDF2", "scrypt", "Argon2", "HexSource", "Raw to Key",
                               "Key Details", "PKCS #12 Import", "Private Key", "RSA Sign", "Concatenate"}) {
        // A type that the catalogue lacks stops the run here with its name, before a fixture that
        // needs it is opened.
        QVERIFY2(catalogue->contains(name), qPrintable(name));
        // The factory captures the shared pointer by value, which keeps the full catalogue alive
        // after this function returns, for as long as the reduced registry holds the factory.
        registry->registerModel(catalogue->category(name),
                                [catalogue, name] { return catalogue->create(name); });
    }
}

// Each row pairs a fixture with the lines outcomes() must give for its elements. open() compares
// with startsWith(), so a line may stop early, but there must be exactly one line for each
// element, in file order.
void TestHostileProjects::open_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("expected"); // one line per element: "type: " and the start of its message

    // Shared by three rows, which put the element's type in front: two with Random Bytes and one
    // with an EC key.
    const QString unreadable
        = QStringLiteral("The saved state is not valid hexadecimal; it is kept as it is until you "
                         "edit this element");
    QTest::newRow("stray character in Random Bytes state")
        << "f1-random-bytes-bad-state.json" << QStringList {"Random Bytes: " + unreadable};
    // The damaged state stands between two good ones. Both neighbours must still be Ok, so one
    // unreadable element must not spoil the others.
    QTest::newRow("stray character among three states")
        << "fuzzproject-f1-original.json"
        << QStringList {"If Else: Missing input: Then", "Random Bytes: Ok", "Random Bytes: " + unreadable,
                        "Random Bytes: Ok", "HEX Result: Missing input: Data"};
    QTest::newRow("stray character in a saved P-256 key")
        << "f1-ec-keypair-bad-state.json" << QStringList {"EC Key Pair: " + unreadable};
    // The message offers Regenerate, but opening must not carry it out: open() compares the saved
    // state with the fixture's and fails if the key was replaced.
    QTest::newRow("Ed25519 key saved as RSA 2048")
        << "keypair-state-ed25519-in-rsa.json"
        << QStringList {
               "RSA Key Pair: The saved key (256-bit ED25519) is not a private key of the type “RSA 2048”; "
               "Regenerate replaces it"};
    QTest::newRow("RSA 1024 key saved as RSA 4096")
        << "keypair-state-rsa1024-as-4096.json"
        << QStringList {
               "RSA Key Pair: The saved key (1024-bit RSA) is not a private key of the type “RSA 4096”; "
               "Regenerate replaces it"};
    // The size fits P-256, and the message adds “public only”: without its private half the key
    // does not count as a key pair.
    QTest::newRow("public key saved as an EC key pair")
        << "keypair-state-public-only.json"
        << QStringList {
               "EC Key Pair: The saved key (256-bit EC, public only) is not a private key of the type "
               "“P-256”; Regenerate replaces it"};
    // The size of p is reported here, not the mismatch between DSA and EC that the three rows
    // above would suggest.
    QTest::newRow("DSA key with a 16384-bit p saved as an EC key pair")
        << "keypair-state-dsa-p16384.json"
        << QStringList {"EC Key Pair: The DSA prime p has 16384 bits; more than 10000 bits are refused"};
    // 2147483647 is 2^31 − 1, the largest signed 32-bit number. The source element stays Ok,
    // because its hex is valid whatever the decoded file asks for.
    QTest::newRow("PKCS #12 bags nested nine deep")
        << "project-p12-nested9-2e31iter.json"
        << QStringList {"HexSource: Ok",
                        "PKCS #12 Import: The PKCS #12 file asks for 2147483647 key-derivation "
                        "iterations; more than 1000000 are refused"};
    // 65536 × 2 × 65000 = 8519680000, which does not fit in 32 bits; the message must show the
    // full product, so it has to be worked out in a wider type.
    QTest::newRow("PKCS #12 key under scrypt")
        << "project-p12-scrypt-N65536-r2-p65000.json"
        << QStringList {"HexSource: Ok",
                        "PKCS #12 Import: The PKCS #12 file asks for scrypt with N × r × p = "
                        "8519680000; more than 1000000 are refused"};
    // Here the sum is what counts. A safe with 1000000 iterations is not above the single limit,
    // and four of them make 4000000, which is not above the total either; the fifth makes 5000000.
    // The message says “at least” because that is the sum so far, not the 20000000 of twenty
    // safes.
    QTest::newRow("PKCS #12 with twenty safes at the iteration limit")
        << "project-p12-20safes-1e6.json"
        << QStringList {"HexSource: Ok",
                        "PKCS #12 Import: The PKCS #12 file asks for at least 5000000 key-derivation "
                        "iterations in all; more than 4000000 are refused"};
    // The first line stops after “The RSA ”, so the row pins down that the key is refused but not
    // the rest of the wording. RSA Sign must then report a missing key, which shows that the
    // refused one is not passed on.
    QTest::newRow("16384-bit RSA JWK with unrelated factors")
        << "rsa-jwk-n16384-sign.json"
        << QStringList {"Private Key: The RSA ", "Text Source: Ok", "RSA Sign: Missing input: Private key"};
    // 100000000 × 128 = 12800000000 is again more than 32 bits can hold. The limit applies to the
    // product, not to the iterations or the output length alone.
    QTest::newRow("PBKDF2 at the largest options")
        << "pbkdf2-max.json"
        << QStringList {"Text Source: Ok",
                        "PBKDF2: PBKDF2 work of 100000000 iterations × 128 output blocks = "
                        "12800000000 is above the limit of 4000000"};
    // N is 2^22 = 4194304, so N × r × p = 4194304 × 2 × 64 = 536870912. N alone would just meet
    // the limit; r and p take the work 128 times above it.
    QTest::newRow("scrypt at the largest options")
        << "scrypt-22-2-64.json"
        << QStringList {"Text Source: Ok",
                        "scrypt: scrypt work N × r × p = 536870912 is above the limit of 4194304"};
    // 4194304 KiB is 4 GiB. That is already twice the limit with a single iteration, so the memory
    // alone is enough for a refusal.
    QTest::newRow("Argon2 at the largest options")
        << "argon2-max.json"
        << QStringList {"Text Source: Ok",
                        "Argon2: Argon2 work of 4194304 KiB × 1000 iterations = 4194304000 is "
                        "above the limit of 2097152"};
    // Ok down to Key Details means that the bytes were still taken as a raw key although they
    // contain the marker text.
    QTest::newRow("raw key whose bytes hold a PEM marker")
        << "raw-key-containing-BEGIN.json"
        << QStringList {"HexSource: Ok", "Raw to Key: Ok", "Key Details: Ok"};

    // "Hello" doubled 32 times, and 64 KiB doubled 16 times: the first value above 1 MiB is
    // refused, and everything after it waits for its input.
    const auto doubling = [](const QString &source, qint64 size, int steps) {
        const QString refused
            = QStringLiteral("Concatenate: The result would be %1 bytes; values above 1048576 "
                             "bytes are refused (setting “elements/maxValueBytes”)");
        // The source lies below the limit in both uses, 5 and 65536 bytes, so its line is Ok.
        QStringList lines {source + QStringLiteral(": Ok")};
        for (int step = 1; step <= steps; ++step) {
            // From here size is the length after this step. Starting from 5 bytes, step 17 gives
            // 655360 and is Ok, step 18 gives 1310720 and is refused, and from step 19 on the half
            // is itself above 1048576, so input A is missing. Step 32 reaches 21474836480, which
            // is why size has 64 bits.
            size *= 2;
            lines << (size <= (1 << 20)           ? QStringLiteral("Concatenate: Ok")
                          : size / 2 <= (1 << 20) ? refused.arg(size)
                                                  : QStringLiteral("Concatenate: Missing input: A"));
        }
        return lines;
    };
    QTest::newRow("Concatenate doubling 32 times")
        << "concat-doubling-32.json" << doubling("Text Source", 5, 32);
    // Step 4 gives exactly 1048576 bytes and is still Ok, as the limit itself is allowed; step 5
    // gives 2097152 and is refused, and steps 6 to 16 have no input.
    QTest::newRow("random bytes doubled 16 times")
        << "random-concat-16.json" << doubling("Random Bytes", 65536, 16);
}

// Runs the round trip on one window: open the fixture, compare the messages, save, compare the
// stored states with the fixture's, open the saved file and save again. The path for the second
// open is queued later, once first.flow has been written.
void TestHostileProjects::open()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, expected);

    QStringList warnings;
    QStringList openAnswers {QStringLiteral(TEMBRIX_HOSTILE_DIR "/") + fixture};
    QStringList saveAnswers {work.filePath(QStringLiteral("first.flow")),
                             work.filePath(QStringLiteral("second.flow"))};
    MainWindow window(registry);
    window.setDialogs(scripted(openAnswers, saveAnswers, warnings));

    QElapsedTimer timer;
    timer.start();
    window.openProject();
    const qint64 elapsed = timer.elapsed();
    // The time is logged for the reader; no bound on it makes a row fail.
    qInfo("%s opened in %lld ms", qPrintable(fixture), elapsed);
    // Damaged states and refused values are reported by the elements themselves, so even a hostile
    // fixture must open without a warning from the window.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));

    const QStringList actual = outcomes(window.graphScene());
    qInfo("%s", qPrintable(actual.join(QStringLiteral("; "))));
    // Comparing the sizes first keeps the index valid in both lists, since QCOMPARE leaves the
    // function when it fails.
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i)
        QVERIFY2(actual.at(i).startsWith(expected.at(i)), qPrintable(actual.at(i) + " | " + expected.at(i)));

    // Nothing the file holds is lost or replaced: a state that could not be read comes back
    // as it was written.
    QVERIFY(window.saveProjectAs());
    const QByteArray first = readAll(work.filePath(QStringLiteral("first.flow")));
    const QByteArray source = readAll(QStringLiteral(TEMBRIX_HOSTILE_DIR "/") + fixture);
    const QJsonArray original = QJsonDocument::fromJson(source).object().value("nodes").toArray();
    const QJsonArray saved = QJsonDocument::fromJson(first).object().value("nodes").toArray();
    QCOMPARE(saved.size(), original.size());
    // Elements are paired by index, so this also requires the save to keep the order of the file.
    for (int i = 0; i < saved.size(); ++i) {
        // A missing member reads as undefined, and toObject() turns that into an empty object, so
        // an element without a stored state passes through the chain without an error and is
        // skipped below.
        const QJsonValue state = original.at(i).toObject().value("model").toObject().value("state");
        if (!state.isUndefined())
            QCOMPARE(saved.at(i).toObject().value("model").toObject().value("state"), state);
    }

    // Save, open, save: the same bytes.
    openAnswers << work.filePath(QStringLiteral("first.flow"));
    // The same window is used again, so the first project has to be replaced completely: an
    // element left over from it would appear in second.flow.
    window.openProject();
    QVERIFY(window.saveProjectAs());
    // Equal bytes also rule out values made anew on opening, such as fresh random bytes or a
    // regenerated key.
    QCOMPARE(readAll(work.filePath(QStringLiteral("second.flow"))), first);

    // A few kilobytes of project never cost gigabytes.
    QVERIFY2(peakMemory() < (qint64(2) << 30), qPrintable(QString::number(peakMemory())));
}

// These projects are built in memory instead of being read from fixtures. The last row is the one
// that is not savable: it opens, but could not be written in a form that opens again.
void TestHostileProjects::openKeepsOnlyWhatCanBeShown_data()
{
    QTest::addColumn<QByteArray>("project");
    QTest::addColumn<QStringList>("notes"); // the lines of the "partly loaded" note
    QTest::addColumn<bool>("savable");

    // The projects contain an element with the identifier a; b and c belong to no element, so
    // entries that mention them have nothing to attach to.
    const QString a = QStringLiteral("{00000000-0000-4000-8000-00000000000a}");
    const QString b = QStringLiteral("{00000000-0000-4000-8000-00000000000b}");
    const QString c = QStringLiteral("{00000000-0000-4000-8000-00000000000c}");
    // An empty sceneData is left out altogether, so the rows about options have no such member.
    const auto project = [](const QJsonArray &nodes, const QJsonObject &sceneData) {
        QJsonObject root {{"nodes", nodes}, {"connections", QJsonArray()}};
        if (!sceneData.isEmpty())
            root.insert("sceneData", sceneData);
        return QJsonDocument(root).toJson(QJsonDocument::Compact);
    };
    const auto node = [](const QString &id, const QString &type, const QJsonObject &options = {}) {
        QJsonObject model {{"name", type}};
        if (!options.isEmpty())
            model.insert("options", options);
        return QJsonObject {{"id", id}, {"model", model}, {"position", QJsonObject {{"x", 0}, {"y", 0}}}};
    };

    // Used in two rows: as the value of a number option, and as diagramWires, where the row before
    // has an object keyed by wire. In compact form it takes about 400000 bytes, far above the 4096
    // that the saved project may have.
    QJsonArray numbers;
    for (int i = 0; i < 200000; ++i)
        numbers.append(i % 10);
    QTest::newRow("an option holding an array of numbers")
        << project({node(a, "Random Bytes", {{"length", numbers}})}, {})
        << QStringList {"Option “length” of “Random Bytes” held a JSON array, which it cannot take; it was "
                        "left out"}
        << true;
    // The object has a member “text” of its own, but it must not be unwrapped to “hi”: the option
    // is left out whole.
    QTest::newRow("a text option holding an object")
        << project({node(a, "Text Source", {{"text", QJsonObject {{"text", "hi"}}}})}, {})
        << QStringList {"Option “text” of “Text Source” held a JSON object, which it cannot take; it was "
                        "left out"}
        << true;
    // The position of a stays, while those of b and c go, which makes 2. Both wire shapes go as
    // well: one absent end is enough, so the wire from a to b is dropped although a is present.
    QTest::newRow("diagram entries of absent elements")
        << project({node(a, "Text Source")},
                   {{"diagramOffsets",
                     QJsonObject {{a, QJsonArray {5, 7}}, {b, QJsonArray {1, 2}}, {c, QJsonArray {3, 4}}}},
                    {"diagramWires",
                     QJsonObject {{b + ":0>" + c + ":0", QJsonArray {QJsonArray {1, 1}}},
                                  {a + ":0>" + b + ":0", QJsonArray {QJsonArray {2, 2}}}}}})
        << QStringList {"2 stored diagram box position(s) of elements that are not in the project were "
                        "dropped",
                        "2 stored diagram wire shape(s) of elements that are not in the project were dropped"}
        << true;
    // Here the element exists and the form of the value is at fault: three numbers for a box
    // position instead of two. The long array given as diagramWires counts as 1, whatever its
    // length.
    QTest::newRow("diagram entries no diagram can use")
        << project({node(a, "Text Source")},
                   {{"diagramOffsets", QJsonObject {{a, QJsonArray {1, 2, 3}}}}, {"diagramWires", numbers}})
        << QStringList {"1 stored diagram box position(s) that the diagram cannot use was dropped",
                        "1 stored diagram wire shape(s) that the diagram cannot use was dropped"}
        << true;
    // Values of another part of the program are kept as they are; indented, these empty lists
    // make a project text larger than any file that can be opened.
    const qsizetype lists = graph::ProjectFile::maxFileSize / 28 + 1;
    QByteArray filler = "[";
    // The lists take 3 bytes apiece with their comma, except the first, and the outer brackets add
    // 2, so the text has 3 × lists + 1 bytes and the buffer need not grow.
    filler.reserve(lists * 3 + 2);
    for (qsizetype i = 0; i < lists; ++i)
        filler.append(i == 0 ? "[]" : ",[]");
    filler.append("]");
    // A placeholder 0 is serialized first and the long text is put in its place, so no QJsonArray
    // with millions of entries is built. The replacement relies on the compact form, which has no
    // space after the colon.
    QByteArray compact = project({node(a, "Text Source")}, {{"filler", 0}});
    compact.replace("\"filler\":0", "\"filler\":" + filler);
    QTest::newRow("compact, and too large once indented")
        << compact
        << QStringList {"As it would be saved, the project is larger than 256 MB, the most that can be "
                        "opened "
                        "again: it cannot be saved until its largest texts or keys are shortened"}
        << false;
}

// What no element or diagram of a project can show is left out when it opens, each with a line
// in the note, and the project saves and opens again as it was saved. A project that would
// still be too large to open again once saved says so at once.
void TestHostileProjects::openKeepsOnlyWhatCanBeShown()
{
    QFETCH(QByteArray, project);
    QFETCH(QStringList, notes);
    QFETCH(bool, savable);

    // Each row has its own directory, so the check that kept.flow does not exist cannot be upset
    // by a file that an earlier row saved.
    QTemporaryDir rowDir;
    QVERIFY(rowDir.isValid());
    const QString file = rowDir.filePath(QStringLiteral("hostile.flow"));
    {
        // The inner block closes the file, and so flushes it, before the window reads it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(project) == project.size());
    }
    project.clear();
    QStringList warnings;
    QStringList openAnswers {file};
    QStringList saveAnswers {rowDir.filePath(QStringLiteral("kept.flow"))};
    MainWindow window(registry);
    window.setDialogs(scripted(openAnswers, saveAnswers, warnings));
    window.openProject();
    // The whole list is compared: exactly one warning, which names the file without its directory
    // and gives the notes in the order of the row.
    QCOMPARE(warnings,
             QStringList {
                 QStringLiteral("Project partly loaded|Some parts of hostile.flow could not be loaded:\n\n")
                 + notes.join(QLatin1Char('\n'))});
    // The dialogs append to this same list, so the checks below see just what saving and reopening
    // add.
    warnings.clear();

    if (!savable) {
        // A refused save must return false, warn once and leave no file behind, not even an empty
        // one.
        QVERIFY(!window.saveProjectAs());
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.constFirst().startsWith(
                     QStringLiteral("Save Project|Cannot write kept.flow: the project is "
                                    "larger than 256 MB")),
                 qPrintable(warnings.constFirst()));
        QVERIFY(!QFileInfo::exists(rowDir.filePath(QStringLiteral("kept.flow"))));
        return;
    }
    QVERIFY(window.saveProjectAs());
    const QByteArray saved = readAll(rowDir.filePath(QStringLiteral("kept.flow")));
    // The rows with the array of 200000 numbers come to this point too, so the small size shows
    // that the array is gone from the file and not merely from the display.
    QVERIFY2(saved.size() < 4096, qPrintable(QString::number(saved.size())));
    // Opened again: nothing to leave out, and the same bytes saved.
    openAnswers << rowDir.filePath(QStringLiteral("kept.flow"));
    saveAnswers << rowDir.filePath(QStringLiteral("again.flow"));
    window.openProject();
    QCOMPARE(warnings, QStringList());
    QVERIFY(window.saveProjectAs());
    QCOMPARE(readAll(rowDir.filePath(QStringLiteral("again.flow"))), saved);
}

void TestHostileProjects::longTextsOpenWhole_data()
{
    // Where in the project a long text stands: element type, member path inside its "model",
    // or a path inside "sceneData" when the type is empty; "hex" asks for a text of hex digits.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("text");

    // The standard fixes the output of mt19937 for a given seed, so the texts are the same in each
    // run. The rows draw from one generator in turn: a new row in the middle changes the texts of
    // those after it.
    std::mt19937 random(1537);
    // Drawn texts of every kind of character JSON writes in its own way, each long enough to
    // be read where the file holds it.
    const QList<char32_t> characters {U'a',      U' ',      U'"',      U'\\',     U'/',          U'\n', U'\t',
                                      U'\u0001', U'\u00e9', U'\u2028', U'\uffff', U'\U0001F600', U'<'};
    const auto drawn = [&](bool hex) {
        QString text;
        // An even length from 70000 to 79998, so that a hex text stands for whole bytes. A
        // character outside the basic plane adds two UTF-16 units and can overshoot by one, which
        // the extra room in reserve() covers.
        const int length = 70000 + int(random() % 5000) * 2;
        text.reserve(length + 2);
        while (text.size() < length) {
            // The 22 hex digits include a to f in both cases, so a hex text mixes upper and lower
            // case.
            const char32_t c = hex ? U"0123456789abcdefABCDEF"[random() % 22]
                                   : characters.at(int(random() % characters.size()));
            text += QString::fromUcs4(&c, 1);
        }
        if (hex && text.size() % 2 != 0)
            text.chop(1);
        return text;
    };
    const auto row = [&](const char *name, const QString &type, const QStringList &path, bool hex = false) {
        QTest::newRow(name) << type << path << drawn(hex);
    };
    row("text option", "Text Source", {"options", "text"});
    row("note", "Text Source", {"description"});
    row("password", "PKCS #12 Import", {"options", "password"});
    row("plain text option", "Private Key", {"options", "key"});
    row("drop-down value this build lacks", "Private Key", {"options", "type"});
    row("number option given a text", "Random Bytes", {"options", "length"});
    row("state", "Random Bytes", {"state"}, true);
    row("state that is no hex", "Random Bytes", {"state"});
    row("state tag", "Random Bytes", {"stateTag"});
    // An empty type normally means a place inside sceneData; “nodes” is the exception and puts the
    // long text in the place of the element's type name.
    row("type name", "", {"nodes"});
    row("project value", "", {"other", "deep"});
    row("project value in a list", "", {"list"});
}

// Long texts are read where the file holds them, wherever they stand: the window's project
// then saves exactly as one read by Qt's own parser, and its note quotes them as they are.
void TestHostileProjects::longTextsOpenWhole()
{
    QFETCH(QString, type);
    QFETCH(QStringList, path);
    QFETCH(QString, text);

    QJsonObject sceneData {{"list", QJsonArray {1, "x"}}};
    // The drawn text names no registered type, so this row is the one that expects a warning; the
    // end of the test relies on the flag.
    const bool typeName = type.isEmpty() && path.constFirst() == QLatin1String("nodes");
    QJsonObject model {{"name", type.isEmpty() ? QStringLiteral("Text Source") : type}};
    // Random Bytes keeps bytes of the length its option asks for: none are drawn anew.
    if (type == QLatin1String("Random Bytes")) {
        // The option must agree with the state: 70000 hex digits need a length of 35000, and the
        // 32 digits set below need 16. These are starting values, which the row's own text may
        // replace further down.
        const bool state = path.constFirst() == QLatin1String("state");
        model["options"] = QJsonObject {{"length", state ? int(text.size() / 2) : 16}};
        model["state"] = QStringLiteral("00112233445566778899aabbccddeeff");
    }
    // The order of the branches matters: three kinds of row have an empty type, so the two special
    // paths are tested before the general one. With a type given, two path members mean an object
    // inside the model, such as “options” and “text”, and one means a direct member, such as
    // “description”.
    if (typeName)
        model["name"] = text;
    else if (type.isEmpty() && path.constFirst() == QLatin1String("list"))
        sceneData["list"] = QJsonArray {1, QJsonObject {{"t", text}}, "x"};
    else if (type.isEmpty())
        sceneData["other"] = QJsonObject {{"deep", text}, {"after", 3}};
    else if (path.size() == 2)
        model[path.at(0)] = QJsonObject {{path.at(1), text}};
    else
        model[path.at(0)] = text;
    const QJsonObject node {{"id", "{00000000-0000-4000-8000-000000000001}"},
                            {"model", model},
                            {"position", QJsonObject {{"x", 10}, {"y", 20}}}};
    const QByteArray project = QJsonDocument(QJsonObject {{"nodes", QJsonArray {node}},
                                                          {"connections", QJsonArray()},
                                                          {"sceneData", sceneData}})
                                   .toJson(QJsonDocument::Compact);
    QTemporaryDir rowDir;
    QVERIFY(rowDir.isValid());
    const QString file = rowDir.filePath(QStringLiteral("long.flow"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(project) == project.size());
    }

    QStringList warnings;
    QStringList openAnswers {file};
    QStringList saveAnswers {rowDir.filePath(QStringLiteral("saved.flow"))};
    MainWindow window(registry);
    window.setDialogs(scripted(openAnswers, saveAnswers, warnings));
    {
        // Lives to the end of the block, so it covers the opening but not the save. The reference
        // scene is loaded under the same guard, so that the two loads differ in how they read the
        // text and not in their conditions.
        const KeyGenerationDeferral restoring;
        window.openProject();
    }
    QVERIFY(window.saveProjectAs());

    // Takes the bytes directly, without a window or a file, and shares the registry, so a
    // difference in the saved bytes comes from the way the project was opened or saved.
    graph::GraphScene reference(registry);
    {
        const KeyGenerationDeferral restoring;
        reference.load(project);
    }
    const QByteArray saved = readAll(rowDir.filePath(QStringLiteral("saved.flow")));
    QVERIFY(saved == reference.save());
    if (typeName) {
        QCOMPARE(warnings.size(), 1);
        // Looks for the opening quotation mark and the first 100 UTF-16 units, so the note is free
        // to cut the name short after that.
        QVERIFY(warnings.constFirst().contains(QStringLiteral("“") + text.first(100)));
    } else {
        // Guards against both sides losing the text in the same way, which the comparison above
        // would miss: JSON needs at least one byte for each UTF-16 unit, so a file holding the
        // whole text is larger than its length.
        QVERIFY(saved.size() > text.size());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n')).left(300)));
    }
}

TEMBRIX_TEST(TestHostileProjects)
#include "tst_hostileprojects.moc"

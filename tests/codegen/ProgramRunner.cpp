/*
 * Runs child processes through a bounded queue on the Qt event loop, and puts together the command
 * lines for the compiler, the compiled programs and Python. Adding a job tries to start it at
 * once; the process's signals then record the outcome, free the slot and start the next waiting
 * jobs. That chain moves only while events are processed, which wait does. An entry goes from
 * Waiting to Done, through Running if it is started, and is never removed, so its index serves as
 * the job's number.
 */
#include "ProgramRunner.h"
#include "codegen/ProgramSkeleton.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>

// The failure text goes first because a timed-out process also has an exit code that would
// mislead. Empty stderr lines are dropped and at most 12 are kept, so a run may read "exit code 1;
// stderr: first | second".
QString ProgramRun::describe() const
{
    QString what = !failure.isEmpty() ? failure
        : crashed                     ? QStringLiteral("crashed")
                                      : QStringLiteral("exit code %1").arg(exitCode);
    const QStringList lines = QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        what += QStringLiteral("; stderr: ") + lines.mid(0, 12).join(QStringLiteral(" | "));
    return what;
}

// Entries are held by pointer because the signal handlers keep references to them, and these must
// survive the vector growing on a later add.
struct ProgramQueue::Entry
{
    enum class State { Waiting, Running, Done };
    ProgramJob job;
    int timeoutMs = 0;
    int after = -1;
    State state = State::Waiting;
    ProgramRun run;
    // Null until the job starts, and for good when a failed predecessor keeps it from running.
    std::unique_ptr<QProcess> process;
};

// With a limit of 0 no job would ever start and wait would loop forever, so at least one slot is
// given.
ProgramQueue::ProgramQueue(int jobs)
    : limit(std::max(jobs, 1))
{ }

ProgramQueue::~ProgramQueue()
{
    for (const std::unique_ptr<Entry> &entry : entries) {
        if (entry->process && entry->state == Entry::State::Running) {
            // Disconnecting comes before the kill: otherwise the finished signal would reach
            // finish, which would start waiting jobs while the queue is being destroyed.
            entry->process->disconnect();
            entry->process->kill();
            entry->process->waitForFinished(30000);
        }
    }
}

// `after` must be the number of a job added earlier; a job told to follow itself would wait
// forever. The job may already be running when this returns.
int ProgramQueue::add(const ProgramJob &job, int timeoutMs, int after)
{
    auto entry = std::make_unique<Entry>();
    entry->job = job;
    entry->timeoutMs = timeoutMs;
    entry->after = after;
    entries.push_back(std::move(entry));
    startMore();
    return int(entries.size()) - 1;
}

// Returns at once for a job that is done. The reference points into the entry and stays valid as
// long as the queue.
const ProgramRun &ProgramQueue::wait(int id)
{
    Entry &entry = *entries.at(size_t(id));
    while (entry.state != Entry::State::Done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return entry.run;
}

// A finished process stays with its entry until the queue goes: it may not be deleted in
// its own signal.
void ProgramQueue::finish(Entry &entry)
{
    // A job skipped because of its predecessor also ends here, but it has no process to read from
    // and holds no slot to give back.
    if (entry.state == Entry::State::Running) {
        entry.run.out = entry.process->readAllStandardOutput();
        entry.run.err = entry.process->readAllStandardError();
        --running;
    }
    entry.state = Entry::State::Done;
    startMore();
}

// Scans in order of adding. A job whose predecessor is unfinished is passed over, so later ones
// may overtake it.
void ProgramQueue::startMore()
{
    for (const std::unique_ptr<Entry> &pointer : entries) {
        Entry &entry = *pointer;
        if (entry.state != Entry::State::Waiting)
            continue;
        if (entry.after >= 0) {
            const Entry &before = *entries.at(size_t(entry.after));
            if (before.state != Entry::State::Done)
                continue;
            if (!before.run.succeeded()) {
                entry.run.failure = QStringLiteral("not run: %1 failed").arg(before.job.program);
                // This call scans the list again from the start, so the present scan stops
                // afterwards. Failures pass down a chain this way: if job 0 fails, job 1 after it
                // is marked, and the nested scan then marks job 2 after job 1.
                finish(entry);
                return;
            }
        }
        if (running >= limit)
            return;
        // Slot and state are set before the start, so that a failure reported from within start()
        // already finds a Running entry to release.
        ++running;
        entry.state = Entry::State::Running;
        entry.process = std::make_unique<QProcess>();
        QProcess *process = entry.process.get();
        process->setProcessEnvironment(entry.job.environment);
        QObject::connect(process, &QProcess::finished, process,
                         [this, &entry](int code, QProcess::ExitStatus status) {
                             entry.run.exitCode = code;
                             // A process killed for running too long also ends as a crash exit;
                             // the failure text set before the kill keeps it from being reported
                             // as one.
                             entry.run.crashed = status == QProcess::CrashExit && entry.run.failure.isEmpty();
                             finish(entry);
                         });
        // A program that never started emits no finished signal, so this handler has to end the
        // job and free its slot.
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [this, &entry](QProcess::ProcessError error) {
                             if (error != QProcess::FailedToStart)
                                 return; // the finished signal follows
                             entry.run.failure = QStringLiteral("cannot start %1").arg(entry.job.program);
                             finish(entry);
                         });
        // The time counts from the start of the process, not from add. With the process as context
        // the timer goes when the process does, and the state check keeps a late timer from
        // failing a job that has ended.
        QTimer::singleShot(entry.timeoutMs, process, [&entry, process] {
            if (process->state() == QProcess::NotRunning)
                return;
            entry.run.failure = QStringLiteral("still running after %1 s").arg(entry.timeoutMs / 1000);
            process->kill();
        });
        process->start(entry.job.program, entry.job.arguments);
    }
}

// All jobs are queued before the first wait, so they overlap; waiting in order of adding only
// fixes the order of the results.
QList<ProgramRun> runJobs(const QList<ProgramJob> &jobs, int parallel, int timeoutMs)
{
    ProgramQueue queue(parallel);
    QList<int> ids;
    for (const ProgramJob &job : jobs)
        ids << queue.add(job, timeoutMs);
    QList<ProgramRun> results;
    for (const int id : ids)
        results << queue.wait(id);
    return results;
}

int parallelJobs()
{
    // Gives 0 when the variable is unset or not a number, which falls back to the processor count
    // just as a negative value does.
    const int jobs = qEnvironmentVariableIntValue("TEMBRIX_JOBS");
    return jobs > 0 ? jobs : std::max(QThread::idealThreadCount(), 1);
}

namespace {

// Shared by the precompiled header and the programs, because GCC ignores a precompiled header
// built with different options. Without -fno-sanitize-recover, undefined behaviour would be
// printed but the program could still exit with 0.
QStringList compilerFlags()
{
    return {QStringLiteral("-std=c++17"),
            QStringLiteral("-Wall"),
            QStringLiteral("-Wextra"),
            QStringLiteral("-Werror"),
            QStringLiteral("-fsanitize=address,undefined"),
            QStringLiteral("-fno-sanitize-recover=undefined"),
            QStringLiteral("-fno-omit-frame-pointer")};
}

// The OpenSSL this build found, when it is not the compiler's own.
QStringList includeFlags()
{
    const QString include = QStringLiteral(TEMBRIX_OPENSSL_INCLUDE_DIR);
    if (include.isEmpty() || include == QLatin1String("/usr/include"))
        return {};
    return {QStringLiteral("-I") + include};
}

} // namespace

QString precompileCommonHeaders(const QString &directory)
{
    // The headers of every program, whatever its helpers: a program that forgot one of
    // its own headers cannot hide behind this one.
    const QString header = QDir(directory).filePath(QStringLiteral("common.h"));
    QFile file(header);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (const QString &name : cppCommonHeaders())
        file.write(QStringLiteral("#include <%1>\n").arg(name).toUtf8());
    // Closing writes the buffered text out before the compiler reads the file.
    file.close();
    ProgramJob job;
    job.program = QStringLiteral("c++");
    // The output sits beside the header as common.h.gch, where the compiler looks when told to
    // include common.h.
    job.arguments = compilerFlags() + includeFlags()
        << QStringLiteral("-x") << QStringLiteral("c++-header") << header << QStringLiteral("-o")
        << header + QStringLiteral(".gch");
    return runJobs({job}, 1, 600000).constFirst().succeeded() ? header : QString();
}

ProgramJob compileJob(const QString &source, const QString &binary, const QString &precompiled)
{
    ProgramJob job;
    job.program = QStringLiteral("c++");
    job.arguments = compilerFlags() + includeFlags();
    if (!precompiled.isEmpty())
        job.arguments << QStringLiteral("-include") << precompiled;
    // The source stands before -lcrypto, since a linker may drop a library that nothing before it
    // needs.
    job.arguments << source << QStringLiteral("-o") << binary;
    const QString libraries = QFileInfo(QStringLiteral(TEMBRIX_OPENSSL_CRYPTO_LIBRARY)).absolutePath();
    // A library in /opt/ssl/lib, say, gets -L to link against and an rpath so that the binary
    // finds the same one when it runs.
    if (!libraries.startsWith(QLatin1String("/usr/lib")) && !libraries.startsWith(QLatin1String("/lib")))
        job.arguments << QStringLiteral("-L") + libraries << QStringLiteral("-Wl,-rpath,") + libraries;
    job.arguments << QStringLiteral("-lcrypto");
    return job;
}

ProgramJob binaryJob(const QString &binary)
{
    ProgramJob job;
    job.program = binary;
    // Leaks end the program with an error of its own; the test run's suppressions are for
    // the libraries of the app, not for generated programs.
    const QString asan = job.environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Appended, as the later of two equal options wins: "a=1" becomes "a=1:detect_leaks=1".
    // LSAN_OPTIONS is replaced instead, which drops an inherited suppression file.
    job.environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=1"));
    job.environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("print_suppressions=0"));
    return job;
}

// Writes *problem only on failure, so the pointer must be valid.
QString pythonInterpreter(QString *problem)
{
    QString python = qEnvironmentVariable("TEMBRIX_PYTHON");
    if (python.isEmpty())
        python = QStringLiteral("python3");
    QProcess probe;
    probe.start(
        python,
        {QStringLiteral("-c"), QStringLiteral("import cryptography; print(cryptography.__version__)")});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0) {
        *problem = QStringLiteral("%1 cannot import the 'cryptography' package").arg(python);
        return {};
    }
    const QString version = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    // Compares the major number alone: "48.0.1" gives 48 and passes, while text that is no number
    // gives 0 and is refused.
    if (version.section(QLatin1Char('.'), 0, 0).toInt() < 48) {
        *problem = QStringLiteral("%1 has 'cryptography' %2, older than 48").arg(python, version);
        return {};
    }
    return python;
}

ProgramJob pythonJob(const QString &python, const QString &script)
{
    ProgramJob job;
    job.program = python;
    // Turns a Python warning into an exception, so a script that causes one fails as a C++ program
    // does under -Werror.
    job.arguments = {QStringLiteral("-W"), QStringLiteral("error"), script};
    job.environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    job.environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    return job;
}

// Compares beginnings, case-sensitively, so the variable rest of a message does not matter: "Key
// must be" covers "Key must be 16 bytes".
bool programRepeatsMessage(const QString &message)
{
    for (const char *start :
         {"Key must be", "This cipher needs", "IV must be", "AEAD decryption needs", "Tag must be",
          "CCM takes a nonce", "OCB takes a nonce", "AAD is only supported", "Input is not valid Base64",
          "Not a hex digit", "Odd number of hex digits", "Inputs have different lengths",
          "Offset is past the end", "Key wrap needs data", "Key unwrap needs data", "The result would be",
          "PBKDF2 work of", "scrypt work", "Argon2 work of", "RSA-PSS keys sign with PSS",
          "This key type cannot be encoded", "The password contains a NUL", "The name contains a NUL",
          // Keys and the public-key operations.
          "Expected a ", "RSA-PSS keys can only sign", "Input is not a valid key", "The key is not valid",
          "The public key is not valid", "The RSA ", "The input holds ", "Cannot initialise signature",
          "Signing failed", "Key agreement failed", "Peer key does not match", "Encapsulation failed",
          "Decapsulation failed", "Encryption failed", "Decryption failed", "Input is not a PKCS #12 file",
          "Wrong password, or the file is damaged", "PKCS #12 needs the private key",
          "Cannot create the PKCS #12 bundle", "This is not a private key", "Cannot initialise CMAC"}) {
        if (message.startsWith(QLatin1String(start)))
            return true;
    }
    return false;
}

// The order of arguments matters, as only the app's text may be longer. "Signing failed (reason)"
// matches "Signing failed", but "Signing failed again" does not.
bool sameStop(const QString &app, const QString &program)
{
    return app == program || app.startsWith(program + QStringLiteral(" ("));
}

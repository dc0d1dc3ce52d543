#pragma once

// Builds and runs generated programs for the tests: the C++ compiler with every warning an
// error and the sanitizers, and a Python whose 'cryptography' package is recent enough.

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QProcess;

struct ProgramJob
{
    QString program;
    QStringList arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

struct ProgramRun
{
    int exitCode = -1;
    bool crashed = false;
    QString failure; // the process did not start, ran out of time, or what it needed failed
    QByteArray out;
    QByteArray err;

    bool succeeded() const { return failure.isEmpty() && !crashed && exitCode == 0; }
    // One line for a test message: what happened and the first lines of standard error.
    QString describe() const;
};

// Runs jobs in the background, at most `parallel` at once, earlier ones first. A job added
// after another starts once that one has succeeded, and fails without running when it has
// not. Jobs run while the test waits for one of them; whatever still runs at destruction is
// killed.
class ProgramQueue
{
public:
    explicit ProgramQueue(int jobs);
    ~ProgramQueue();

    // The job's number, for wait.
    int add(const ProgramJob &job, int timeoutMs, int after = -1);
    // Processes events until the job has finished, and gives its outcome.
    const ProgramRun &wait(int id);

private:
    struct Entry;
    void startMore();
    void finish(Entry &entry);

    int limit; // jobs at once
    int running = 0;
    std::vector<std::unique_ptr<Entry>> entries;
};

// Runs every job, at most `parallel` at once, each for at most timeoutMs; results in job order.
QList<ProgramRun> runJobs(const QList<ProgramJob> &jobs, int parallel, int timeoutMs);

// How many jobs run at once: TEMBRIX_JOBS, else the number of processors this process may use.
int parallelJobs();

// Compiles the headers every generated C++ program includes into a precompiled header in the
// directory, once per test program; the header to force-include, or "" when that failed
// (the programs then build without it).
QString precompileCommonHeaders(const QString &directory);

// c++ -std=c++17 -Wall -Wextra -Werror -fsanitize=address,undefined ... source -o binary -lcrypto,
// with the precompiled header of precompileCommonHeaders when one is given.
ProgramJob compileJob(const QString &source, const QString &binary, const QString &precompiled = {});

// The generated program itself, with the sanitizers' leak check and no suppressions: a
// generated program frees all it allocates.
ProgramJob binaryJob(const QString &binary);

// The Python that runs generated scripts: TEMBRIX_PYTHON, else python3 from PATH. Empty,
// with the reason in *problem, when there is none with 'cryptography' 48 or newer.
QString pythonInterpreter(QString *problem);

// The messages of the elements that the generated programs repeat in the same words: the
// elements' own checks, and the failures of OpenSSL calls, where the app adds OpenSSL's reasons.
bool programRepeatsMessage(const QString &message);

// Whether a program's message names the app's reason: the same words, or the app's followed by
// OpenSSL's reasons in parentheses.
bool sameStop(const QString &app, const QString &program);

// python -W error script, with UTF-8 on its standard streams.
ProgramJob pythonJob(const QString &python, const QString &script);

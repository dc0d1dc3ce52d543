#pragma once

// Builds and runs generated programs for the tests: the C++ compiler with every warning an
// error and the sanitizers, and a Python whose 'cryptography' package is recent enough.

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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
    QString failure; // the process did not start or ran out of time
    QByteArray out;
    QByteArray err;

    bool succeeded() const { return failure.isEmpty() && !crashed && exitCode == 0; }
    // One line for a test message: what happened and the first lines of standard error.
    QString describe() const;
};

// Runs every job, at most `parallel` at once, each for at most timeoutMs; results in job order.
QList<ProgramRun> runJobs(const QList<ProgramJob> &jobs, int parallel, int timeoutMs);

// How many jobs run at once: TEMBRIX_JOBS, else 2.
int parallelJobs();

// c++ -std=c++17 -Wall -Wextra -Werror -fsanitize=address,undefined ... source -o binary -lcrypto
ProgramJob compileJob(const QString &source, const QString &binary);

// The generated program itself, with the sanitizers' settings of the test run.
ProgramJob binaryJob(const QString &binary);

// The Python that runs generated scripts: TEMBRIX_PYTHON, else python3 from PATH. Empty,
// with the reason in *problem, when there is none with 'cryptography' 48 or newer.
QString pythonInterpreter(QString *problem);

// The messages the elements give for their own checks, which the generated helpers repeat
// word for word; OpenSSL's failures are worded differently in the app and in the programs.
bool programRepeatsMessage(const QString &message);

// python -W error script, with UTF-8 on its standard streams.
ProgramJob pythonJob(const QString &python, const QString &script);

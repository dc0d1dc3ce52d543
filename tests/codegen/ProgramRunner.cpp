#include "ProgramRunner.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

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

QList<ProgramRun> runJobs(const QList<ProgramJob> &jobs, int parallel, int timeoutMs)
{
    QList<ProgramRun> results(jobs.size());
    std::vector<std::unique_ptr<QProcess>> processes(jobs.size());
    QEventLoop loop;
    qsizetype next = 0;
    int running = 0;
    std::function<void()> startMore;
    const auto done = [&](qsizetype i) {
        QProcess *process = processes[i].get();
        results[i].out = process->readAllStandardOutput();
        results[i].err = process->readAllStandardError();
        --running;
        startMore();
        if (running == 0 && next == jobs.size())
            loop.quit();
    };
    startMore = [&] {
        while (running < parallel && next < jobs.size()) {
            const qsizetype i = next++;
            processes[i] = std::make_unique<QProcess>();
            QProcess *process = processes[i].get();
            process->setProcessEnvironment(jobs[i].environment);
            QObject::connect(
                process, &QProcess::finished, &loop, [&, i](int code, QProcess::ExitStatus status) {
                    results[i].exitCode = code;
                    results[i].crashed = status == QProcess::CrashExit && results[i].failure.isEmpty();
                    done(i);
                });
            QObject::connect(process, &QProcess::errorOccurred, &loop, [&, i](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return; // the finished signal follows
                results[i].failure = QStringLiteral("cannot start %1").arg(jobs[i].program);
                done(i);
            });
            QTimer::singleShot(timeoutMs, process, [&, i, process] {
                if (process->state() == QProcess::NotRunning)
                    return;
                results[i].failure = QStringLiteral("still running after %1 s").arg(timeoutMs / 1000);
                process->kill();
            });
            ++running;
            process->start(jobs[i].program, jobs[i].arguments);
        }
    };
    startMore();
    if (running > 0)
        loop.exec();
    return results;
}

int parallelJobs()
{
    const int jobs = qEnvironmentVariableIntValue("TEMBRIX_JOBS");
    return jobs > 0 ? jobs : 2;
}

ProgramJob compileJob(const QString &source, const QString &binary)
{
    ProgramJob job;
    job.program = QStringLiteral("c++");
    job.arguments = {QStringLiteral("-std=c++17"),
                     QStringLiteral("-Wall"),
                     QStringLiteral("-Wextra"),
                     QStringLiteral("-Werror"),
                     QStringLiteral("-fsanitize=address,undefined"),
                     QStringLiteral("-fno-sanitize-recover=undefined"),
                     QStringLiteral("-fno-omit-frame-pointer")};
    // The OpenSSL this build found, when it is not the compiler's own.
    const QString include = QStringLiteral(TEMBRIX_OPENSSL_INCLUDE_DIR);
    if (!include.isEmpty() && include != QLatin1String("/usr/include"))
        job.arguments << QStringLiteral("-I") + include;
    job.arguments << source << QStringLiteral("-o") << binary;
    const QString libraries = QFileInfo(QStringLiteral(TEMBRIX_OPENSSL_CRYPTO_LIBRARY)).absolutePath();
    if (!libraries.startsWith(QLatin1String("/usr/lib")) && !libraries.startsWith(QLatin1String("/lib")))
        job.arguments << QStringLiteral("-L") + libraries << QStringLiteral("-Wl,-rpath,") + libraries;
    job.arguments << QStringLiteral("-lcrypto");
    return job;
}

ProgramJob binaryJob(const QString &binary)
{
    ProgramJob job;
    job.program = binary;
    // Leaks end the program with an error of its own. The legacy provider's child library
    // context is OpenSSL's, kept until exit; libcrypto has no frame pointers, so only the
    // full unwinder sees where it came from.
    QString asan = job.environment.value(QStringLiteral("ASAN_OPTIONS"));
    job.environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("fast_unwind_on_malloc=0"));
    job.environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           QStringLiteral("suppressions=%1:print_suppressions=0")
                               .arg(QStringLiteral(TEMBRIX_CODEGEN_TEST_DIR "/programs.supp")));
    return job;
}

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
    job.arguments = {QStringLiteral("-W"), QStringLiteral("error"), script};
    job.environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    job.environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    return job;
}

bool programRepeatsMessage(const QString &message)
{
    for (const char *start :
         {"Key must be", "This cipher needs", "IV must be", "AEAD decryption needs", "Tag must be at least",
          "AAD is only supported", "Input is not valid Base64", "Not a hex digit", "Odd number of hex digits",
          "Inputs have different lengths", "Offset is past the end"}) {
        if (message.startsWith(QLatin1String(start)))
            return true;
    }
    return false;
}

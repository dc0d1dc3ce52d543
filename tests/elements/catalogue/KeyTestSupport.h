#pragma once

// Shared by the public-key tests: building keys, reading element errors, and the
// openssl command line as the independent other side.

#include "elements/catalogue/PublicKey.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/KeyCodecs.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/err.h>

#include <exception>
#include <functional>

namespace keytest {

// The message thrown by the call, or "" when it returns.
inline QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// An element message is the sentence, optionally followed by OpenSSL's reasons in parentheses.
inline bool sameMessage(const QString &actual, const QString &expected)
{
    return actual == expected || actual.startsWith(expected + QStringLiteral(" ("));
}

inline bool errorQueueEmpty()
{
    return ERR_peek_error() == 0;
}

inline PkeyPtr generate(const QByteArray &algorithm, const QByteArray &group = {}, size_t bits = 0)
{
    return parseKey(generateKeyPair({QString::fromLatin1(algorithm), algorithm, group, bits}));
}

inline PkeyPtr publicOnly(EVP_PKEY *key)
{
    return parseKey(exportPublicKey(key, false));
}

inline bool sameKey(EVP_PKEY *a, EVP_PKEY *b)
{
    const bool equal = EVP_PKEY_eq(a, b) == 1;
    ERR_clear_error();
    return equal;
}

// The openssl command line of the build environment, which always has one: a cross-check
// without it fails rather than passing unchecked.
#define REQUIRE_OPENSSL_CLI(cli) QVERIFY2((cli).available(), "the openssl command line is missing")

class OpensslCli
{
public:
    OpensslCli()
        : program(QStandardPaths::findExecutable(QStringLiteral("openssl")))
    { }

    bool available() const { return !program.isEmpty() && dir.isValid(); }

    QString path(const QString &name) const { return dir.filePath(name); }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs openssl in the scratch directory; the exit code goes to status, stdout is returned.
    QByteArray run(const QStringList &arguments, int *status = nullptr, const QByteArray &input = {}) const
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(program, arguments);
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(120000);
        const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        if (status)
            *status = code;
        else if (code != 0)
            qWarning("openssl %s: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                     process.readAllStandardError().constData());
        return process.readAllStandardOutput();
    }

private:
    QString program;
    QTemporaryDir dir;
};

} // namespace keytest

#pragma once

// Benchmarks measure at their full sizes. The test build also runs each once with
// TEMBRIX_BENCH_SMOKE set, at the smallest sizes, so that none stops working unnoticed.
#include <QString>
#include <QtGlobal>

#include <cstdio>

inline bool benchSmoke()
{
    return qEnvironmentVariableIsSet("TEMBRIX_BENCH_SMOKE");
}

// The full figure for a measurement, the small one for a smoke run.
template<class T> T benchSize(T full, T smoke)
{
    return benchSmoke() ? smoke : full;
}

// Offscreen unless a platform is named, without the warning the offscreen platform gives
// once per embedded editor. Call before the application is made.
inline void useQuietOffscreenPlatform()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        if (!message.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

#pragma once

// Benchmarks measure at their full sizes. The test build also runs each once with
// TEMBRIX_BENCH_SMOKE set, at the smallest sizes, so that none stops working unnoticed.
#include <QtGlobal>

inline bool benchSmoke()
{
    return qEnvironmentVariableIsSet("TEMBRIX_BENCH_SMOKE");
}

// The full figure for a measurement, the small one for a smoke run.
template<class T> T benchSize(T full, T smoke)
{
    return benchSmoke() ? smoke : full;
}

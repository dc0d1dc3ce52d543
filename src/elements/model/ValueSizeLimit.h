#pragma once

#include <QtGlobal>

#include <stdexcept>

// The largest value one element may produce. A project file of a few kilobytes can chain
// elements that double a value at every step; refusing a value above this bound makes
// such a file end in element errors instead of exhausting the machine.

// The settings key that holds the limit in bytes; 2 GiB when it is missing or not a
// positive number. Read once, on first use.
inline constexpr char valueSizeLimitSetting[] = "elements/maxValueBytes";
inline constexpr qint64 defaultValueSizeLimit = qint64(2) << 30;

qint64 valueSizeLimit();
// Replaces the limit for the rest of the run (the tests lower it).
void setValueSizeLimit(qint64 bytes);

// The share of every bound on the work of one computation (a key derivation, a PKCS #12
// import) that is allowed: all of it, unless lowered for the rest of the run, as the fuzz
// targets lower it so that any one input ends in well under a second.
void setWorkShare(double share);
// A bound on work as the share allows it; at least 1.
qint64 allowedWork(qint64 bound);

// A refusal by one of the app's own bounds (the size of a value, the work of a derivation)
// rather than a failure of the libraries: generated programs, which would compute the value,
// stop there with the same message instead.
class LimitExceeded : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Fails (LimitExceeded) with "The result would be %1 bytes; values above %2 bytes are refused (setting
// “elements/maxValueBytes”)" when bytes is above the limit.
void requireValueSize(qint64 bytes);

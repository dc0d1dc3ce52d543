#pragma once

#include "elements/code/CodeWriter.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The frame of a complete program around the generated pieces: the C++ file (includes,
// preamble, helpers, main with its error handler) or the Python script (imports, version
// check, helpers, statements at module level). Always ends with one line feed.
QString assembleProgram(CodeLanguage language, QStringList statements, const QStringList &helperTexts,
                        const QSet<QString> &includes, const QSet<QString> &imports);

// The functions every C++ program carries: bytes, owned, check, data_of, str, text,
// from_hex and to_hex.
QString cppPreamble();

// Version 48 of the 'cryptography' package is the first with ML-KEM and ML-DSA.
inline constexpr int minimumCryptographyVersion = 48;

#pragma once

#include "elements/code/CodeWriter.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The frame of a complete program around the generated pieces: the C++ file (includes,
// helpers, main with its error handler) or the Python script (imports, the check of the
// package's version where the program needs a recent one, helpers, and the statements in a
// main function whose caller ends an expected failure with one "Error: " line, as the C++
// main does). Always ends with one line feed. requirement (C++ only): the OpenSSL release the
// program needs beyond 3.0 and what for, said in its head comment. package (Python only): a
// release of the package the program needs whatever its code names, such as one that holds the
// keys it handles; the program checks for the newer of it and of what its code uses.
struct PackageRelease
{
    int version = 0; // 0: any release
    const char *what = ""; // what came with it, as in "ML-KEM and ML-DSA came"
};
QString assembleProgram(CodeLanguage language, QStringList statements, const QStringList &helperTexts,
                        const QSet<QString> &includes, const QSet<QString> &imports,
                        const QString &requirement = {}, const PackageRelease &package = {});

// The release of the 'cryptography' package that holds ML-KEM and ML-DSA keys.
PackageRelease mlKeysRelease();

// The headers every C++ program includes, whatever its helpers.
QStringList cppCommonHeaders();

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
// program needs beyond 3.0 and what for, said in its head comment.
QString assembleProgram(CodeLanguage language, QStringList statements, const QStringList &helperTexts,
                        const QSet<QString> &includes, const QSet<QString> &imports,
                        const QString &requirement = {});

// The headers every C++ program includes, whatever its helpers.
QStringList cppCommonHeaders();

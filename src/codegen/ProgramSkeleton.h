#pragma once

#include "elements/code/CodeWriter.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The frame of a complete program around the generated pieces: the C++ file (includes,
// helpers, main with its error handler) or the Python script (imports, the check of the
// package's version where the program needs a recent one, helpers, statements at module
// level). Always ends with one line feed.
QString assembleProgram(CodeLanguage language, QStringList statements, const QStringList &helperTexts,
                        const QSet<QString> &includes, const QSet<QString> &imports);

// The headers every C++ program includes, whatever its helpers.
QStringList cppCommonHeaders();

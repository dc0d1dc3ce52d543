#pragma once

#include "elements/code/CodeWriter.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One definition of a helper text: a function with its overloads, a type or a table, with
// the comment above it. A program carries a piece only when its code calls it.
struct HelperPiece
{
    QString name;
    QString text; // whole lines ending with one line feed
    QSet<QString> defines; // the names its top-level lines define: its name alone, in a sound text
    QSet<QString> uses; // the names its code mentions besides its own
    QStringList imports; // Python: the import lines of its entry that bind a name it uses
};

// The pieces of a helper text: a piece starts at a line that begins in the first column
// right after an empty line.
QList<HelperPiece> splitHelperText(const QString &text, CodeLanguage language);

// The identifiers code mentions, leaving out string and character literals, comments,
// numbers and the names after ".", "->" and "::" (members of something else).
QSet<QString> mentionedNames(QStringView code, CodeLanguage language);

// The code without its comments and with every string literal emptied, so that what a text
// says cannot count as what the code does.
QString codeWithoutLiterals(QStringView code, CodeLanguage language);

// The names a Python import line binds: "import os" binds os, "from m import a, b as c"
// binds a and c.
QStringList importedNames(const QString &line);

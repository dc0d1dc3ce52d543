#pragma once

#include "HelperPieces.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One entry of the generated program's helper library. Statements that call its functions
// put its name into CodeWriter::helpers; the generator emits, of the named entries and of the
// entries they depend on, the pieces that the statements call, in table order.
struct CodeHelper
{
    QString name;
    QStringList dependsOn; // every one of them comes earlier in the table
    QStringList includes; // C++ header names, without angle brackets
    QString cpp; // whole lines ending with a line feed; empty: no C++ form
    QString python; // the same for Python
    QList<HelperPiece> cppPieces; // cpp cut into its definitions
    QList<HelperPiece> pythonPieces;
};

// The table in emission order, built once. The first entry, "preamble", is the part of the
// C++ library that every statement may call (bytes, check, str, from_hex, to_hex, ...).
const QList<CodeHelper> &codeHelpers();

// The Python import lines the entry's Python text may need, in order.
QStringList pythonImportsFor(const CodeHelper &helper);

// The keys together with every key they depend on, directly or not. Unknown keys stay.
QSet<QString> withDependencies(QSet<QString> keys);

// What the helper library gives one program.
struct HelperSelection
{
    QStringList texts; // the pieces, in table order
    QSet<QString> includes; // C++: the headers of the entries those pieces come from
    QSet<QString> imports; // Python: the import lines those pieces use
};

// The pieces a program needs: of the entries its statements name (with their dependencies,
// and the preamble in C++), the pieces the statements call, directly or through other pieces.
// A piece of a later entry replaces an earlier piece of the same name, so that an entry can
// give another entry's function a form for programs that need more of it.
HelperSelection selectHelpers(CodeLanguage language, const QStringList &statements, QSet<QString> keys);

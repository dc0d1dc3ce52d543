#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One entry of the generated program's helper library. Statements that call its functions
// put its name into CodeWriter::helpers; the generator emits the texts of every named entry
// and of the entries they depend on, in table order.
struct CodeHelper
{
    QString name;
    QStringList dependsOn; // every one of them comes earlier in the table
    QStringList includes; // C++ header names, without angle brackets
    QString cpp; // whole lines ending with a line feed; empty: no C++ form
    QString python; // the same for Python
};

// The table in emission order, built once.
const QList<CodeHelper> &codeHelpers();

// The Python import lines the entry's Python text needs, in order.
QStringList pythonImportsFor(const CodeHelper &helper);

// The keys together with every key they depend on, directly or not. Unknown keys stay.
QSet<QString> withDependencies(QSet<QString> keys);

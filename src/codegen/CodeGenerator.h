#pragma once

#include "ProgramSkeleton.h"
#include "elements/code/CodeWriter.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace graph {
class GraphScene;
class NodeItem;
} // namespace graph

// One element as the generated program holds it.
struct ElementCode
{
    graph::NodeItem *item = nullptr;
    QStringList inputs; // the variable feeding each input port; "" for none
    QStringList outputs; // one variable per output port
    QStringList lines; // the element's block: head comment, statements, closing empty line
    bool emitted = false; // false: skipped, or its hook wrote nothing
};

// The whole program and how it was made of the elements.
struct GeneratedProgram
{
    QList<ElementCode> elements; // in program order
    QString text;
    // What the text was assembled from besides the elements' lines.
    QSet<QString> helperKeys; // the helper-library entries the statements name
    QSet<QString> imports; // Python: the statements' own import lines
    QString requirement; // C++: the OpenSSL release the program needs beyond 3.0
    PackageRelease package; // Python: the package release its keys need
};

// Turns the model into one stand-alone program: a C++17 source for OpenSSL 3 or a Python 3
// script for the 'cryptography' package. Reads the scene only; the same scene and language
// give the same text.
GeneratedProgram generateProgram(const graph::GraphScene &scene, CodeLanguage language);
QString generateCode(const graph::GraphScene &scene, CodeLanguage language);
// The program's text around other statements than its elements' own, with the same helpers,
// imports and releases: for a frame that runs the elements' statements with more around them.
QString assembleStatements(const GeneratedProgram &program, CodeLanguage language,
                           const QStringList &statements);

// A caption's variable form: lower case, runs of anything but a-z and 0-9 as one "_",
// no "_" at either end, "value" when nothing is left, "n_" before a leading digit.
QString sanitizeIdentifier(const QString &text);

// Names no generated variable takes: what the program defines and imports itself, the
// keywords of both languages and the built-in names its statements and helpers call.
const QSet<QString> &reservedNames();

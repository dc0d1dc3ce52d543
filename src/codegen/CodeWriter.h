#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

enum CodeLanguage : int { Cpp = 0, Python = 1 };

// What one element's code hook writes into: its port variables in, statements,
// helper-library keys and Python import lines out.
struct CodeWriter
{
    CodeLanguage language = Cpp;
    QStringList inputs;
    QStringList outputs;
    QStringList lines;
    QSet<QString> helpers;
    QSet<QString> imports;

    bool hasInput(int index) const;
    // The input's variable, or the language's empty byte string when it has none.
    QString input(int index) const;
    QString output(int index) const;
    void line(const QString &statement);
    void comment(const QString &text);
    // A double-quoted literal of the language holding exactly these bytes.
    QString literal(const QByteArray &bytes) const;
};

// A Python statement that fails at run time for a feature the package lacks.
void writeUnsupported(CodeWriter &writer, const QString &what);
void writeBytesAssignment(CodeWriter &writer, const QString &expression, int outputIndex);
// C++ only: loads the legacy provider first when a named algorithm needs it.
void writeLegacyProviderLoad(CodeWriter &writer, const QStringList &digestNames, const QStringList &cipherNames);

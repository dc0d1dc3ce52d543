#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
    // A double-quoted literal of the language holding exactly these bytes; pure ASCII in both.
    // Long ones are stand-ins while LongPieces collect them (the Code page).
    QString literal(const QByteArray &bytes) const;
};

// A statement that fails at run time for a feature without code in this language: in
// Python a call of the helper "unsupported" (the package lacks the feature); in C++ the
// outputs are declared and the same helper stops the program.
void writeUnsupported(CodeWriter &writer, const QString &what);
// A statement that stops the program with the message, for an element whose settings
// fail in the app already (as Python ValueError, as C++ std::runtime_error).
void writeFailure(CodeWriter &writer, const QString &message);
void writeBytesAssignment(CodeWriter &writer, const QString &expression, int outputIndex);
// Assigns bytes given as hex digits to the output: from_hex in C++, bytes.fromhex in Python.
// Past 64 digits the literal goes on in lines of 64, as a reader would lay out a key.
void writeHexAssignment(CodeWriter &writer, const QByteArray &bytes, int outputIndex);

// Prints the verdict the element's display shows of its one-byte result (output 0), in the
// canvas's words: the variable's name, ": " and one of the two texts.
void writeVerdict(CodeWriter &writer, const QString &whenTrue, const QString &whenFalse);

// The double-quoted literal of these bytes, written out whatever their length; `before` is
// the byte in front of them, when they are the end of a longer literal.
QString literalOf(QByteArrayView bytes, CodeLanguage language, char before = 0);

// Fills %1 to %99 with the values in one pass: inserted text is never scanned again, so a
// literal holding "%2" stays as it is. A placeholder without a value is kept.
QString fillTemplate(QStringView pattern, const QStringList &values);

// A user's note as the text of one comment line in either language: line breaks become
// "↵", control and bidirectional formatting characters U+FFFD, backslashes "⧵", and a
// trailing "??/" loses its slash, so nothing in it can end the comment or join the next line.
QString commentText(const QString &note);
// The same, written out whatever the note's length.
QString commentTextOf(QStringView note);
// True when OpenSSL's default provider lacks one of the named algorithms (empty names are
// skipped): the C++ program must load the legacy provider, and Python's hashlib, which runs
// on the default provider alone, cannot compute them.
bool needsLegacyProvider(const QStringList &digestNames, const QStringList &cipherNames);
// C++ only: loads the legacy provider first when a named algorithm needs it.
void writeLegacyProviderLoad(CodeWriter &writer, const QStringList &digestNames,
                             const QStringList &cipherNames);

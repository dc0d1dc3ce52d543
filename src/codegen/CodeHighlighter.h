#pragma once

#include "elements/code/CodeWriter.h"

#include <QList>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// One colouring rule: every match of the pattern in a line takes the format.
struct HighlightRule
{
    QRegularExpression pattern;
    QTextCharFormat format;
};

// A text format with only a solid foreground colour and the italic flag set.
QTextCharFormat makeFormat(const QColor &color, bool italic);

// Colours the generated program line by line, one rule set per language; later rules win
// where matches overlap, so strings and comments colour over everything inside them.
class CodeHighlighter : public QSyntaxHighlighter
{
public:
    explicit CodeHighlighter(QTextDocument *document);

    // Replaces the rules by the language's set and colours the whole document again, or,
    // with recolour false, leaves that to the text that is about to replace the document's.
    void setLanguage(CodeLanguage language, bool recolour = true);

protected:
    void highlightBlock(const QString &text) override;

private:
    QList<HighlightRule> rules;
    qsizetype stringRule = -1; // the rule of string literals, and
    qsizetype commentRule = -1; // of comments, which must read them
};

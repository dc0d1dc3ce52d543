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

    // Replaces the rules by the language's set and colours the whole document again.
    void setLanguage(CodeLanguage language);

protected:
    void highlightBlock(const QString &text) override;

private:
    QList<HighlightRule> rules;
};

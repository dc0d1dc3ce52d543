#include "CodeHighlighter.h"
#include "theme/CodeTheme.h"

#include <QBrush>
#include <QStringList>

#include <algorithm>

QTextCharFormat makeFormat(const QColor &color, bool italic)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color, Qt::SolidPattern));
    format.setFontItalic(italic);
    return format;
}

CodeHighlighter::CodeHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{ }

void CodeHighlighter::setLanguage(CodeLanguage language, bool recolour)
{
    rules.clear();
    const QTextCharFormat keyword = makeFormat(codeLook::keyword, false);
    const QTextCharFormat type = makeFormat(codeLook::type, false);
    const QTextCharFormat function = makeFormat(codeLook::function, false);
    const QTextCharFormat number = makeFormat(codeLook::number, false);
    const QTextCharFormat string = makeFormat(codeLook::string, false);
    const QTextCharFormat comment = makeFormat(codeLook::comment, true);
    const QTextCharFormat preprocessor = makeFormat(codeLook::preprocessor, false);

    const QStringList keywords = language == Cpp
        ? QStringList {QStringLiteral("auto"),    QStringLiteral("bool"),     QStringLiteral("break"),
                       QStringLiteral("catch"),   QStringLiteral("char"),     QStringLiteral("const"),
                       QStringLiteral("default"), QStringLiteral("delete"),   QStringLiteral("else"),
                       QStringLiteral("false"),   QStringLiteral("for"),      QStringLiteral("if"),
                       QStringLiteral("int"),     QStringLiteral("long"),     QStringLiteral("mutable"),
                       QStringLiteral("nullptr"), QStringLiteral("return"),   QStringLiteral("static"),
                       QStringLiteral("struct"),  QStringLiteral("throw"),    QStringLiteral("true"),
                       QStringLiteral("try"),     QStringLiteral("unsigned"), QStringLiteral("using"),
                       QStringLiteral("void"),    QStringLiteral("while"),    QStringLiteral("size_t")}
        : QStringList {QStringLiteral("and"),    QStringLiteral("as"),     QStringLiteral("def"),
                       QStringLiteral("else"),   QStringLiteral("except"), QStringLiteral("False"),
                       QStringLiteral("for"),    QStringLiteral("from"),   QStringLiteral("if"),
                       QStringLiteral("import"), QStringLiteral("in"),     QStringLiteral("lambda"),
                       QStringLiteral("None"),   QStringLiteral("not"),    QStringLiteral("or"),
                       QStringLiteral("raise"),  QStringLiteral("return"), QStringLiteral("True"),
                       QStringLiteral("try"),    QStringLiteral("while")};
    const auto rule = [this](const QString &pattern, const QTextCharFormat &format) {
        rules.append({QRegularExpression(pattern), format});
    };
    if (language == Cpp)
        rule(QStringLiteral(R"(\b(bytes|std::\w+|Params|KeyPair|EVP_\w+|OSSL_\w+|BIO|uint\d+_t)\b)"), type);
    rule(QStringLiteral(R"(\b(%1)\b)").arg(keywords.join(QLatin1Char('|'))), keyword);
    rule(QStringLiteral(R"(\b[A-Za-z_]\w*(?=\())"), function);
    rule(QStringLiteral(R"(\b(0x[0-9A-Fa-f]+|\d+)\b)"), number);
    rule(QStringLiteral(R"(\b(RSA_\w+)\b)"), number);
    if (language == Cpp)
        rule(QStringLiteral(R"(^\s*#\s*\w+.*$)"), preprocessor);
    stringRule = rules.size();
    rule(QStringLiteral(R"(b?"(\\.|[^"\\])*")"), string);
    commentRule = rules.size();
    rule(language == Cpp ? QStringLiteral("//.*$") : QStringLiteral(R"((^|\s)#.*$)"), comment);
    if (recolour)
        rehighlight();
}

namespace {

using Span = std::pair<qsizetype, qsizetype>; // start, length

// What the string rule's pattern b?"(\\.|[^"\\])*" matches in a line, found without the
// engine: a double quote up to the next one that no backslash escapes, with a "b" just
// before it; a quote that opens no such literal is passed over.
QList<Span> literalSpans(const QString &text)
{
    QList<Span> spans;
    qsizetype from = 0;
    for (qsizetype quote; (quote = text.indexOf(QLatin1Char('"'), from)) >= 0;) {
        qsizetype i = quote + 1;
        while (i < text.size() && text.at(i) != QLatin1Char('"'))
            i += text.at(i) == QLatin1Char('\\') ? 2 : 1;
        if (i >= text.size()) {
            from = quote + 1;
            continue;
        }
        const bool prefixed = quote > 0 && text.at(quote - 1) == QLatin1Char('b')
            && (spans.isEmpty() || spans.constLast().first + spans.constLast().second < quote);
        const qsizetype start = prefixed ? quote - 1 : quote;
        spans.append({start, i + 1 - start});
        from = i + 1;
    }
    return spans;
}

bool isCode(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

} // namespace

void CodeHighlighter::highlightBlock(const QString &text)
{
    // A string literal takes its colour over every rule before it, so those rules read the line
    // with its literals blanked out: the same colours, without a walk through a key's hex
    // digits. A line of a literal alone (a key laid out over many lines) gives them nothing to
    // match. Comments read the line as it is.
    const QList<Span> literals = stringRule >= 0 ? literalSpans(text) : QList<Span>();
    QString blanked = text;
    for (const auto &[start, length] : literals)
        std::fill(blanked.begin() + start, blanked.begin() + start + length, QLatin1Char(' '));
    const bool onlyLiterals = std::none_of(blanked.cbegin(), blanked.cend(), isCode);
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const HighlightRule &rule = rules.at(i);
        if (i == stringRule) {
            for (const auto &[start, length] : literals)
                setFormat(int(start), int(length), rule.format);
            continue;
        }
        if (onlyLiterals && i != commentRule)
            continue;
        const QString &subject = i == commentRule ? text : blanked;
        for (auto it = rule.pattern.globalMatch(subject); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), rule.format);
        }
    }
}

#include "CodeHighlighter.h"
#include "theme/CodeTheme.h"

#include <QBrush>
#include <QStringList>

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

void CodeHighlighter::setLanguage(CodeLanguage language)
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
    rule(QStringLiteral(R"(b?"(\\.|[^"\\])*")"), string);
    rule(language == Cpp ? QStringLiteral("//.*$") : QStringLiteral(R"((^|\s)#.*$)"), comment);
    rehighlight();
}

void CodeHighlighter::highlightBlock(const QString &text)
{
    for (const HighlightRule &rule : std::as_const(rules)) {
        for (auto it = rule.pattern.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), rule.format);
        }
    }
}

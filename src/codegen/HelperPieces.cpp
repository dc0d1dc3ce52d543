#include "HelperPieces.h"

#include <QRegularExpression>

namespace {

bool isNameStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The index just past the literal that opens at `from` with a quote.
qsizetype literalEnd(QStringView code, qsizetype from, CodeLanguage language)
{
    const QChar quote = code.at(from);
    if (language == Python && code.mid(from, 3) == QString(3, quote)) {
        const qsizetype end = code.indexOf(QString(3, quote), from + 3);
        return end < 0 ? code.size() : end + 3;
    }
    qsizetype i = from + 1;
    while (i < code.size() && code.at(i) != quote && code.at(i) != QLatin1Char('\n'))
        i += code.at(i) == QLatin1Char('\\') ? 2 : 1;
    return std::min(i + 1, code.size());
}

// The name a top-level line defines, or "".
QString definedName(const QString &line, CodeLanguage language)
{
    static const QRegularExpression cppAlias(QStringLiteral(R"(^(?:using|struct)\s+(\w+))"));
    static const QRegularExpression cppFunction(QStringLiteral(R"((\w+)\s*\()"));
    static const QRegularExpression python(QStringLiteral(R"(^(?:def|class)\s+(\w+)|^(\w+)\s*=)"));
    if (language == Python) {
        const auto match = python.match(line);
        return match.hasMatch() ? match.captured(1) + match.captured(2) : QString();
    }
    for (const char *skipped : {"//", "{", "}", "#", "template"}) {
        if (line.startsWith(QLatin1String(skipped)))
            return {};
    }
    if (const auto match = cppAlias.match(line); match.hasMatch())
        return match.captured(1);
    const auto match = cppFunction.match(line);
    return match.hasMatch() ? match.captured(1) : QString();
}

HelperPiece makePiece(const QStringList &lines, CodeLanguage language)
{
    HelperPiece piece;
    piece.text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    for (const QString &line : lines) {
        if (line.isEmpty() || line.front().isSpace())
            continue;
        if (const QString name = definedName(line, language); !name.isEmpty()) {
            if (piece.name.isEmpty())
                piece.name = name;
            piece.defines.insert(name);
        }
    }
    piece.uses = mentionedNames(piece.text, language) - piece.defines;
    return piece;
}

} // namespace

QList<HelperPiece> splitHelperText(const QString &text, CodeLanguage language)
{
    QList<HelperPiece> pieces;
    QStringList current;
    const auto flush = [&] {
        while (!current.isEmpty() && current.constLast().isEmpty())
            current.removeLast();
        if (!current.isEmpty())
            pieces.append(makePiece(current, language));
        current.clear();
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (i > 0 && lines.at(i - 1).isEmpty() && !line.isEmpty() && !line.front().isSpace())
            flush();
        current.append(line);
    }
    flush();
    return pieces;
}

QSet<QString> mentionedNames(QStringView code, CodeLanguage language)
{
    QSet<QString> names;
    // The last two characters before a name that are not blanks: "." or "->" or "::" make it a member.
    QChar last;
    QChar beforeLast;
    const auto remember = [&](QChar c) {
        beforeLast = last;
        last = c;
    };
    qsizetype i = 0;
    while (i < code.size()) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i = literalEnd(code, i, language);
            remember(QLatin1Char('"'));
        } else if ((language == Cpp && code.mid(i, 2) == QLatin1String("//"))
                   || (language == Python && c == QLatin1Char('#'))) {
            const qsizetype end = code.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? code.size() : end;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            while (i < code.size() && (isNamePart(code.at(i)) || code.at(i) == QLatin1Char('.')))
                ++i;
            remember(QLatin1Char('0'));
        } else if (isNameStart(c)) {
            qsizetype end = i;
            while (end < code.size() && isNamePart(code.at(end)))
                ++end;
            const bool member = last == QLatin1Char('.')
                || (last == QLatin1Char('>') && beforeLast == QLatin1Char('-'))
                || (last == QLatin1Char(':') && beforeLast == QLatin1Char(':'));
            if (!member)
                names.insert(code.mid(i, end - i).toString());
            i = end;
            remember(QLatin1Char('a'));
        } else {
            if (!c.isSpace())
                remember(c);
            ++i;
        }
    }
    return names;
}

QString codeWithoutLiterals(QStringView code, CodeLanguage language)
{
    QString out;
    out.reserve(code.size());
    qsizetype i = 0;
    while (i < code.size()) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i = literalEnd(code, i, language);
            out.append(QStringLiteral("\"\""));
        } else if ((language == Cpp && code.mid(i, 2) == QLatin1String("//"))
                   || (language == Python && c == QLatin1Char('#'))) {
            const qsizetype end = code.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? code.size() : end;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out;
}

QStringList importedNames(const QString &line)
{
    static const QRegularExpression plain(QStringLiteral(R"(^import\s+([\w.]+)(?:\s+as\s+(\w+))?$)"));
    static const QRegularExpression from(QStringLiteral(R"(^from\s+[\w.]+\s+import\s+(.+)$)"));
    if (const auto match = plain.match(line); match.hasMatch())
        return {match.captured(2).isEmpty() ? match.captured(1).section(QLatin1Char('.'), 0, 0)
                                            : match.captured(2)};
    QStringList names;
    if (const auto match = from.match(line); match.hasMatch()) {
        for (const QString &part : match.captured(1).split(QLatin1Char(','))) {
            const QStringList words = part.simplified().split(QLatin1Char(' '));
            names << words.constLast();
        }
    }
    return names;
}

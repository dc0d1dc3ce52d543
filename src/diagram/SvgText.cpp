#include "SvgText.h"

#include "DiagramFonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRegularExpression>

#include <cmath>

namespace {

const QString timesFamily = QStringLiteral("Times New Roman");

// Faces drawn to the metrics of Times New Roman: fontconfig's 30-metric-aliases.conf
// groups them so, and each maker states it.
const QStringList &timesMetrics()
{
    static const QStringList names {
        QStringLiteral("Liberation Serif"), // Liberation Fonts 2: "metric-compatible with Times New Roman"
        QStringLiteral("Nimbus Roman"), // URW++ base 35 fonts (Ghostscript): the metric clone of Times
        QStringLiteral("TeX Gyre Termes"), // GUST e-foundry, built on Nimbus Roman No9 L
        QStringLiteral("Tinos"), // Chrome OS core fonts: "metrically compatible with Times New Roman"
        QStringLiteral("Times"), // the Linotype face whose widths Times New Roman was drawn to
    };
    return names;
}

// An index is drawn at this share of the text's size, its baseline moved by the shift.
constexpr double indexSize = 0.7;
constexpr double subscriptShift = 0.22;
constexpr double superscriptShift = -0.38;

int digitOf(QChar c, bool *subscript)
{
    const char16_t u = c.unicode();
    if (u >= 0x2080 && u <= 0x2089) {
        *subscript = true;
        return u - 0x2080;
    }
    *subscript = false;
    switch (u) {
    case 0x2070:
        return 0;
    case 0x00B9:
        return 1;
    case 0x00B2:
        return 2;
    case 0x00B3:
        return 3;
    default:
        break;
    }
    return u >= 0x2074 && u <= 0x2079 ? u - 0x2070 : -1;
}

QString number(double v)
{
    return QString::number(std::round(v * 100) / 100, 'g', 10);
}

QString unescaped(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&apos;"), QLatin1String("'"));
    return text.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// The font a text element of QSvgGenerator was drawn with, from its attributes.
QFont fontOf(const QString &attributes)
{
    static const QRegularExpression attribute(QStringLiteral("([\\w:-]+)=\"([^\"]*)\""));
    QString family;
    double size = 12;
    bool italic = false;
    int weight = 400;
    for (QRegularExpressionMatchIterator it = attribute.globalMatch(attributes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        if (name == QLatin1String("font-family"))
            family = m.captured(2);
        else if (name == QLatin1String("font-size"))
            size = m.captured(2).toDouble();
        else if (name == QLatin1String("font-style"))
            italic = m.captured(2) == QLatin1String("italic");
        else if (name == QLatin1String("font-weight"))
            weight = m.captured(2).toInt();
    }
    if (family == timesFamily)
        return mathFont(size, italic);
    QFont font(family);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setItalic(italic);
    font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    return font;
}

// The text's characters with every run of index digits in a span of its own.
QString withIndexSpans(const QString &text, double size)
{
    QString out;
    double shift = 0; // of the baseline now, relative to the text's own
    for (qsizetype i = 0; i < text.size();) {
        bool subscript = false;
        if (digitOf(text.at(i), &subscript) < 0) {
            qsizetype j = i;
            bool ignored = false;
            while (j < text.size() && digitOf(text.at(j), &ignored) < 0)
                ++j;
            const QString run = text.mid(i, j - i).toHtmlEscaped();
            out += shift == 0 ? run : QStringLiteral("<tspan dy=\"%1\">%2</tspan>").arg(number(-shift), run);
            shift = 0;
            i = j;
            continue;
        }
        QString digits;
        bool same = true;
        while (i < text.size() && same) {
            bool sub = false;
            const int digit = digitOf(text.at(i), &sub);
            same = digit >= 0 && sub == subscript;
            if (same) {
                digits += QChar(u'0' + digit);
                ++i;
            }
        }
        const double target = size * (subscript ? subscriptShift : superscriptShift);
        out += QStringLiteral("<tspan font-size=\"%1\" dy=\"%2\">%3</tspan>")
                   .arg(number(size * indexSize), number(target - shift), digits);
        shift = target;
    }
    return out;
}

} // namespace

QStringList portableFamilies(const QString &family)
{
    QStringList names;
    if (!family.isEmpty())
        names.append(family);
    const bool times = family == timesFamily;
    const QString drawn = QFontInfo(times ? mathFont(15, false) : QFont(family)).family();
    if (times)
        names += timesMetrics();
    if (!drawn.isEmpty() && !names.contains(drawn, Qt::CaseInsensitive))
        names.insert(std::min<qsizetype>(names.size(), 1), drawn);
    names.append(times ? QStringLiteral("serif") : QStringLiteral("sans-serif"));
    return names;
}

QByteArray portableSvg(const QByteArray &svg)
{
    static const QRegularExpression text(QStringLiteral("<text\\b([^>]*)>([^<]*)</text>"));
    static const QRegularExpression family(QStringLiteral("font-family=\"([^\",]*)\""));
    auto listed = [](const QString &attributes) {
        QString out;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator it = family.globalMatch(attributes); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QString name = m.captured(1).trimmed();
            name.remove(QLatin1Char('\''));
            out += QStringView(attributes).mid(from, m.capturedStart() - from);
            out += QStringLiteral("font-family=\"%1\"")
                       .arg(portableFamilies(name).join(QStringLiteral(", ")));
            from = m.capturedEnd();
        }
        out += QStringView(attributes).mid(from);
        return out;
    };

    const QString source = QString::fromUtf8(svg);
    QString out;
    out.reserve(source.size() + source.size() / 4);
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = text.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += listed(source.mid(from, m.capturedStart() - from));
        const QString attributes = m.captured(1);
        const QFont font = fontOf(attributes);
        const QString plain = unescaped(m.captured(2));
        const double width = QFontMetricsF(font).horizontalAdvance(plain);
        out += QStringLiteral("<text%1 textLength=\"%2\" lengthAdjust=\"spacingAndGlyphs\">%3</text>")
                   .arg(listed(attributes.trimmed().prepend(QLatin1Char(' '))), number(width),
                        withIndexSpans(plain, font.pixelSize()));
        from = m.capturedEnd();
    }
    out += listed(source.mid(from));
    return out.toUtf8();
}

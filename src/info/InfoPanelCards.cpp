// The HTML fragments of the information panel's pages.
#include "InfoPanel.h"

#include "DocSupport.h"

#include "theme/Constants.h"
#include "theme/PanelTheme.h"

#include <QHash>
#include <QStringView>

namespace {

// Option texts and text previews show at most this many bytes.
constexpr qsizetype previewBytes = InfoPanel::optionPreviewBytes;
// 32 bytes make 64 digits, or four groups of 16. The break positions in valueHtml() cover just
// that many, so a larger limit needs more of them.
constexpr qsizetype hexPreviewBytes = 32;

// The look of a rating box. ratingHtml() inserts all three strings unescaped, so they must hold no
// markup characters.
struct RatingStyle
{
    QString icon;
    QString label;
    QString color;
};

// Returns a pointer to a static object, valid for the whole run, or null for a rating that gets no
// box.
const RatingStyle *ratingStyle(SecurityRating rating)
{
    // Glyphs that DejaVu Sans, which the program depends on, draws (U+2705 and U+26D4 are
    // emoji that it lacks; they showed as empty boxes).
    static const RatingStyle recommended {QStringLiteral("\u2714"), QStringLiteral("Recommended"),
                                          infoRecommendedColor};
    static const RatingStyle useWithCare {QStringLiteral("\u26a0"), QStringLiteral("Use with care"),
                                          infoWarningColor};
    static const RatingStyle insecure {QStringLiteral("\u2716"), QStringLiteral("Insecure"), infoErrorColor};
    switch (rating) {
    case SecurityRating::Recommended:
        return &recommended;
    case SecurityRating::UseWithCare:
        return &useWithCare;
    case SecurityRating::Insecure:
        return &insecure;
    // A rating added to the enum without a case above ends here and silently shows no box.
    default:
        return nullptr;
    }
}

// Built once at first use. An option missing from the table is not an error: optionLabel() then
// shows its raw key.
const QHash<QString, QString> &optionLabels()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("cipher"), QStringLiteral("Cipher")},
        {QStringLiteral("padding"), QStringLiteral("Padding")},
        {QStringLiteral("taglen"), QStringLiteral("AEAD tag length")},
        {QStringLiteral("digest"), QStringLiteral("Digest")},
        {QStringLiteral("length"), QStringLiteral("Length")},
        {QStringLiteral("iter"), QStringLiteral("Iterations")},
        {QStringLiteral("type"), QStringLiteral("Key type")},
        {QStringLiteral("variant"), QStringLiteral("Variant")},
        {QStringLiteral("memory"), QStringLiteral("Memory (KiB)")},
        {QStringLiteral("lanes"), QStringLiteral("Lanes")},
        {QStringLiteral("log2n"), QStringLiteral("log\u2082 N")},
        {QStringLiteral("mode"), QStringLiteral("Mode")},
        {QStringLiteral("size"), QStringLiteral("Output size")},
        {QStringLiteral("offset"), QStringLiteral("Offset")},
        {QStringLiteral("repeat"), QStringLiteral("Repeat shorter input")},
        {QStringLiteral("part"), QStringLiteral("Part")},
        {QStringLiteral("point"), QStringLiteral("EC point")},
        {QStringLiteral("structure"), QStringLiteral("Structure")},
        {QStringLiteral("format"), QStringLiteral("Format")},
        {QStringLiteral("text"), QStringLiteral("Text")},
        // The remaining options, by the labels their elements show (the hex source shows none).
        {QStringLiteral("hexdata"), QStringLiteral("Hex")},
        {QStringLiteral("key"), QStringLiteral("Key")},
        {QStringLiteral("password"), QStringLiteral("Password")},
        {QStringLiteral("name"), QStringLiteral("Name")},
    };
    return table;
}

// The length of the longest prefix of at most limit bytes that ends between two UTF-8
// sequences, so that a cut never splits a character.
qsizetype wholeSequencePrefix(QByteArrayView bytes, qsizetype limit)
{
    // Besides saving work, this keeps bytes.at(end) below in range, as limit is then a valid
    // index.
    if (bytes.size() <= limit)
        return bytes.size();
    qsizetype end = limit;
    // bytes.at(end) is the first byte to be left out. If it is a continuation byte, the cut lies
    // inside a character and moves back, by at most three bytes as a sequence has no more of them.
    // With limit 120 and a three-byte character at 118 to 120, end goes from 120 to 119 to 118,
    // which drops the whole character.
    for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80;
         ++back)
        --end;
    return end;
}

// Format characters that reorder the text around them, so what shows is not what is there.
bool isBidiControl(char32_t c)
{
    // These are the Arabic letter mark, the left-to-right and right-to-left marks, the embeddings
    // and overrides with their terminator, and the isolates with theirs.
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

bool isPrintableUtf8(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    // ASCII controls can be found in the raw bytes, because bytes below 0x80 stand for themselves
    // in UTF-8. This spares binary data the decoding in many cases. C1 controls take two bytes and
    // have to wait for the decoded text.
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c < 32 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            return false;
    }
    const QString text = QString::fromUtf8(bytes);
    // fromUtf8() does not fail on malformed input but puts in a replacement character, so encoding
    // back gives other bytes. A lone 0xFF comes back as EF BF BD and is refused.
    if (text.toUtf8() != bytes)
        return false;
    // Goes by whole code points, so that a character outside the basic plane is tested as one and
    // not as two surrogates.
    for (const char32_t c : QStringView(text).toUcs4()) {
        if ((c >= 0x80 && c <= 0x9F) || isBidiControl(c))
            return false;
    }
    return true;
}

QString InfoPanel::headerHtml(const QString &caption, const QString &categoryPath)
{
    // Only the first part of the path chooses the badge and its colour: A/B/C is styled as A,
    // while all three parts show beside the badge.
    const CategoryStyle style = categoryStyle(categoryPath.section(QLatin1Char('/'), 0, 0));
    QString path = categoryPath;
    path.replace(QLatin1Char('/'), QStringLiteral(" \u203a "));
    // The badge and the path on a line of their own, so that the heading has the panel's whole
    // width and breaks only between words, down to the panel's narrowest width.
    return QStringLiteral(
               "<table cellspacing='0' cellpadding='0'><tr><td style='padding-right:8px;'><table "
               "cellspacing='0' cellpadding='4' style='background-color:%1;'><tr><td style='color:white; "
               "font-weight:700; font-size:10px;'>%2</td></tr></table></td><td style='vertical-align: "
               "middle;'><span class='path'>%4</span></td></tr></table><h1>%3</h1>")
        .arg(style.color.name(), style.badge.toHtmlEscaped(), caption.toHtmlEscaped(), path.toHtmlEscaped());
}

QString InfoPanel::summaryHtml(const ElementDoc &doc)
{
    return QStringLiteral("<p>%1</p>").arg(doc.summary.toHtmlEscaped()) + ratingHtml(doc);
}

QString InfoPanel::ratingHtml(const ElementDoc &doc)
{
    const RatingStyle *style = ratingStyle(doc.rating);
    // An element without a rating, such as one in Error, gets no box at all rather than an empty
    // one.
    if (!style)
        return QString();
    // One arg() call fills all places at once, so a percent sign followed by a digit in the note
    // is not taken for a placeholder.
    return QStringLiteral(
               "<table width='100%' cellspacing='0' cellpadding='8' style='background-color:%5; "
               "margin-top:8px;'><tr><td width='4' style='background-color:%1; padding:0;'></td><td "
               "width='6' style='padding:0;'></td><td><b style='color:%1'>%2 %3</b><br>%4</td></tr></table>")
        .arg(style->color, style->icon, style->label, doc.ratingNote.toHtmlEscaped(), infoRatingBackground);
}

QString InfoPanel::detailsHtml(const ElementDoc &doc)
{
    QString html;
    // A section without content is left out together with its heading.
    if (!doc.details.isEmpty()) {
        html += QStringLiteral("<h3>HOW IT WORKS</h3>");
        for (const QString &paragraph : doc.details)
            html += QStringLiteral("<p>%1</p>").arg(paragraph.toHtmlEscaped());
    }
    if (!doc.standards.isEmpty())
        html += QStringLiteral("<h3>STANDARDS</h3><p>%1</p>")
                    .arg(doc.standards.join(QStringLiteral(" \u00b7 ")).toHtmlEscaped());
    return html;
}

// Label, status, size, description and warning are plain text and are escaped here. valueBlock is
// finished HTML and goes in as it is, so the caller must have escaped whatever it contains.
QString InfoPanel::portCardHtml(const QString &label, const QString &status, const PortDoc &doc,
                                const QString &valueBlock, const QString &warning)
{
    QString meta = status;
    // The dot only separates two parts: an output, which has no status, shows the size alone. An
    // unused port shows no size, since none is asked for.
    if (!doc.sizeText.isEmpty() && !doc.unused)
        meta += (meta.isEmpty() ? QString() : QStringLiteral(" \u00b7 ")) + doc.sizeText;
    QString html
        = QStringLiteral("<table width='100%' cellspacing='0' cellpadding='7' style='background-color:%1; "
                         "margin-bottom:6px;'><tr><td>")
              .arg(infoCardBackground)
        + QStringLiteral("<b class='port'>%1</b>").arg(label.toHtmlEscaped());
    if (!meta.isEmpty())
        html += QStringLiteral(" &nbsp;<span class='muted' style='font-size:11px;'>%1</span>")
                    .arg(meta.toHtmlEscaped());
    if (!doc.text.isEmpty())
        html += QStringLiteral("<br><span style='color:%1;'>%2</span>")
                    .arg(doc.unused ? infoMutedColor : infoCardTextColor, doc.text.toHtmlEscaped());
    if (!warning.isEmpty())
        html += QStringLiteral("<br><span style='color:%1;'>\u26a0 %2</span>")
                    .arg(infoWarningColor, warning.toHtmlEscaped());
    if (!valueBlock.isEmpty())
        html += QStringLiteral("<br>") + valueBlock;
    return html + QStringLiteral("</td></tr></table>");
}

QString InfoPanel::valueHtml(const QByteArray &value, bool asText)
{
    if (value.isEmpty())
        return QStringLiteral("<span class='muted'>empty</span>");
    QString shown;
    if (asText) {
        // The cut comes before the escaping, so it can never fall inside an HTML entity. The
        // ellipsis appears only when bytes were left out.
        const qsizetype end = wholeSequencePrefix(value, previewBytes);
        shown = QStringLiteral("\u201c") + QString::fromUtf8(value.constData(), end).toHtmlEscaped()
            + (end < value.size() ? QStringLiteral("\u2026\u201d") : QStringLiteral("\u201d"));
    } else {
        // Taking the first bytes before the conversion keeps the cost the same for a value of any
        // size.
        shown = QString::fromLatin1(value.left(hexPreviewBytes).toHex().toUpper());
        // Break opportunities every 16 digits, counted from the end; the highest first, so
        // that every position still counts digits only.
        const qsizetype digits = shown.size();
        // For 32 bytes, digits is 64 and the breaks go to 48, 32 and 16. For 20 bytes it is 40:
        // breaks go to 24 and 8, and the third position is negative and skipped. The inserted
        // entity makes shown HTML, so it must not be escaped afterwards.
        for (const qsizetype back : {16, 32, 48}) {
            const qsizetype position = digits - back;
            if (position > 0)
                shown.insert(position, QStringLiteral("&#8203;"));
        }
        if (value.size() > hexPreviewBytes)
            shown += QStringLiteral("\u2026");
    }
    return QStringLiteral("<span class='value'>%1</span><br><span class='muted'>%2</span>")
        .arg(shown, byteCount(value.size()));
}

QString InfoPanel::optionLabel(const QString &key)
{
    return optionLabels().value(key, key);
}

// Gives plain text that the caller has to escape. A value that is neither bool, number nor string,
// such as null or an array, gives an empty text.
QString InfoPanel::optionValueText(const QString &key, const QJsonValue &value)
{
    if (value.isBool()) {
        if (key == QLatin1String("padding"))
            return value.toBool() ? QStringLiteral("PKCS#7") : QStringLiteral("none");
        return value.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    }
    if (value.isDouble()) {
        const int n = value.toInt();
        // Two options give certain numbers a word: a size of 0 and a negative length. A length of
        // 0 is still shown as 0.
        if (key == QLatin1String("size") && n == 0)
            return QStringLiteral("default");
        if (key == QLatin1String("length") && n < 0)
            return QStringLiteral("to end");
        return QString::number(n);
    }
    // The password test comes before any other use of the string. The row of dots has a fixed
    // length, so it tells that a password is set but not how long it is.
    if (value.isString()) {
        // Like the canvas, the panel never shows a password.
        if (key == QLatin1String("password"))
            return value.toString().isEmpty()
                ? QString()
                : QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
        // A long text (a pasted key, a large message) is shown like a value preview.
        const QString text = value.toString();
        // One UTF-16 unit needs at most three bytes in UTF-8, so a text of up to 40 units fits
        // into 120 bytes and needs no conversion to prove it.
        if (text.size() * 3 <= previewBytes)
            return text;
        const QByteArray bytes = text.toUtf8();
        const qsizetype end = wholeSequencePrefix(bytes, previewBytes);
        // A text above 40 units may still fit: 100 ASCII letters are 100 bytes and are shown
        // whole.
        if (end == bytes.size())
            return text;
        return cutOptionValueText(key, QString::fromUtf8(bytes.constData(), end), bytes.size());
    }
    return QString();
}

QString InfoPanel::cutOptionValueText(const QString &key, const QString &prefix, qsizetype bytes)
{
    // Needed here as well, because nodeHtml() calls this directly for a cut text, past the test in
    // optionValueText(). Without it the beginning of a long password would be shown.
    if (key == QLatin1String("password"))
        return QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    return QStringLiteral("%1\u2026 (%2)").arg(prefix, byteCount(bytes));
}

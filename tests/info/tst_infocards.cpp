// The HTML fragments of the information panel: header, rating box, sections, port cards,
// value previews, the printable-text test and the settings rows.
#include "info/InfoPanel.h"
#include "support/TestRegistry.h"
#include "theme/Constants.h"
#include "theme/PanelTheme.h"

#include <QColor>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace {

// WCAG 2.1 relative luminance and contrast ratio.
double luminance(const QColor &color)
{
    const auto channel
        = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a CSS rule of the sheet sets, e.g. rule ".muted".
QColor ruleColor(const QString &sheet, const QString &rule)
{
    const QRegularExpression pattern(QRegularExpression::escape(rule)
                                     + QStringLiteral(" \\{[^}]*[^-]color: (#[0-9a-f]{6})"));
    return QColor(pattern.match(sheet).captured(1));
}

QColor firstColorIn(const QString &html, const QString &before)
{
    const QRegularExpression pattern(QRegularExpression::escape(before) + QStringLiteral("(#[0-9a-f]{6})"));
    return QColor(pattern.match(html).captured(1));
}

} // namespace

class TestInfoCards : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void header_data();
    void header();
    void summaryAndRating_data();
    void summaryAndRating();
    void details();
    void portCard_data();
    void portCard();
    void byteCountsAgree_data();
    void byteCountsAgree();
    void textPreview_data();
    void textPreview();
    void hexPreview_data();
    void hexPreview();
    void printable_data();
    void printable();
    void optionLabel_data();
    void optionLabel();
    void optionValueText_data();
    void optionValueText();
    void textsReadOnTheirBackgrounds_data();
    void textsReadOnTheirBackgrounds();
};

void TestInfoCards::header_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("shownPath");
    QTest::newRow("sub-category") << "AES Encrypt"
                                  << "Symmetric Ciphers/AES"
                                  << "Symmetric Ciphers"
                                  << "Symmetric Ciphers \u203a AES";
    QTest::newRow("top only") << "HMAC"
                              << "MAC"
                              << "MAC"
                              << "MAC";
    QTest::newRow("empty path") << "Thing"
                                << ""
                                << ""
                                << "";
    QTest::newRow("markup in caption") << "<b>x</b>"
                                       << "Sources"
                                       << "Sources"
                                       << "Sources";
}

void TestInfoCards::header()
{
    QFETCH(QString, caption);
    QFETCH(QString, path);
    QFETCH(QString, top);
    QFETCH(QString, shownPath);
    const QString html = InfoPanel::headerHtml(caption, path);
    const CategoryStyle style = categoryStyle(top);
    QVERIFY2(html.contains(QStringLiteral("background-color:%1;").arg(style.color.name())), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("font-size:10px;'>%1</td>").arg(style.badge.toHtmlEscaped())));
    QVERIFY(html.contains(QStringLiteral("<h1>%1</h1>").arg(caption.toHtmlEscaped())));
    QVERIFY(html.contains(QStringLiteral("<span class='path'>%1</span>").arg(shownPath)));
    if (path.isEmpty())
        QCOMPARE(style.color, QColor(117, 117, 117));
}

void TestInfoCards::summaryAndRating_data()
{
    QTest::addColumn<int>("rating");
    QTest::addColumn<QString>("box"); // "" for none
    QTest::newRow("none") << 0 << "";
    // Glyphs DejaVu Sans has: the emoji U+2705 and U+26D4 were empty boxes with it.
    QTest::newRow("recommended") << 1 << "<b style='color:#3fb950'>\u2714 Recommended</b><br>";
    QTest::newRow("use with care") << 2 << "<b style='color:#d29922'>\u26a0 Use with care</b><br>";
    QTest::newRow("insecure") << 3 << "<b style='color:#ff7b72'>\u2716 Insecure</b><br>";
    QTest::newRow("out of range") << 7 << "";
}

void TestInfoCards::summaryAndRating()
{
    QFETCH(int, rating);
    QFETCH(QString, box);
    ElementDoc doc;
    doc.summary = QStringLiteral("Sum & <mary>");
    doc.rating = static_cast<SecurityRating>(rating);
    doc.ratingNote = QStringLiteral("Note <i>%1</i>");
    const QString html = InfoPanel::summaryHtml(doc);
    QVERIFY(html.startsWith(QStringLiteral("<p>Sum &amp; &lt;mary&gt;</p>")));
    if (box.isEmpty()) {
        QCOMPARE(html, QStringLiteral("<p>Sum &amp; &lt;mary&gt;</p>"));
        QVERIFY(InfoPanel::ratingHtml(doc).isEmpty());
    } else {
        QVERIFY2(html.contains(box + QStringLiteral("Note &lt;i&gt;%1&lt;/i&gt;</td>")), qPrintable(html));
        // The bar and the line share the colour.
        const QString color = box.mid(box.indexOf(QLatin1Char('#')), 7);
        QVERIFY(html.contains(
            QStringLiteral("<td width='4' style='background-color:%1; padding:0;'>").arg(color)));
    }
}

void TestInfoCards::details()
{
    ElementDoc doc;
    QVERIFY(InfoPanel::detailsHtml(doc).isEmpty());
    doc.details = {QStringLiteral("One < two"), QStringLiteral("Three")};
    QCOMPARE(InfoPanel::detailsHtml(doc),
             QStringLiteral("<h3>HOW IT WORKS</h3><p>One &lt; two</p><p>Three</p>"));
    doc.details.clear();
    doc.standards = {QStringLiteral("RFC 1 \u00b7 RFC 2"), QStringLiteral("FIPS & 3")};
    QCOMPARE(InfoPanel::detailsHtml(doc),
             QStringLiteral("<h3>STANDARDS</h3><p>RFC 1 \u00b7 RFC 2 \u00b7 FIPS &amp; 3</p>"));
}

void TestInfoCards::portCard_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("sizeText");
    QTest::addColumn<bool>("unused");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected"); // the card between the label and the closing tags
    QTest::newRow("status and size")
        << "required"
        << "16 bytes" << false << ""
        << ""
        << " &nbsp;<span class='muted' style='font-size:11px;'>required \u00b7 16 bytes</span>"
           "<br><span style='color:#c8c8c8;'>Text &amp; more</span>";
    QTest::newRow("size without status")
        << ""
        << "SPKI DER" << false << ""
        << ""
        << " &nbsp;<span class='muted' style='font-size:11px;'>SPKI DER</span>"
           "<br><span style='color:#c8c8c8;'>Text &amp; more</span>";
    QTest::newRow("unused drops the size")
        << "not used with these settings"
        << "16 bytes" << true << ""
        << ""
        << " &nbsp;<span class='muted' style='font-size:11px;'>not used with these "
           "settings</span><br><span style='color:#9e9e9e;'>Text &amp; more</span>";
    QTest::newRow("warning then value") << ""
                                        << "" << false << "Bad <b>"
                                        << "<span class='value'>V</span>"
                                        << "<br><span style='color:#c8c8c8;'>Text &amp; more</span>"
                                           "<br><span style='color:#d29922;'>\u26a0 Bad &lt;b&gt;</span>"
                                           "<br><span class='value'>V</span>";
}

void TestInfoCards::portCard()
{
    QFETCH(QString, status);
    QFETCH(QString, sizeText);
    QFETCH(bool, unused);
    QFETCH(QString, warning);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    PortDoc doc(QStringLiteral("Text & more"), 0, sizeText);
    doc.unused = unused;
    const QString html = InfoPanel::portCardHtml(QStringLiteral("Key <1>"), status, doc, value, warning);
    QCOMPARE(
        html,
        QStringLiteral("<table width='100%' cellspacing='0' cellpadding='7' style='background-color:#2b2b2b; "
                       "margin-bottom:6px;'><tr><td><b class='port'>Key &lt;1&gt;</b>")
            + expected + QStringLiteral("</td></tr></table>"));
}

void TestInfoCards::textPreview_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("120 bytes") << QByteArray(120, 'a')
                               << QStringLiteral("\u201c%1\u201d").arg(QString(120, 'a'));
    QTest::newRow("121 bytes") << QByteArray(121, 'a')
                               << QStringLiteral("\u201c%1\u2026\u201d").arg(QString(120, 'a'));
    // The cut falls inside "é": the whole character goes.
    QTest::newRow("cut inside a character") << QByteArray(119, 'a') + "\xc3\xa9z"
                                            << QStringLiteral("\u201c%1\u2026\u201d").arg(QString(119, 'a'));
    QTest::newRow("cut inside an emoji") << QByteArray(118, 'a') + "\xf0\x9f\x94\x91!"
                                         << QStringLiteral("\u201c%1\u2026\u201d").arg(QString(118, 'a'));
    QTest::newRow("character ends at the cut") << QByteArray(118, 'a')
            + "\xc3\xa9z" << QStringLiteral("\u201c%1\u00e9\u2026\u201d").arg(QString(118, 'a'));
    QTest::newRow("placeholders and markup")
        << QByteArray("%1 <%2> &amp;") << QStringLiteral("\u201c%1 &lt;%2&gt; &amp;amp;\u201d");
}

void TestInfoCards::byteCountsAgree_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("asText");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("wrong");
    QTest::newRow("one byte as hex") << QByteArray(1, '\x01') << false << "1 byte" << "1 bytes";
    QTest::newRow("one byte as text") << QByteArray("a") << true << "1 byte" << "1 bytes";
    QTest::newRow("two bytes") << QByteArray("ab") << true << "2 bytes" << "2 byte<";
}

void TestInfoCards::byteCountsAgree()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, asText);
    QFETCH(QString, count);
    QFETCH(QString, wrong);
    const QString html = InfoPanel::valueHtml(value, asText);
    QVERIFY2(html.endsWith(QStringLiteral("<span class='muted'>%1</span>").arg(count)), qPrintable(html));
    QVERIFY2(!html.contains(wrong), qPrintable(html));
}

void TestInfoCards::textPreview()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, shown);
    const QString html = InfoPanel::valueHtml(value, true);
    if (value.isEmpty()) {
        QCOMPARE(html, QStringLiteral("<span class='muted'>empty</span>"));
        return;
    }
    QCOMPARE(html,
             QStringLiteral("<span class='value'>") + shown
                 + QStringLiteral("</span><br><span class='muted'>%1 bytes</span>").arg(value.size()));
}

void TestInfoCards::hexPreview_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("groups"); // digit groups between the break opportunities
    QTest::addColumn<bool>("cut");
    const QString b16 = QStringLiteral("0102030405060708090A0B0C0D0E0F10");
    QTest::newRow("8 bytes") << 8 << QStringList {"0102030405060708"} << false;
    QTest::newRow("20 bytes") << 20 << QStringList {"01020304", "05060708090A0B0C", "0D0E0F1011121314"}
                              << false;
    QTest::newRow("32 bytes") << 32
                              << QStringList {"0102030405060708", "090A0B0C0D0E0F10", "1112131415161718",
                                              "191A1B1C1D1E1F20"}
                              << false;
    QTest::newRow("33 bytes") << 33
                              << QStringList {"0102030405060708", "090A0B0C0D0E0F10", "1112131415161718",
                                              "191A1B1C1D1E1F20"}
                              << true;
    QTest::newRow("1 MB") << 1 << QStringList {"01"} << false;
}

void TestInfoCards::hexPreview()
{
    QFETCH(int, size);
    QFETCH(QStringList, groups);
    QFETCH(bool, cut);
    QByteArray value;
    for (int i = 1; i <= size; ++i)
        value.append(char(i));
    if (QByteArray(QTest::currentDataTag()) == "1 MB")
        value.append(QByteArray(1 << 20, '\0'));
    const QString html = InfoPanel::valueHtml(value, false);
    const QString expectedHex
        = groups.join(QStringLiteral("&#8203;")) + (cut ? QStringLiteral("\u2026") : QString());
    if (value.size() > 32)
        QVERIFY(html.contains(QStringLiteral("\u2026</span>")));
    else
        QCOMPARE(html,
                 QStringLiteral("<span class='value'>%1</span><br><span class='muted'>%2 bytes</span>")
                     .arg(expectedHex, QString::number(value.size())));
    QVERIFY(html.contains(QStringLiteral("<span class='muted'>%1 bytes</span>").arg(value.size())));
    QVERIFY(html.size() < 300);
}

void TestInfoCards::printable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("printable");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("ascii") << QByteArray("Hello, world") << true;
    QTest::newRow("tab, line feed, carriage return") << QByteArray("a\tb\nc\rd") << true;
    QTest::newRow("vertical tab") << QByteArray("a\x0b") << false;
    QTest::newRow("nul") << QByteArray("a\0b", 3) << false;
    QTest::newRow("escape") << QByteArray("\x1b[31m") << false;
    QTest::newRow("delete") << QByteArray("a\x7f") << false;
    QTest::newRow("C1 control") << QByteArray("a\xc2\x85") << false;
    QTest::newRow("no-break space") << QByteArray("a\xc2\xa0") << true;
    QTest::newRow("accents and emoji") << QByteArray("caf\xc3\xa9 \xf0\x9f\x94\x91") << true;
    QTest::newRow("right-to-left override") << QByteArray("abc\xe2\x80\xae"
                                                          "fdp.exe")
                                            << false;
    QTest::newRow("left-to-right isolate") << QByteArray("\xe2\x81\xa6x") << false;
    QTest::newRow("right-to-left mark") << QByteArray("\xe2\x80\x8fx") << false;
    QTest::newRow("malformed") << QByteArray("\xc3\x28") << false;
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << false;
    QTest::newRow("lone continuation") << QByteArray("a\x80") << false;
    QTest::newRow("truncated sequence") << QByteArray("a\xe2\x82") << false;
}

void TestInfoCards::printable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, printable);
    QCOMPARE(isPrintableUtf8(bytes), printable);
}

void TestInfoCards::optionLabel_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::newRow("taglen") << "taglen"
                            << "AEAD tag length";
    QTest::newRow("log2n") << "log2n"
                           << "log\u2082 N";
    QTest::newRow("memory") << "memory"
                            << "Memory (KiB)";
    QTest::newRow("size") << "size"
                          << "Output size";
    QTest::newRow("repeat") << "repeat"
                            << "Repeat shorter input";
    QTest::newRow("type") << "type"
                          << "Key type";
    // Options the shared rows lacked, by their user-facing names.
    QTest::newRow("hex source") << "hexdata"
                                << "Hex";
    QTest::newRow("PKCS #12 password") << "password"
                                       << "Password";
    QTest::newRow("unknown") << "hexdigits"
                             << "hexdigits";
    QTest::newRow("case-sensitive") << "Cipher"
                                    << "Cipher";
    QTest::newRow("lower cipher") << "cipher"
                                  << "Cipher";
}

void TestInfoCards::optionLabel()
{
    QFETCH(QString, key);
    QFETCH(QString, label);
    QCOMPARE(InfoPanel::optionLabel(key), label);
}

void TestInfoCards::optionValueText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("length -1") << "length" << QJsonValue(-1) << "to end";
    QTest::newRow("length 0") << "length" << QJsonValue(0) << "0";
    QTest::newRow("size 0") << "size" << QJsonValue(0) << "default";
    QTest::newRow("size 32") << "size" << QJsonValue(32) << "32";
    QTest::newRow("negative offset") << "offset" << QJsonValue(-5) << "-5";
    QTest::newRow("fraction") << "iter" << QJsonValue(1.5) << "0";
    QTest::newRow("beyond int") << "iter" << QJsonValue(3e10) << "0";
    QTest::newRow("padding on") << "padding" << QJsonValue(true) << "PKCS#7";
    QTest::newRow("padding off") << "padding" << QJsonValue(false) << "none";
    QTest::newRow("other bool on") << "repeat" << QJsonValue(true) << "yes";
    QTest::newRow("other bool off") << "repeat" << QJsonValue(false) << "no";
    QTest::newRow("string") << "cipher" << QJsonValue(QStringLiteral("AES-128-GCM")) << "AES-128-GCM";
    QTest::newRow("password hidden") << "password" << QJsonValue(QStringLiteral("mosswelk"))
                                     << "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";
    QTest::newRow("long password hidden alike") << "password" << QJsonValue(QString(300, QLatin1Char('p')))
                                                << "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";
    QTest::newRow("empty password") << "password" << QJsonValue(QString()) << "";
    QTest::newRow("null") << "cipher" << QJsonValue() << "";
    QTest::newRow("array") << "cipher" << QJsonValue(QJsonArray {1}) << "";
    QTest::newRow("object") << "cipher" << QJsonValue(QJsonObject {{"a", 1}}) << "";
    QTest::newRow("120 bytes of text") << "text" << QJsonValue(QString(120, 'x')) << QString(120, 'x');
    // Long texts are bounded like value previews.
    QTest::newRow("121 bytes of text") << "text" << QJsonValue(QString(121, 'x'))
                                       << QString(120, 'x') + QStringLiteral("\u2026 (121 bytes)");
    QTest::newRow("1 MB of text") << "text" << QJsonValue(QString(1 << 20, 'y'))
                                  << QString(120, 'y') + QStringLiteral("\u2026 (1048576 bytes)");
    QTest::newRow("cut inside a character")
        << "key" << QJsonValue(QString(119, 'k') + QStringLiteral("\u00e9\u00e9"))
        << QString(119, 'k') + QStringLiteral("\u2026 (123 bytes)");
    QTest::newRow("placeholders") << "text" << QJsonValue(QString(130, '%') + QStringLiteral("1"))
                                  << QString(120, '%') + QStringLiteral("\u2026 (131 bytes)");
}

void TestInfoCards::optionValueText()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QCOMPARE(InfoPanel::optionValueText(key, value), text);
}

void TestInfoCards::textsReadOnTheirBackgrounds_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    // The panel, a port card and the rating box.
    const QColor panel(0x32, 0x32, 0x32);
    const QColor card(0x2b, 0x2b, 0x2b);
    const QColor box(0x2a, 0x2a, 0x2a);
    for (const char *rule : {".muted", "h3", ".path"}) {
        for (const auto &[name, background] : {std::pair {"panel", panel}, {"card", card}, {"box", box}})
            QTest::addRow("%s on the %s", rule, name)
                << ruleColor(infoStyleSheet, QLatin1String(rule)) << background;
    }
    PortDoc unused(QStringLiteral("Not used: x"));
    unused.unused = true;
    QTest::newRow("unused port text") << firstColorIn(
        InfoPanel::portCardHtml(QStringLiteral("IV"), QString(), unused, QString(), QString()),
        QStringLiteral("<br><span style='color:"))
                                      << card;
    QTest::newRow("error line") << QColor(infoErrorColor) << panel;
    for (const int rating : {1, 2, 3}) {
        ElementDoc doc;
        doc.rating = static_cast<SecurityRating>(rating);
        doc.ratingNote = QStringLiteral("Note");
        QTest::addRow("rating %d", rating)
            << firstColorIn(InfoPanel::ratingHtml(doc), QStringLiteral("<b style='color:")) << box;
    }
}

// WCAG 2.1 success criterion 1.4.3: at least 4.5:1 for text of this size.
void TestInfoCards::textsReadOnTheirBackgrounds()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QVERIFY(text.isValid());
    const double ratio = contrast(text, background);
    QVERIFY2(ratio >= 4.5,
             qPrintable(QStringLiteral("%1 on %2: %3:1")
                            .arg(text.name(), background.name(), QString::number(ratio, 'f', 2))));
}

TEMBRIX_TEST(TestInfoCards)
#include "tst_infocards.moc"

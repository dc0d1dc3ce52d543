// The information panel on a real scene of the catalogue's elements, offscreen: which page it
// shows as the selection and the palette change, the checks on inputs, what it does with
// hostile text, how it keeps its place, and what a palette page costs.
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/ModelRegistry.h"
#include "graph/NodeItem.h"
#include "graph/SceneWatcher.h"
#include "graph/WireItem.h"
#include "info/InfoPanel.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <memory>

using graph::NodeItem;

namespace {

std::shared_ptr<graph::ModelRegistry> catalogue()
{
    static const std::shared_ptr<graph::ModelRegistry> registry = [] {
        auto filled = std::make_shared<graph::ModelRegistry>();
        registerCryptoNodes(*filled);
        return filled;
    }();
    return registry;
}

// A scene with a shown panel beside it; the panel goes first.
struct Canvas
{
    explicit Canvas(std::shared_ptr<graph::ModelRegistry> registry = catalogue())
        : scene(std::move(registry))
        , panel(&scene)
    {
        panel.resize(360, 900);
        panel.show();
    }

    NodeItem *add(const QString &type, const QJsonObject &options = {})
    {
        NodeItem *node = scene.addNode(type, QPointF(260.0 * scene.nodes().size(), 0));
        if (node && !options.isEmpty())
            node->model()->restore(QJsonObject {{"name", type}, {"options", options}});
        return node;
    }

    void select(const QList<NodeItem *> &nodes)
    {
        scene.clearSelection();
        for (NodeItem *node : nodes)
            node->setSelected(true);
    }

    QString text() const { return panel.textBrowser()->toPlainText(); }

    graph::GraphScene scene;
    InfoPanel panel;
};

// Waits until a burst of changes has reached every watcher of the scene, the panel's included.
void settle(graph::GraphScene &scene, const std::function<void()> &change)
{
    SceneWatcher watcher(&scene);
    QSignalSpy burst(&watcher, &SceneWatcher::changed);
    change();
    QVERIFY(burst.wait(5000));
}

const QString nothingSelected = QStringLiteral("NOTHING SELECTED");
const QString addHint = QStringLiteral("Drag it onto the model or double-click it in the list to add it.");

// The card of the input port named label on a page, from its name to the end of its table;
// empty when the page has none after its header.
QString portCard(const QString &html, const QString &label)
{
    const qsizetype start = html.indexOf(QStringLiteral("<b class='port'>%1</b>").arg(label));
    if (start <= 0)
        return {};
    return html.mid(start, html.indexOf(QStringLiteral("</table>"), start) - start);
}

} // namespace

class TestInfoPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void construction();
    void states_data();
    void states();
    void elementPage();
    void selectedWirePage();
    void inputChecks_data();
    void inputChecks();
    void inputChecksBeyondCiphers_data();
    void inputChecksBeyondCiphers();
    void settingsListOnlyWhatApplies_data();
    void settingsListOnlyWhatApplies();
    void connectedKeySizeIsRated_data();
    void connectedKeySizeIsRated();
    void connectedMacKeyIsRated_data();
    void connectedMacKeyIsRated();
    void fixedNonceIsWarned_data();
    void fixedNonceIsWarned();
    void failingElementIsUnrated();
    void valuesUseTheFixedFont();
    void previewsChooseTextOrHex_data();
    void previewsChooseTextOrHex();
    void markupStaysText();
    void largeValuesKeepThePageSmall();
    void longTextOptionsShowTheirFullLength_data();
    void longTextOptionsShowTheirFullLength();
    void paletteEntryPage();
    void palettePageIsBuiltOncePerType();
    void waitsWhileHidden();
    void keepsTheScrollPosition();
};

void TestInfoPanel::initTestCase()
{
    loadProviders();
    QVERIFY(catalogue()->contains(QStringLiteral("AES Encrypt")));
}

void TestInfoPanel::construction()
{
    Canvas canvas;
    QCOMPARE(canvas.panel.objectName(), QStringLiteral("InfoPanel"));
    QVERIFY(canvas.panel.testAttribute(Qt::WA_StyledBackground));
    QVERIFY(canvas.panel.styleSheet().endsWith(QStringLiteral(
        "\n#InfoPanel { background: #323232; }\n#infoBrowser { background: #323232; color: #d8d8d8; "
        "border: none; padding: 10px 12px; }\n")));
    QTextBrowser *browser = canvas.panel.textBrowser();
    QCOMPARE(browser->objectName(), QStringLiteral("infoBrowser"));
    QVERIFY(browser->openExternalLinks());
    QCOMPARE(browser->frameShape(), QFrame::NoFrame);
    QCOMPARE(browser->document()->documentMargin(), 4.0);
    QVERIFY(canvas.text().contains(nothingSelected));
}

void TestInfoPanel::states_data()
{
    // Steps: "one" selects the Text Source, "other" the Hex Source, "two" both, "wire" only
    // the wire from the Text Source to SHA2-256, "wire and element" adds the Hex Source to
    // the selection, "clear" clears the selection, "palette" clicks AES Encrypt in the palette,
    // "delete" removes the Text Source, "empty" clears the whole canvas.
    // Pages: "text", "hex" (element pages), "several", "nothing", "palette", "wire".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("select one") << QStringList {"one"} << QStringList {"text"};
    QTest::newRow("add a second") << QStringList {"one", "two"} << QStringList {"text", "several"};
    QTest::newRow("clear after an element")
        << QStringList {"one", "clear"} << QStringList {"text", "nothing"};
    QTest::newRow("palette click") << QStringList {"palette"} << QStringList {"palette"};
    QTest::newRow("clear keeps the palette page")
        << QStringList {"palette", "clear"} << QStringList {"palette", "palette"};
    QTest::newRow("palette while selected")
        << QStringList {"one", "palette"} << QStringList {"text", "palette"};
    QTest::newRow("select after palette")
        << QStringList {"palette", "other"} << QStringList {"palette", "hex"};
    QTest::newRow("two after palette")
        << QStringList {"palette", "two"} << QStringList {"palette", "several"};
    QTest::newRow("two then clear") << QStringList {"two", "clear"} << QStringList {"several", "nothing"};
    QTest::newRow("switch element") << QStringList {"one", "other"} << QStringList {"text", "hex"};
    // A wire alone shows what it carries into which input; beside an element it does not count.
    QTest::newRow("a selected wire") << QStringList {"one", "wire"} << QStringList {"text", "wire"};
    QTest::newRow("wire after palette") << QStringList {"palette", "wire"} << QStringList {"palette", "wire"};
    QTest::newRow("wire then clear") << QStringList {"wire", "clear"} << QStringList {"wire", "nothing"};
    QTest::newRow("wire beside an element")
        << QStringList {"wire", "wire and element"} << QStringList {"wire", "hex"};
    QTest::newRow("wire of a deleted element")
        << QStringList {"wire", "delete"} << QStringList {"wire", "nothing"};
    QTest::newRow("delete the shown element")
        << QStringList {"one", "delete"} << QStringList {"text", "nothing"};
    QTest::newRow("clear the canvas") << QStringList {"other", "empty"} << QStringList {"hex", "nothing"};
    QTest::newRow("palette survives deletion")
        << QStringList {"palette", "delete"} << QStringList {"palette", "palette"};
}

void TestInfoPanel::states()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, pages);
    Canvas canvas;
    NodeItem *text = canvas.add(QStringLiteral("Text Source"));
    NodeItem *hex = canvas.add(QStringLiteral("HexSource"));
    NodeItem *digest = canvas.add(QStringLiteral("SHA2-256"));
    graph::WireItem *wire = canvas.scene.connectPorts(text, 0, digest, 0);
    QVERIFY(wire);

    for (int i = 0; i < steps.size(); ++i) {
        const QString &step = steps.at(i);
        if (step == QLatin1String("one"))
            canvas.select({text});
        else if (step == QLatin1String("other"))
            canvas.select({hex});
        else if (step == QLatin1String("two"))
            canvas.select({text, hex});
        else if (step == QLatin1String("wire")) {
            canvas.scene.clearSelection();
            wire->setSelected(true);
        } else if (step == QLatin1String("wire and element")) {
            hex->setSelected(true);
        } else if (step == QLatin1String("clear"))
            canvas.scene.clearSelection();
        else if (step == QLatin1String("palette"))
            canvas.panel.showModel(QStringLiteral("AES Encrypt"));
        else if (step == QLatin1String("delete"))
            canvas.scene.removeNode(text);
        else if (step == QLatin1String("empty"))
            canvas.scene.clear();

        // Every change shows at once, without waiting for the scene's watcher.
        const QString shown = canvas.text();
        const QString &page = pages.at(i);
        const QString where
            = step + QStringLiteral(" \u2192 ") + page + QStringLiteral(": ") + shown.left(200);
        if (page == QLatin1String("text"))
            QVERIFY2(shown.contains(QStringLiteral("Provides the typed text as UTF-8 bytes.")),
                     qPrintable(where));
        else if (page == QLatin1String("hex"))
            QVERIFY2(shown.contains(QStringLiteral("Provides bytes written in hexadecimal")),
                     qPrintable(where));
        else if (page == QLatin1String("several"))
            QVERIFY2(shown.contains(QStringLiteral("2 elements selected. Select a single element to see its "
                                                   "description.")),
                     qPrintable(where));
        else if (page == QLatin1String("nothing"))
            QVERIFY2(shown.contains(nothingSelected), qPrintable(where));
        else if (page == QLatin1String("wire"))
            QVERIFY2(shown.startsWith(QStringLiteral("Wire\nText Source \u203a UTF-8 bytes \u2192 SHA2-256 "
                                                     "\u203a Data"))
                         && shown.contains(QStringLiteral("INPUT IT FEEDS"))
                         && shown.contains(QStringLiteral("The message to hash")),
                     qPrintable(where));
        else if (page == QLatin1String("palette"))
            QVERIFY2(shown.contains(QStringLiteral("Encrypts the plaintext with AES-128-CBC"))
                         && shown.contains(addHint),
                     qPrintable(where));
    }
}

void TestInfoPanel::elementPage()
{
    Canvas canvas;
    NodeItem *key
        = canvas.add(QStringLiteral("HexSource"), {{"hexdata", "000102030405060708090a0b0c0d0e0f"}});
    NodeItem *cipher
        = canvas.add(QStringLiteral("AES Encrypt"), {{"cipher", "AES-128-GCM"}, {"padding", false}});
    canvas.scene.connectPorts(key, 0, cipher, 1);
    canvas.select({cipher});
    const QString html = canvas.panel.pageHtml();
    // Header, summary and rating, then the status line.
    QVERIFY(html.startsWith(
        InfoPanel::headerHtml(QStringLiteral("AES Encrypt"), QStringLiteral("Symmetric Ciphers/AES"))));
    QVERIFY(
        html.contains(QStringLiteral("<p>Encrypts the plaintext with AES-128-GCM under a secret key.</p>")));
    QVERIFY(html.contains(
        QStringLiteral("<p style='color:#d29922; margin-top:10px;'><b>Waiting:</b> Missing input: "
                       "Plaintext</p>")));
    // Sections in order.
    const QStringList order {QStringLiteral("<h3>INPUTS</h3>"), QStringLiteral("<h3>OUTPUTS</h3>"),
                             QStringLiteral("<h3>SETTINGS</h3>"), QStringLiteral("<h3>HOW IT WORKS</h3>"),
                             QStringLiteral("<h3>STANDARDS</h3>")};
    qsizetype at = 0;
    for (const QString &section : order) {
        const qsizetype found = html.indexOf(section, at);
        QVERIFY2(found > at, qPrintable(section));
        at = found;
    }
    QVERIFY(html.contains(QStringLiteral("<span class='muted'>no value yet</span>")));
    QVERIFY(html.contains(QStringLiteral("<tr><td class='muted'>Cipher</td><td>AES-128-GCM</td></tr>"
                                         "<tr><td class='muted'>AEAD tag length</td><td>16</td></tr>")));
    // GCM does not pad: the padding option is not listed.
    QVERIFY(!html.contains(QStringLiteral("<td class='muted'>Padding</td>")));

    // An element that computes and has no options: no status line, no settings.
    NodeItem *display = canvas.add(QStringLiteral("HEX Result"));
    canvas.scene.connectPorts(key, 0, display, 0);
    canvas.select({display});
    QVERIFY(!canvas.panel.pageHtml().contains(QStringLiteral("margin-top:10px;'><b>")));
    QVERIFY(!canvas.panel.pageHtml().contains(QStringLiteral("SETTINGS")));
    QVERIFY(canvas.panel.pageHtml().contains(QStringLiteral("from Hex Source")));

    // An error is shown in red with the element's own message.
    NodeItem *shortKey = canvas.add(QStringLiteral("HexSource"), {{"hexdata", "0001020304"}});
    NodeItem *plaintext = canvas.add(QStringLiteral("Text Source"));
    NodeItem *broken = canvas.add(QStringLiteral("AES Encrypt"));
    canvas.scene.connectPorts(plaintext, 0, broken, 0);
    canvas.scene.connectPorts(shortKey, 0, broken, 1);
    QCOMPARE(broken->model()->status(), int(graph::NodeModel::Error));
    canvas.select({broken});
    QVERIFY(canvas.panel.pageHtml().contains(
        QStringLiteral("<p style='color:#ff7b72; margin-top:10px;'><b>Error:</b> %1</p>")
            .arg(broken->model()->statusMessage().toHtmlEscaped())));

    // The page follows edits after the burst.
    canvas.select({cipher});
    settle(canvas.scene, [&] {
        cipher->model()->restore(
            QJsonObject {{"name", "AES Encrypt"}, {"options", QJsonObject {{"cipher", "AES-128-ECB"}}}});
    });
    QTRY_VERIFY(canvas.panel.pageHtml().contains(QStringLiteral("Encrypts the plaintext with AES-128-ECB")));
}

void TestInfoPanel::selectedWirePage()
{
    Canvas canvas;
    NodeItem *key = canvas.add(QStringLiteral("HexSource"), {{"hexdata", "000102030405060708090a0b0c0d0e"}});
    NodeItem *cipher = canvas.add(QStringLiteral("AES Encrypt"), {{"cipher", "AES-128-GCM"}});
    graph::WireItem *wire = canvas.scene.connectPorts(key, 0, cipher, 1);
    QVERIFY(wire);
    canvas.scene.clearSelection();
    wire->setSelected(true);
    const QString html = canvas.panel.pageHtml();
    // What it carries, once, and the card of the key input with its check.
    QVERIFY2(html.startsWith(QStringLiteral("<h1>Wire</h1><span class='path'>Hex Source \u203a Bytes "
                                            "\u2192 AES Encrypt \u203a Key</span><h3>VALUE</h3>")),
             qPrintable(html.left(300)));
    QCOMPARE(html.count(QStringLiteral("00010203040506&#8203;0708090A0B0C0D0E")), 1);
    QVERIFY(html.contains(QStringLiteral("<span class='muted'>15 bytes</span>")));
    QVERIFY(html.contains(QStringLiteral("<h3>INPUT IT FEEDS</h3>")));
    QVERIFY(html.contains(QStringLiteral("<b class='port'>Key</b>")));
    QVERIFY(html.contains(QStringLiteral("AES-128-GCM needs exactly 16 bytes")));
    QVERIFY(html.contains(QStringLiteral("This value has 15 bytes, but 16 are needed here.")));

    // The page follows the value through the watcher.
    settle(canvas.scene, [&] {
        key->model()->restore(
            QJsonObject {{"name", "HexSource"},
                         {"options", QJsonObject {{"hexdata", "00112233445566778899aabbccddeeff"}}}});
    });
    QTRY_VERIFY(canvas.panel.pageHtml().contains(QStringLiteral("0011223344556677&#8203;8899AABBCCDDEEFF")));
    QVERIFY(!canvas.panel.pageHtml().contains(QStringLiteral("This value has")));
}

void TestInfoPanel::inputChecks_data()
{
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<QString>("source"); // hex digits of the source, "-" for a source without a value
    QTest::addColumn<int>("port"); // 1 key, 2 IV
    QTest::addColumn<QString>("status"); // the status word on the card
    QTest::addColumn<QString>("warning"); // "" for none
    QTest::addColumn<QString>("value"); // a fragment of the value block
    const QString key16 = QStringLiteral("000102030405060708090a0b0c0d0e0f");
    QTest::newRow("15-byte key for AES-128-GCM") << "AES-128-GCM" << key16.left(30) << 1 << "required"
                                                 << "This value has 15 bytes, but 16 are needed here."
                                                 << "<span class='muted'>15 bytes</span>";
    QTest::newRow("16-byte key for AES-128-GCM") << "AES-128-GCM" << key16 << 1 << "required"
                                                 << ""
                                                 << "from Hex Source";
    QTest::newRow("IV connected to ECB") << "AES-128-ECB" << key16 << 2 << "not used with these settings"
                                         << "Connected, but ignored with the current settings."
                                         << "from Hex Source";
    QTest::newRow("unconnected GCM IV") << "AES-128-GCM"
                                        << "" << 2 << "required"
                                        << ""
                                        << "<span style='color:#d29922'>not connected \u2014 needed</span>";
    QTest::newRow("unconnected ECB IV") << "AES-128-ECB"
                                        << "" << 2 << "not used with these settings"
                                        << ""
                                        << "";
    QTest::newRow("unconnected CBC AAD") << "AES-128-CBC"
                                         << "" << 3 << "not used with these settings"
                                         << ""
                                         << "";
    QTest::newRow("source without a value")
        << "AES-128-GCM"
        << "-" << 1 << "required"
        << ""
        << "<span class='muted'>no value</span><br><span class='muted'>from AES "
           "Encrypt</span>";
    // One byte is "1 byte", in the warning and under the value.
    QTest::newRow("1-byte key for AES-128-GCM") << "AES-128-GCM" << key16.left(2) << 1 << "required"
                                                << "This value has 1 byte, but 16 are needed here."
                                                << "<span class='muted'>1 byte</span>";
    // Blowfish takes keys of other lengths: a 32-byte key is no fault.
    QTest::newRow("32-byte Blowfish key") << "BF-CBC" << key16 + key16 << 1 << "required"
                                          << ""
                                          << "<span class='muted'>32 bytes</span>";
}

void TestInfoPanel::inputChecks()
{
    QFETCH(QString, cipher);
    QFETCH(QString, source);
    QFETCH(int, port);
    QFETCH(QString, status);
    QFETCH(QString, warning);
    QFETCH(QString, value);
    Canvas canvas;
    const QString family
        = cipher.startsWith(QLatin1String("BF")) ? QStringLiteral("Legacy Cipher") : QStringLiteral("AES");
    NodeItem *element = canvas.add(family + QStringLiteral(" Encrypt"), {{"cipher", cipher}});
    if (source == QLatin1String("-")) {
        // An element with missing inputs has no output value.
        NodeItem *empty = canvas.add(QStringLiteral("AES Encrypt"));
        QVERIFY(!empty->model()->output(0));
        canvas.scene.connectPorts(empty, 0, element, port);
    } else if (!source.isEmpty()) {
        NodeItem *hex = canvas.add(QStringLiteral("HexSource"), {{"hexdata", source}});
        canvas.scene.connectPorts(hex, 0, element, port);
    }
    canvas.select({element});
    const QString card
        = portCard(canvas.panel.pageHtml(), element->model()->portLabel(graph::PortType::In, port));
    QVERIFY(!card.isEmpty());
    QVERIFY2(card.contains(QStringLiteral("style='font-size:11px;'>%1").arg(status)), qPrintable(card));
    if (warning.isEmpty())
        QVERIFY2(!card.contains(QStringLiteral("\u26a0")), qPrintable(card));
    else
        QVERIFY2(card.contains(QStringLiteral("\u26a0 ") + warning), qPrintable(card));
    if (!value.isEmpty())
        QVERIFY2(card.contains(value), qPrintable(card));
    if (status.startsWith(QLatin1String("not used"))) {
        QVERIFY2(!card.contains(QStringLiteral("bytes</span><br><span style")), qPrintable(card));
        QVERIFY(!card.contains(QStringLiteral("not connected")));
    }
}

void TestInfoPanel::settingsListOnlyWhatApplies_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QStringList>("present"); // setting labels
    QTest::addColumn<QStringList>("absent");
    using L = QStringList;
    // OpenSSL pads only the ECB and CBC block modes; only AEAD ciphers make a tag.
    QTest::newRow("GCM") << "AES Encrypt" << QJsonObject {{"cipher", "AES-128-GCM"}}
                         << L {"Cipher", "AEAD tag length"} << L {"Padding"};
    QTest::newRow("CBC") << "AES Encrypt" << QJsonObject {{"cipher", "AES-128-CBC"}}
                         << L {"Cipher", "Padding"} << L {"AEAD tag length"};
    QTest::newRow("ECB decrypt") << "AES Decrypt" << QJsonObject {{"cipher", "AES-128-ECB"}} << L {"Padding"}
                                 << L {"AEAD tag length"};
    QTest::newRow("key wrap") << "AES Encrypt" << QJsonObject {{"cipher", "AES-128-WRAP"}} << L {"Cipher"}
                              << L {"Padding", "AEAD tag length"};
    QTest::newRow("CTR") << "AES Encrypt" << QJsonObject {{"cipher", "AES-128-CTR"}} << L {"Cipher"}
                         << L {"Padding", "AEAD tag length"};
    QTest::newRow("ChaCha20-Poly1305") << "ChaCha20 Encrypt" << QJsonObject {{"cipher", "ChaCha20-Poly1305"}}
                                       << L {"AEAD tag length"} << L {"Padding"};
    QTest::newRow("hex source") << "HexSource" << QJsonObject {{"hexdata", "00"}} << L {"Hex"}
                                << L {"hexdata"};
    QTest::newRow("RSA OAEP") << "RSA Encrypt" << QJsonObject {{"padding", "OAEP"}}
                              << L {"Padding", "OAEP digest"} << L {"Digest"};
    QTest::newRow("RSA PKCS#1 v1.5") << "RSA Encrypt" << QJsonObject {{"padding", "PKCS#1 v1.5"}}
                                     << L {"Padding"} << L {"OAEP digest", "Digest"};
    QTest::newRow("RSA no padding") << "RSA Decrypt" << QJsonObject {{"padding", "None"}} << L {"Padding"}
                                    << L {"OAEP digest", "Digest"};
    // RFC 5869 §2.2: extract alone outputs the PRK, one hash length.
    QTest::newRow("HKDF extract only")
        << "HKDF" << QJsonObject {{"mode", "EXTRACT_ONLY"}} << L {"Digest", "Mode"} << L {"Length"};
    QTest::newRow("HKDF") << "HKDF" << QJsonObject {{"mode", "EXTRACT_AND_EXPAND"}} << L {"Mode", "Length"}
                          << L {};
}

void TestInfoPanel::settingsListOnlyWhatApplies()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, options);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    Canvas canvas;
    NodeItem *element = canvas.add(type, options);
    QVERIFY(element);
    canvas.select({element});
    const QString html = canvas.panel.pageHtml();
    const qsizetype start = html.indexOf(QStringLiteral("<h3>SETTINGS</h3>"));
    QVERIFY(start >= 0);
    const QString settings = html.mid(start, html.indexOf(QStringLiteral("</table>"), start) - start);
    const auto row
        = [](const QString &label) { return QStringLiteral("<td class='muted'>%1</td>").arg(label); };
    for (const QString &label : present)
        QVERIFY2(settings.contains(row(label)),
                 qPrintable(label + QStringLiteral(" missing from: ") + settings));
    for (const QString &label : absent)
        QVERIFY2(!settings.contains(row(label)),
                 qPrintable(label + QStringLiteral(" found in: ") + settings));
}

void TestInfoPanel::inputChecksBeyondCiphers_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("source"); // hex digits of the source
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("warning"); // "" for none
    const QString key32 = QString(64, QLatin1Char('a'));
    // RFC 5869 §2.2/§2.3: the salt is read by extract only, the info by expand only.
    QTest::newRow("HKDF expand-only salt") << "HKDF" << QJsonObject {{"mode", "EXPAND_ONLY"}} << 1 << "0011"
                                           << "not used with these settings"
                                           << "Connected, but ignored with the current settings.";
    QTest::newRow("HKDF extract-only info") << "HKDF" << QJsonObject {{"mode", "EXTRACT_ONLY"}} << 2 << "0011"
                                            << "not used with these settings"
                                            << "Connected, but ignored with the current settings.";
    QTest::newRow("HKDF extract-only salt")
        << "HKDF" << QJsonObject {{"mode", "EXTRACT_ONLY"}} << 1 << "0011" << "optional" << "";
    // A PRK shorter than the hash (RFC 5869 §2.3).
    QTest::newRow("HKDF short PRK") << "HKDF" << QJsonObject {{"mode", "EXPAND_ONLY"}, {"digest", "SHA2-256"}}
                                    << 0 << key32.left(32) << "required"
                                    << "This value has 16 bytes, but at least 32 are needed here.";
    QTest::newRow("HKDF full PRK") << "HKDF" << QJsonObject {{"mode", "EXPAND_ONLY"}, {"digest", "SHA2-256"}}
                                   << 0 << key32 << "required" << "";
    QTest::newRow("HKDF 1-byte PRK") << "HKDF"
                                     << QJsonObject {{"mode", "EXPAND_ONLY"}, {"digest", "SHA2-256"}} << 0
                                     << "00" << "required"
                                     << "This value has 1 byte, but at least 32 are needed here.";
    // RFC 2104 §3: an HMAC key shorter than the digest length L is strongly discouraged.
    QTest::newRow("HMAC-SHA2-256 6-byte key")
        << "HMAC" << QJsonObject {{"digest", "SHA2-256"}} << 0 << "000102030405" << "required"
        << "This value has 6 bytes, but at least 32 are needed here.";
    QTest::newRow("HMAC-SHA2-512 32-byte key")
        << "HMAC" << QJsonObject {{"digest", "SHA2-512"}} << 0 << key32 << "required"
        << "This value has 32 bytes, but at least 64 are needed here.";
    QTest::newRow("HMAC-SHA1 20-byte key")
        << "HMAC" << QJsonObject {{"digest", "SHA1"}} << 0 << key32.left(40) << "required" << "";
    QTest::newRow("HMAC-SHA2-256 32-byte key")
        << "HMAC" << QJsonObject {{"digest", "SHA2-256"}} << 0 << key32 << "required" << "";
    // RFC 7693 §2.1: BLAKE2s keys end at 32 bytes, personalization at 8.
    QTest::newRow("BLAKE2s 33-byte key") << "BLAKE2SMAC" << QJsonObject() << 0 << key32 + "00" << "required"
                                         << "This value has 33 bytes, but at most 32 are allowed here.";
    QTest::newRow("BLAKE2s 32-byte key") << "BLAKE2SMAC" << QJsonObject() << 0 << key32 << "required" << "";
    QTest::newRow("BLAKE2s 9-byte personalization")
        << "BLAKE2SMAC" << QJsonObject() << 2 << "000102030405060708" << "optional"
        << "This value has 9 bytes, but at most 8 are allowed here.";
}

void TestInfoPanel::inputChecksBeyondCiphers()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, options);
    QFETCH(int, port);
    QFETCH(QString, source);
    QFETCH(QString, status);
    QFETCH(QString, warning);
    Canvas canvas;
    NodeItem *element = canvas.add(type, options);
    NodeItem *hex = canvas.add(QStringLiteral("HexSource"), {{"hexdata", source}});
    QVERIFY(canvas.scene.connectPorts(hex, 0, element, port));
    canvas.select({element});
    const QString card
        = portCard(canvas.panel.pageHtml(), element->model()->portLabel(graph::PortType::In, port));
    QVERIFY(!card.isEmpty());
    QVERIFY2(card.contains(QStringLiteral("style='font-size:11px;'>%1").arg(status)), qPrintable(card));
    if (warning.isEmpty())
        QVERIFY2(!card.contains(QStringLiteral("\u26a0")), qPrintable(card));
    else
        QVERIFY2(card.contains(QStringLiteral("\u26a0 ") + warning), qPrintable(card));
}

void TestInfoPanel::connectedKeySizeIsRated_data()
{
    QTest::addColumn<QString>("keyType");
    QTest::addColumn<bool>("insecure");
    // The key pair page's own rule: 1024-bit RSA (≈ 80-bit security) is Insecure.
    QTest::newRow("RSA 1024") << "RSA 1024" << true;
    QTest::newRow("RSA 2048") << "RSA 2048" << false;
}

void TestInfoPanel::connectedKeySizeIsRated()
{
    QFETCH(QString, keyType);
    QFETCH(bool, insecure);
    Canvas canvas;
    NodeItem *pair = canvas.add(QStringLiteral("RSA Key Pair"), {{"type", keyType}});
    NodeItem *sign = canvas.add(QStringLiteral("RSA Sign"), {{"digest", "SHA2-256"}});
    QVERIFY(pair && sign);
    canvas.select({sign});
    const QString unconnected = canvas.panel.pageHtml();
    QVERIFY(!unconnected.contains(QStringLiteral("The connected key")));
    QVERIFY(canvas.scene.connectPorts(pair, 0, sign, 0));
    QTRY_VERIFY(canvas.panel.pageHtml() != unconnected);
    const QString note = QStringLiteral("The connected key is 1024-bit RSA (\u2248 80-bit security)");
    QCOMPARE(canvas.panel.pageHtml().contains(note), insecure);
    QCOMPARE(canvas.panel.pageHtml().contains(QStringLiteral("Secure with \u2265 2048-bit keys")), !insecure);
}

void TestInfoPanel::connectedMacKeyIsRated_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("insecure");
    // SP 800-131A Rev. 2 Table 9: MAC keys under 112 bits are disallowed for making tags.
    QTest::newRow("HMAC 6-byte key") << "HMAC" << "000102030405" << true;
    QTest::newRow("HMAC 13-byte key") << "HMAC" << "000102030405060708090a0b0c" << true;
    QTest::newRow("HMAC 14-byte key") << "HMAC" << "000102030405060708090a0b0c0d" << false;
    QTest::newRow("KMAC-128 8-byte key") << "KMAC-128" << "0001020304050607" << true;
    QTest::newRow("KMAC-128 16-byte key") << "KMAC-128" << "000102030405060708090a0b0c0d0e0f" << false;
}

void TestInfoPanel::connectedMacKeyIsRated()
{
    QFETCH(QString, type);
    QFETCH(QString, key);
    QFETCH(bool, insecure);
    Canvas canvas;
    NodeItem *mac = canvas.add(type, {});
    NodeItem *hex = canvas.add(QStringLiteral("HexSource"), {{"hexdata", key}});
    NodeItem *text = canvas.add(QStringLiteral("Text Source"), {{"text", "message"}});
    QVERIFY(mac && hex && text);
    QVERIFY(canvas.scene.connectPorts(hex, 0, mac, 0));
    QVERIFY(canvas.scene.connectPorts(text, 0, mac, 1));
    canvas.select({mac});
    QTRY_VERIFY(canvas.panel.pageHtml().contains(QStringLiteral("MAC")));
    const QString page = canvas.panel.pageHtml();
    QCOMPARE(page.contains(QStringLiteral("The connected key has")), insecure);
    QCOMPARE(page.contains(QStringLiteral("Insecure")), insecure);
}

void TestInfoPanel::fixedNonceIsWarned_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("source"); // what feeds the IV
    QTest::addColumn<int>("ivBytes");
    QTest::addColumn<bool>("warned");
    const QJsonObject gcm {{"cipher", "AES-128-GCM"}};
    // The modes whose nonce or counter block must never repeat under one key (NIST SP 800-38D §8,
    // SP 800-38C, RFC 7253, RFC 8439 §2.8, SP 800-38A App. B): a fixed value repeats on every run.
    QTest::newRow("GCM from a Hex Source") << "AES Encrypt" << gcm << "HexSource" << 12 << true;
    QTest::newRow("GCM from a Text Source") << "AES Encrypt" << gcm << "Text Source" << 12 << true;
    QTest::newRow("GCM from Random Bytes") << "AES Encrypt" << gcm << "Random Bytes" << 12 << false;
    QTest::newRow("GCM decryption") << "AES Decrypt" << gcm << "HexSource" << 12 << true;
    QTest::newRow("CCM") << "AES Encrypt" << QJsonObject {{"cipher", "AES-128-CCM"}} << "HexSource" << 12
                         << true;
    QTest::newRow("OCB") << "AES Encrypt" << QJsonObject {{"cipher", "AES-128-OCB"}} << "HexSource" << 12
                         << true;
    QTest::newRow("CTR") << "AES Encrypt" << QJsonObject {{"cipher", "AES-128-CTR"}} << "HexSource" << 16
                         << true;
    QTest::newRow("ChaCha20-Poly1305")
        << "ChaCha20 Encrypt" << QJsonObject {{"cipher", "ChaCha20-Poly1305"}} << "HexSource" << 12 << true;
    QTest::newRow("GMAC") << "GMAC" << QJsonObject {{"cipher", "AES-128-GCM"}} << "HexSource" << 12 << true;
    // CBC needs an unpredictable IV, which its own card says; the reuse warning is for nonces.
    QTest::newRow("CBC") << "AES Encrypt" << QJsonObject {{"cipher", "AES-128-CBC"}} << "HexSource" << 16
                         << false;
}

void TestInfoPanel::fixedNonceIsWarned()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, options);
    QFETCH(QString, source);
    QFETCH(int, ivBytes);
    QFETCH(bool, warned);
    Canvas canvas;
    NodeItem *element = canvas.add(type, options);
    QJsonObject sourceOptions;
    if (source == QLatin1String("HexSource"))
        sourceOptions = {{"hexdata", QString(ivBytes * 2, QLatin1Char('a'))}};
    else if (source == QLatin1String("Text Source"))
        sourceOptions = {{"text", QString(ivBytes, QLatin1Char('n'))}};
    else
        sourceOptions = {{"length", ivBytes}};
    NodeItem *iv = canvas.add(source, sourceOptions);
    QVERIFY(element && iv);
    int ivPort = -1;
    for (int i = 0; i < int(element->model()->portCount(graph::PortType::In)); ++i) {
        if (element->model()->portLabel(graph::PortType::In, i) == QLatin1String("IV"))
            ivPort = i;
    }
    QVERIFY(ivPort >= 0);
    QVERIFY(canvas.scene.connectPorts(iv, 0, element, ivPort));
    canvas.select({element});
    const QString card = portCard(canvas.panel.pageHtml(), QStringLiteral("IV"));
    QVERIFY(!card.isEmpty());
    QCOMPARE(card.contains(QStringLiteral("This value is fixed")), warned);
    if (warned)
        QVERIFY2(card.contains(source == QLatin1String("Text Source") ? QStringLiteral("from a Text Source")
                                                                      : QStringLiteral("from a Hex Source")),
                 qPrintable(card));
}

// Whatever makes an element fail, its page shows the error and no rating.
void TestInfoPanel::failingElementIsUnrated()
{
    Canvas canvas;
    NodeItem *cipher = canvas.add(QStringLiteral("AES Encrypt"), {{"cipher", "AES-128-GCM"}});
    NodeItem *key = canvas.add(QStringLiteral("HexSource"), {{"hexdata", "00112233"}});
    NodeItem *text = canvas.add(QStringLiteral("Text Source"), {{"text", "message"}});
    NodeItem *iv = canvas.add(QStringLiteral("Random Bytes"), {{"length", 12}});
    QVERIFY(canvas.scene.connectPorts(text, 0, cipher, 0));
    QVERIFY(canvas.scene.connectPorts(key, 0, cipher, 1));
    QVERIFY(canvas.scene.connectPorts(iv, 0, cipher, 2));
    canvas.select({cipher});
    QCOMPARE(cipher->model()->status(), int(graph::NodeModel::Error));
    QCOMPARE(canvas.panel.nodeDoc(cipher).rating, SecurityRating::None);
    const QString page = canvas.panel.pageHtml();
    QVERIFY(page.contains(QStringLiteral("Error:")));
    for (const char *label : {"\u2714 Recommended", "\u26a0 Use with care", "\u2716 Insecure"})
        QVERIFY2(!page.contains(QString::fromUtf8(label) + QStringLiteral("</b>")), label);
    // The same element with a key it takes is rated again.
    settle(canvas.scene, [&] {
        key->model()->restore(
            {{"name", "HexSource"}, {"options", QJsonObject {{"hexdata", QString(32, 'a')}}}});
    });
    QCOMPARE(cipher->model()->status(), int(graph::NodeModel::Ok));
    QCOMPARE(canvas.panel.nodeDoc(cipher).rating, SecurityRating::Recommended);
}

void TestInfoPanel::valuesUseTheFixedFont()
{
    Canvas canvas;
    // The setting reads "aabbccdd", the value's preview "AABBCCDD".
    NodeItem *hex = canvas.add(QStringLiteral("HexSource"), {{"hexdata", "aabbccdd"}});
    canvas.select({hex});
    const QFontInfo fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QVERIFY(fixed.fixedPitch());
    // The value's digits are laid out in the system's fixed-width font, the text around them not.
    QTextDocument *document = canvas.panel.textBrowser()->document();
    int values = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QFontInfo shown(fragment.charFormat().font());
            if (fragment.text().contains(QStringLiteral("AABBCCDD"))) {
                QVERIFY2(shown.fixedPitch(), qPrintable(shown.family()));
                QCOMPARE(shown.family(), fixed.family());
                ++values;
            } else if (fragment.text().contains(QStringLiteral("Provides bytes"))) {
                QVERIFY(shown.family() != fixed.family());
            }
        }
    }
    QCOMPARE(values, 1);
}

void TestInfoPanel::previewsChooseTextOrHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short text") << "Hello"
                                << "<span class='value'>\u201cHello\u201d</span>";
    QTest::newRow("150 bytes") << QString(
        150, 'a') << QStringLiteral("<span class='value'>\u201c%1\u2026\u201d</span>").arg(QString(120, 'a'));
    QTest::newRow("250 bytes") << QString(250, 'a') << "<span class='value'>61616161";
    QTest::newRow("right-to-left override") << QStringLiteral("invoice\u202egpj.exe") << "6E766F696365E280";
    QTest::newRow("empty") << ""
                           << "<span class='muted'>empty</span>";
}

void TestInfoPanel::previewsChooseTextOrHex()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    Canvas canvas;
    NodeItem *source = canvas.add(QStringLiteral("Text Source"), {{"text", text}});
    canvas.select({source});
    QVERIFY2(canvas.panel.pageHtml().contains(shown), qPrintable(canvas.panel.pageHtml()));
}

void TestInfoPanel::markupStaysText()
{
    Canvas canvas;
    const QString hostile
        = QStringLiteral("<img src=\"file:///etc/passwd\"><a href=\"https://example.org/\">link</a> "
                         "%1%2&amp;");
    NodeItem *source = canvas.add(QStringLiteral("Text Source"), {{"text", hostile}});
    NodeItem *digest = canvas.add(QStringLiteral("SHA2-256"));
    canvas.scene.connectPorts(source, 0, digest, 0);
    for (NodeItem *node : {source, digest}) {
        canvas.select({node});
        // The text shows as typed, in the value preview and in the settings.
        QVERIFY2(canvas.text().contains(QStringLiteral("\u201c") + hostile + QStringLiteral("\u201d")),
                 qPrintable(canvas.text()));
        QTextDocument *document = canvas.panel.textBrowser()->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                QVERIFY2(!format.isImageFormat(), qPrintable(it.fragment().text()));
                QVERIFY2(!format.isAnchor(), qPrintable(it.fragment().text()));
            }
        }
    }
}

void TestInfoPanel::largeValuesKeepThePageSmall()
{
    Canvas canvas;
    const QString big(1 << 20, QLatin1Char('x'));
    NodeItem *source = canvas.add(QStringLiteral("Text Source"), {{"text", big}});
    QCOMPARE(source->model()->output(0)->size(), qsizetype(1 << 20));
    canvas.select({source});
    const QString html = canvas.panel.pageHtml();
    QVERIFY2(html.size() < 8000, qPrintable(QString::number(html.size())));
    QVERIFY(html.contains(QStringLiteral("<span class='muted'>1048576 bytes</span>")));
    QVERIFY(html.contains(QStringLiteral("\u2026 (1048576 bytes)</td>")));
}

void TestInfoPanel::longTextOptionsShowTheirFullLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // the start of the settings row's value
    const QString euro(2000, QChar(0x20AC)); // 3 bytes each in UTF-8
    const QString emoji = QString::fromUcs4(U"\U0001F511").repeated(1000); // 4 bytes each
    QTest::newRow("ASCII, 3 MB") << QString(3 << 20, QLatin1Char('x')) << QString(120, QLatin1Char('x'));
    QTest::newRow("three-byte characters") << euro << euro.left(40);
    QTest::newRow("surrogate pairs") << emoji << emoji.left(60);
    QTest::newRow("just fits") << QString(120, QLatin1Char('y')) << QString(120, QLatin1Char('y'));
    QTest::newRow("one byte over") << QString(121, QLatin1Char('z')) << QString(120, QLatin1Char('z'));
}

// The settings show the start of a long text and its length in UTF-8 bytes, read without
// copying the text on every refresh.
void TestInfoPanel::longTextOptionsShowTheirFullLength()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    Canvas canvas;
    NodeItem *source = canvas.add(QStringLiteral("Text Source"), {{"text", text}});
    canvas.select({source});
    const qsizetype bytes = text.toUtf8().size();
    const QString row = bytes > 120 ? shown + QStringLiteral("\u2026 (%1 bytes)</td>").arg(bytes)
                                    : shown + QStringLiteral("</td>");
    QVERIFY2(canvas.panel.pageHtml().contains(QStringLiteral("<td>") + row),
             qPrintable(canvas.panel.pageHtml().right(600)));
}

void TestInfoPanel::paletteEntryPage()
{
    Canvas canvas;
    canvas.panel.showModel(QStringLiteral("PBKDF2"));
    const QString html = canvas.panel.pageHtml();
    // The type's defaults: 10000 iterations, rated with care.
    QVERIFY(html.contains(QStringLiteral("iterating HMAC-SHA2-256 10000 times")));
    QVERIFY(html.contains(QStringLiteral("Use with care")));
    QVERIFY(!html.contains(QStringLiteral("SETTINGS")));
    QVERIFY(!html.contains(QStringLiteral("Waiting:")));
    QVERIFY(!html.contains(QStringLiteral("not connected")));
    QVERIFY(
        html.contains(QStringLiteral("style='font-size:11px;'>required \u00b7 \u2265 16 bytes recommended")));
    QVERIFY(html.endsWith(QStringLiteral("<p class='muted' style='margin-top:14px;'>") + addHint
                          + QStringLiteral("</p>")));

    canvas.panel.showModel(QStringLiteral("No Such Element"));
    QVERIFY(canvas.panel.pageHtml().isEmpty());
}

void TestInfoPanel::palettePageIsBuiltOncePerType()
{
    // A registry in front of the catalogue counts the elements it builds and the key pairs
    // among them that hold a generated key.
    struct Counts
    {
        QHash<QString, int> built;
        int keysGenerated = 0;
    };
    auto counts = std::make_shared<Counts>();
    auto counting = std::make_shared<graph::ModelRegistry>();
    const std::shared_ptr<graph::ModelRegistry> real = catalogue();
    for (const QString &name :
         {QStringLiteral("RSA Key Pair"), QStringLiteral("AES Encrypt"), QStringLiteral("Text Source")}) {
        counting->registerModel(real->category(name), [real, name, counts] {
            std::unique_ptr<graph::NodeModel> model = real->create(name);
            counts->built[name] += 1;
            if (name.endsWith(QLatin1String("Key Pair")) && model->output(0))
                counts->keysGenerated += 1;
            return model;
        });
    }
    *counts = Counts();

    Canvas canvas(counting);
    canvas.panel.showModel(QStringLiteral("RSA Key Pair"));
    QVERIFY(canvas.text().contains(QStringLiteral("Generates a fresh RSA 2048 key pair")));
    QCOMPARE(counts->built.value(QStringLiteral("RSA Key Pair")), 1);
    QCOMPARE(counts->keysGenerated, 0);
    QCOMPARE(canvas.panel.typePagesBuilt(), 1);

    // Clicking again, elsewhere and back builds nothing new.
    canvas.panel.showModel(QStringLiteral("RSA Key Pair"));
    canvas.panel.showModel(QStringLiteral("AES Encrypt"));
    canvas.panel.showModel(QStringLiteral("RSA Key Pair"));
    QCOMPARE(counts->built.value(QStringLiteral("RSA Key Pair")), 1);
    QCOMPARE(counts->built.value(QStringLiteral("AES Encrypt")), 1);
    QCOMPARE(canvas.panel.typePagesBuilt(), 2);

    // Twenty canvas edits while the page is shown leave it alone.
    NodeItem *text = canvas.add(QStringLiteral("Text Source"));
    const int textBuilt = counts->built.value(QStringLiteral("Text Source"));
    QSignalSpy contents(canvas.panel.textBrowser()->document(), &QTextDocument::contentsChanged);
    for (int edit = 0; edit < 20; ++edit) {
        settle(canvas.scene, [&] {
            text->model()->restore(QJsonObject {{"name", "Text Source"},
                                                {"options", QJsonObject {{"text", QString::number(edit)}}}});
        });
    }
    QCOMPARE(counts->built.value(QStringLiteral("RSA Key Pair")), 1);
    QCOMPARE(counts->built.value(QStringLiteral("Text Source")), textBuilt);
    QCOMPARE(counts->keysGenerated, 0);
    QCOMPARE(canvas.panel.typePagesBuilt(), 2);
    QCOMPARE(contents.count(), 0);
    QVERIFY(canvas.text().contains(QStringLiteral("Generates a fresh RSA 2048 key pair")));
}

void TestInfoPanel::waitsWhileHidden()
{
    Canvas canvas;
    NodeItem *source = canvas.add(QStringLiteral("Text Source"), {{"text", "first"}});
    canvas.select({source});
    QVERIFY(canvas.text().contains(QStringLiteral("\u201cfirst\u201d")));

    // A collapsed dock hides the panel: the bursts of edits pass without a page.
    canvas.panel.hide();
    QSignalSpy contents(canvas.panel.textBrowser()->document(), &QTextDocument::contentsChanged);
    settle(canvas.scene, [&] {
        source->model()->restore(
            QJsonObject {{"name", "Text Source"}, {"options", QJsonObject {{"text", "second"}}}});
    });
    canvas.panel.showModel(QStringLiteral("AES Encrypt"));
    canvas.select({source});
    QCOMPARE(contents.count(), 0);

    // Shown again, it catches up at once.
    canvas.panel.show();
    QVERIFY(canvas.text().contains(QStringLiteral("\u201csecond\u201d")));
}

void TestInfoPanel::keepsTheScrollPosition()
{
    Canvas canvas;
    canvas.panel.resize(300, 240);
    NodeItem *key
        = canvas.add(QStringLiteral("HexSource"), {{"hexdata", "00112233445566778899aabbccddeeff"}});
    NodeItem *cipher = canvas.add(QStringLiteral("AES Decrypt"), {{"cipher", "AES-128-GCM"}});
    NodeItem *other = canvas.add(QStringLiteral("AES Encrypt"), {{"cipher", "AES-128-GCM"}});
    canvas.scene.connectPorts(key, 0, cipher, 1);
    canvas.select({cipher});
    QScrollBar *bar = canvas.panel.textBrowser()->verticalScrollBar();
    QVERIFY2(bar->maximum() > 400, qPrintable(QString::number(bar->maximum())));
    bar->setValue(350);

    // An edit that changes the page keeps the reader where they were.
    const QString before = canvas.panel.pageHtml();
    settle(canvas.scene, [&] {
        key->model()->restore(
            QJsonObject {{"name", "HexSource"}, {"options", QJsonObject {{"hexdata", "ff"}}}});
    });
    QVERIFY(canvas.panel.pageHtml() != before);
    QCOMPARE(bar->value(), 350);

    // So does another element's page.
    canvas.select({other});
    QCOMPARE(bar->value(), 350);
}

TEMBRIX_TEST(TestInfoPanel)

#include "tst_infopanel.moc"

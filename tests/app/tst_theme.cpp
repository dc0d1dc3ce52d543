/*
 * Pins down the look of the panels: the colour and badge each category name gets, the shared style
 * sheet, the widgets the factory functions build and a few text constants. QtTest runs
 * categories() and constants() once per row added by the _data() slot of the same name, and the
 * QFETCH names there must match the column names. The expected values are written out in full, so
 * a deliberate change of the theme has to be repeated here. The checks share no state, and
 * QTEST_MAIN supplies the application object that the widgets need.
 */
#include "app/Constants.h"
#include "app/PanelTheme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <memory>

class TestTheme : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void categories_data();
    void categories();
    void tableOrder();
    void styleSheet();
    void titleBar();
    void tabAndButton();
    void constants_data();
    void constants();
};

void TestTheme::categories_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("badge");

    QTest::newRow("Sources") << "Sources" << "#4caf50" << "IN";
    QTest::newRow("Display") << "Display" << "#26a69a" << "OUT";
    QTest::newRow("Encoding") << "Encoding" << "#78909c" << "64";
    QTest::newRow("Logic") << "Logic" << "#fdd835" << "IF";
    QTest::newRow("Hash") << "Hash" << "#ab47bc" << "#";
    QTest::newRow("Symmetric Ciphers") << "Symmetric Ciphers" << "#428bf5" << "AES";
    QTest::newRow("MAC") << "MAC" << "#5c6bc0" << "MAC";
    QTest::newRow("KDF") << "KDF" << "#ff9800" << "KDF";
    QTest::newRow("RSA") << "RSA" << "#e53935" << "RSA";
    QTest::newRow("ECC") << "ECC" << "#00acc1" << "EC";
    QTest::newRow("Diffie-Hellman") << "Diffie-Hellman" << "#9e9d24" << "DH";
    QTest::newRow("Post-Quantum") << "Post-Quantum" << "#d81b60" << "PQ";
    QTest::newRow("Key Tools") << "Key Tools" << "#8d6e63" << "KEY";
    // The lookup takes the name as a whole and minds case. A name outside the table gets the grey
    // #757575 and its first two characters in capitals as a badge, so this path gives "SY"
    // although it starts with a known category.
    QTest::newRow("whole path is unknown") << "Symmetric Ciphers/AES" << "#757575" << "SY";
    QTest::newRow("case-sensitive") << "hash" << "#757575" << "HA";
    QTest::newRow("one character") << "x" << "#757575" << "X";
    // With no character to take, the badge stays empty, while the colour is still the grey.
    QTest::newRow("empty") << "" << "#757575" << "";
}

void TestTheme::categories()
{
    QFETCH(QString, name);
    QFETCH(QString, color);
    QFETCH(QString, badge);

    const CategoryStyle style = categoryStyle(name);
    // Holds for the unknown names too: the style carries the name asked for, not one of a shared
    // fallback entry.
    QCOMPARE(style.name, name);
    QCOMPARE(style.color.name(), color);
    // QColor::name() leaves the alpha out, so the comparison above would also pass for a
    // translucent colour.
    QCOMPARE(style.color.alpha(), 255);
    QCOMPARE(style.badge, badge);
}

void TestTheme::tableOrder()
{
    const QList<CategoryStyle> &styles = categoryStyles();
    // The 13 entries are the first 13 rows of categories_data(), and the positions checked below
    // follow the same order.
    QCOMPARE(styles.size(), 13);
    QCOMPARE(styles.constFirst().name, QStringLiteral("Sources"));
    QCOMPARE(styles.at(5).name, QStringLiteral("Symmetric Ciphers"));
    QCOMPARE(styles.constLast().name, QStringLiteral("Key Tools"));
    // Equal addresses show that each call hands out the same list, not a fresh copy.
    QCOMPARE(&categoryStyles(), &styles);
}

void TestTheme::styleSheet()
{
    const QString &sheet = panelStyleSheet();
    QCOMPARE(&panelStyleSheet(), &sheet);
    // The exact length catches edits between the three passages quoted below, as long as they
    // change the size. It has to be adjusted with the sheet.
    QCOMPARE(sheet.size(), 2111);
    QVERIFY(sheet.startsWith(QStringLiteral("\n#NodePalette, #CodePanel {\n  background: #323232;\n}\n")));
    QVERIFY(sheet.contains(QStringLiteral("QPushButton[panelTab=\"true\"]:checked {\n  background: #323232;\n"
                                          "  color: #e6e6e6;\n}\n")));
    QVERIFY(sheet.endsWith(QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page {\n  background: none;\n}\n")));
}

void TestTheme::titleBar()
{
    std::unique_ptr<QWidget> bar(makePanelTitleBar());
    // Without a parent nothing else deletes the bar, so the unique_ptr may own it.
    QVERIFY(!bar->parent());
    QCOMPARE(bar->objectName(), QStringLiteral("panelTitleBar"));
    // A plain QWidget paints the background given by a style sheet only with this attribute set.
    QVERIFY(bar->testAttribute(Qt::WA_StyledBackground));
    QCOMPARE(bar->styleSheet(), panelStyleSheet());
    auto *layout = qobject_cast<QHBoxLayout *>(bar->layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(6, 4, 6, 0));
    QCOMPARE(layout->spacing(), 2);
    QCOMPARE(layout->count(), 1);
    QVERIFY(layout->itemAt(0)->spacerItem());
}

void TestTheme::tabAndButton()
{
    std::unique_ptr<QPushButton> tab(makePanelTab(QStringLiteral("Info")));
    QCOMPARE(tab->text(), QStringLiteral("Info"));
    QCOMPARE(tab->property("panelTab").toBool(), true);
    QVERIFY(tab->isCheckable());
    QCOMPARE(tab->focusPolicy(), Qt::NoFocus);
    QCOMPARE(tab->cursor().shape(), Qt::PointingHandCursor);

    std::unique_ptr<QPushButton> plain(makePanelButton(QStringLiteral("Copy"), QString()));
    QCOMPARE(plain->property("panelButton").toBool(), true);
    QVERIFY(!plain->isCheckable());
    QCOMPARE(plain->toolTip(), QString());
    // Compared with a fresh button because the default comes from the style and differs between
    // platforms.
    QCOMPARE(plain->focusPolicy(), QPushButton().focusPolicy());
    std::unique_ptr<QPushButton> tipped(makePanelButton(QStringLiteral("Save"), QStringLiteral("Save the code")));
    QCOMPARE(tipped->toolTip(), QStringLiteral("Save the code"));
}

void TestTheme::constants_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nodeMimeType") << nodeMimeType << "application/x-tembrix-node";
    QTest::newRow("defaultDigestName") << defaultDigestName << "SHA2-256";
    QTest::newRow("compareBytesCaption") << compareBytesCaption << "Bytes (lexicographic)";
    QTest::newRow("compareNumberCaption") << compareNumberCaption << "Unsigned number (big-endian)";
}

void TestTheme::constants()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(value, expected);
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"

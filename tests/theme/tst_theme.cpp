#include "support/TestRegistry.h"
#include "theme/Constants.h"
#include "theme/PanelTheme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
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
    void styleSheetLooks_data();
    void styleSheetLooks();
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

    QTest::newRow("Sources") << "Sources"
                             << "#4caf50"
                             << "IN";
    QTest::newRow("Display") << "Display"
                             << "#26a69a"
                             << "OUT";
    QTest::newRow("Encoding") << "Encoding"
                              << "#78909c"
                              << "64";
    QTest::newRow("Logic") << "Logic"
                           << "#fdd835"
                           << "IF";
    QTest::newRow("Hash") << "Hash"
                          << "#ab47bc"
                          << "#";
    QTest::newRow("Symmetric Ciphers") << "Symmetric Ciphers"
                                       << "#428bf5"
                                       << "AES";
    QTest::newRow("MAC") << "MAC"
                         << "#5c6bc0"
                         << "MAC";
    QTest::newRow("KDF") << "KDF"
                         << "#ff9800"
                         << "KDF";
    QTest::newRow("RSA") << "RSA"
                         << "#e53935"
                         << "RSA";
    QTest::newRow("ECC") << "ECC"
                         << "#00acc1"
                         << "EC";
    QTest::newRow("Diffie-Hellman") << "Diffie-Hellman"
                                    << "#9e9d24"
                                    << "DH";
    QTest::newRow("Post-Quantum") << "Post-Quantum"
                                  << "#d81b60"
                                  << "PQ";
    QTest::newRow("Key Tools") << "Key Tools"
                               << "#8d6e63"
                               << "KEY";
    QTest::newRow("whole path is unknown") << "Symmetric Ciphers/AES"
                                           << "#757575"
                                           << "SY";
    QTest::newRow("case-sensitive") << "hash"
                                    << "#757575"
                                    << "HA";
    QTest::newRow("one character") << "x"
                                   << "#757575"
                                   << "X";
    QTest::newRow("empty") << ""
                           << "#757575"
                           << "";
}

void TestTheme::categories()
{
    QFETCH(QString, name);
    QFETCH(QString, color);
    QFETCH(QString, badge);

    const CategoryStyle style = categoryStyle(name);
    QCOMPARE(style.name, name);
    QCOMPARE(style.color.name(), color);
    QCOMPARE(style.color.alpha(), 255);
    QCOMPARE(style.badge, badge);
}

void TestTheme::tableOrder()
{
    const QList<CategoryStyle> &styles = categoryStyles();
    QCOMPARE(styles.size(), 13);
    QCOMPARE(styles.constFirst().name, QStringLiteral("Sources"));
    QCOMPARE(styles.at(5).name, QStringLiteral("Symmetric Ciphers"));
    QCOMPARE(styles.constLast().name, QStringLiteral("Key Tools"));
    QCOMPARE(&categoryStyles(), &styles);
}

void TestTheme::styleSheet()
{
    const QString &sheet = panelStyleSheet();
    QCOMPARE(&panelStyleSheet(), &sheet);
    QVERIFY(sheet.startsWith(QStringLiteral("\n#NodePalette, #CodePanel {\n  background: #323232;\n}\n")));
    QVERIFY(sheet.contains(QStringLiteral("QPushButton[panelTab=\"true\"]:checked {\n  background: #323232;\n"
                                          "  color: #e6e6e6;\n}\n")));
    QVERIFY(sheet.endsWith(
        QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page {\n  background: none;\n}\n")));
}

namespace {

// A panel as the program builds them: a title bar with two tabs, a toolbar button, the
// search field, a segmented switch, a scroll bar and the hint line, drawn three times larger.
struct Panel
{
    QWidget panel;
    QWidget *bar = makePanelTitleBar();
    QPushButton *tab = makePanelTab(QStringLiteral("Elements"));
    QPushButton *checkedTab = makePanelTab(QStringLiteral("Info"));
    QPushButton *button = makePanelButton(QStringLiteral("Copy"), QString());
    QLineEdit *search = new QLineEdit(QStringLiteral("Hash"));
    QPushButton *left = new QPushButton(QStringLiteral("C++"));
    QPushButton *right = new QPushButton(QStringLiteral("Python"));
    QScrollBar *scroll = new QScrollBar(Qt::Vertical);
    QLabel *hint = new QLabel(QStringLiteral("Drag onto the model"));
    QImage picture;

    Panel()
    {
        panel.setObjectName(QStringLiteral("NodePalette"));
        panel.setAttribute(Qt::WA_StyledBackground, true);
        panel.setStyleSheet(panelStyleSheet());
        checkedTab->setChecked(true);
        auto *tabs = static_cast<QHBoxLayout *>(bar->layout());
        tabs->insertWidget(0, tab, 0, Qt::AlignBottom);
        tabs->insertWidget(1, checkedTab, 0, Qt::AlignBottom);
        search->setObjectName(QStringLiteral("panelSearch"));
        hint->setObjectName(QStringLiteral("panelHint"));
        for (QPushButton *segment : {left, right}) {
            segment->setProperty("segment", true);
            segment->setCheckable(true);
        }
        left->setObjectName(QStringLiteral("segmentLeft"));
        right->setObjectName(QStringLiteral("segmentRight"));
        right->setChecked(true);
        scroll->setRange(0, 1000);
        scroll->setPageStep(100);
        auto *layout = new QVBoxLayout(&panel);
        layout->addWidget(bar);
        layout->addWidget(button, 0, Qt::AlignLeft);
        layout->addWidget(search);
        auto *segments = new QHBoxLayout;
        segments->setSpacing(0);
        segments->addWidget(left);
        segments->addWidget(right);
        segments->addStretch();
        layout->addLayout(segments);
        layout->addWidget(scroll, 0, Qt::AlignLeft);
        layout->addWidget(hint);
        panel.resize(320, 420);
    }

    void draw()
    {
        picture = QImage(panel.size() * 3, QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        QPainter painter(&picture);
        painter.scale(3, 3);
        panel.render(&painter);
    }

    QRect area(QWidget *widget, int inset) const
    {
        const QRect rect(widget->mapTo(&panel, QPoint(0, 0)), widget->size());
        return QRect(rect.topLeft() * 3, rect.size() * 3)
            .adjusted(inset * 3, inset * 3, -inset * 3, -inset * 3);
    }
};

// The commonest colour of an area, and the colour that differs most from it.
std::pair<QColor, QColor> backgroundAndInk(const QImage &picture, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y)];
    }
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background))
            background = it.key();
    }
    auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    QRgb ink = background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (distance(it.key(), background) > distance(ink, background))
            ink = it.key();
    }
    return {QColor(background), QColor(ink)};
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
        && std::abs(a.blue() - b.blue()) <= 8;
}

using Pick = QWidget *(*)(Panel &);

} // namespace

Q_DECLARE_METATYPE(Pick)

void TestTheme::styleSheetLooks_data()
{
    QTest::addColumn<Pick>("pick");
    QTest::addColumn<int>("inset"); // away from borders and rounded corners
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("ink"); // empty: no text to look at

    QTest::newRow("panel") << Pick([](Panel &p) -> QWidget * { return &p.panel; }) << 0 << "#323232"
                           << "";
    QTest::newRow("title bar") << Pick([](Panel &p) { return p.bar; }) << 0 << "#262626"
                               << "";
    QTest::newRow("tab") << Pick([](Panel &p) -> QWidget * { return p.tab; }) << 2 << "#262626"
                         << "#8c8c8c";
    QTest::newRow("checked tab") << Pick([](Panel &p) -> QWidget * { return p.checkedTab; }) << 2 << "#323232"
                                 << "#e6e6e6";
    QTest::newRow("toolbar button") << Pick([](Panel &p) -> QWidget * { return p.button; }) << 2 << "#3a3a3a"
                                    << "#dcdcdc";
    QTest::newRow("search field") << Pick([](Panel &p) -> QWidget * { return p.search; }) << 3 << "#1e1e1e"
                                  << "#e6e6e6";
    QTest::newRow("segment") << Pick([](Panel &p) -> QWidget * { return p.left; }) << 2 << "#1e1e1e"
                             << "#a8a8a8";
    QTest::newRow("checked segment") << Pick([](Panel &p) -> QWidget * { return p.right; }) << 2 << "#2680eb"
                                     << "#ffffff";
    QTest::newRow("hint") << Pick([](Panel &p) -> QWidget * { return p.hint; }) << 2 << "#323232"
                          << "#7c7c7c";
    // A transparent track; the handle is the ink.
    QTest::newRow("scroll bar") << Pick([](Panel &p) -> QWidget * { return p.scroll; }) << 0 << "#323232"
                                << "#555555";
}

void TestTheme::styleSheetLooks()
{
    QFETCH(Pick, pick);
    QFETCH(int, inset);
    QFETCH(QString, background);
    QFETCH(QString, ink);
    Panel panel;
    panel.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.panel));
    panel.draw();
    const auto [seenBackground, seenInk] = backgroundAndInk(panel.picture, panel.area(pick(panel), inset));
    QVERIFY2(near(seenBackground, QColor(background)), qPrintable(seenBackground.name()));
    if (!ink.isEmpty())
        QVERIFY2(near(seenInk, QColor(ink)), qPrintable(seenInk.name()));
    // Scroll bars are 10 pixels thick.
    QCOMPARE(panel.scroll->width(), 10);
}

void TestTheme::titleBar()
{
    std::unique_ptr<QWidget> bar(makePanelTitleBar());
    QVERIFY(!bar->parent());
    QCOMPARE(bar->objectName(), QStringLiteral("panelTitleBar"));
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
    QCOMPARE(plain->focusPolicy(), QPushButton().focusPolicy());
    std::unique_ptr<QPushButton> tipped(
        makePanelButton(QStringLiteral("Save"), QStringLiteral("Save the code")));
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

TEMBRIX_TEST(TestTheme)
#include "tst_theme.moc"

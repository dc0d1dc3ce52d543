// The Info dock's pages on a real X screen (Xvfb), at the narrowest width the dock allows and at
// 260 px, and the whole window on a 1600 × 1000 screen, at the scale the environment sets
// (QT_SCALE_FACTOR=2 runs it at 200 %): no heading, badge or setting value breaks inside a word,
// and the window with its docks fits the screen. The pictures are kept next to the test program.
#include "OnScreenSupport.h"
#include "app/MainWindow.h"
#include "app/PanelDock.h"
#include "app/Startup.h"
#include "elements/model/CryptoModel.h"
#include "graph/GraphScene.h"
#include "graph/GraphView.h"
#include "graph/ModelRegistry.h"
#include "graph/NodeItem.h"
#include "info/InfoPanel.h"
#include "support/TestRegistry.h"
#include "theme/PanelTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QJsonObject>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

namespace {

// Hyphens, slashes and spaces do not count, so a line may end after a hyphen in
// “SLH-DSA-SHAKE-256s” without being reported.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber();
}

// The blocks of the page whose text breaks between two letters or digits, with the place.
QStringList brokenWords(QTextDocument *document, const QSet<QString> &watched)
{
    // Qt lays out a document lazily. Asking for the rectangle of the last block makes it finish,
    // so that the line counts read below are those of the whole page; the rectangle itself is not
    // needed.
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    QStringList broken;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        // A block is checked when its whole trimmed text is watched; the same words inside a
        // longer paragraph are passed over.
        if (!watched.contains(text.trimmed()))
            continue;
        const QTextLayout *layout = block.layout();
        // Starts at the second line, because a break lies where a line begins. “SHA2-512/224”
        // broken before “224” passes, as a slash comes first; broken one digit later it is
        // reported as “SHA2-512/2 / 24”.
        for (int i = 1; layout && i < layout->lineCount(); ++i) {
            const int at = layout->lineAt(i).textStart();
            if (at > 0 && at < text.size() && isWordCharacter(text.at(at - 1))
                && isWordCharacter(text.at(at)))
                broken << text.left(at) + QStringLiteral(" / ") + text.mid(at);
        }
    }
    return broken;
}

// Pictures by scale, so that the run at 200 % keeps its own.
QString shotPath(const QString &name)
{
    // At a scale of 2 the name “window” gives layout-2x-window.png.
    return QStringLiteral(TEMBRIX_ARTIFACT_DIR "/layout-%1x-%2.png")
        .arg(QString::number(qApp->devicePixelRatio()), name);
}

} // namespace

// The tests share one maximized window. The width of the dock and the selection carry over from
// one test to the next, so each test sets the state it depends on.
class TestInfoLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void windowFitsTheScreen();
    void pagesKeepTheirWords_data();
    void pagesKeepTheirWords();

private:
    InfoPanel *panel() const;
    void setDockWidth(int width);

    std::unique_ptr<MainWindow> window;
};

void TestInfoLayout::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip the test functions, so nothing is measured on
    // a platform without real window frames.
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    setUpApplication();
    window = std::make_unique<MainWindow>();
    window->resize(window->screen()->availableGeometry().size());
    QVERIFY(showMaximizedOnScreen(window.get()));
    // Checked once here, because the tests use the result of panel() without testing it for null.
    QVERIFY(panel());
    qInfo("screen %dx%d at %.1f, window %dx%d, minimum %dx%d, info dock %d (minimum %d)",
          window->screen()->availableGeometry().width(), window->screen()->availableGeometry().height(),
          window->devicePixelRatioF(), window->frameGeometry().width(), window->frameGeometry().height(),
          window->minimumSizeHint().width(), window->minimumSizeHint().height(), window->infoDock()->width(),
          window->infoDock()->minimumSizeHint().width());
}

void TestInfoLayout::cleanupTestCase()
{
    // Widgets must be destroyed while the application object exists, so the window is not left to
    // the destructor of the test object.
    window.reset();
}

InfoPanel *TestInfoLayout::panel() const
{
    return window->infoDock()->findChild<InfoPanel *>(QStringLiteral("InfoPanel"));
}

void TestInfoLayout::setDockWidth(int width)
{
    // As wide as asked where the window has the room (at 200 % it may not have 260 px to give).
    const int minimum = window->infoDock()->minimumSizeHint().width();
    // The 0 of the row “narrowest” becomes the dock's minimum here.
    const int wanted = std::max(width, minimum);
    // The size 0 for the elements dock asks it to give up its space; Qt still keeps it at its own
    // minimum.
    window->resizeDocks({window->findChild<PanelDock *>(QStringLiteral("elementsDock")), window->infoDock()},
                        {0, wanted}, Qt::Horizontal);
    // The new width may arrive with a later event, so it is polled. A dock between its minimum and
    // the wanted width counts as reached: with a minimum of 200 and 260 asked for, 240 is
    // accepted, while 270 is not.
    const auto reached = [&] {
        const int shown = window->infoDock()->width();
        return std::abs(shown - wanted) <= 2 || (shown < wanted && shown >= minimum);
    };
    QTRY_VERIFY(reached());
    QVERIFY(window->infoDock()->width() >= minimum);
    QVERIFY(panel()->width() >= InfoPanel::minimumWidth);
}

void TestInfoLayout::windowFitsTheScreen()
{
    const QRect screen = window->screen()->availableGeometry();
    QTRY_VERIFY(window->isVisible());
    // The frame includes the title bar and borders of the window manager, which must fit the
    // screen as well.
    const QRect frame = window->frameGeometry();
    QVERIFY2(screen.contains(frame),
             qPrintable(QStringLiteral("window %1,%2 %3x%4 on a screen of %5x%6")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(screen.width())
                            .arg(screen.height())));
    // A maximized window can be given less than it asks for, so its smallest wanted size is
    // compared separately.
    QVERIFY(window->minimumSizeHint().width() <= screen.width());
    QVERIFY(window->minimumSizeHint().height() <= screen.height());
    // The dock's own coordinates start at 0,0; they are mapped to global ones to be comparable
    // with the screen's rectangle.
    const QRect dock(window->infoDock()->mapToGlobal(QPoint(0, 0)), window->infoDock()->size());
    QVERIFY2(screen.contains(dock), "the Info dock runs off the screen");
    window->graphScene()->clearSelection();
    QTRY_VERIFY(panel()->textBrowser()->toPlainText().contains(QStringLiteral("NOTHING SELECTED")));
    const QStringList broken
        = brokenWords(panel()->textBrowser()->document(), {QStringLiteral("NOTHING SELECTED")});
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral(", "))));
    photographWidget(window.get(), window.get(), shotPath(QStringLiteral("window")));
}

void TestInfoLayout::pagesKeepTheirWords_data()
{
    QTest::addColumn<int>("width"); // 0: the narrowest the dock allows
    // Wider first: a dock narrower than asked is taken as the widest the window can give.
    QTest::newRow("260") << 260;
    QTest::newRow("narrowest") << 0;
}

// Broken words are gathered over the catalogue pages, the placed elements and the empty page and
// checked once at the end, so a failure lists them together.
void TestInfoLayout::pagesKeepTheirWords()
{
    QFETCH(int, width);
    setDockWidth(width);
    const std::shared_ptr<graph::ModelRegistry> registry = window->graphScene()->registry();
    QStringList broken;
    for (const QString &type : registry->names()) {
        panel()->showModel(type);
        std::unique_ptr<graph::NodeModel> model;
        {
            // The guard covers just the creation of the model, which is needed here for its
            // caption.
            const KeyGenerationDeferral noKeys;
            model = registry->create(type);
        }
        // The badge belongs to the top category, the part before the first slash: “A/B” gives “A”.
        const QString top = registry->category(type).section(QLatin1Char('/'), 0, 0);
        QSet<QString> watched {model->caption(), categoryStyle(top).badge};
        for (const QString &word : brokenWords(panel()->textBrowser()->document(), watched))
            broken << type + QStringLiteral(": ") + word;
    }
    panel()->showModel(QStringLiteral("X25519/X448 DHKEM Decapsulate"));
    photographWidget(window.get(), window->infoDock(),
                     shotPath(QStringLiteral("heading-") + QString::fromLatin1(QTest::currentDataTag())));
    // Placed elements with their longest setting values, each page with its settings.
    struct Placed
    {
        const char *type;
        QJsonObject options;
    };
    const QList<Placed> placed = {
        {"SLH-DSA Key Pair", {{"type", "SLH-DSA-SHAKE-256s"}}},
        {"EC Key Pair", {{"type", "brainpoolP512r1"}}},
        {"AES Encrypt", {{"cipher", "AES-256-WRAP-PAD-INV"}}},
        {"RSA Encrypt", {{"padding", "OAEP"}, {"digest", "SHA2-512/256"}}},
        {"HKDF", {{"mode", "EXTRACT_AND_EXPAND"}, {"digest", "SHA2-512/224"}}},
    };
    graph::GraphScene *scene = window->graphScene();
    for (const Placed &element : placed) {
        const auto before = scene->nodes();
        window->graphView()->createNodeAtCenter(QString::fromLatin1(element.type));
        // Waits until the count has grown, so that the last node taken below is the new one and
        // not the one placed before.
        QTRY_COMPARE(scene->nodes().size(), before.size() + 1);
        graph::NodeItem *node = scene->nodes().constLast();
        node->model()->restore(
            QJsonObject {{"name", QString::fromLatin1(element.type)}, {"options", element.options}});
        scene->clearSelection();
        node->setSelected(true);
        QSet<QString> watched {node->model()->caption()};
        // The option values are watched as well as the caption, so a block that consists of such a
        // value must not break inside a word.
        for (auto it = element.options.constBegin(); it != element.options.constEnd(); ++it)
            watched << it.value().toString();
        // The page must show its settings before it is measured, or the values would not be found
        // and nothing would be checked.
        QTRY_VERIFY(panel()->pageHtml().contains(QStringLiteral("SETTINGS")));
        for (const QString &word : brokenWords(panel()->textBrowser()->document(), watched))
            broken << QString::fromLatin1(element.type) + QStringLiteral(": ") + word;
    }
    photographWidget(window.get(), window->infoDock(),
                     shotPath(QStringLiteral("settings-") + QString::fromLatin1(QTest::currentDataTag())));
    // Leaves the selection empty for the next row. The placed elements stay in the scene, which is
    // why the wait above compares with the count before and not with a fixed number.
    scene->clearSelection();
    QTRY_VERIFY(panel()->textBrowser()->toPlainText().contains(QStringLiteral("NOTHING SELECTED")));
    for (const QString &word :
         brokenWords(panel()->textBrowser()->document(), {QStringLiteral("NOTHING SELECTED")}))
        broken << word;
    qInfo("dock %d px: %lld broken", window->infoDock()->width(), qlonglong(broken.size()));
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("; "))));
}

TEMBRIX_TEST(TestInfoLayout)

#include "tst_infolayout.moc"

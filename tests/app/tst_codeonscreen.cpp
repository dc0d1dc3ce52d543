// The Code tab of the running application on a real X screen (Xvfb) for a small model, in
// C++ and in Python. The pictures are kept next to the test program.
#include "OnScreenSupport.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "codegen/CodePanel.h"
#include "graph/GraphScene.h"
#include "graph/NodeItem.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

class TestCodeOnScreen : public QObject
{
    Q_OBJECT
public:
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void codeTab_data();
    void codeTab();

private:
    QImage photograph(const QString &name);
    CodePanel *panel() const;

    std::unique_ptr<MainWindow> window;
};

void TestCodeOnScreen::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    setUpApplication();
    QVERIFY(QSettings().fileName().startsWith(settingsHome()));
    window = std::make_unique<MainWindow>();
    QVERIFY(showMaximizedOnScreen(window.get()));

    // Text → SHA2-256 → HEX Result, and an AES-128-GCM encryption of the same text.
    graph::GraphScene *scene = window->graphScene();
    graph::NodeItem *text = scene->addNode(QStringLiteral("Text Source"), QPointF(0, 0));
    graph::NodeItem *digest = scene->addNode(QStringLiteral("SHA2-256"), QPointF(300, 0));
    graph::NodeItem *shown = scene->addNode(QStringLiteral("HEX Result"), QPointF(600, 0));
    graph::NodeItem *key = scene->addNode(QStringLiteral("HexSource"), QPointF(0, 300));
    graph::NodeItem *aes = scene->addNode(QStringLiteral("AES Encrypt"), QPointF(300, 300));
    key->model()->restore(QJsonObject {
        {"name", "HexSource"}, {"options", QJsonObject {{"hexdata", "000102030405060708090a0b0c0d0e0f"}}}});
    aes->model()->restore(QJsonObject {{"name", "AES Encrypt"},
                                       {"options", QJsonObject {{"cipher", "AES-128-GCM"}}},
                                       {"description", "the note of a cipher"}});
    scene->connectPorts(text, 0, digest, 0);
    scene->connectPorts(digest, 0, shown, 0);
    scene->connectPorts(text, 0, aes, 0);
    scene->connectPorts(key, 0, aes, 1);
    scene->connectPorts(key, 0, aes, 2);

    window->tabGroup()->button(2)->click();
    QTRY_VERIFY(panel() && panel()->isVisible());
}

void TestCodeOnScreen::cleanupTestCase()
{
    window.reset();
}

CodePanel *TestCodeOnScreen::panel() const
{
    return window->pages()->findChild<CodePanel *>(QStringLiteral("CodePanel"));
}

QImage TestCodeOnScreen::photograph(const QString &name)
{
    return photographWidget(window.get(), panel(), QStringLiteral(TEMBRIX_ARTIFACT_DIR "/") + name);
}

void TestCodeOnScreen::codeTab_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("picture");
    QTest::newRow("C++") << "C++"
                         << "bytes sha2_256 = digest("
                         << "code-tab-cpp.png";
    QTest::newRow("Python") << "Python"
                            << "sha2_256 = hashlib.new("
                            << "code-tab-python.png";
}

void TestCodeOnScreen::codeTab()
{
    QFETCH(QString, language);
    QFETCH(QString, variable);
    QFETCH(QString, picture);

    for (QPushButton *button : panel()->findChildren<QPushButton *>()) {
        if (button->text() == language)
            button->click();
    }
    QTRY_VERIFY(panel()->code().contains(variable));
    auto *editor = panel()->findChild<QPlainTextEdit *>(QStringLiteral("codeEditor"));
    // The view opens on the statements of the elements, as far as the scroll range allows.
    const QString code = panel()->code();
    const int graphLine
        = int(QStringView(code).left(code.indexOf(QStringLiteral("The graph, node by node"))).count(u'\n'));
    QScrollBar *vertical = editor->verticalScrollBar();
    QTRY_COMPARE(vertical->value(), std::min(graphLine, vertical->maximum()));
    const QImage shot = photograph(picture);
    QCOMPARE(shot.size(), panel()->size());
    // The editor's background fills most of the page, and the highlighter's colours show on it.
    QVERIFY(pixelsNear(shot, QColor(0x1e, 0x1e, 0x1e), 2) > shot.width() * shot.height() / 2);
    for (const QColor &colour : {QColor(0x56, 0x9c, 0xd6), QColor(0xdc, 0xdc, 0xaa), QColor(0xce, 0x91, 0x78),
                                 QColor(0x6a, 0x99, 0x55)}) {
        const int count = pixelsNear(shot, colour, 24);
        QVERIFY2(count > 20, qPrintable(QStringLiteral("%1: %2 pixels").arg(colour.name()).arg(count)));
    }
    // The checked language segment in the accent colour.
    QVERIFY(pixelsNear(shot, QColor(0x26, 0x80, 0xeb), 6) > 100);
}

TEMBRIX_TEST(TestCodeOnScreen)

#include "tst_codeonscreen.moc"

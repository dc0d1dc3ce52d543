// The Diagram tab of the running application on a real X screen (Xvfb), for a small
// encrypt-then-MAC model built from the real elements. The picture is kept next to the
// test program.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "diagram/DiagramCanvas.h"
#include "diagram/DiagramPanel.h"
#include "graph/GraphScene.h"
#include "graph/NodeItem.h"
#include "support/TestRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QImage>
#include <QJsonObject>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The three kinds of ink the figure uses, counted over a region of the picture.
struct Inks
{
    int paper = 0;
    int ink = 0;
    int other = 0;
};

Inks count(const QImage &image, const QRect &region)
{
    Inks inks;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() > 245)
                ++inks.paper;
            else if (c.lightness() < 90)
                ++inks.ink;
            else
                ++inks.other;
        }
    }
    return inks;
}

} // namespace

class TestDiagramOnScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void encryptThenMac();

private:
    graph::NodeItem *add(const QString &type, const QPointF &at, const QJsonObject &options = {});
    std::unique_ptr<MainWindow> window;
};

void TestDiagramOnScreen::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    setUpApplication();
    window = std::make_unique<MainWindow>();
    window->setGeometry(window->screen()->availableGeometry());
    window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestDiagramOnScreen::cleanupTestCase()
{
    window.reset();
}

graph::NodeItem *TestDiagramOnScreen::add(const QString &type, const QPointF &at, const QJsonObject &options)
{
    graph::NodeItem *item = window->graphScene()->addNode(type, at);
    if (item && !options.isEmpty())
        item->model()->restore(QJsonObject {{"name", type}, {"options", options}});
    return item;
}

void TestDiagramOnScreen::encryptThenMac()
{
    graph::GraphScene *scene = window->graphScene();
    graph::NodeItem *key = add("Random Bytes", {0, 0}, {{"length", 16}});
    graph::NodeItem *message = add("Text Source", {0, 150}, {{"text", "Attack at dawn"}});
    graph::NodeItem *iv = add("Random Bytes", {0, 300}, {{"length", 16}});
    graph::NodeItem *encrypt = add("AES Encrypt", {300, 100}, {{"cipher", "AES-128-CBC"}});
    graph::NodeItem *macKey = add("Random Bytes", {0, 450}, {{"length", 32}});
    graph::NodeItem *mac = add("HMAC", {600, 50}, {{"digest", "SHA2-256"}});
    graph::NodeItem *ciphertext = add("HEX Result", {900, 250});
    graph::NodeItem *tag = add("HEX Result", {900, 50});
    QVERIFY(key && message && iv && encrypt && macKey && mac && ciphertext && tag);
    QVERIFY(scene->connectPorts(key, 0, encrypt, 1));
    QVERIFY(scene->connectPorts(message, 0, encrypt, 0));
    QVERIFY(scene->connectPorts(iv, 0, encrypt, 2));
    QVERIFY(scene->connectPorts(macKey, 0, mac, 0));
    QVERIFY(scene->connectPorts(encrypt, 0, mac, 1));
    QVERIFY(scene->connectPorts(encrypt, 0, ciphertext, 0));
    QVERIFY(scene->connectPorts(mac, 0, tag, 0));

    window->tabGroup()->button(1)->click();
    auto *panel = qobject_cast<DiagramPanel *>(window->pages()->currentWidget());
    QVERIFY(panel);
    QTRY_COMPARE(panel->currentDiagram().nodes.size(), 8);
    QTRY_COMPARE(panel->currentDiagram().edges.size(), 7);
    QTest::qWait(300); // let the window settle before the photograph

    const Diagram &d = panel->currentDiagram();
    QStringList labels;
    for (const DiagramNode &node : d.nodes)
        labels << (node.kind == DiagramNode::Source || node.kind == DiagramNode::Display ? node.valueLabel
                                                                                         : node.symbol);
    QVERIFY2(labels.contains(QStringLiteral("k\u2081 \u2190$ {0,1}\u00B9\u00B2\u2078")),
             qPrintable(labels.join(" | ")));
    QVERIFY2(labels.contains(QStringLiteral("k\u2082 \u2190$ {0,1}\u00B2\u2075\u2076")),
             qPrintable(labels.join(" | ")));
    QVERIFY(labels.contains(QStringLiteral("iv \u2190$ {0,1}\u00B9\u00B2\u2078")));
    QVERIFY(labels.contains(QStringLiteral("m = \u201CAttack at dawn\u201D")));
    QVERIFY(labels.contains(QStringLiteral("E")));
    QVERIFY(labels.contains(QStringLiteral("HMAC")));

    const QImage shot = window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!shot.isNull());
    const QString picture = QStringLiteral(TEMBRIX_ARTIFACT_DIR "/onscreen-diagram.png");
    QVERIFY(shot.save(picture));
    qInfo("screenshot: %s", qPrintable(picture));

    // The drawing: white paper with dark ink and a little grey, nothing else.
    DiagramCanvas *canvas = panel->drawingCanvas();
    const QRect drawn(canvas->mapToGlobal(QPoint(0, 0)), canvas->size());
    const QRect visible = drawn.intersected(window->screen()->geometry());
    QVERIFY(visible.width() > 300 && visible.height() > 150);
    const Inks inks = count(shot, visible);
    const int all = inks.paper + inks.ink + inks.other;
    QVERIFY2(inks.paper > all * 8 / 10, qPrintable(QString::number(inks.paper * 100 / all)));
    QVERIFY2(inks.ink > all / 200, qPrintable(QString::number(inks.ink)));
    // Every box lies inside the canvas, on the screen.
    for (const DiagramNode &node : d.nodes) {
        const QRectF onCanvas(node.rect.topLeft() * canvas->scale + QPointF(12, 12),
                              node.rect.size() * canvas->scale);
        QVERIFY(QRectF(canvas->rect()).contains(onCanvas));
    }
}

TEMBRIX_TEST(TestDiagramOnScreen)

#include "tst_diagramonscreen.moc"

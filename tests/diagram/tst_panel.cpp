// The diagram panel offscreen: fitting, gestures on the canvas and what they store in the
// project, Reset layout, export and copy.
#include "FigureModel.h"
#include "support/TestRegistry.h"

#include "diagram/DiagramCanvas.h"
#include "diagram/DiagramFonts.h"
#include "diagram/DiagramPanel.h"
#include "graph/GraphScene.h"
#include "graph/NodeItem.h"
#include "graph/SceneWatcher.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>

using graph::GraphScene;
using graph::NodeItem;

namespace {

std::shared_ptr<graph::ModelRegistry> figureRegistry()
{
    auto registry = std::make_shared<graph::ModelRegistry>();
    FigureModel::add(*registry, "Sources", "Text Source", {}, {"UTF-8 bytes"});
    FigureModel::add(*registry, "Sources", "HexSource", {}, {"Bytes"});
    FigureModel::add(*registry, "Display", "Text Result", {"Data"}, {});
    FigureModel::add(*registry, "Hash/SHA-2", "SHA2-256", {"Data"}, {"Digest"});
    FigureModel::add(*registry, "MAC", "HMAC", {"Key", "Data"}, {"MAC"});
    return registry;
}

const QString offsetsKey = QStringLiteral("diagramOffsets");
const QString wiresKey = QStringLiteral("diagramWires");

// A scene with a source, a hash, a MAC keyed by the source and a display, shown in a panel.
struct Fixture
{
    GraphScene scene {figureRegistry()};
    std::unique_ptr<DiagramPanel> panel;
    NodeItem *source = nullptr;
    NodeItem *hash = nullptr;
    NodeItem *mac = nullptr;
    NodeItem *display = nullptr;
    QTemporaryDir dir;

    explicit Fixture(bool populated = true)
    {
        if (populated) {
            source = scene.addNode("Text Source", {0, 0});
            static_cast<FigureModel *>(source->model())->setValue("hello");
            hash = scene.addNode("SHA2-256", {200, 0});
            mac = scene.addNode("HMAC", {400, 0});
            display = scene.addNode("Text Result", {600, 0});
            scene.connectPorts(source, 0, hash, 0);
            scene.connectPorts(hash, 0, mac, 1);
            scene.connectPorts(source, 0, mac, 0);
            scene.connectPorts(mac, 0, display, 0);
        }
        panel = std::make_unique<DiagramPanel>(&scene);
        panel->resize(900, 600);
        panel->show();
        panel->askFileName
            = [this](QWidget *, const QString &, const QString &, const QString &) { return answer; };
    }

    DiagramCanvas *canvas() const { return panel->drawingCanvas(); }
    const Diagram &diagram() const { return panel->currentDiagram(); }
    QPointF toCanvas(const QPointF &p) const { return p * canvas()->scale + QPointF(12, 12); }
    int nodeIndex(NodeItem *item) const
    {
        for (qsizetype i = 0; i < diagram().nodes.size(); ++i) {
            if (diagram().nodes.at(i).uuid == item->id())
                return int(i);
        }
        return -1;
    }
    QPointF centreOf(NodeItem *item) const
    {
        return toCanvas(diagram().nodes.at(nodeIndex(item)).rect.center());
    }
    // The middle of the longest segment of an edge's wire, and whether it is vertical.
    QPointF wirePoint(int edge, bool *vertical = nullptr) const
    {
        const QList<QPointF> &line = diagram().routes.at(edge);
        qsizetype best = 0;
        for (qsizetype i = 1; i + 1 < line.size(); ++i) {
            if (QLineF(line.at(i), line.at(i + 1)).length()
                > QLineF(line.at(best), line.at(best + 1)).length())
                best = i;
        }
        if (vertical)
            *vertical = std::abs(line.at(best).x() - line.at(best + 1).x()) < 0.5;
        return toCanvas((line.at(best) + line.at(best + 1)) / 2);
    }

    void send(QEvent::Type type, const QPointF &at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, canvas()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas(), &event);
    }
    void press(const QPointF &at, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonPress, at, button, button);
    }
    void moveHeld(const QPointF &at, Qt::MouseButtons held = Qt::LeftButton)
    {
        send(QEvent::MouseMove, at, Qt::NoButton, held);
    }
    void release(const QPointF &at, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }

    QString answer;
};

bool opaqueEverywhere(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 255)
                return false;
        }
    }
    return true;
}

// Share of dark pixels in each cell of a coarse grid: two drawings of one figure agree.
QList<double> inkPattern(const QImage &image, int cells)
{
    QList<double> pattern;
    for (int cy = 0; cy < cells; ++cy) {
        for (int cx = 0; cx < cells; ++cx) {
            int dark = 0;
            int all = 0;
            for (int y = cy * image.height() / cells; y < (cy + 1) * image.height() / cells; ++y) {
                for (int x = cx * image.width() / cells; x < (cx + 1) * image.width() / cells; ++x) {
                    dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
                    ++all;
                }
            }
            pattern.append(all ? double(dark) / all : 0);
        }
    }
    return pattern;
}

} // namespace

class TestPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyModel();
    void fitsTheWidth_data();
    void fitsTheWidth();
    void moveBoxAndReset();
    void dragSegment();
    void clickChangesNothing_data();
    void clickChangesNothing();
    void rightButtonStartsNothing();
    void lostReleaseEndsTheDrag();
    void deactivationEndsTheDrag();
    void dragStoresOnlyItsOwnChange();
    void dragGrowsTheCanvas_data();
    void dragGrowsTheCanvas();
    void hintReturnsWithAnotherProject_data();
    void hintReturnsWithAnotherProject();
    void rebuiltOnceWhenShown();
    void exportPng();
    void exportWithoutSuffix_data();
    void exportWithoutSuffix();
    void exportProposesTheProjectsPlace();
    void exportSvg();
    void svgFontsHaveGenericFallbacks();
    void exportFailures();
    void largeDiagramsAreScaledDown();
    void controlCharactersExportAsXml();
    void copyImage();
};

void TestPanel::emptyModel()
{
    Fixture f(false);
    QCOMPARE(f.canvas()->size(), QSize(324, 184));
    QCOMPARE(f.canvas()->scale, 1.0);
    bool asked = false;
    f.panel->askFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
        asked = true;
        return QString();
    };
    const QString hint = f.panel->hintLabel()->text();
    f.panel->exportDiagram(false);
    f.panel->exportDiagram(true);
    f.panel->copyImage();
    QVERIFY(!asked);
    QCOMPARE(f.panel->hintLabel()->text(), hint);
    QVERIFY(!f.panel->resetLayoutButton()->isVisible());
    const QImage drawn = f.canvas()->grab().toImage();
    QCOMPARE(drawn.pixelColor(3, 3), QColor(Qt::white));
}

void TestPanel::fitsTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("narrow: smallest scale") << 700 << true;
    QTest::newRow("between") << 2000 << false;
    QTest::newRow("wide: largest scale") << 5000 << false;
}

void TestPanel::fitsTheWidth()
{
    QFETCH(int, width);
    QFETCH(bool, scrolls);
    Fixture f;
    // A chain of hashes makes the drawing about 2000 units wide.
    NodeItem *previous = f.hash;
    for (int i = 0; i < 12; ++i) {
        NodeItem *next = f.scene.addNode("SHA2-256", {300.0 + 100 * i, 300});
        f.scene.connectPorts(previous, 0, next, 0);
        previous = next;
    }
    f.panel->refresh();
    QVERIFY(f.diagram().size.width() > 1500 && f.diagram().size.width() < 3000);
    f.panel->resize(width, 500);
    QTRY_COMPARE(f.panel->drawingArea()->width(), width);
    const double expected = std::clamp((width - 38) / f.diagram().size.width(), 0.45, 1.4);
    QTRY_COMPARE(f.canvas()->scale, expected);
    QCOMPARE(f.canvas()->width(), int(std::lround(f.diagram().size.width() * expected)) + 24);
    QCOMPARE(f.canvas()->height(), int(std::lround(f.diagram().size.height() * expected)) + 24);
    QTRY_COMPARE(f.panel->drawingArea()->horizontalScrollBar()->isVisible(), scrolls);
    QCOMPARE(expected == 0.45, scrolls);
}

void TestPanel::moveBoxAndReset()
{
    Fixture f;
    QSignalSpy changed(&f.scene, &GraphScene::sceneDataChanged);
    QVERIFY(!f.panel->resetLayoutButton()->isVisible());
    const QPointF at = f.centreOf(f.hash);
    f.press(at);
    QVERIFY(f.canvas()->isDragging());
    f.moveHeld(at + QPointF(10, 5));
    f.moveHeld(at + QPointF(30, 40));
    QVERIFY(f.scene.sceneData().isEmpty()); // stored at the release only
    f.release(at + QPointF(30, 40));
    QVERIFY(!f.canvas()->isDragging());
    const QJsonArray stored
        = f.scene.sceneData().value(offsetsKey).toObject().value(f.hash->id().toString()).toArray();
    QCOMPARE(stored.size(), 2);
    QVERIFY(std::abs(stored.at(0).toDouble() - 30 / f.canvas()->scale) < 0.01);
    QVERIFY(std::abs(stored.at(1).toDouble() - 40 / f.canvas()->scale) < 0.01);
    QCOMPARE(changed.size(), 1);
    QVERIFY(f.panel->resetLayoutButton()->isVisible());

    f.panel->resetLayoutButton()->click();
    QVERIFY(!f.scene.sceneData().contains(offsetsKey));
    QVERIFY(!f.scene.sceneData().contains(wiresKey));
    QVERIFY(!f.panel->resetLayoutButton()->isVisible());
}

void TestPanel::dragSegment()
{
    Fixture f;
    bool vertical = false;
    const int edge = 2; // the key wire from the source into the MAC
    const QPointF at = f.wirePoint(edge, &vertical);
    f.press(at);
    QVERIFY(f.canvas()->draggingWire);
    const QPointF to = at + (vertical ? QPointF(-15, 0) : QPointF(0, 25));
    f.moveHeld(to);
    const QPointF moved = (to - QPointF(12, 12)) / f.canvas()->scale;
    const QPointF origin = f.diagram().nodes.at(0).rect.topLeft();
    f.release(to);
    const QString key = f.diagram().wireKey(f.diagram().edges.at(edge));
    const QJsonArray bends = f.scene.sceneData().value(wiresKey).toObject().value(key).toArray();
    QVERIFY(!bends.isEmpty());
    QVERIFY(f.panel->resetLayoutButton()->isVisible());
    // The rebuilt wire runs through the moved segment.
    bool found = false;
    const QPointF shift = f.diagram().nodes.at(0).rect.topLeft() - origin; // new margins, if any
    const QList<QPointF> &line = f.diagram().routes.at(edge);
    for (qsizetype i = 1; i < line.size(); ++i)
        found = found
            || QRectF(line.at(i - 1), line.at(i)).normalized().adjusted(-1, -1, 1, 1).contains(moved + shift);
    QVERIFY(found);
}

void TestPanel::clickChangesNothing_data()
{
    QTest::addColumn<bool>("onWire");
    QTest::newRow("box") << false;
    QTest::newRow("wire") << true;
}

void TestPanel::clickChangesNothing()
{
    QFETCH(bool, onWire);
    Fixture f;
    const QByteArray before = f.scene.save();
    QSignalSpy changed(&f.scene, &GraphScene::sceneDataChanged);
    const QPointF at = onWire ? f.wirePoint(0) : f.centreOf(f.mac);
    f.press(at);
    QVERIFY(f.canvas()->isDragging());
    f.release(at);
    QVERIFY(!f.canvas()->isDragging());
    QCOMPARE(changed.size(), 0);
    QCOMPARE(f.scene.save(), before);
    QVERIFY(!f.panel->resetLayoutButton()->isVisible());
}

void TestPanel::rightButtonStartsNothing()
{
    Fixture f;
    const QByteArray before = f.scene.save();
    const QRectF rect = f.diagram().nodes.at(f.nodeIndex(f.hash)).rect;
    const QPointF at = f.centreOf(f.hash);
    f.press(at, Qt::RightButton);
    QVERIFY(!f.canvas()->isDragging());
    f.moveHeld(at + QPointF(40, 40), Qt::RightButton);
    f.release(at + QPointF(40, 40), Qt::RightButton);
    QCOMPARE(f.diagram().nodes.at(f.nodeIndex(f.hash)).rect, rect);
    QCOMPARE(f.scene.save(), before);
}

void TestPanel::lostReleaseEndsTheDrag()
{
    Fixture f;
    const QPointF at = f.centreOf(f.hash);
    f.press(at);
    f.moveHeld(at + QPointF(20, 30));
    // The release went elsewhere: the next move comes with no button down.
    f.moveHeld(at + QPointF(200, 200), Qt::NoButton);
    QVERIFY(!f.canvas()->isDragging());
    QVERIFY(f.scene.sceneData().value(offsetsKey).toObject().contains(f.hash->id().toString()));
    // Later moves change nothing.
    const QByteArray after = f.scene.save();
    f.moveHeld(at + QPointF(250, 250), Qt::NoButton);
    QCOMPARE(f.scene.save(), after);
}

void TestPanel::deactivationEndsTheDrag()
{
    Fixture f;
    const QPointF at = f.wirePoint(0);
    f.press(at);
    QVERIFY(f.canvas()->draggingWire);
    QEvent deactivated(QEvent::ActivationChange);
    QApplication::sendEvent(f.canvas(), &deactivated);
    if (!f.canvas()->isActiveWindow())
        QVERIFY(!f.canvas()->isDragging());
    else
        QSKIP("The offscreen window counts as active");
}

void TestPanel::dragStoresOnlyItsOwnChange()
{
    Fixture f;
    const QString other = f.mac->id().toString();
    const QPointF at = f.centreOf(f.hash);
    f.press(at);
    f.moveHeld(at + QPointF(0, 30));
    // Meanwhile the project changes (an undo, an opened file): the drag goes on undisturbed.
    f.scene.setSceneData(offsetsKey, QJsonObject {{other, QJsonArray {7, 8}}});
    f.panel->refresh();
    QVERIFY(f.canvas()->isDragging());
    f.moveHeld(at + QPointF(0, 60));
    f.release(at + QPointF(0, 60));
    const QJsonObject stored = f.scene.sceneData().value(offsetsKey).toObject();
    QCOMPARE(stored.value(other), QJsonValue(QJsonArray {7, 8}));
    QVERIFY(stored.contains(f.hash->id().toString()));
    QCOMPARE(stored.size(), 2);

    // The dragged element is gone by the release (another project was opened): nothing of
    // it is written into the new project.
    const QPointF from = f.centreOf(f.source);
    f.press(from);
    f.moveHeld(from + QPointF(0, 30));
    const QByteArray project = f.scene.save();
    f.scene.clear();
    QVERIFY(f.scene.load(project).isEmpty());
    f.scene.removeNode(f.scene.nodes().first());
    f.release(from + QPointF(0, 30));
    QVERIFY(f.scene.nodes().size() == 3);
    for (const QString &key : f.scene.sceneData().value(offsetsKey).toObject().keys())
        QVERIFY(f.scene.nodeById(QUuid::fromString(key)));
}

void TestPanel::dragGrowsTheCanvas_data()
{
    QTest::addColumn<bool>("onWire");
    QTest::newRow("box") << false;
    QTest::newRow("wire") << true;
}

void TestPanel::dragGrowsTheCanvas()
{
    QFETCH(bool, onWire);
    Fixture f;
    const QSize canvas = f.canvas()->size();
    const double scale = f.canvas()->scale;
    bool vertical = false;
    const QPointF at = onWire ? f.wirePoint(2, &vertical) : f.centreOf(f.display);
    const QPointF step = onWire && vertical ? QPointF(40, 0) : QPointF(0, 40);
    const QPointF far
        = onWire && vertical ? QPointF(canvas.width() + 200, at.y()) : QPointF(at.x(), canvas.height() + 200);
    f.press(at);
    QVERIFY(f.canvas()->isDragging());
    f.moveHeld(at + step);
    f.moveHeld(far);
    // Followed all the way past the former edge, at the same scale.
    QCOMPARE(f.canvas()->scale, scale);
    if (onWire && vertical)
        QVERIFY(f.canvas()->width() > canvas.width() + 150);
    else
        QVERIFY(f.canvas()->height() > canvas.height() + 150);
    const QPointF origin = f.diagram().nodes.at(0).rect.topLeft();
    f.release(far);
    const QJsonObject stored = f.scene.sceneData().value(onWire ? wiresKey : offsetsKey).toObject();
    QCOMPARE(stored.size(), 1);
    if (!onWire) {
        const QJsonArray offset = stored.value(f.display->id().toString()).toArray();
        QVERIFY(std::abs(offset.at(1).toDouble() - (far.y() - at.y()) / scale) < 0.01);
        return;
    }
    // The rebuilt wire runs where the segment was let go, in new margins if any.
    const QPointF shift = f.diagram().nodes.at(0).rect.topLeft() - origin;
    const QPointF letGo = (far - QPointF(12, 12)) / scale + shift;
    const QList<QPointF> &line = f.diagram().routes.at(2);
    bool found = false;
    for (qsizetype i = 1; i < line.size(); ++i)
        found
            = found || QRectF(line.at(i - 1), line.at(i)).normalized().adjusted(-1, -1, 1, 1).contains(letGo);
    QVERIFY(found);
}

void TestPanel::hintReturnsWithAnotherProject_data()
{
    QTest::addColumn<bool>("problem");
    QTest::newRow("after an export") << false;
    QTest::newRow("after a problem of the stored layout") << true;
}

void TestPanel::hintReturnsWithAnotherProject()
{
    QFETCH(bool, problem);
    Fixture f;
    const QString standard = f.panel->hintLabel()->text();
    GraphScene other(figureRegistry());
    other.addNode("SHA2-256", {0, 0});
    const QByteArray otherProject = other.save();
    if (problem) {
        f.scene.setSceneData(offsetsKey, QJsonObject {{f.hash->id().toString(), QJsonArray {1e9, 0}}});
        f.panel->refresh();
        QVERIFY(f.panel->hintLabel()->text().contains(QStringLiteral("out of range")));
    } else {
        f.answer = f.dir.filePath(QStringLiteral("figure.png"));
        f.panel->exportDiagram(false);
        QCOMPARE(f.panel->hintLabel()->text(), QStringLiteral("Exported to %1").arg(f.answer));
    }
    f.scene.clear();
    QVERIFY(f.scene.load(otherProject).isEmpty());
    QTRY_COMPARE(f.diagram().nodes.size(), 1);
    QCOMPARE(f.panel->hintLabel()->text(), standard);
}

void TestPanel::rebuiltOnceWhenShown()
{
    // The panel behind another page, as the main window holds it.
    Fixture f;
    QStackedWidget pages;
    auto *model = new QWidget;
    pages.addWidget(model);
    DiagramPanel *panel = f.panel.release();
    pages.addWidget(panel);
    pages.resize(900, 600);
    pages.setCurrentIndex(1);
    pages.show();
    QVERIFY(panel->isVisible());
    pages.setCurrentIndex(0);
    QVERIFY(!panel->isVisible());
    const int rebuilds = panel->rebuildCount();
    const qsizetype shown = panel->currentDiagram().nodes.size();

    // Changes while hidden: none is drawn.
    SceneWatcher watcher(&f.scene);
    QSignalSpy settled(&watcher, &SceneWatcher::changed);
    f.scene.addNode("SHA2-256", {800, 0});
    QVERIFY(settled.wait());
    f.scene.addNode("SHA2-256", {800, 200});
    QVERIFY(settled.wait());
    QTRY_VERIFY(panel->rebuildPending());
    QCOMPARE(panel->rebuildCount(), rebuilds);
    QCOMPARE(panel->currentDiagram().nodes.size(), shown);

    // Shown again: one rebuild, of the model as it is now.
    pages.setCurrentIndex(1);
    QTRY_COMPARE(panel->rebuildCount(), rebuilds + 1);
    QCOMPARE(panel->currentDiagram().nodes.size(), shown + 2);
    QVERIFY(!panel->rebuildPending());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(panel->rebuildCount(), rebuilds + 1);
    // Visible, a change is drawn as before.
    f.scene.addNode("SHA2-256", {800, 400});
    QTRY_COMPARE(panel->currentDiagram().nodes.size(), shown + 3);
}

void TestPanel::exportPng()
{
    Fixture f;
    f.answer = f.dir.filePath(QStringLiteral("figure.png"));
    f.panel->exportDiagram(false);
    QCOMPARE(f.panel->hintLabel()->text(), QStringLiteral("Exported to %1").arg(f.answer));
    QImage image(f.answer);
    QVERIFY(!image.isNull());
    const QSizeF size = f.diagram().size;
    QCOMPARE(image.size(), QSize(int(std::ceil(size.width() * 3)), int(std::ceil(size.height() * 3))));
    QVERIFY(opaqueEverywhere(image));
    for (const QPoint &corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                 QPoint(image.width() - 1, image.height() - 1)})
        QCOMPARE(image.pixelColor(corner), QColor(Qt::white));
}

// A name typed without a suffix gets the kind's, so that a PNG and an SVG of the same name
// are two files; a name with a suffix is written as typed.
void TestPanel::exportWithoutSuffix_data()
{
    QTest::addColumn<bool>("svg");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("PNG") << false << "task2"
                         << "task2.png";
    QTest::newRow("SVG") << true << "task2"
                         << "task2.svg";
    QTest::newRow("PNG in upper case") << false << "TASK2.PNG"
                                       << "TASK2.PNG";
    QTest::newRow("a dot in a folder's name") << true << "v1.2/task2"
                                              << "v1.2/task2.svg";
}

void TestPanel::exportWithoutSuffix()
{
    QFETCH(bool, svg);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    Fixture f;
    QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("v1.2")));
    f.answer = f.dir.filePath(typed);
    f.panel->exportDiagram(svg);
    const QString path = f.dir.filePath(written);
    QCOMPARE(f.panel->hintLabel()->text(), QStringLiteral("Exported to %1").arg(path));
    if (svg)
        QVERIFY(QSvgRenderer(path).isValid());
    else
        QCOMPARE(QImageReader(path).format(), QByteArray("png"));
    if (typed != written)
        QVERIFY(!QFileInfo::exists(f.answer));
}

// The dialog opens beside the project, named after it; once the user has chosen a folder for
// diagrams, there, for both kinds, until another project is open.
void TestPanel::exportProposesTheProjectsPlace()
{
    Fixture f;
    QTemporaryDir project;
    QStringList proposals;
    QString answer;
    f.panel->askFileName = [&](QWidget *, const QString &, const QString &proposed, const QString &) {
        proposals << proposed;
        return answer;
    };
    f.panel->exportDiagram(true); // untitled
    QCOMPARE(proposals.takeLast(), QDir::home().filePath(QStringLiteral("diagram.svg")));
    f.panel->exportDiagram(false);
    QCOMPARE(proposals.takeLast(), QDir::home().filePath(QStringLiteral("diagram.png")));

    f.panel->setWindowFilePath(project.filePath(QStringLiteral("task2.flow")));
    f.panel->exportDiagram(true);
    QCOMPARE(proposals.takeLast(), project.filePath(QStringLiteral("task2.svg")));

    answer = f.dir.filePath(QStringLiteral("figure"));
    f.panel->exportDiagram(true);
    QCOMPARE(f.panel->hintLabel()->text(), QStringLiteral("Exported to %1").arg(answer + ".svg"));
    answer.clear();
    f.panel->exportDiagram(false);
    QCOMPARE(proposals.takeLast(), f.dir.filePath(QStringLiteral("task2.png")));

    f.panel->setWindowFilePath(project.filePath(QStringLiteral("other.flow")));
    f.panel->exportDiagram(false);
    QCOMPARE(proposals.takeLast(), project.filePath(QStringLiteral("other.png")));
}

void TestPanel::exportSvg()
{
    Fixture f;
    f.answer = f.dir.filePath(QStringLiteral("figure.svg"));
    f.panel->exportDiagram(true);
    QCOMPARE(f.panel->hintLabel()->text(), QStringLiteral("Exported to %1").arg(f.answer));
    QFile file(f.answer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    QXmlStreamReader xml(svg);
    QString title;
    QString viewBox;
    QString width;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("svg")) {
            viewBox = xml.attributes().value(QLatin1String("viewBox")).toString();
            width = xml.attributes().value(QLatin1String("width")).toString();
        }
        if (xml.isStartElement() && xml.name() == QLatin1String("title"))
            title = xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(title, QStringLiteral("Tembrix diagram"));
    const QSizeF size = f.diagram().size;
    const QStringList box = viewBox.split(QLatin1Char(' '));
    QCOMPARE(box.size(), 4);
    QCOMPARE(box.at(0).toDouble(), 0.0);
    QCOMPARE(box.at(1).toDouble(), 0.0);
    QVERIFY(std::abs(box.at(2).toDouble() - size.width()) < 0.01);
    QVERIFY(std::abs(box.at(3).toDouble() - size.height()) < 0.01);
    // One unit is one CSS pixel: 96 to the inch.
    QVERIFY(width.endsWith(QLatin1String("mm")));
    QVERIFY(std::abs(width.chopped(2).toDouble() - std::round(size.width()) * 25.4 / 96) < 0.05);

    // Rendered, it shows what the PNG shows.
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    double scale = 0;
    const QImage png = f.panel->renderImage(1, &scale);
    QImage rendered(png.size(), QImage::Format_ARGB32);
    rendered.fill(Qt::white);
    QPainter painter(&rendered);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    painter.end();
    const QList<double> a = inkPattern(png, 8);
    const QList<double> b = inkPattern(rendered, 8);
    for (qsizetype i = 0; i < a.size(); ++i)
        QVERIFY2(std::abs(a.at(i) - b.at(i)) < 0.04,
                 qPrintable(QStringLiteral("cell %1: %2 %3").arg(i).arg(a.at(i)).arg(b.at(i))));
}

void TestPanel::svgFontsHaveGenericFallbacks()
{
    Fixture f;
    static_cast<FigureModel *>(f.hash->model())->setNote(QStringLiteral("a note"));
    f.panel->refresh();
    f.answer = f.dir.filePath(QStringLiteral("figure.svg"));
    f.panel->exportDiagram(true);
    QFile file(f.answer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QSet<QString> families;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.attributes().hasAttribute(QLatin1String("font-family")))
            families.insert(xml.attributes().value(QLatin1String("font-family")).toString());
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // The notation in a serif, notes and details in a sans-serif face, whatever is installed:
    // the font asked for, the face drawn here, a generic family, as plain names that librsvg
    // reads too (it drops a quoted list and falls back to a wider face).
    QSet<QString> first;
    for (const QString &family : std::as_const(families)) {
        QVERIFY2(family.endsWith(QLatin1String(", serif")) || family.endsWith(QLatin1String(", sans-serif")),
                 qPrintable(family));
        QVERIFY2(!family.contains(QLatin1Char('\'')) && !family.contains(QLatin1Char('"')),
                 qPrintable(family));
        const QStringList names = family.split(QStringLiteral(", "));
        if (names.first() == QStringLiteral("Times New Roman"))
            QVERIFY2(names.contains(QFontInfo(mathFont(15, false)).family()), qPrintable(family));
        first.insert(names.first());
    }
    QVERIFY(first.contains(QStringLiteral("Times New Roman")));
    QVERIFY(first.contains(QStringLiteral("Helvetica Neue")));
}

void TestPanel::exportFailures()
{
    Fixture f;
    // With the reason, so that the user knows what to do.
    for (const bool svg : {false, true}) {
        f.answer = f.dir.filePath(QStringLiteral("missing/folder/figure")
                                  + (svg ? QStringLiteral(".svg") : QStringLiteral(".png")));
        f.panel->exportDiagram(svg);
        QCOMPARE(f.panel->hintLabel()->text(),
                 QStringLiteral("Cannot write %1: %2")
                     .arg(f.answer, QString::fromLocal8Bit(std::strerror(ENOENT))));
    }
    f.answer = f.dir.filePath(QStringLiteral("figure.unknownformat"));
    f.panel->exportDiagram(false);
    QVERIFY2(f.panel->hintLabel()->text().startsWith(QStringLiteral("Cannot write %1: ").arg(f.answer)),
             qPrintable(f.panel->hintLabel()->text()));
    QVERIFY(!QFileInfo::exists(f.answer));
    // A cancelled dialog ends the action silently.
    const QString hint = f.panel->hintLabel()->text();
    f.answer.clear();
    f.panel->exportDiagram(false);
    QCOMPARE(f.panel->hintLabel()->text(), hint);
}

void TestPanel::largeDiagramsAreScaledDown()
{
    Fixture f;
    f.panel->maxImagePixels = 200000;
    f.answer = f.dir.filePath(QStringLiteral("large.png"));
    f.panel->exportDiagram(false);
    QVERIFY2(f.panel->hintLabel()->text().startsWith(
                 QStringLiteral("Exported to %1 at a reduced scale of ").arg(f.answer)),
             qPrintable(f.panel->hintLabel()->text()));
    const QImage image(f.answer);
    QVERIFY(!image.isNull());
    QVERIFY(double(image.width()) * image.height() <= 200000 * 1.02);
    QVERIFY(opaqueEverywhere(image));
    f.panel->maxImageSide = 100;
    f.panel->copyImage();
    QVERIFY(f.panel->hintLabel()->text().startsWith(
        QStringLiteral("Diagram copied to clipboard at a reduced scale of ")));
    QVERIFY(QGuiApplication::clipboard()->image().width() <= 101);

    // No image at all: said so, never "copied" or "exported".
    f.panel->maxImagePixels = 0;
    f.panel->copyImage();
    QCOMPARE(f.panel->hintLabel()->text(), QStringLiteral("Cannot copy the diagram"));
    f.panel->exportDiagram(false);
    QCOMPARE(f.panel->hintLabel()->text(), QStringLiteral("Cannot write %1").arg(f.answer));
}

void TestPanel::controlCharactersExportAsXml()
{
    Fixture f(false);
    NodeItem *source = f.scene.addNode("HexSource", {0, 0});
    NodeItem *display = f.scene.addNode("Text Result", {200, 0});
    QByteArray controls;
    for (char c = 0; c < 0x20; ++c)
        controls += c;
    static_cast<FigureModel *>(source->model())->setValue(controls);
    f.scene.connectPorts(source, 0, display, 0);
    f.panel->refresh();
    QCOMPARE(f.diagram().nodes.size(), 2);
    f.answer = f.dir.filePath(QStringLiteral("controls.svg"));
    f.panel->exportDiagram(true);
    QFile file(f.answer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
}

void TestPanel::copyImage()
{
    Fixture f;
    f.panel->copyImage();
    QCOMPARE(f.panel->hintLabel()->text(), QStringLiteral("Diagram copied to clipboard"));
    const QImage copied = QGuiApplication::clipboard()->image();
    const QSizeF size = f.diagram().size;
    QCOMPARE(copied.size(), QSize(int(std::ceil(size.width() * 2)), int(std::ceil(size.height() * 2))));
}

TEMBRIX_TEST(TestPanel)
#include "tst_panel.moc"

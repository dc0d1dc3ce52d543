/*
 * Checks how nodes and wires are laid out, hit, painted and driven by the mouse. The tests build a
 * scene from a registry of recording models, add nodes by type name and compare sizes, positions,
 * signals or pixels with numbers worked out from the layout. The models' "strict" and "error"
 * options switch a node's status on and off, which is how the status strip is driven. Painting is
 * checked by rendering the scene into an image, while hovering and clicking go through a shown
 * view, with item positions mapped to the scene and then to the viewport.
 */
#include "RecordingModel.h"
#include "support/TestRegistry.h"

#include "graph/GraphScene.h"
#include "graph/WireItem.h"

#include "graph/GraphView.h"

#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTextDocumentFragment>
#include <QtTest>

using namespace graph;

namespace {

// A one-row element with a text field as its editor, as the catalogue's elements have.
class TypedModel : public RecordingModel
{
public:
    // The editor is created without a parent, so until a proxy embeds it this model is its only
    // owner.
    TypedModel()
        : RecordingModel(QStringLiteral("Typed"), 1, 1, nullptr)
        , m_editor(new QLineEdit)
    { }
    // A widget embedded in a QGraphicsProxyWidget shares its lifetime with the proxy, so deletion
    // is left to that side. An editor that was never embedded would leak if it were not deleted
    // here.
    ~TypedModel() override
    {
        if (m_editor && !m_editor->graphicsProxyWidget())
            delete m_editor;
    }
    QWidget *detailsWidget() override { return m_editor; }

private:
    // Turns null by itself when the editor is destroyed along with its proxy, so the destructor
    // can test it even if the node's item went first.
    QPointer<QLineEdit> m_editor;
};

// Adds the "Typed" element to the recording ones. The factory makes a new model at each call, so
// every model has an editor of its own and no widget ends up in two nodes.
std::shared_ptr<ModelRegistry> editorRegistry()
{
    auto registry = recordingRegistry(nullptr);
    registry->registerModel(QStringLiteral("Test"), [] { return std::make_unique<TypedModel>(); });
    return registry;
}

} // namespace

// Qt Test runs the private slots as tests and, where a slot has a partner ending in _data, repeats
// it once for each row of that table. There are no shared fields: a test that needs a scene
// creates it locally, so the order of the tests does not matter.
class ItemsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The expected handle is half the horizontal distance, but at least 40. A distance of 200
    // gives 100, while 50 would give 25 and is raised to 40. The sign is ignored, so 300 to the
    // left gives 150, and the vertical distance plays no part.
    void wireHandles_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<double>("handle");
        QTest::newRow("200 apart") << QPointF(0, 0) << QPointF(200, 0) << 100.0;
        QTest::newRow("50 apart") << QPointF(0, 0) << QPointF(50, 0) << 40.0;
        QTest::newRow("target to the left") << QPointF(300, 10) << QPointF(0, 50) << 150.0;
        QTest::newRow("target slightly left") << QPointF(30, 0) << QPointF(0, 90) << 40.0;
    }
    // Both handles are horizontal: the wire leaves its start to the right and reaches its end from
    // the left, even when the target lies to the left. From x 300 to x 0 with a handle of 150, the
    // control points are at x 450 and x -150.
    void wireHandles()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(double, handle);
        const QPainterPath path = wirePath(start, end);
        QCOMPARE(path.elementCount(), 4); // move, then one cubic: two controls and the end
        QCOMPARE(QPointF(path.elementAt(0)), start);
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(start.x() + handle, start.y()));
        QCOMPARE(QPointF(path.elementAt(2)), QPointF(end.x() - handle, end.y()));
        QCOMPARE(QPointF(path.elementAt(3)), end);
    }

    // A node takes 24 for each row of ports plus a fixed 33, so one row gives 57, two give 81 and
    // three give 105.
    void layoutSizes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("height");
        QTest::newRow("one row") << "Pass" << 24.0 + 33;
        QTest::newRow("three inputs") << "Sink" << 72.0 + 33;
        QTest::newRow("two outputs") << "Fan" << 48.0 + 33;
    }
    void layoutSizes()
    {
        QFETCH(QString, type);
        QFETCH(double, height);
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *node = scene.addNode(type, QPointF());
        QCOMPARE(node->size().height(), height);
        // The width is derived from the title, so this font has to match the one the node measures
        // its title with, or the bound below means nothing.
        QFont title;
        title.setPixelSize(13);
        title.setWeight(QFont::Bold);
        // This is only a lower bound, as other content may widen the node. The small allowance
        // absorbs floating-point rounding.
        QVERIFY(node->size().width()
                >= std::max(90.0, QFontMetricsF(title).horizontalAdvance(type) + 104) - 0.001);
        // Port centres lie half a row into their row, below an offset of 28: row 0 is at 0.5 * 24
        // + 28 = 40.
        QCOMPARE(node->portPosition(PortType::Out, 0), QPointF(node->size().width(), 40));
        // Index 5 is past the last row of all three types, which shows that the position is plain
        // arithmetic on the index with no range check: 5.5 * 24 + 28 = 160.
        QCOMPARE(node->portPosition(PortType::In, 5), QPointF(0, 5.5 * 24 + 28));
    }

    void portAtPrefersInputs()
    {
        // Declared before the scene so that it is destroyed after it; the registry hands out a
        // pointer to this log.
        RecordingLog log;
        GraphScene scene(recordingRegistry(&log));
        NodeItem *node = scene.addNode("Pass", QPointF());
        const double width = node->size().width();
        // The point and the radius are in the item's own coordinates. This one is 3 away from
        // input 0 at (0, 40).
        QCOMPARE(node->portAt(QPointF(3, 40), 8), (std::optional<PortRef>(PortRef {PortType::In, 0})));
        // Off by 3 across and 5 down, about 5.8 from the output's centre and so still within the
        // radius of 8.
        QCOMPARE(node->portAt(QPointF(width - 3, 45), 8),
                 (std::optional<PortRef>(PortRef {PortType::Out, 0})));
        // The node is at least 90 wide, so its middle is at least 45 from either side.
        QVERIFY(!node->portAt(QPointF(width / 2, 40), 8));
        // A second row would have its centre at 1.5 * 24 + 28 = 64. The real input is 24 above,
        // well beyond the radius.
        QVERIFY(!node->portAt(QPointF(0, 64), 8)); // a second input row does not exist
        // Radius large enough to reach both sides: the input wins.
        QCOMPARE(node->portAt(QPointF(width / 2, 40), width),
                 (std::optional<PortRef>(PortRef {PortType::In, 0})));
    }

    void flagSettersIgnoreTheCurrentValue()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *node = scene.addNode("Pass", QPointF());
        // The spies are attached after the node is added, so signals from its creation are not
        // counted. Setting a flag to the value it already has must emit nothing; a real change of
        // the hidden flag emits nodeChanged, and collapsing emits nodeMoved.
        QSignalSpy changed(&scene, &GraphScene::nodeChanged);
        QSignalSpy moved(&scene, &GraphScene::nodeMoved);
        node->setHiddenInDiagram(false);
        node->setCollapsed(false);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(moved.count(), 0);
        node->setHiddenInDiagram(true);
        QCOMPARE(changed.count(), 1);
        QVERIFY(node->isHiddenInDiagram());
        node->setCollapsed(true);
        QCOMPARE(moved.count(), 1); // relayout
    }

    void wiresFollowTheirElements()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *a = scene.addNode("Source", QPointF(0, 0));
        NodeItem *b = scene.addNode("Pass", QPointF(400, 100));
        WireItem *wire = scene.connectPorts(a, 0, b, 0);
        // Moving the node has to rebuild the wire's path. Input 0 is at (0, 40) in the node, so
        // the path must now end at (600, 340) and no longer at (400, 140).
        b->setPos(600, 300);
        QCOMPARE(wire->path().currentPosition(), QPointF(600, 340));
        // A negative value draws the wire behind items at the default z of 0.
        QCOMPARE(wire->zValue(), -1.0);
    }

    void freePositionMovesDown()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *a = scene.addNode("Pass", QPointF(0, 0));
        NodeItem *b = scene.addNode("Pass", QPointF(2000, 0));
        // A wish that collides with nothing is returned unchanged.
        QCOMPARE(scene.freePosition(b, QPointF(5000, 5000)), QPointF(5000, 5000));
        // This wish overlaps the first node, so the result slides straight down, keeping x, to 24
        // below that node's bottom edge: 57 + 24 = 81.
        const QPointF free = scene.freePosition(b, QPointF(10, 10));
        QCOMPARE(free, QPointF(10, a->size().height() + 24));
    }

    // Ports can be hit just outside the body's edge, through the item's shape.
    void portHitTests_data()
    {
        QTest::addColumn<QPointF>("offset"); // from input 0's centre
        QTest::addColumn<bool>("hit");
        QTest::newRow("centre") << QPointF(0, 0) << true;
        QTest::newRow("7 outside the edge") << QPointF(-7, 0) << true;
        QTest::newRow("10 outside the edge") << QPointF(-10, 0) << false;
        // Halfway between two rows the point is about 13 from either port, so being close to the
        // edge is not enough: outside the body only the surroundings of a port count.
        QTest::newRow("outside, between rows") << QPointF(-6, 12) << false;
        QTest::newRow("inside the body") << QPointF(20, 0) << true;
    }
    void portHitTests()
    {
        QFETCH(QPointF, offset);
        QFETCH(bool, hit);
        GraphScene scene(recordingRegistry(nullptr));
        // Placed away from the origin so that mixing up scene and item coordinates would show.
        NodeItem *node = scene.addNode("Join", QPointF(100, 100));
        const QPointF scenePoint = node->mapToScene(node->portPosition(PortType::In, 0) + offset);
        // Asks twice: through the scene's lookup, which mouse events depend on, and through the
        // item's shape directly. The two must agree.
        QCOMPARE(scene.items(scenePoint).contains(node), hit);
        QCOMPARE(node->contains(node->mapFromScene(scenePoint)), hit);
        // The scene finds items by their bounding rectangle first, so any part of the shape
        // reaching outside it could not be hit reliably.
        QVERIFY(node->boundingRect().contains(node->shape().boundingRect()));
    }

    void wireShape()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *a = scene.addNode("Source", QPointF(0, 0));
        NodeItem *b = scene.addNode("Pass", QPointF(400, 0));
        WireItem *wire = scene.connectPorts(a, 0, b, 0);
        // Both ports are at y 40, so the wire is a straight horizontal line and a vertical offset
        // from its middle equals the distance to it. The band that reacts must end somewhere
        // between 5.5 and 7.
        const QPointF mid = wire->path().pointAtPercent(0.5);
        QVERIFY(wire->contains(mid + QPointF(0, 5.5)));
        QVERIFY(!wire->contains(mid + QPointF(0, 7)));
        QVERIFY(wire->boundingRect().contains(wire->path().boundingRect().adjusted(-8, -8, 8, 8)));
    }

    void wireHover()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *a = scene.addNode("Source", QPointF(0, 0));
        NodeItem *b = scene.addNode("Pass", QPointF(400, 200));
        WireItem *wire = scene.connectPorts(a, 0, b, 0);
        GraphView view(&scene);
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseMove(view.viewport(), view.mapFromScene(wire->path().pointAtPercent(0.5)));
        // Hover events arrive through the event loop, so the check is retried until it holds or
        // times out.
        QTRY_VERIFY(wire->isHovered());
        QTest::mouseMove(view.viewport(), view.mapFromScene(QPointF(-300, 500)));
        QTRY_VERIFY(!wire->isHovered());
    }

    void statusStripAndCollapse()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *node = scene.addNode("Pass", QPointF());
        // With "strict" on, the unconnected input counts as missing and a strip of 24 appears
        // under the row, making 81. Collapsing takes the strip away again but keeps the row,
        // leaving 57.
        static_cast<RecordingModel *>(node->model())->setOption("strict", true);
        QCOMPARE(node->size().height(), 24.0 + 33 + 24);
        node->setCollapsed(true);
        QCOMPARE(node->size().height(), 24.0 + 33);
        node->setCollapsed(false);
        QCOMPARE(node->size().height(), 24.0 + 33 + 24);
    }

    // However long the message, and with line breaks in it, every painted glyph of the
    // status strip stays inside the strip, clear of its edges.
    void statusTextStaysInsideItsStrip_data()
    {
        QTest::addColumn<QString>("message");
        // Comes to 1090 characters, far more than the strip can show; one row below uses just the
        // first 160 of them.
        QString many;
        for (int i = 0; i < 120; ++i)
            many += QStringLiteral("reason%1 ").arg(i);
        QTest::newRow("short") << QStringLiteral("Fed");
        QTest::newRow("a line break")
            << QStringLiteral("Signing failed\n(is this a private key?) (not a private key)");
        QTest::newRow("two line breaks") << QStringLiteral("First\nSecond\nThird");
        QTest::newRow("longer than the element") << many.left(160);
        QTest::newRow("very long") << many;
    }
    void statusTextStaysInsideItsStrip()
    {
        QFETCH(QString, message);
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *node = scene.addNode("Pass", QPointF());
        static_cast<RecordingModel *>(node->model())->setOption("error", message);
        QCOMPARE(node->model()->statusMessage(), message);
        constexpr int scale = 3;
        // Taken after the message is set, because the strip changes the node's height.
        const QRectF body(node->pos(), node->size());
        // Three pixels to a unit, so that margins of a few units can be measured finely. The pixel
        // limits below are all written as units times the scale.
        QImage image((body.size() * scale).toSize(), QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            scene.render(&painter, QRectF(QPointF(), body.size() * scale), body);
        }
        auto isStrip = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 60 && qBlue(c) < 60; };
        auto isGlyph = [](QRgb c) { return qGreen(c) > 120; }; // light text on the red strip
        // The strip: the red rows at the bottom, found on the picture.
        const int x = 4 * scale;
        int top = image.height() - 2 * scale;
        while (top > 0 && isStrip(image.pixel(x, top - 1)))
            --top;
        // If the scan had met no red at all, top would still be 2 units above the bottom and this
        // would fail. The strip has to reach more than 10 units up.
        QVERIFY(top < image.height() - 10 * scale);
        // Starting values that any glyph pixel replaces. The scan leaves out the outer 2 units, so
        // the body's own edge is not taken for text.
        int first = -1, last = -1, left = image.width(), right = -1;
        for (int y = top; y < image.height() - 2 * scale; ++y) {
            for (int col = 2 * scale; col < image.width() - 2 * scale; ++col) {
                if (!isGlyph(image.pixel(col, y)))
                    continue;
                first = first < 0 ? y : first;
                last = y;
                left = std::min(left, col);
                right = std::max(right, col);
            }
        }
        // Without a single glyph, the bottom and side checks below would pass on the starting
        // values alone.
        QVERIFY(first >= 0);
        QVERIFY2(first - top >= 2 * scale, "the text touches the top of the strip");
        QVERIFY2(image.height() - last >= 3 * scale, "the text touches the bottom of the strip");
        QVERIFY2(left >= 8 * scale && image.width() - right >= 8 * scale, "the text touches a side");
        // A message wider than sensible wraps instead of stretching the element without end.
        QVERIFY(node->size().width() <= 600);
    }

    void longStatusWrapsAndShowsTheRestOnHover()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *node = scene.addNode("Pass", QPointF());
        RecordingModel *model = static_cast<RecordingModel *>(node->model());
        // The strip's lines are measured in this font, so the widths checked here are comparable
        // with the node's own wrapping.
        const QFontMetricsF metrics(NodeItem::labelFont());

        model->setOption("error", QStringLiteral("Missing input: p0"));
        QCOMPARE(node->statusLines(), QStringList {"Missing input: p0"});
        QCOMPARE(node->statusStripHeight(), 24.0);
        QVERIFY(!node->isStatusCut());

        // Longer than one line of the element, short enough for the strip.
        QString words;
        for (int i = 0; i < 4; ++i)
            words += QStringLiteral("word%1 ").arg(i);
        model->setOption("error", words.trimmed());
        QVERIFY(node->statusLines().size() > 1);
        // Lines break at the spaces, so joining them with spaces must give back the whole message
        // with no word lost.
        QCOMPARE(node->statusLines().join(' '), words.trimmed());
        QVERIFY(!node->isStatusCut());
        for (const QString &line : node->statusLines())
            QVERIFY(metrics.horizontalAdvance(line) <= node->size().width() - 28);
        QVERIFY(node->statusStripHeight() >= node->statusLines().size() * metrics.lineSpacing());

        // About 2400 characters. The strip stops at three lines, and the last one ends in an
        // ellipsis to show that text was left out.
        const QString endless = words.repeated(100).trimmed();
        model->setOption("error", endless);
        QCOMPARE(node->statusLines().size(), 3);
        QVERIFY(node->isStatusCut());
        QVERIFY(node->statusLines().last().endsWith(QChar(0x2026)));

        GraphView view(&scene);
        view.resize(1200, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Pending events are processed before returning, so the tooltip is up to date when the
        // caller reads it.
        auto hover = [&](const QPointF &local) {
            QTest::mouseMove(view.viewport(), view.mapFromScene(node->mapToScene(local)));
            QCoreApplication::processEvents();
        };
        // The strip's height depends on the message, so its middle is worked out from the current
        // size each time.
        hover(QPointF(node->size().width() / 2, node->size().height() - node->statusStripHeight() / 2));
        QCOMPARE(node->toolTip(), endless);
        // A point in the port row, above the strip: the message must not remain as tooltip there.
        hover(QPointF(node->size().width() / 2, 45));
        QCOMPARE(node->toolTip(), QString());

        // A message quoting a project that looks like markup is shown as the text it is: as
        // HTML, its image would be read while the tip is laid out.
        const QString markup = QStringLiteral("<img src=\"/dev/zero\"> &lt; ") + endless;
        model->setOption("error", markup);
        hover(QPointF(node->size().width() / 2, node->size().height() - node->statusStripHeight() / 2));
        QVERIFY2(!node->toolTip().contains(QStringLiteral("<img")), qPrintable(node->toolTip().left(80)));
        // Reading the tip back as HTML must give the exact message. The literal "&lt;" in it would
        // come back as "<" if the ampersand had not been escaped too.
        QCOMPARE(QTextDocumentFragment::fromHtml(node->toolTip()).toPlainText(), markup);
    }

    // A status that comes, changes and goes never moves the element's edges or its editor:
    // the next keystroke lands in the field the user was typing into.
    void statusKeepsTheWidth_data()
    {
        QTest::addColumn<QString>("message");
        QString words;
        for (int i = 0; i < 60; ++i)
            words += QStringLiteral("reason%1 ").arg(i);
        QTest::newRow("short") << QStringLiteral("Fed");
        // Has no space to break at, so the word itself must be split to fit the width.
        QTest::newRow("one long word") << QStringLiteral("x").repeated(200);
        QTest::newRow("a sentence wider than the element")
            << QStringLiteral("The output length must lie between 1 and 4096 bytes (not 600)");
        QTest::newRow("many words") << words.trimmed();
        QTest::newRow("line breaks") << QStringLiteral("First\nSecond\nThird");
    }
    void statusKeepsTheWidth()
    {
        QFETCH(QString, message);
        GraphScene scene(editorRegistry());
        NodeItem *node = scene.addNode("Typed", QPointF());
        auto *model = static_cast<RecordingModel *>(node->model());
        QVERIFY(node->proxy());
        // Recorded before there is any status; every later state is compared with these two
        // values. Only the height may change.
        const double width = node->size().width();
        const QPointF editorAt = node->proxy()->pos();
        const QFontMetricsF metrics(NodeItem::labelFont());

        model->setOption("error", message);
        QCOMPARE(node->model()->status(), int(NodeModel::Error));
        QCOMPARE(node->size().width(), width);
        QCOMPARE(node->proxy()->pos(), editorAt);
        QVERIFY(!node->statusLines().isEmpty());
        // The text has 28 less than the node's width to itself, with half a unit allowed for
        // rounding.
        for (const QString &line : node->statusLines())
            QVERIFY2(metrics.horizontalAdvance(line) <= width - 28 + 0.5, qPrintable(line));
        QVERIFY(node->statusStripHeight() >= node->statusLines().size() * metrics.lineSpacing());

        // Clearing the error while turning "strict" on leads from Error straight to MissingInput,
        // and turning that off leads to Ok, so each kind of change is covered.
        model->setOption("error", QString());
        model->setOption("strict", true);
        QCOMPARE(node->model()->status(), int(NodeModel::MissingInput));
        QCOMPARE(node->size().width(), width);
        QCOMPARE(node->proxy()->pos(), editorAt);

        model->setOption("strict", false);
        QCOMPARE(node->model()->status(), int(NodeModel::Ok));
        QCOMPARE(node->size().width(), width);
        QCOMPARE(node->proxy()->pos(), editorAt);
    }

    // The painted element shows its status strip, its connected ports and its wire.
    void painting()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *a = scene.addNode("Source", QPointF(0, 0));
        NodeItem *b = scene.addNode("Join", QPointF(300, 0));
        // Only input 0 gets a wire below, so input 1 stays missing and the strip is painted.
        static_cast<RecordingModel *>(b->model())->setOption("strict", true);
        WireItem *wire = scene.connectPorts(a, 0, b, 0);
        a->setHiddenInDiagram(true);
        b->setHighlightedPort(PortRef {PortType::In, 1});
        QImage image(800, 300, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            // Source and target have the same size, so one unit is one pixel. The source starts at
            // (-50, -50), which is why the lookup below adds 50 to both coordinates.
            scene.render(&painter, QRectF(0, 0, 800, 300), QRectF(-50, -50, 800, 300));
        }
        auto pixel = [&](const QPointF &scenePoint) {
            return image.pixelColor((scenePoint + QPointF(50, 50)).toPoint());
        };
        const QRectF strip(b->pos().x(), b->pos().y() + b->size().height() - 24, b->size().width(), 24);
        // Three units in from the left is beside the text, so this reads the plain background of
        // the strip.
        QCOMPARE(pixel(strip.topLeft() + QPointF(3, 12)), QColor(102, 102, 0));
        QCOMPARE(pixel(b->mapToScene(b->portPosition(PortType::In, 1))), QColor(51, 204, 255));
        // Sampled before the wire is selected below, so this is its normal colour.
        QCOMPARE(pixel(wire->path().pointAtPercent(0.5)), QColor(122, 134, 245));
        wire->setSelected(true);
        collapsedDotAndSelection(scene, b);
    }

    void mouseOnHeaderButtonsAndBody()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *a = scene.addNode("Pass", QPointF(0, 0));
        NodeItem *b = scene.addNode("Pass", QPointF(300, 0));
        GraphView view(&scene);
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto click = [&](NodeItem *node, const QPointF &local) {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                              view.mapFromScene(node->mapToScene(local)));
        };
        // Attached before the first click, so the count of 1 further down also proves that
        // collapsing emits no nodeChanged.
        QSignalSpy changed(&scene, &GraphScene::nodeChanged);
        // Clicks on the header buttons flip their flag but must not select the node.
        click(a, a->detailsButtonRect().center());
        QVERIFY(a->isCollapsed());
        QVERIFY(!a->isSelected());
        click(a, a->diagramButtonRect().center());
        QVERIFY(a->isHiddenInDiagram());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!a->isSelected());

        // The middle of the body at y 50 is inside the collapsed height of 57, below the header
        // and away from the ports.
        click(a, QPointF(a->size().width() / 2, 50));
        QVERIFY(a->isSelected());
        // Kept for comparison: clicking the other node must raise it above the height this one had
        // after its own click, and topZ must follow.
        const double first = a->zValue();
        click(b, QPointF(b->size().width() / 2, 50));
        QVERIFY(b->isSelected());
        QVERIFY(!a->isSelected());
        QVERIFY(b->zValue() > first);
        QCOMPARE(b->zValue(), NodeItem::topZ);
    }

    void hoverTooltips()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *node = scene.addNode("Pass", QPointF(0, 0));
        static_cast<RecordingModel *>(node->model())->setOption("strict", true);
        GraphView view(&scene);
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto hover = [&](const QPointF &local) {
            QTest::mouseMove(view.viewport(), view.mapFromScene(node->mapToScene(local)));
            QCoreApplication::processEvents();
        };
        hover(node->detailsButtonRect().center());
        QVERIFY(node->isDetailsButtonHovered());
        QCOMPARE(node->toolTip(), QStringLiteral("Hide details"));
        hover(node->diagramButtonRect().center());
        QVERIFY(node->isDiagramButtonHovered());
        QCOMPARE(node->toolTip(), QStringLiteral("Remove from diagram"));
        hover(QPointF(node->size().width() / 2, 45));
        QVERIFY(node->isHovered());
        QCOMPARE(node->toolTip(), QString());
        // A collapsed node has no strip, so the message moves to the tooltip of the body.
        node->setCollapsed(true);
        // Slightly off the previous point so that the pointer really moves; a move to the same
        // place may deliver no event.
        hover(QPointF(node->size().width() / 2 + 3, 46));
        QCOMPARE(node->toolTip(), QStringLiteral("Missing input: p0"));
        QCOMPARE(node->cursor().shape(), Qt::ArrowCursor);
        hover(node->portPosition(PortType::In, 0));
        QCOMPARE(node->cursor().shape(), Qt::CrossCursor);
        QTest::mouseMove(view.viewport(), view.mapFromScene(QPointF(-300, -300)));
        QCoreApplication::processEvents();
        QVERIFY(!node->isHovered());
    }

private:
    // Renders the node again, collapsed and selected. The caller leaves it with a missing input,
    // so a coloured dot stands in the header in place of the strip.
    static void collapsedDotAndSelection(GraphScene &scene, NodeItem *node)
    {
        node->setCollapsed(true);
        node->setSelected(true);
        QImage image(400, 200, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            scene.render(&painter, QRectF(0, 0, 400, 200),
                         QRectF(node->pos() - QPointF(50, 50), QSizeF(400, 200)));
        }
        // The node's corner lands at (50, 50) in the image, so this reads the point (14, 15) of
        // the node.
        QCOMPARE(image.pixelColor(QPoint(50 + 14, 50 + 15)), QColor(224, 192, 48));
    }
};

// The class has Q_OBJECT in a source file, so the generated moc file must be included here, after
// the class; without it the meta-object code would not be linked.
TEMBRIX_TEST(ItemsTest)
#include "tst_items.moc"

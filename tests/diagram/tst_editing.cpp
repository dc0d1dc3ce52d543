// Hit tests, moving boxes, dragging wire segments and their stored form, and painting.
#include "GeometryChecks.h"
#include "support/TestRegistry.h"

#include "diagram/Diagram.h"
#include "diagram/Polyline.h"
#include "theme/Constants.h"
#include "theme/DiagramTheme.h"

#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTest>

using namespace geometry;

namespace {

constexpr int L = int(PortSide::Left);
constexpr int T = int(PortSide::Top);

// Source box, target box fed at its left input; laid out, with room on the paper.
Diagram pair()
{
    Diagram d;
    d.nodes = {box(80, 40), box(80, 40, {L})};
    d.nodes[0].uuid = QUuid::createUuid();
    d.nodes[1].uuid = QUuid::createUuid();
    d.edges = {edge(0, 0, 1, 0)};
    d.assignLayers();
    d.arrange(Diagram::PortOrder::AsDeclared);
    return d;
}

QImage painted(const Diagram &d)
{
    QImage image(d.size.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    d.paint(&painter);
    return image;
}

int inkIn(const QImage &image, const QRect &region)
{
    int dark = 0;
    for (int y = std::max(0, region.top()); y <= std::min(image.height() - 1, region.bottom()); ++y) {
        for (int x = std::max(0, region.left()); x <= std::min(image.width() - 1, region.right()); ++x)
            dark += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    }
    return dark;
}

} // namespace

class TestEditing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hitTests();
    void movesAddUp();
    void dragsGrowThePaper();
    void lastSegmentKeepsAStub();
    void bendsAreStoredToATenth();
    void straightAgainRemovesTheEntry();
    void clickStoresNothing();
    void stalePointsFallBackToTheAutomaticRoute();
    void paintingDrawsTheKeptRoutes();
    void portLabels();
    void sharedTrunkIsDrawnOnce();
    void boxesAndOperators();
};

void TestEditing::hitTests()
{
    const Diagram d = pair();
    const QRectF r = d.nodes.at(1).rect;
    QCOMPARE(d.nodeAt(r.topLeft() - QPointF(3, 3)), 1);
    QCOMPARE(d.nodeAt(r.topLeft() - QPointF(5, 0)), -1);
    QCOMPARE(d.nodeAt(d.nodes.at(0).rect.center()), 0);
    const WireHit none = d.wireSegmentAt(QPointF(2, 2), 5);
    QCOMPARE(none.edge, -1);
    QCOMPARE(none.segment, -1);
    QVERIFY(!none.vertical);
    const QList<QPointF> &line = d.routes.first();
    const WireHit hit = d.wireSegmentAt((line.first() + line.at(1)) / 2 + QPointF(0, 4), 5);
    QCOMPARE(hit.edge, 0);
    QCOMPARE(hit.segment, 0);
    QVERIFY(!hit.vertical);
}

void TestEditing::movesAddUp()
{
    Diagram d = pair();
    const QString key = d.nodes.at(1).uuid.toString(QUuid::WithBraces);
    d.moveNode(1, QPointF(5, 0));
    d.moveNode(1, QPointF(0, 7));
    QCOMPARE(d.offsets.value(key), QJsonValue(QJsonArray {5, 7}));
    // The wire follows at once.
    QCOMPARE(d.routes.first().last(), d.inputAnchor(d.nodes.at(1), 0));
    d.moveNode(7, QPointF(5, 5));
    d.moveNode(-1, QPointF(5, 5));
    QCOMPARE(d.offsets.size(), 1);
}

void TestEditing::dragsGrowThePaper()
{
    // Left and up, a box stops at the paper's edge; right and down, the paper grows with it.
    Diagram d = pair();
    const QSizeF before = d.size;
    const QPointF applied = d.moveNode(1, QPointF(700, -1e6));
    QCOMPARE(d.nodes.at(1).rect.top(), 0.0);
    QVERIFY(applied.y() > -1e6);
    QCOMPARE(applied.x(), 700.0);
    QVERIFY(d.size.width() >= d.nodes.at(1).rect.right() + 28);
    QVERIFY(d.size.width() > before.width() + 600);
    QCOMPARE(d.size.height(), before.height());
    d.moveNode(1, QPointF(-1e6, 500));
    QCOMPARE(d.nodes.at(1).rect.left(), 0.0);
    QVERIFY(d.size.height() >= d.nodes.at(1).rect.bottom() + 52);
    // Not beyond what a stored position may hold.
    d.moveNode(1, QPointF(1e9, 0));
    QVERIFY(d.nodes.at(1).rect.right() <= 100000);
    const QJsonArray stored = d.offsets.value(d.nodes.at(1).uuid.toString(QUuid::WithBraces)).toArray();
    QVERIFY(std::abs(stored.at(0).toDouble()) <= 100000);

    Diagram w = pair();
    const double wire = w.routes.first().first().y();
    const double down = w.size.height();
    w.beginWireDrag(WireHit {0, 0, false});
    QCOMPARE(w.dragWireSegment(QPointF(0, down)), QPointF(0, down));
    w.endWireDrag();
    QVERIFY(w.size.height() >= wire + down + 52);
    for (const QPointF &p : w.routes.first())
        QVERIFY(QRectF(QPointF(0, 0), w.size).adjusted(-0.01, -0.01, 0.01, 0.01).contains(p));
}

void TestEditing::lastSegmentKeepsAStub()
{
    Diagram d = pair();
    d.moveNode(1, QPointF(0, 60)); // a bent wire: its last segment is horizontal
    const QList<QPointF> line = d.routes.first();
    QVERIFY(line.size() >= 4);
    const int last = int(line.size()) - 2;
    d.beginWireDrag(WireHit {0, last, false});
    QCOMPARE(d.dragEdge, 0);
    // The dragged piece ends 12 before the input; that stub stays on the input.
    const QPointF end = line.last();
    QCOMPARE(d.dragPoints.last(), end);
    const double length = QLineF(line.at(last), end).length();
    const QPointF stub = d.dragPoints.at(d.dragPoints.size() - 2);
    QCOMPARE(QLineF(stub, end).length(), std::min(12.0, length / 3));
    d.dragWireSegment(QPointF(0, -20));
    d.endWireDrag();
    const QList<QPointF> moved = d.routes.first();
    QCOMPARE(moved.last(), end);
    QCOMPARE(moved.at(moved.size() - 2).y(), end.y());
    QVERIFY(isOrthogonal(moved));
    QCOMPARE(d.dragEdge, -1);
    QVERIFY(d.dragPoints.isEmpty());

    // A straight wire gets both stubs, and its middle moves.
    Diagram straight = pair();
    QCOMPARE(straight.routes.first().size(), 2);
    straight.beginWireDrag(WireHit {0, 0, false});
    QCOMPARE(straight.dragPoints.size(), 6);
    QCOMPARE(straight.dragSegment, 2);
}

void TestEditing::bendsAreStoredToATenth()
{
    Diagram d = pair();
    const QPointF s = d.routes.first().first();
    const QPointF e = d.routes.first().last();
    d.storeWirePoints(0,
                      {s, s + QPointF(10.26, 0), s + QPointF(10.26, -3.04), QPointF(e.x(), s.y() - 3.04), e});
    const QString key = d.wireKey(d.edges.first());
    QCOMPARE(d.wires.value(key).toArray().at(0), QJsonValue(QJsonArray {10.3, 0}));
    QCOMPARE(d.wires.value(key).toArray().at(1), QJsonValue(QJsonArray {10.3, -3}));
    // Kept unrounded in memory.
    QCOMPARE(d.wirePoints.first().at(1), QPointF(10.26, -3.04));
    QCOMPARE(key,
             QStringLiteral("%1:0>%2:0")
                 .arg(d.nodes.at(0).uuid.toString(QUuid::WithBraces),
                      d.nodes.at(1).uuid.toString(QUuid::WithBraces)));
}

void TestEditing::straightAgainRemovesTheEntry()
{
    Diagram d = pair();
    d.beginWireDrag(WireHit {0, 0, false});
    d.dragWireSegment(QPointF(0, 30));
    QVERIFY(!d.wires.isEmpty());
    d.dragWireSegment(QPointF(0, -30));
    d.endWireDrag();
    QVERIFY(d.wires.isEmpty());
    QVERIFY(d.wirePoints.first().isEmpty());
    QCOMPARE(d.routes.first().size(), 2);
}

void TestEditing::clickStoresNothing()
{
    Diagram d = pair();
    d.moveNode(1, QPointF(0, 60));
    const QList<QPointF> before = d.routes.first();
    d.beginWireDrag(WireHit {0, 1, true});
    d.endWireDrag();
    QVERIFY(d.wires.isEmpty());
    QVERIFY(d.wirePoints.value(0).isEmpty());
    QCOMPARE(d.routes.first(), before);
    QCOMPARE(d.dragWireSegment(QPointF(5, 5)), QPointF()); // no drag under way
}

void TestEditing::stalePointsFallBackToTheAutomaticRoute()
{
    Diagram d = pair();
    d.beginWireDrag(WireHit {0, 0, false});
    d.dragWireSegment(QPointF(0, 30));
    d.endWireDrag();
    const QJsonObject stored = d.wires;
    QVERIFY(!stored.isEmpty());
    // The target moves: the stored bends no longer line up with its input.
    d.moveNode(1, QPointF(40, 0));
    QCOMPARE(d.routes.first().last(), d.inputAnchor(d.nodes.at(1), 0));
    QVERIFY(isOrthogonal(d.routes.first()));
    QCOMPARE(d.wires, stored);
}

void TestEditing::paintingDrawsTheKeptRoutes()
{
    Diagram d = pair();
    const QPointF s = d.routes.first().first();
    const QPointF e = d.routes.first().last();
    // A route kept from the last edit is what gets drawn: here one far below the boxes.
    const double low = d.size.height() - 10;
    d.routes[0] = {s,
                   QPointF(s.x() + 20, s.y()),
                   QPointF(s.x() + 20, low),
                   QPointF(e.x() - 20, low),
                   QPointF(e.x() - 20, e.y()),
                   e};
    const QImage image = painted(d);
    QVERIFY(inkIn(image, QRect(int((s.x() + e.x()) / 2) - 3, int(low) - 3, 6, 6)) > 0);
    QCOMPARE(image.pixelColor(1, 1), diagramPaperColor);
}

void TestEditing::portLabels()
{
    Diagram d;
    d.nodes = {box(80, 40), box(80, 40, {L}), box(80, 40, {L}), box(60, 22, {L})};
    d.nodes[0].outputNames = {QStringLiteral("c")};
    d.nodes[1].outputNames = {QStringLiteral("h")};
    d.nodes[3].kind = DiagramNode::Display;
    d.nodes[3].valueLabel = QStringLiteral("h = 00");
    d.edges = {edge(0, 0, 1, 0), edge(0, 0, 2, 0), edge(1, 0, 3, 0)};
    d.assignLayers();
    d.arrange(Diagram::PortOrder::AsDeclared);
    const QImage image = painted(d);
    auto labelArea = [&](int node) {
        const QPointF a = d.outputAnchor(d.nodes.at(node), 0);
        return QRect(int(a.x()) + 5, int(a.y()) - 16, 10, 10);
    };
    QVERIFY(inkIn(image, labelArea(0)) > 0); // c, once for both wires
    QCOMPARE(inkIn(image, labelArea(1)), 0); // into a display: no label
    // An arrowhead at every input.
    for (const DiagramEdge &e : d.edges) {
        const QPointF tip = d.inputAnchor(d.nodes.at(e.toNode), e.toPort);
        QVERIFY(inkIn(image, QRect(int(tip.x()) - 6, int(tip.y()) - 2, 5, 4)) > 4);
    }
}

void TestEditing::sharedTrunkIsDrawnOnce()
{
    // One source feeding two boxes, and a single wire between two others.
    Diagram d;
    d.nodes = {box(80, 40), box(80, 40, {L}), box(80, 40, {L}), box(80, 40), box(80, 40, {L})};
    d.edges = {edge(0, 0, 1, 0), edge(0, 0, 2, 0), edge(3, 0, 4, 0)};
    d.assignLayers();
    d.arrange(Diagram::PortOrder::AsDeclared);
    // As exported: three pixels to the unit.
    QImage image((d.size * 3).toSize(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(3);
    image.fill(Qt::white);
    QPainter painter(&image);
    d.paint(&painter);
    painter.end();
    // Dark pixels, and all ink, in the column of pixels across a horizontal stretch at (x, y):
    // two strokes laid over each other darken each other's antialiased edges.
    auto across = [&](double x, double y) {
        QPair<int, int> dark {0, 0};
        for (int py = int(3 * y) - 12; py <= int(3 * y) + 12; ++py) {
            const int gray = qGray(image.pixel(int(3 * x), py));
            dark.first += gray < 64 ? 1 : 0;
            dark.second += 255 - gray;
        }
        return dark;
    };
    const QList<QPointF> &first = d.routes.at(0);
    const QList<QPointF> &second = d.routes.at(1);
    QCOMPARE(first.first(), second.first());
    const double shared = std::min(first.at(1).x(), second.at(1).x());
    QVERIFY(shared - first.first().x() > 10);
    QCOMPARE(first.at(1).y(), first.first().y());
    const QList<QPointF> &single = d.routes.at(2);
    const QPair<int, int> trunk = across((first.first().x() + shared) / 2, first.first().y());
    QVERIFY(trunk.first > 0);
    QCOMPARE(trunk, across((single.at(0).x() + single.at(1).x()) / 2, single.first().y()));

    // A dot where the net branches, as textbooks draw one: solid ink all round the point,
    // where a wire alone would leave most of a small square paper.
    QList<QPointF> junctions;
    mergedStrokes({first, second}, &junctions);
    QCOMPARE(junctions.size(), 1);
    auto solid = [&](const QPointF &p) {
        int dark = 0;
        for (int py = int(3 * p.y()) - 4; py <= int(3 * p.y()) + 4; ++py) {
            for (int px = int(3 * p.x()) - 4; px <= int(3 * p.x()) + 4; ++px)
                dark += qGray(image.pixel(px, py)) < 64 ? 1 : 0;
        }
        return dark;
    };
    QVERIFY2(solid(junctions.first()) >= 60, qPrintable(QString::number(solid(junctions.first()))));
    QVERIFY(solid(QPointF((single.at(0).x() + single.at(1).x()) / 2, single.first().y())) < 40);
}

void TestEditing::boxesAndOperators()
{
    Diagram d;
    DiagramNode dashed = box(80, 40);
    dashed.dashed = true;
    dashed.symbol = QStringLiteral("Hex");
    DiagramNode xorNode = box(24, 24, {L, T});
    xorNode.kind = DiagramNode::Operator;
    xorNode.symbol = QStringLiteral("\u2295");
    d.nodes = {dashed, xorNode};
    d.assignLayers();
    d.arrange(Diagram::PortOrder::AsDeclared);
    const QImage image = painted(d);
    // The dashed outline is grey, and the box is filled with paper.
    const QRectF r = d.nodes.at(0).rect;
    bool grey = false;
    for (int x = int(r.left()); x < int(r.right()); ++x) {
        const QColor c = image.pixelColor(x, int(std::round(r.top())));
        grey = grey || (std::abs(c.red() - diagramDashedColor.red()) < 30 && c.alpha() > 200);
    }
    QVERIFY(grey);
    QCOMPARE(image.pixelColor(int(r.left()) + 3, int(r.top()) + 3), diagramPaperColor);
    // The exclusive-or operator: a full cross through its centre.
    const QRectF o = d.nodes.at(1).rect;
    QVERIFY(inkIn(image, QRect(int(o.center().x()) - 1, int(o.top()) + 4, 2, 4)) > 0);
    QVERIFY(inkIn(image, QRect(int(o.left()) + 4, int(o.center().y()) - 1, 4, 2)) > 0);
}

TEMBRIX_TEST(TestEditing)
#include "tst_editing.moc"

// The diagram's geometry on records alone: layers, ordering, sizes, anchors, slots, margins
// and the faults the routed wires must not have.
#include "GeometryChecks.h"
#include "support/TestRegistry.h"

#include "diagram/Diagram.h"
#include "diagram/LayerOrdering.h"
#include "diagram/RouteScore.h"
#include "diagram/ToleranceSort.h"
#include "diagram/WireChannels.h"

#include <QTest>

#include <numeric>

using namespace geometry;
using Slots = QList<int>;
using Links = QList<QPair<int, int>>;

namespace {

constexpr int L = int(PortSide::Left);
constexpr int T = int(PortSide::Top);
constexpr int B = int(PortSide::Bottom);

struct Keyed
{
    char name;
    double key;
    double order;
};

bool goesBefore(const Keyed &a, const Keyed &b)
{
    if (std::abs(a.key - b.key) > 0.5)
        return a.key < b.key;
    return a.order < b.order;
}

QString names(const QList<Keyed> &list)
{
    QString out;
    for (const Keyed &k : list)
        out += QLatin1Char(k.name);
    return out;
}

// Boxes wired as listed, each wire into the next free input of its target, with layers.
Diagram layered(int nodes, const Links &links)
{
    Diagram d;
    for (int i = 0; i < nodes; ++i)
        d.nodes.append(box(50, 40, {L, L}));
    QList<int> port(nodes, 0);
    for (const auto &[from, to] : links)
        d.edges.append(edge(from, 0, to, port[to]++));
    d.assignLayers();
    return d;
}

Diagram arranged(Diagram d)
{
    d.assignLayers();
    d.arrange(Diagram::PortOrder::AsDeclared);
    return d;
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layers_data();
    void layers();
    void layersNearConsumers_data();
    void layersNearConsumers();
    void layersAsLateAsPossible_data();
    void layersAsLateAsPossible();
    void toleranceSortIsTheRunProcedure();
    void emptyDiagram();
    void stackingGaps_data();
    void stackingGaps();
    void sizes();
    void outputAnchors_data();
    void outputAnchors();
    void inputSlots_data();
    void inputSlots();
    void exclusiveOrTakesTheLowerSourceFromTheLeft();
    void marginsIncludeNotesAndWires();
    void notesStayInTheirColumn();
    void bestOrderSeenIsKept();
    void randomDiagramsRouteCleanly_data();
    void randomDiagramsRouteCleanly();
    void movedBoxesAreNeverCrossed_data();
    void movedBoxesAreNeverCrossed();
    void cornerIntoTopInput();
    void inputsOnOneSideRunApart_data();
    void inputsOnOneSideRunApart();
    void tracksAreShared_data();
    void tracksAreShared();
    void tracksKeepRunsApart_data();
    void tracksKeepRunsApart();
    void crossingsBetweenNets();
    void sharedStretchesStrokedOnce();
    void simplify();
    void sameRecordsSameGeometry();
};

void TestLayout::layers_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<Links>("links");
    QTest::addColumn<QList<int>>("layers");
    QTest::newRow("chain") << 3 << Links {{0, 1}, {1, 2}} << QList<int> {0, 1, 2};
    QTest::newRow("fed by A and C") << 4 << Links {{0, 1}, {1, 2}, {0, 3}, {2, 3}} << QList<int> {0, 1, 2, 3};
    QTest::newRow("cycle fed from S") << 3 << Links {{0, 1}, {2, 1}, {1, 2}} << QList<int> {0, 2, 1};
    QTest::newRow("unconnected") << 2 << Links {} << QList<int> {0, 0};
}

void TestLayout::layers()
{
    QFETCH(int, nodes);
    QFETCH(Links, links);
    Diagram d;
    for (int i = 0; i < nodes; ++i)
        d.nodes.append(box(50, 40, {L, L}));
    int port = 0;
    for (const auto &[from, to] : links)
        d.edges.append(edge(from, 0, to, port++ % 2));
    d.assignLayers();
    QList<int> layers;
    for (const DiagramNode &node : d.nodes)
        layers.append(node.layer);
    QTEST(layers, "layers");
}

void TestLayout::layersNearConsumers_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<Links>("links");
    QTest::addColumn<QList<int>>("layers");
    // Node 0 feeds a chain's last box: it moves to the column before it.
    QTest::newRow("late consumer") << 5 << Links {{1, 2}, {2, 3}, {3, 4}, {0, 4}}
                                   << QList<int> {2, 0, 1, 2, 3};
    QTest::newRow("first consumer decides")
        << 5 << Links {{1, 2}, {2, 3}, {3, 4}, {0, 4}, {0, 3}} << QList<int> {1, 0, 1, 2, 3};
    QTest::newRow("consumer in column 1") << 3 << Links {{0, 1}, {1, 2}} << QList<int> {0, 1, 2};
    QTest::newRow("feeds nothing") << 3 << Links {{1, 2}} << QList<int> {0, 0, 1};
}

void TestLayout::layersNearConsumers()
{
    QFETCH(int, nodes);
    QFETCH(Links, links);
    QTEST(layered(nodes, links).layersNearConsumers(), "layers");
}

void TestLayout::layersAsLateAsPossible_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<Links>("links");
    QTest::addColumn<QList<int>>("layers");
    // The operator 2 joins two sources and feeds the last box of the chain 3-6: it moves
    // beside that box, and its sources follow it.
    QTest::newRow("operator waits for its consumer")
        << 7 << Links {{0, 2}, {1, 2}, {3, 4}, {4, 5}, {5, 6}, {2, 6}} << QList<int> {1, 1, 2, 0, 1, 2, 3};
    QTest::newRow("first consumer decides")
        << 5 << Links {{1, 2}, {2, 3}, {3, 4}, {0, 4}, {0, 3}} << QList<int> {1, 0, 1, 2, 3};
    QTest::newRow("feeds nothing") << 3 << Links {{1, 2}} << QList<int> {0, 0, 1};
    // The backward wire 1 -> 2 of the cycle binds nothing; S still moves beside its consumer.
    QTest::newRow("cycle fed from S") << 3 << Links {{0, 1}, {2, 1}, {1, 2}} << QList<int> {1, 2, 1};
}

void TestLayout::layersAsLateAsPossible()
{
    QFETCH(int, nodes);
    QFETCH(Links, links);
    QTEST(layered(nodes, links).layersAsLateAsPossible(), "layers");
}

void TestLayout::toleranceSortIsTheRunProcedure()
{
    // Keys within 0.5 are ordered by their canvas order: x-y and y-z tie, x-z does not.
    const Keyed x {'x', 0.0, 5}, y {'y', 0.4, 3}, z {'z', 0.8, 1};
    QList<Keyed> small {x, y, z};
    toleranceSort(small, goesBefore);
    QCOMPARE(names(small), QStringLiteral("zyx"));
    QList<Keyed> close {{'a', 1.0, 2}, {'b', 1.4, 1}};
    toleranceSort(close, goesBefore);
    QCOMPARE(names(close), QStringLiteral("ba"));

    // 33 entries: two halves sorted on their own and then merged, which puts x first.
    QList<Keyed> long33 {x};
    for (int i = 0; i < 16; ++i)
        long33.append({char('A' + i), 100.0 + i, 100.0 + i});
    long33.append(y);
    long33.append(z);
    for (int i = 0; i < 14; ++i)
        long33.append({char('a' + i), 200.0 + i, 200.0 + i});
    toleranceSort(long33, goesBefore);
    QCOMPARE(names(long33).left(5), QStringLiteral("xzyAB"));
    QCOMPARE(long33.size(), 33);
}

void TestLayout::emptyDiagram()
{
    Diagram d;
    d.layout();
    QCOMPARE(d.size, QSizeF(-1, -1));
    QVERIFY(d.layerX.isEmpty());
    d.fitToMargins();
    QCOMPARE(d.size, QSizeF(-1, -1));
}

void TestLayout::stackingGaps_data()
{
    QTest::addColumn<QList<int>>("lowerSides");
    QTest::addColumn<QString>("note");
    QTest::addColumn<double>("gap");
    QTest::newRow("plain") << QList<int> {} << "" << 30.0;
    QTest::newRow("top input below") << QList<int> {T} << "" << 48.0;
    QTest::newRow("two top inputs below") << QList<int> {T, T} << "" << 58.0;
    QTest::newRow("note above") << QList<int> {} << "a note" << 30.0;
}

void TestLayout::stackingGaps()
{
    QFETCH(QList<int>, lowerSides);
    QFETCH(QString, note);
    QFETCH(double, gap);
    Diagram d;
    // Both at one height on the model canvas, so the lower one is pushed down.
    d.nodes.append(box(80, 40, {}, 1, 0));
    d.nodes.append(box(80, 40, lowerSides, 1, 0));
    d.nodes[0].note = note;
    d = arranged(d);
    const QRectF upper = d.nodes.at(0).rect;
    const QRectF lower = d.nodes.at(1).rect;
    const double above = note.isEmpty() ? upper.bottom() : d.noteRect(d.nodes.at(0)).bottom();
    // Whole units: a note's fractional height is rounded up.
    QVERIFY2(lower.top() - above >= gap && lower.top() - above < gap + 1,
             qPrintable(QString::number(lower.top() - above)));
}

void TestLayout::sizes()
{
    Diagram d;
    DiagramNode detail = box(0, 0);
    detail.symbol = QStringLiteral("H");
    detail.detail = QStringLiteral("SHA2-256");
    detail.outputNames.clear();
    DiagramNode op = box(0, 0, {L, T, B}, 1);
    op.kind = DiagramNode::Operator;
    op.symbol = QStringLiteral("\u2295");
    DiagramNode tall = box(0, 0, {L, L, L, L}, 1);
    tall.symbol = QStringLiteral("E");
    DiagramNode label = box(0, 0);
    label.kind = DiagramNode::Source;
    label.valueLabel = QStringLiteral("k \u2190$ {0,1}\u00B9\u00B2\u2078");
    d.nodes = {detail, op, tall, label};
    d.measureNodes();
    QCOMPARE(d.nodes.at(0).rect.height(), 46.0);
    QVERIFY(d.nodes.at(0).rect.width() >= 50);
    QCOMPARE(d.nodes.at(1).rect.size(), QSizeF(24, 24));
    QCOMPARE(d.nodes.at(2).rect.height(), 90.0);
    QCOMPARE(d.nodes.at(3).rect.height(), 22.0);
    QVERIFY(d.nodes.at(3).rect.width() > 40);
}

void TestLayout::outputAnchors_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<QList<double>>("heights");
    QTest::newRow("one") << 1 << QList<double> {36};
    QTest::newRow("none has the middle") << 0 << QList<double> {36};
    QTest::newRow("three") << 3 << QList<double> {18, 36, 54};
}

void TestLayout::outputAnchors()
{
    QFETCH(int, outputs);
    QFETCH(QList<double>, heights);
    Diagram d;
    DiagramNode node = box(60, 72, {}, outputs);
    node.rect.moveTo(10, 100);
    for (qsizetype p = 0; p < heights.size(); ++p)
        QCOMPARE(d.outputAnchor(node, int(p)), QPointF(70, 100 + heights.at(p)));
    node.kind = DiagramNode::Operator;
    QCOMPARE(d.outputAnchor(node, 0), QPointF(70, 136));
}

void TestLayout::inputSlots_data()
{
    QTest::addColumn<QList<int>>("sides");
    QTest::addColumn<QList<double>>("sourceY"); // negative: unfed
    QTest::addColumn<Slots>("slots");
    QTest::newRow("left A5 U B1") << QList<int> {L, L, L} << QList<double> {5, -1, 1} << Slots {1, 2, 0};
    QTest::newRow("left U A5 B1") << QList<int> {L, L, L} << QList<double> {-1, 5, 1} << Slots {0, 2, 1};
    QTest::newRow("top from 100 and 300") << QList<int> {T, T} << QList<double> {100, 300} << Slots {1, 0};
    QTest::newRow("bottom from 300 and 100") << QList<int> {B, B} << QList<double> {300, 100} << Slots {1, 0};
    QTest::newRow("sides apart") << QList<int> {L, T, L, B} << QList<double> {9, 1, 2, 3}
                                 << Slots {1, 0, 0, 0};
}

void TestLayout::inputSlots()
{
    QFETCH(QList<int>, sides);
    QFETCH(QList<double>, sourceY);
    DiagramNode node = box(60, 60, sides);
    QList<std::optional<double>> fed;
    for (double y : sourceY)
        fed.append(y < 0 ? std::nullopt : std::optional<double>(y));
    assignInputSlots(node, fed, Diagram::PortOrder::BySource);
    QTEST(node.inputSlots, "slots");
    assignInputSlots(node, fed, Diagram::PortOrder::AsDeclared);
    QList<int> declared;
    for (qsizetype i = 0; i < sides.size(); ++i)
        declared.append(int(std::count(sides.begin(), sides.begin() + i, sides.at(i))));
    QCOMPARE(node.inputSlots, declared);
}

void TestLayout::exclusiveOrTakesTheLowerSourceFromTheLeft()
{
    DiagramNode xorNode = box(24, 24, {L, T});
    xorNode.kind = DiagramNode::Operator;
    xorNode.symbol = QStringLiteral("\u2295");
    DiagramNode node = xorNode;
    assignInputSlots(node, {50.0, 80.0}, Diagram::PortOrder::BySource);
    QCOMPARE(node.inputSides, (QList<int> {T, L}));
    node = xorNode;
    assignInputSlots(node, {80.0, 50.0}, Diagram::PortOrder::BySource);
    QCOMPARE(node.inputSides, (QList<int> {L, T}));
    node = xorNode;
    assignInputSlots(node, {50.0, std::nullopt}, Diagram::PortOrder::BySource);
    QCOMPARE(node.inputSides, (QList<int> {L, T}));
}

void TestLayout::marginsIncludeNotesAndWires()
{
    Diagram d;
    d.nodes = {box(60, 40), box(60, 40, {L})};
    d.edges = {edge(0, 0, 1, 0)};
    d.nodes[1].note = QStringLiteral("a long note that is wider than the box it belongs to");
    d = arranged(d);
    double left = 1e9;
    double top = 1e9;
    for (const DiagramNode &node : d.nodes) {
        left = std::min(left, node.rect.left());
        top = std::min(top, node.rect.top());
        const QRectF note = d.noteRect(node);
        if (!note.isNull()) {
            left = std::min(left, note.left());
            top = std::min(top, note.top());
        }
    }
    QCOMPARE(left, 28.0);
    QCOMPARE(top, 52.0);

    // A wire bent above everything moves the drawing down instead of leaving the paper.
    const QPointF start = d.routes.first().first();
    const QPointF end = d.routes.first().last();
    d.storeWirePoints(0,
                      {start, start + QPointF(20, 0), QPointF(start.x() + 20, 10), QPointF(end.x() - 20, 10),
                       QPointF(end.x() - 20, end.y()), end});
    d.fitToMargins();
    double highest = 1e9;
    for (const QPointF &p : d.routes.first())
        highest = std::min(highest, p.y());
    QCOMPARE(highest, 52.0);
    QVERIFY(d.size.height() >= d.nodes.at(1).rect.bottom() + 52);
}

void TestLayout::notesStayInTheirColumn()
{
    Diagram d;
    d.nodes
        = {box(60, 40, {}, 1, 0), box(50, 40, {L}, 1, 0), box(60, 40, {L}, 1, 0), box(60, 40, {L, B}, 1, 60)};
    d.edges = {edge(0, 0, 1, 0), edge(1, 0, 2, 0), edge(0, 0, 3, 0)};
    d.nodes[1].note = QStringLiteral("A note much wider than its narrow box, in a few words more");
    d.nodes[3].note = QStringLiteral("Beside the bottom input, this note reaches out to the right");
    d = arranged(d);
    for (qsizetype i = 0; i < d.nodes.size(); ++i) {
        const QRectF note = d.noteRect(d.nodes.at(i));
        if (note.isNull())
            continue;
        for (qsizetype j = 0; j < d.nodes.size(); ++j)
            QVERIFY2(j == i || !note.intersects(d.nodes.at(j).rect),
                     qPrintable(QStringLiteral("%1 on %2").arg(i).arg(j)));
        const int layer = d.nodes.at(i).layer;
        const double columnEnd = layer + 1 < d.layerX.size() ? d.layerX.at(layer + 1) : 1e9;
        QVERIFY(note.right() < columnEnd);
    }
    QCOMPARE(geometry::firstFault(d), QString());
}

void TestLayout::bestOrderSeenIsKept()
{
    for (quint32 seed = 1; seed <= 12; ++seed) {
        Diagram d = withNets(randomDiagram(seed, 40));
        LayerOrdering ordering(d);
        ordering.run();
        const QList<long long> &counts = ordering.sweepCounts();
        QVERIFY(counts.size() > 2);
        // Whatever the sweeps did last, the kept arrangement is the best one seen.
        QCOMPARE(ordering.crossings(), *std::min_element(counts.begin(), counts.end()));
    }
}

void TestLayout::randomDiagramsRouteCleanly_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("size");
    for (quint32 seed = 1; seed <= 16; ++seed)
        QTest::addRow("seed %u", seed) << seed << int(10 + 5 * seed);
}

void TestLayout::randomDiagramsRouteCleanly()
{
    QFETCH(quint32, seed);
    QFETCH(int, size);
    const Diagram d = arranged(randomDiagram(seed, size));
    QCOMPARE(geometry::firstFault(d), QString());
    // Wires go left to right: every target lies in a later column.
    for (const DiagramEdge &e : d.edges)
        QVERIFY(d.nodes.at(e.toNode).rect.left() > d.nodes.at(e.fromNode).rect.right());
}

void TestLayout::movedBoxesAreNeverCrossed_data()
{
    seedRows(8);
}

void TestLayout::movedBoxesAreNeverCrossed()
{
    QFETCH(quint32, seed);
    Diagram d = arranged(randomDiagram(seed, 25));
    QRandomGenerator random(seed);
    for (int move = 0; move < 4; ++move) {
        const int node = random.bounded(int(d.nodes.size()));
        d.moveNode(node, QPointF(random.bounded(400) - 200, random.bounded(200) - 100));
    }
    // Boxes may now overlap by the user's hand; wires must still keep out of every box
    // they do not end at.
    for (qsizetype e = 0; e < d.edges.size(); ++e) {
        const QList<QPointF> &line = d.routes.at(e);
        QVERIFY(isOrthogonal(line));
        for (qsizetype i = 1; i < line.size(); ++i) {
            const DiagramEdge &edge = d.edges.at(e);
            const DiagramNode &target = d.nodes.at(edge.toNode);
            const PortSide side = target.sideOf(edge.toPort);
            const QPointF inward = side == PortSide::Top ? QPointF(0, 3)
                : side == PortSide::Bottom               ? QPointF(0, -3)
                                                         : QPointF(3, 0);
            // Just outside each port: a box lying there cannot be avoided.
            const QPointF nearStart = line.first() + QPointF(3, 0);
            const QPointF nearEnd = line.last() - inward;
            for (qsizetype n = 0; n < d.nodes.size(); ++n) {
                const QRectF &r = d.nodes.at(n).rect;
                bool overlapsEnd = r.contains(nearStart) || r.contains(nearEnd);
                for (int end : {edge.fromNode, edge.toNode})
                    overlapsEnd = overlapsEnd || (n != end && r.intersects(d.nodes.at(end).rect));
                if (!overlapsEnd && segmentEntersRect(line.at(i - 1), line.at(i), d.nodes.at(n).rect)) {
                    QString text;
                    for (const QPointF &p : line)
                        text += QStringLiteral("(%1,%2) ").arg(p.x()).arg(p.y());
                    for (int end : {d.edges.at(e).fromNode, d.edges.at(e).toNode, int(n)}) {
                        const QRectF box = d.nodes.at(end).rect;
                        text += QStringLiteral("[%1: %2,%3 %4x%5] ")
                                    .arg(end)
                                    .arg(box.x())
                                    .arg(box.y())
                                    .arg(box.width())
                                    .arg(box.height());
                    }
                    QFAIL(qPrintable(QStringLiteral("edge %1 through box %2: %3").arg(e).arg(n).arg(text)));
                }
            }
        }
    }

    // A target moved left of its source is entered from its left, around both boxes.
    Diagram pair;
    pair.nodes = {box(80, 40), box(80, 40, {L})};
    pair.edges = {edge(0, 0, 1, 0)};
    pair = arranged(pair);
    pair.size = QSizeF(2000, 2000);
    const double shift = pair.nodes.at(1).rect.right() - pair.nodes.at(0).rect.left() + 60;
    pair.moveNode(0, QPointF(shift, -20));
    QVERIFY(pair.nodes.at(1).rect.right() < pair.nodes.at(0).rect.left());
    QCOMPARE(geometry::firstFault(pair), QString());
    const QList<QPointF> &line = pair.routes.first();
    QVERIFY(line.last().x() > line.at(line.size() - 2).x());
    QVERIFY(line.at(1).x() > line.first().x());
}

void TestLayout::cornerIntoTopInput()
{
    // A source well above a top input, nothing in the way: one bend at (ex, sy).
    Diagram d;
    d.nodes = {box(60, 40, {}, 1, 0), box(60, 40, {}, 1, 100), box(80, 60, {L, T}, 1, 100)};
    d.edges = {edge(0, 0, 2, 1), edge(1, 0, 2, 0)};
    d = arranged(d);
    const QList<QPointF> &key = d.routes.first();
    const QPointF s = key.first();
    const QPointF e = key.last();
    QVERIFY(s.y() <= e.y() - 10);
    QCOMPARE(key, (QList<QPointF> {s, QPointF(e.x(), s.y()), e}));
    // The data wire is straight.
    QCOMPARE(d.routes.at(1).size(), 2);
}

void TestLayout::inputsOnOneSideRunApart_data()
{
    QTest::addColumn<QList<int>>("sides");
    QTest::newRow("two keys from the top") << QList<int> {L, T, T};
    QTest::newRow("three parameters from below") << QList<int> {L, B, B, B};
    QTest::newRow("keys above and parameters below") << QList<int> {L, T, T, B, B};
}

void TestLayout::inputsOnOneSideRunApart()
{
    // Every input of the last box fed by a source of its own, the sources stacked in the
    // first column: the approaches of the inputs on one side lie side by side.
    QFETCH(QList<int>, sides);
    Diagram d;
    const int target = int(sides.size());
    for (int i = 0; i < target; ++i) {
        d.nodes.append(box(60, 22, {}, 1, i));
        d.edges.append(edge(i, 0, target, i));
    }
    d.nodes.append(box(90, 60, sides, 1, 0));
    d = arranged(d);
    QCOMPARE(firstFault(d), QString());
    QCOMPARE(firstCloseParallel(d, 10), QString());
}

void TestLayout::tracksAreShared_data()
{
    // Each net: its entry height, then its exits; the order is left to right.
    QTest::addColumn<QList<QList<double>>>("nets");
    QTest::addColumn<QList<int>>("tracks");
    QTest::newRow("apart") << QList<QList<double>> {{0, 50}, {100, 150}} << QList<int> {0, 0};
    QTest::newRow("apart, by less than the clearance")
        << QList<QList<double>> {{0, 50}, {60, 100}} << QList<int> {0, 1};
    QTest::newRow("overlapping") << QList<QList<double>> {{0, 100}, {150, 50}} << QList<int> {0, 1};
    QTest::newRow("a bridge keeps its neighbours apart")
        << QList<QList<double>> {{0, 50}, {40, 120}, {110, 200}} << QList<int> {0, 1, 2};
    QTest::newRow("the bridge last") << QList<QList<double>> {{0, 50}, {110, 200}, {40, 120}}
                                     << QList<int> {0, 0, 1};
    QTest::newRow("fan-out over another's span")
        << QList<QList<double>> {{100, 0, 200}, {140, 160}, {300, 400}} << QList<int> {0, 1, 0};
}

void TestLayout::tracksAreShared()
{
    QFETCH(QList<QList<double>>, nets);
    QFETCH(QList<int>, tracks);
    const QList<ChannelNet> channel = channelOf(nets);
    QList<int> order(channel.size());
    std::iota(order.begin(), order.end(), 0);
    QCOMPARE(packTracks(channel, order, sharedTrackClearance), tracks);
}

void TestLayout::tracksKeepRunsApart_data()
{
    // Each net: its entry height, then its exits. Listed first, the first net's exit would
    // run from its track beside the second net's entry up to the second net's track.
    QTest::addColumn<QList<QList<double>>>("nets");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("exit just above an entry")
        << QList<QList<double>> {{127, 180}, {188, 206}} << QList<int> {1, 0};
    QTest::newRow("exit just below an entry")
        << QList<QList<double>> {{153, 89}, {84, 52}} << QList<int> {1, 0};
    QTest::newRow("exit a spacing from an entry")
        << QList<QList<double>> {{127, 180}, {190, 206}} << QList<int> {0, 1};
}

void TestLayout::tracksKeepRunsApart()
{
    QFETCH(QList<QList<double>>, nets);
    QFETCH(QList<int>, order);
    QList<ChannelNet> channel = channelOf(nets);
    QCOMPARE(orderTracks(channel), order);
}

void TestLayout::crossingsBetweenNets()
{
    Diagram d;
    d.nodes = {box(10, 10), box(10, 10), box(10, 10, {L}), box(10, 10, {L}), box(10, 10, {L})};
    d.edges = {edge(0, 0, 2, 0), edge(0, 0, 3, 0), edge(1, 0, 4, 0)};
    // Net of node 0: a trunk down x = 50 that both its wires share; node 1's wire crosses
    // it once, and net 0's own branch crossing its trunk is no crossing between nets.
    d.routes = {{{0, 0}, {50, 0}, {50, 100}, {90, 100}},
                {{0, 0}, {50, 0}, {50, 100}, {60, 100}, {60, 120}, {90, 120}},
                {{0, 50}, {100, 50}}};
    RouteScore score = scoreRoutes(d);
    QCOMPARE(score.crossings, 1LL);
    QCOMPARE(score.length, 190.0 + 210.0 + 100.0);
    // Net 0 now winds across its own trunk three times and across node 1's wire twice.
    d.routes[1] = {{0, 0}, {50, 0}, {50, 100}, {70, 100}, {70, -20}, {40, -20}, {40, 40}, {90, 40}};
    QCOMPARE(scoreRoutes(d).crossings, 2LL);
    const RouteScore one {1, 100};
    QVERIFY(one.betterThan(RouteScore {2, 50}));
    QVERIFY(one.betterThan(RouteScore {1, 101}));
    QVERIFY(!one.betterThan(RouteScore {1, 100.4}));
    // A crossing is weighed against length: it saves a long detour, not a short one.
    QVERIFY(one.betterThan(RouteScore {0, 100 + 2 * RouteScore::lengthPerCrossing}));
    QVERIFY(!one.betterThan(RouteScore {0, 100 + RouteScore::lengthPerCrossing / 2}));
}

void TestLayout::sharedStretchesStrokedOnce()
{
    const QList<QList<QPointF>> lines {{{0, 0}, {10, 0}, {10, 20}, {30, 20}},
                                       {{0, 0}, {10, 0}, {10, 40}, {30, 40}},
                                       {{0, 0}, {10, 0}, {10, -30}, {30, -30}}};
    QList<QPointF> junctions;
    const QList<QList<QPointF>> strokes = mergedStrokes(lines, &junctions);
    // The net branches where the trunk leaves the port's run and where it goes on past the
    // first branch; a plain bend is no junction.
    QCOMPARE(junctions, (QList<QPointF> {{10, 0}, {10, 20}}));
    // Every stretch once: the union is 10 across, 70 down the trunk and three branches.
    double length = 0;
    for (const QList<QPointF> &stroke : strokes) {
        QVERIFY(isOrthogonal(stroke));
        for (qsizetype i = 1; i < stroke.size(); ++i)
            length += QLineF(stroke.at(i - 1), stroke.at(i)).length();
    }
    QCOMPARE(length, 10.0 + 70.0 + 3 * 20.0);
    // The first stroke starts at the port; the others start at the junctions they leave,
    // and a stroke runs straight on through a junction where it can.
    QCOMPARE(strokes.first().first(), QPointF(0, 0));
    for (const QList<QPointF> &stroke : strokes.mid(1))
        QVERIFY(stroke.first() == QPointF(10, 0) || stroke.first() == QPointF(10, 20));
    bool straightOn = false;
    for (const QList<QPointF> &stroke : strokes) {
        const qsizetype at = stroke.indexOf(QPointF(10, 20));
        straightOn = straightOn
            || (at > 0 && at + 1 < stroke.size() && stroke.at(at - 1).x() == 10
                && stroke.at(at + 1).x() == 10);
    }
    QVERIFY(straightOn);
    // A single line is its own stroke.
    QCOMPARE(mergedStrokes({lines.first()}), QList<QList<QPointF>> {lines.first()});
}

void TestLayout::simplify()
{
    QCOMPARE(simplifyPolyline({{0, 0}, {0.2, 0}, {10, 0}, {20, 0}, {20, 5}}),
             (QList<QPointF> {{0, 0}, {20, 0}, {20, 5}}));
    QCOMPARE(simplifyPolyline({{0, 0}, {0.1, 0.1}}), (QList<QPointF> {{0, 0}, {0.1, 0.1}}));
    QCOMPARE(simplifyPolyline({}), QList<QPointF>());
    // The corner is cut by a curve: shorter than the polyline, by less than a square corner.
    const QPainterPath rounded = roundedPath({{0, 0}, {20, 0}, {20, 20}}, 6);
    QCOMPARE(rounded.currentPosition(), QPointF(20, 20));
    QVERIFY(rounded.length() < 40 - 1 && rounded.length() > 40 - 12 + 6 * 1.4);
}

void TestLayout::sameRecordsSameGeometry()
{
    const Diagram a = arranged(randomDiagram(7, 60));
    const Diagram b = arranged(randomDiagram(7, 60));
    for (qsizetype i = 0; i < a.nodes.size(); ++i)
        QCOMPARE(a.nodes.at(i).rect, b.nodes.at(i).rect);
    QCOMPARE(a.routes, b.routes);
    QCOMPARE(a.size, b.size);
}

TEMBRIX_TEST(TestLayout)
#include "tst_layout.moc"

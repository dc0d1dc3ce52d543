// Placement of whole drawings: columns reordered by what the routed wires cost, parts that no
// wire joins drawn each as if alone and stacked, what a wire stepping back into its input
// costs, and runs in a gap between columns kept apart.
#include "GeometryChecks.h"
#include "support/TestRegistry.h"

#include "diagram/Diagram.h"
#include "diagram/LayerOrdering.h"
#include "diagram/RouteScore.h"
#include "diagram/WireChannels.h"

#include <QJsonValue>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace geometry;

namespace {

constexpr int L = int(PortSide::Left);
constexpr int T = int(PortSide::Top);
constexpr int B = int(PortSide::Bottom);

Diagram arranged(Diagram d)
{
    d.assignLayers();
    d.arrange(Diagram::PortOrder::AsDeclared);
    return d;
}

// Several drawn diagrams as one, each a part of its own: part j's canvas heights fall
// between part j - 1's, so the order of the parts on the canvas is not the order of their
// nodes. Together they stay the size of a figure, which gets the layout's whole search.
Diagram manyParts(quint32 seed, int parts)
{
    QRandomGenerator random(seed);
    Diagram d;
    for (int j = 0; j < parts; ++j) {
        const Diagram part = randomDiagram(seed * 10 + quint32(j), 6 + random.bounded(20));
        const int first = int(d.nodes.size());
        for (DiagramNode node : part.nodes) {
            node.order += 3.0 * (parts - j);
            d.nodes.append(node);
        }
        for (const DiagramEdge &e : part.edges)
            d.edges.append(edge(first + e.fromNode, e.fromPort, first + e.toNode, e.toPort));
    }
    return d;
}

// The parts as a reader sees them: nodes that wires join, and all nodes without a wire.
QList<QList<int>> partsOf(const Diagram &d)
{
    QList<QList<int>> neighbours(d.nodes.size());
    for (const DiagramEdge &e : d.edges) {
        neighbours[e.fromNode].append(e.toNode);
        neighbours[e.toNode].append(e.fromNode);
    }
    QList<QList<int>> parts;
    QList<int> loose;
    QList<bool> seen(d.nodes.size(), false);
    for (int i = 0; i < int(d.nodes.size()); ++i) {
        if (seen.at(i))
            continue;
        if (neighbours.at(i).isEmpty()) {
            loose.append(i);
            continue;
        }
        QList<int> part;
        QList<int> todo {i};
        seen[i] = true;
        while (!todo.isEmpty()) {
            const int v = todo.takeLast();
            part.append(v);
            for (const int w : neighbours.at(v)) {
                if (!seen.at(w)) {
                    seen[w] = true;
                    todo.append(w);
                }
            }
        }
        std::sort(part.begin(), part.end());
        parts.append(part);
    }
    if (!loose.isEmpty())
        parts.append(loose);
    return parts;
}

// The nodes listed, with the edges among them, as a diagram of their own.
Diagram subDiagram(const Diagram &d, const QList<int> &members)
{
    Diagram sub;
    QList<int> local(d.nodes.size(), -1);
    for (const int i : members) {
        local[i] = int(sub.nodes.size());
        sub.nodes.append(d.nodes.at(i));
    }
    for (const DiagramEdge &e : d.edges) {
        if (local.at(e.fromNode) >= 0)
            sub.edges.append(edge(local.at(e.fromNode), e.fromPort, local.at(e.toNode), e.toPort));
    }
    return sub;
}

// The vertical extent of some nodes with their notes and the wires into them.
std::pair<double, double> extentOf(const Diagram &d, const QList<int> &members)
{
    double top = 1e18;
    double bottom = -1e18;
    for (const int i : members) {
        top = std::min(top, d.nodes.at(i).rect.top());
        bottom = std::max(bottom, d.nodes.at(i).rect.bottom());
    }
    for (qsizetype e = 0; e < d.edges.size(); ++e) {
        if (!members.contains(d.edges.at(e).toNode))
            continue;
        for (const QPointF &p : d.routes.at(e)) {
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    }
    return {top, bottom};
}

// Horizontal pieces of runs placed on tracks in a given order, x counted in tracks: a run's
// entry from the left column (or from its net's first run) to its track, each exit from
// its track to the right column (or to its net's second run).
struct RunPiece
{
    int net;
    double y;
    double from;
    double to;
};

QList<RunPiece> runPieces(const QList<ChannelNet> &runs, const QList<int> &order)
{
    const double left = -1;
    const double right = double(order.size());
    auto trackOf = [&](int net, int part) {
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (runs.at(order.at(i)).net == net && runs.at(order.at(i)).part == part)
                return double(i);
        }
        return -2.0;
    };
    QList<RunPiece> pieces;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const ChannelNet &run = runs.at(order.at(i));
        const double split = trackOf(run.net, 1);
        pieces.append({run.net, run.entry, run.part == 1 ? trackOf(run.net, 0) : left, double(i)});
        for (const double y : run.exits)
            pieces.append({run.net, y, double(i), run.part == 0 && split >= 0 ? split : right});
    }
    return pieces;
}

} // namespace

class TestPlacement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void givenOrdersAreKept_data();
    void givenOrdersAreKept();
    void sidesOfABoxDecideTheOrder_data();
    void sidesOfABoxDecideTheOrder();
    void keptRoutesAreWhatRoutingGives_data();
    void keptRoutesAreWhatRoutingGives();
    void partsAreDrawnAsIfAlone_data();
    void partsAreDrawnAsIfAlone();
    void editsOfALowerPartSurviveTheRebuild();
    void wiresSteppingBackCost_data();
    void wiresSteppingBackCost();
    void closeRunsAreSplitApart_data();
    void closeRunsAreSplitApart();
};

void TestPlacement::givenOrdersAreKept_data()
{
    seedRows(8);
}

void TestPlacement::givenOrdersAreKept()
{
    // Any order of every column's items is placed as given, heights and all found anew;
    // a list that misses an item is no order, and the columns are then searched as usual.
    QFETCH(quint32, seed);
    const Diagram d = withNets(randomDiagram(seed, 30));
    Diagram searchedIn = d;
    LayerOrdering searched(searchedIn);
    searched.run();
    ColumnOrder order = searched.finalOrder();
    QRandomGenerator random(seed);
    for (std::vector<int> &column : order)
        std::shuffle(column.begin(), column.end(), random);
    Diagram keptIn = d;
    LayerOrdering kept(keptIn);
    kept.keepOrder(order);
    kept.run();
    QCOMPARE(kept.finalOrder(), order);

    ColumnOrder missing = order;
    auto longest = std::max_element(
        missing.begin(), missing.end(),
        [](const std::vector<int> &a, const std::vector<int> &b) { return a.size() < b.size(); });
    longest->pop_back();
    Diagram fallbackIn = d;
    LayerOrdering fallback(fallbackIn);
    fallback.keepOrder(missing);
    fallback.run();
    QCOMPARE(fallback.finalOrder(), searched.finalOrder());
}

void TestPlacement::sidesOfABoxDecideTheOrder_data()
{
    // Two sources feed one box on the sides given, standing on the canvas the other way
    // round from how they are drawn best. A straight line from port to port crosses nothing
    // either way; the routed wires cross unless the source of the input further out along
    // the side stands further out too.
    QTest::addColumn<QList<int>>("sides");
    QTest::addColumn<bool>("firstAbove");
    QTest::newRow("two keys from the top") << QList<int> {T, T} << false;
    QTest::newRow("two parameters from below") << QList<int> {B, B} << true;
    QTest::newRow("parameter first, key second") << QList<int> {B, T} << false;
    QTest::newRow("key first, parameter second") << QList<int> {T, B} << true;
    QTest::newRow("a key and a left input") << QList<int> {L, T} << false;
}

void TestPlacement::sidesOfABoxDecideTheOrder()
{
    QFETCH(QList<int>, sides);
    QFETCH(bool, firstAbove);
    Diagram d;
    d.nodes = {box(60, 40, {}, 1, firstAbove ? 10 : 0), box(60, 40, {}, 1, firstAbove ? 0 : 10),
               box(80, 50, sides, 1, 5)};
    d.edges = {edge(0, 0, 2, 0), edge(1, 0, 2, 1)};
    d = arranged(d);
    QCOMPARE(scoreRoutes(d).crossings, 0LL);
    QCOMPARE(d.nodes.at(0).rect.top() < d.nodes.at(1).rect.top(), firstAbove);
    QCOMPARE(firstFault(d), QString());
}

void TestPlacement::keptRoutesAreWhatRoutingGives_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("parts");
    for (quint32 seed = 1; seed <= 8; ++seed)
        QTest::addRow("seed %u", seed) << seed << int(1 + seed % 3);
}

void TestPlacement::keptRoutesAreWhatRoutingGives()
{
    // The drawing kept after the search is the one any later edit routes again: no wire of
    // a part or of a reordered column jumps when the user first moves something.
    QFETCH(quint32, seed);
    QFETCH(int, parts);
    const Diagram d = arranged(manyParts(seed, parts));
    QCOMPARE(firstFault(d), QString());
    Diagram again = d;
    again.routeWires();
    QCOMPARE(again.routes, d.routes);
}

void TestPlacement::partsAreDrawnAsIfAlone_data()
{
    seedRows(10);
}

void TestPlacement::partsAreDrawnAsIfAlone()
{
    QFETCH(quint32, seed);
    const Diagram whole = arranged(manyParts(seed, 3));
    QCOMPARE(firstFault(whole), QString());
    const QList<QList<int>> parts = partsOf(whole);
    QVERIFY(parts.size() >= 3);
    QList<std::pair<double, double>> bands;
    QList<double> highest;
    for (const QList<int> &members : parts) {
        // Each part exactly as it is drawn alone: its columns are not widened, nor its
        // wires lengthened, by another part; only its height differs.
        const Diagram alone = arranged(subDiagram(manyParts(seed, 3), members));
        const double shift = whole.nodes.at(members.first()).rect.top() - alone.nodes.first().rect.top();
        for (qsizetype k = 0; k < members.size(); ++k)
            QCOMPARE(whole.nodes.at(members.at(k)).rect, alone.nodes.at(k).rect.translated(0, shift));
        QList<int> wires; // the part's edges in the whole, in the order the part has them
        for (qsizetype w = 0; w < whole.edges.size(); ++w) {
            if (members.contains(whole.edges.at(w).fromNode))
                wires.append(int(w));
        }
        QCOMPARE(wires.size(), alone.edges.size());
        for (qsizetype e = 0; e < wires.size(); ++e) {
            QList<QPointF> expected = alone.routes.at(e);
            for (QPointF &p : expected)
                p.ry() += shift;
            QCOMPARE(whole.routes.at(wires.at(e)), expected);
        }
        bands.append(extentOf(whole, members));
        double top = 1e18;
        for (const int i : members)
            top = std::min(top, whole.nodes.at(i).order);
        highest.append(top);
    }
    // One below the other, in the order their highest elements stand on the canvas.
    QList<int> byCanvas(parts.size());
    std::iota(byCanvas.begin(), byCanvas.end(), 0);
    std::sort(byCanvas.begin(), byCanvas.end(), [&](int a, int b) { return highest.at(a) < highest.at(b); });
    for (qsizetype k = 1; k < byCanvas.size(); ++k)
        QVERIFY(bands.at(byCanvas.at(k - 1)).second < bands.at(byCanvas.at(k)).first);
}

void TestPlacement::editsOfALowerPartSurviveTheRebuild()
{
    // Two chains that no wire joins; a box of the lower one is moved and one of its wires
    // bent. The project keeps both edits, and the drawing rebuilt from it is the edited one.
    Diagram records;
    records.nodes = {box(60, 40, {}, 1, 0),  box(60, 40, {L}, 1, 10),    box(60, 40, {L}, 1, 20),
                     box(60, 40, {}, 1, 30), box(60, 40, {L, T}, 1, 40), box(70, 40, {}, 1, 35)};
    for (DiagramNode &node : records.nodes)
        node.uuid = QUuid::createUuid();
    records.edges = {edge(0, 0, 1, 0), edge(1, 0, 2, 0), edge(3, 0, 4, 0), edge(5, 0, 4, 1)};
    QSet<QUuid> ids;
    for (const DiagramNode &node : std::as_const(records.nodes))
        ids.insert(node.uuid);

    Diagram edited = arranged(records);
    QVERIFY(edited.nodes.at(4).rect.top() > edited.nodes.at(2).rect.bottom());
    edited.moveNode(4, QPointF(30, 25));
    const QList<QPointF> wire = edited.routes.at(2);
    edited.beginWireDrag(
        WireHit {2, int(wire.size()) - 2, std::abs(wire.at(wire.size() - 2).x() - wire.last().x()) < 0.5});
    edited.dragWireSegment(QPointF(0, 15));
    edited.endWireDrag();
    QVERIFY(!edited.wires.isEmpty());
    QVERIFY(!edited.offsets.isEmpty());

    Diagram rebuilt = arranged(records);
    rebuilt.applyOffsets(QJsonValue(edited.offsets), ids);
    rebuilt.applyWirePoints(QJsonValue(edited.wires), ids);
    rebuilt.routeWires();
    rebuilt.fitToMargins();
    const QPointF origin = rebuilt.nodes.at(0).rect.topLeft() - edited.nodes.at(0).rect.topLeft();
    for (qsizetype i = 0; i < records.nodes.size(); ++i)
        QCOMPARE(rebuilt.nodes.at(i).rect, edited.nodes.at(i).rect.translated(origin));
    for (qsizetype e = 0; e < records.edges.size(); ++e) {
        QCOMPARE(rebuilt.routes.at(e).size(), edited.routes.at(e).size());
        for (qsizetype p = 0; p < rebuilt.routes.at(e).size(); ++p) {
            const QPointF apart = rebuilt.routes.at(e).at(p) - edited.routes.at(e).at(p) - origin;
            QVERIFY(std::abs(apart.x()) <= 0.05 && std::abs(apart.y()) <= 0.05); // bends kept to a tenth
        }
    }
}

void TestPlacement::wiresSteppingBackCost_data()
{
    // The end of a wire into the input at (100, 100): a top input is entered downwards, a
    // bottom one upwards, a left one to the right.
    QTest::addColumn<QList<QPointF>>("line");
    QTest::addColumn<int>("stepsBack");
    QTest::newRow("up a little, across, down into the top")
        << QList<QPointF> {{0, 110}, {50, 110}, {50, 86}, {100, 86}, {100, 100}} << 1;
    QTest::newRow("down a little, across, up into the bottom")
        << QList<QPointF> {{0, 90}, {50, 90}, {50, 116}, {100, 116}, {100, 100}} << 1;
    QTest::newRow("a stretch of a step")
        << QList<QPointF> {{0, 110}, {50, 110}, {50, 70}, {100, 70}, {100, 100}} << 0;
    QTest::newRow("one turn into the top") << QList<QPointF> {{0, 60}, {100, 60}, {100, 100}} << 0;
    QTest::newRow("down, across, down into the top")
        << QList<QPointF> {{0, 40}, {50, 40}, {50, 80}, {100, 80}, {100, 100}} << 0;
    QTest::newRow("straight into the left") << QList<QPointF> {{0, 100}, {100, 100}} << 0;
    QTest::newRow("repeated points") << QList<QPointF> {{0, 110},  {50, 110}, {50, 110}, {50, 86},
                                                        {100, 86}, {100, 86}, {100, 100}}
                                     << 1;
    QTest::newRow("three points") << QList<QPointF> {{50, 86}, {100, 86}, {100, 100}} << 0;
}

void TestPlacement::wiresSteppingBackCost()
{
    QFETCH(QList<QPointF>, line);
    QFETCH(int, stepsBack);
    Diagram d;
    d.nodes = {box(10, 10), box(10, 10, {T})};
    d.edges = {edge(0, 0, 1, 0)};
    d.routes = {line};
    const RouteScore score = scoreRoutes(d);
    QCOMPARE(score.stepsBack, stepsBack);
    QCOMPARE(score.crossings, 0LL);
    // Entering straight is worth a short detour, not a long one.
    const RouteScore bump {0, 500, 1};
    QVERIFY((RouteScore {0, 600, 0}).betterThan(bump));
    QVERIFY(!(RouteScore {0, 700, 0}).betterThan(bump));
}

void TestPlacement::closeRunsAreSplitApart_data()
{
    // Each net: its entry height, then its exits. The first pair trade places: put either
    // way round, one's piece runs 4 from the other's or ends on it, until one is split.
    QTest::addColumn<QList<QList<double>>>("nets");
    QTest::addColumn<int>("runs");
    QTest::newRow("exit 4 above an entry") << QList<QList<double>> {{640, 1046}, {1050, 640, 1066}} << 3;
    QTest::newRow("exit 4 below an entry") << QList<QList<double>> {{460, 54}, {50, 460, 34}} << 3;
    QTest::newRow("apart enough") << QList<QList<double>> {{640, 1036}, {1050, 1066}} << 2;
    QTest::newRow("a third net beside")
        << QList<QList<double>> {{640, 1046}, {1050, 640, 1066}, {800, 900}} << 4;
}

void TestPlacement::closeRunsAreSplitApart()
{
    QFETCH(QList<QList<double>>, nets);
    QFETCH(int, runs);
    QList<ChannelNet> channel = channelOf(nets);
    const QList<int> order = orderTracks(channel);
    QCOMPARE(int(channel.size()), runs);
    QCOMPARE(int(order.size()), int(std::count_if(channel.cbegin(), channel.cend(), [](const ChannelNet &n) {
                 return n.needsTrack();
             })));
    const QList<RunPiece> pieces = runPieces(channel, order);
    for (const RunPiece &p : pieces) {
        for (const RunPiece &q : pieces) {
            if (p.net == q.net || std::min(p.to, q.to) <= std::max(p.from, q.from))
                continue;
            QVERIFY2(std::abs(p.y - q.y) >= 10, qPrintable(QStringLiteral("%1 and %2").arg(p.y).arg(q.y)));
        }
    }
}

TEMBRIX_TEST(TestPlacement)
#include "tst_placement.moc"

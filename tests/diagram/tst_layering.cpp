// The layering of least wire span: optimal against an exhaustive search on drawn graphs,
// feasible and no longer than the other layerings on large ones, and the side chains of
// real figures moved as a whole.
#include "GeometryChecks.h"
#include "support/TestRegistry.h"

#include "diagram/Diagram.h"
#include "diagram/NetworkSimplex.h"

#include <QRandomGenerator>
#include <QTest>

#include <functional>
#include <numeric>

using namespace geometry;
using Links = QList<std::pair<int, int>>;

namespace {

constexpr int L = int(PortSide::Left);

// A drawn acyclic graph: every edge runs from a lower index to a higher one.
Links randomLinks(QRandomGenerator &random, int nodes, int edges)
{
    Links links;
    for (int k = 0; k < edges && nodes > 1; ++k) {
        const int a = random.bounded(nodes - 1);
        const int b = a + 1 + random.bounded(nodes - 1 - a);
        links.append({a, b});
    }
    return links;
}

// The total span, or -1 when some edge spans less than one layer.
long long spanOf(const QList<int> &layers, const Links &links)
{
    long long total = 0;
    for (const auto &[a, b] : links) {
        const int span = layers.at(b) - layers.at(a);
        if (span < 1)
            return -1;
        total += span;
    }
    return total;
}

// The least total span over every layering with layers 0..n-1: an optimum always lies
// there, since its tight edges connect each part within n-1 layers.
long long leastSpanBySearch(int nodes, const Links &links)
{
    QList<int> layers(nodes, 0);
    long long best = -1;
    std::function<void(int)> place = [&](int i) {
        if (i == nodes) {
            const long long span = spanOf(layers, links);
            if (span >= 0 && (best < 0 || span < best))
                best = span;
            return;
        }
        for (int layer = 0; layer < nodes; ++layer) {
            layers[i] = layer;
            place(i + 1);
        }
    };
    place(0);
    return best;
}

// Boxes wired as listed, each wire into the next free left input of its target.
Diagram wired(int nodes, const Links &links)
{
    Diagram d;
    QList<int> inputs(nodes, 0);
    for (const auto &[from, to] : links)
        ++inputs[to];
    for (int i = 0; i < nodes; ++i)
        d.nodes.append(box(60, 40, QList<int>(inputs.at(i), L), 1, 10.0 * i));
    QList<int> port(nodes, 0);
    for (const auto &[from, to] : links)
        d.edges.append(edge(from, 0, to, port[to]++));
    d.assignLayers();
    return d;
}

Links linksOf(const Diagram &d)
{
    Links links;
    for (const DiagramEdge &e : d.edges)
        links.append({e.fromNode, e.toNode});
    return links;
}

} // namespace

class TestLayering : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void leastSpan_data();
    void leastSpan();
    void leastSpanMatchesExhaustiveSearch_data();
    void leastSpanMatchesExhaustiveSearch();
    void largeGraphsSpanNoMoreThanOtherLayerings_data();
    void largeGraphsSpanNoMoreThanOtherLayerings();
    void backwardWiresBindNothing();
    void sideChainJoinsItsConsumer();
};

void TestLayering::leastSpan_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<Links>("links");
    QTest::addColumn<QList<int>>("layers");
    QTest::newRow("chain") << 3 << Links {{0, 1}, {1, 2}} << QList<int> {0, 1, 2};
    // The side chain 4 -> 5 -> 6 feeds only the end of the main chain 0..3: it moves there
    // whole, which neither longest paths nor moving sources alone do.
    QTest::newRow("side chain") << 7 << Links {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 6}, {6, 3}}
                                << QList<int> {0, 1, 2, 3, 0, 1, 2};
    // Node 4 takes two inputs early and gives one late: later would lengthen two wires to
    // shorten one, so it stays beside its inputs (as late as possible would move it).
    QTest::newRow("two in, one out") << 5 << Links {{0, 1}, {1, 2}, {2, 3}, {0, 4}, {0, 4}, {4, 3}}
                                     << QList<int> {0, 1, 2, 3, 1};
    // A source used early and late sits before its first consumer.
    QTest::newRow("source used twice")
        << 4 << Links {{0, 1}, {1, 2}, {3, 1}, {3, 2}} << QList<int> {0, 1, 2, 0};
    QTest::newRow("two parts") << 4 << Links {{0, 1}, {2, 3}} << QList<int> {0, 1, 0, 1};
    QTest::newRow("lone node") << 2 << Links {} << QList<int> {0, 0};
    QTest::newRow("parallel wires") << 2 << Links {{0, 1}, {0, 1}} << QList<int> {0, 1};
    QTest::newRow("no nodes") << 0 << Links {} << QList<int> {};
}

void TestLayering::leastSpan()
{
    QFETCH(int, nodes);
    QFETCH(Links, links);
    QFETCH(QList<int>, layers);
    const QList<int> got = layersOfLeastSpan(nodes, links);
    QCOMPARE(spanOf(got, links), spanOf(layers, links));
    QCOMPARE(got, layers);
}

void TestLayering::leastSpanMatchesExhaustiveSearch_data()
{
    seedRows(40);
}

void TestLayering::leastSpanMatchesExhaustiveSearch()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const int nodes = 3 + random.bounded(4);
    const Links links = randomLinks(random, nodes, 1 + random.bounded(2 * nodes));
    const QList<int> layers = layersOfLeastSpan(nodes, links);
    QCOMPARE(layers.size(), nodes);
    QCOMPARE(spanOf(layers, links), leastSpanBySearch(nodes, links));
    QCOMPARE(*std::min_element(layers.begin(), layers.end()), 0);
}

void TestLayering::largeGraphsSpanNoMoreThanOtherLayerings_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("size");
    for (quint32 seed = 1; seed <= 6; ++seed)
        QTest::addRow("seed %u", seed) << seed << int(seed == 6 ? 2000 : 60 * seed);
}

void TestLayering::largeGraphsSpanNoMoreThanOtherLayerings()
{
    QFETCH(quint32, seed);
    QFETCH(int, size);
    const Diagram d = randomDiagram(seed, size);
    Diagram laid = d;
    laid.assignLayers();
    const Links links = linksOf(d);
    QList<int> given;
    for (const DiagramNode &node : std::as_const(laid.nodes))
        given.append(node.layer);
    const long long least = spanOf(laid.layersOfShortestWires(), links);
    QVERIFY(least > 0);
    QVERIFY(least <= spanOf(given, links));
    QVERIFY(least <= spanOf(laid.layersNearConsumers(), links));
    QVERIFY(least <= spanOf(laid.layersAsLateAsPossible(), links));
}

void TestLayering::backwardWiresBindNothing()
{
    // A cycle of two fed from 0: 1 is laid after 2, so the wire 1 -> 2 runs backwards and
    // is left out; the two wires into 1 span one layer each.
    Diagram d = wired(3, {{0, 1}, {2, 1}, {1, 2}});
    QCOMPARE(d.nodes.at(1).layer, 2);
    QCOMPARE(d.layersOfShortestWires(), (QList<int> {0, 1, 0}));
}

void TestLayering::sideChainJoinsItsConsumer()
{
    // A main chain of six boxes and a side chain of three that ends in its last box, as a
    // session key drawn and sealed beside the reply it enters: the side chain is drawn in
    // the three columns before its consumer, so its last wire crosses one gap only.
    const Links links {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {6, 7}, {7, 8}, {8, 5}};
    Diagram d = wired(9, links);
    d.arrange(Diagram::PortOrder::AsDeclared);
    QCOMPARE(d.nodes.at(8).layer, d.nodes.at(5).layer - 1);
    QCOMPARE(d.nodes.at(7).layer, d.nodes.at(5).layer - 2);
    QCOMPARE(d.nodes.at(6).layer, d.nodes.at(5).layer - 3);
    const QList<QPointF> last = d.wirePolyline(7);
    QVERIFY(last.last().x() - last.first().x() < d.layerX.at(5) - d.layerX.at(3));
}

TEMBRIX_TEST(TestLayering)
#include "tst_layering.moc"

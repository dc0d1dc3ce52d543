// Times the diagram on graphs of the diagram bench (the synthetic ones of 500 and 2,000
// elements are the measure): layout from the graph's boxes, the panel's rebuild from a
// scene of as many elements, routing every wire, one paint of the whole drawing into an
// image, and one hover hit test.
//   bench_diagram GRAPH.json...
#include "BenchGraph.h"

#include "diagram/Diagram.h"
#include "graph/GraphScene.h"
#include "graph/ModelRegistry.h"
#include "graph/NodeItem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// An element with ports whose captions put its inputs on the sides of a bench box.
class BoxModel : public graph::NodeModel
{
public:
    BoxModel(QString type, QStringList inputs, int outputs)
        : m_type(std::move(type))
        , m_inputs(std::move(inputs))
        , m_outputs(outputs)
    { }
    QString name() const override { return m_type; }
    QString caption() const override { return m_type; }
    QColor color() const override { return {}; }
    unsigned portCount(graph::PortType type) const override
    {
        return type == graph::PortType::In ? unsigned(m_inputs.size()) : unsigned(m_outputs);
    }
    QString portLabel(graph::PortType type, int index) const override
    {
        return type == graph::PortType::In ? m_inputs.value(index) : QStringLiteral("Digest");
    }
    bool isInputOptional(int) const override { return true; }
    void setInput(int, const graph::PortValue &) override { }
    graph::PortValue output(int) const override { return QByteArray("value"); }
    QWidget *detailsWidget() override { return nullptr; }
    int status() const override { return Ok; }
    QString statusMessage() const override { return {}; }
    QString description() const override { return {}; }
    void restore(const QJsonObject &) override { }

private:
    QString m_type;
    QStringList m_inputs;
    int m_outputs;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// A scene with one element per box of the graph, wired like it.
void fillScene(graph::GraphScene &scene, graph::ModelRegistry &registry, const Diagram &graph)
{
    QList<graph::NodeItem *> items;
    for (qsizetype i = 0; i < graph.nodes.size(); ++i) {
        const DiagramNode &node = graph.nodes.at(i);
        QStringList inputs;
        for (qsizetype p = 0; p < node.inputSides.size(); ++p) {
            const PortSide side = node.sideOf(int(p));
            inputs.append(side == PortSide::Top          ? QStringLiteral("Key %1").arg(p)
                              : side == PortSide::Bottom ? QStringLiteral("IV %1").arg(p)
                                                         : QStringLiteral("Data %1").arg(p));
        }
        const int outputs = int(node.outputNames.size());
        const QString type = QStringLiteral("Op %1 %2").arg(inputs.join(QLatin1Char('/'))).arg(outputs);
        if (!registry.contains(type))
            registry.registerModel(QStringLiteral("Hash/Bench"),
                                   [=] { return std::make_unique<BoxModel>(type, inputs, outputs); });
        items.append(scene.addNode(type, QPointF(0, 40.0 * double(i))));
    }
    for (const DiagramEdge &edge : graph.edges)
        scene.connectPorts(items.at(edge.fromNode), edge.fromPort, items.at(edge.toNode), edge.toPort);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList paths = app.arguments().mid(1);
    if (paths.isEmpty()) {
        std::fprintf(stderr, "usage: bench_diagram GRAPH.json...\n");
        return 2;
    }
    std::printf("%-12s %6s %6s | %9s %9s | %8s %8s %9s | %8s\n", "graph", "nodes", "edges", "layout",
                "rebuild", "routing", "paint", "both", "hover");
    for (const QString &path : paths) {
        QString problem;
        const std::optional<BenchGraph> graph = readBenchGraph(path, &problem);
        if (!graph) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 1;
        }
        Diagram laid;
        const double layout = timeMs(3, [&] {
            laid = graph->diagram;
            laid.assignLayers();
            laid.arrange(Diagram::PortOrder::AsDeclared);
        });

        auto registry = std::make_shared<graph::ModelRegistry>();
        graph::GraphScene scene(registry);
        fillScene(scene, *registry, graph->diagram);
        Diagram built;
        const double rebuild = timeMs(3, [&] { built = Diagram::fromScene(scene); });

        const double routing = timeMs(5, [&] { laid.routeWires(); });
        QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
        const double scale = std::min(image.width() / laid.size.width(), image.height() / laid.size.height());
        const double paint = timeMs(5, [&] {
            QPainter painter(&image);
            painter.scale(scale, scale);
            laid.paint(&painter);
        });

        // On empty paper every box and every wire segment is looked at.
        const QPointF empty(laid.size.width() - 5, laid.size.height() - 5);
        const double hover = timeMs(101, [&] {
            if (laid.nodeAt(empty) < 0)
                laid.wireSegmentAt(empty, 5);
        });
        std::printf("%-12s %6lld %6lld | %7.1fms %7.1fms | %6.1fms %6.1fms %7.1fms | %6.3fms\n",
                    qPrintable(graph->name), (long long)laid.nodes.size(), (long long)laid.edges.size(),
                    layout, rebuild, routing, paint, routing + paint, hover);
    }
    return 0;
}

// Lays out and routes graphs of the diagram bench format ("tembrix-bench-graph/1": boxes of
// given sizes with ports on given sides) with the diagram's own geometry and writes each
// layout as "<name>.layout.json" ("tembrix-bench-layout/1"), for scoring beside other engines.
//   diagram_bench --out DIR GRAPH.json...
#include "diagram/Diagram.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>
#include <optional>

namespace {

struct BenchGraph
{
    QString name;
    QStringList nodeIds;
    QStringList edgeIds;
    Diagram diagram;
};

std::optional<BenchGraph> readGraph(const QString &path, QString *problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("Cannot read %1").arg(path);
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError || root.value(QStringLiteral("format")) != QStringLiteral("tembrix-bench-graph/1")) {
        *problem = QStringLiteral("%1 is not a bench graph").arg(path);
        return std::nullopt;
    }
    BenchGraph graph;
    graph.name = root.value(QStringLiteral("name")).toString();
    QHash<QString, int> nodeIndex;
    QList<QHash<QString, int>> inputIndex;
    QList<QHash<QString, int>> outputIndex;
    const QJsonArray nodes = root.value(QStringLiteral("nodes")).toArray();
    for (const QJsonValue &value : nodes) {
        const QJsonObject object = value.toObject();
        DiagramNode node;
        node.order = double(graph.diagram.nodes.size());
        node.rect = QRectF(0, 0, object.value(QStringLiteral("w")).toDouble(), object.value(QStringLiteral("h")).toDouble());
        QHash<QString, int> inputs;
        const std::pair<const char *, PortSide> sides[] = {{"in", PortSide::Left}, {"top", PortSide::Top}, {"bottom", PortSide::Bottom}};
        for (const auto &[key, side] : sides) {
            for (const QJsonValue &port : object.value(QLatin1String(key)).toArray()) {
                inputs.insert(port.toString(), int(node.inputSides.size()));
                node.inputSides.append(int(side));
                node.inputNames.append(port.toString());
            }
        }
        QHash<QString, int> outputs;
        for (const QJsonValue &port : object.value(QStringLiteral("out")).toArray()) {
            outputs.insert(port.toString(), int(node.outputNames.size()));
            node.outputNames.append(QString());
        }
        const QString id = object.value(QStringLiteral("id")).toString();
        nodeIndex.insert(id, int(graph.nodeIds.size()));
        graph.nodeIds.append(id);
        inputIndex.append(inputs);
        outputIndex.append(outputs);
        graph.diagram.nodes.append(node);
    }
    for (const QJsonValue &value : root.value(QStringLiteral("edges")).toArray()) {
        const QJsonObject object = value.toObject();
        const QJsonArray from = object.value(QStringLiteral("from")).toArray();
        const QJsonArray to = object.value(QStringLiteral("to")).toArray();
        const int source = nodeIndex.value(from.at(0).toString(), -1);
        const int target = nodeIndex.value(to.at(0).toString(), -1);
        if (source < 0 || target < 0) {
            *problem = QStringLiteral("%1: an edge joins unknown nodes").arg(path);
            return std::nullopt;
        }
        DiagramEdge edge;
        edge.fromNode = source;
        edge.fromPort = outputIndex.at(source).value(from.at(1).toString(), -1);
        edge.toNode = target;
        edge.toPort = inputIndex.at(target).value(to.at(1).toString(), -1);
        if (edge.fromPort < 0 || edge.toPort < 0) {
            *problem = QStringLiteral("%1: an edge names unknown ports").arg(path);
            return std::nullopt;
        }
        graph.edgeIds.append(object.value(QStringLiteral("id")).toString());
        graph.diagram.edges.append(edge);
    }
    return graph;
}

QJsonArray point(const QPointF &p)
{
    return QJsonArray{p.x(), p.y()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const qsizetype outAt = args.indexOf(QStringLiteral("--out"));
    if (outAt < 0 || outAt + 1 >= args.size() || args.size() < 3) {
        std::fprintf(stderr, "usage: diagram_bench --out DIR GRAPH.json...\n");
        return 2;
    }
    const QString outDir = args.at(outAt + 1);
    args.remove(outAt, 2);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "Cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    for (const QString &path : std::as_const(args)) {
        QString problem;
        std::optional<BenchGraph> graph = readGraph(path, &problem);
        if (!graph) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        Diagram &d = graph->diagram;
        d.assignLayers();
        d.arrange(Diagram::PortOrder::AsDeclared);
        const double ms = double(timer.nsecsElapsed()) / 1e6;

        QJsonArray nodes;
        for (qsizetype i = 0; i < d.nodes.size(); ++i) {
            const QRectF &r = d.nodes.at(i).rect;
            nodes.append(QJsonObject{{QStringLiteral("id"), graph->nodeIds.at(i)},
                                     {QStringLiteral("x"), r.x()},
                                     {QStringLiteral("y"), r.y()},
                                     {QStringLiteral("w"), r.width()},
                                     {QStringLiteral("h"), r.height()}});
        }
        QJsonArray edges;
        for (qsizetype i = 0; i < d.edges.size(); ++i) {
            QJsonArray points;
            for (const QPointF &p : d.wirePolyline(int(i)))
                points.append(point(p));
            edges.append(QJsonObject{{QStringLiteral("id"), graph->edgeIds.at(i)}, {QStringLiteral("points"), points}});
        }
        const QJsonObject layout{{QStringLiteral("format"), QStringLiteral("tembrix-bench-layout/1")},
                                 {QStringLiteral("graph"), graph->name},
                                 {QStringLiteral("engine"), QStringLiteral("tembrix 1.0 diagram")},
                                 {QStringLiteral("time_ms"), std::round(ms * 100) / 100},
                                 {QStringLiteral("nodes"), nodes},
                                 {QStringLiteral("edges"), edges}};
        QSaveFile out(QDir(outDir).filePath(graph->name + QStringLiteral(".layout.json")));
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(layout).toJson(QJsonDocument::Compact)) < 0
            || !out.commit()) {
            std::fprintf(stderr, "Cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
        std::printf("%s: %lld nodes, %lld edges, %.1f ms\n", qPrintable(graph->name), (long long)d.nodes.size(),
                    (long long)d.edges.size(), ms);
    }
    return 0;
}

// Lays out and routes graphs of the diagram bench format ("tembrix-bench-graph/1": boxes of
// given sizes with ports on given sides) with the diagram's own geometry and writes each
// layout as "<name>.layout.json" ("tembrix-bench-layout/1"), for scoring beside other engines.
//   diagram_bench --out DIR GRAPH.json...
#include "BenchGraph.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>
#include <optional>

namespace {

QJsonArray point(const QPointF &p)
{
    return QJsonArray {p.x(), p.y()};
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
        std::optional<BenchGraph> graph = readBenchGraph(path, &problem);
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
            nodes.append(QJsonObject {{QStringLiteral("id"), graph->nodeIds.at(i)},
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
            edges.append(QJsonObject {{QStringLiteral("id"), graph->edgeIds.at(i)},
                                      {QStringLiteral("points"), points}});
        }
        const QJsonObject layout {{QStringLiteral("format"), QStringLiteral("tembrix-bench-layout/1")},
                                  {QStringLiteral("graph"), graph->name},
                                  {QStringLiteral("engine"), QStringLiteral("tembrix 1.0 diagram")},
                                  {QStringLiteral("time_ms"), std::round(ms * 100) / 100},
                                  {QStringLiteral("nodes"), nodes},
                                  {QStringLiteral("edges"), edges}};
        QSaveFile out(QDir(outDir).filePath(graph->name + QStringLiteral(".layout.json")));
        if (!out.open(QIODevice::WriteOnly)
            || out.write(QJsonDocument(layout).toJson(QJsonDocument::Compact)) < 0 || !out.commit()) {
            std::fprintf(stderr, "Cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
        std::printf("%s: %lld nodes, %lld edges, %.1f ms\n", qPrintable(graph->name),
                    (long long)d.nodes.size(), (long long)d.edges.size(), ms);
    }
    return 0;
}

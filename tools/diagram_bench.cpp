// Lays out and routes graphs of the diagram bench format ("tembrix-bench-graph/1": boxes of
// given sizes with ports on given sides) with the diagram's own geometry and writes each
// layout as "<name>.layout.json" ("tembrix-bench-layout/1"), for scoring beside other engines;
// with --png, also the drawing as the diagram paints it, each box showing its label, as
// "<name>.png" at twice the size.
//   diagram_bench --out DIR [--png] GRAPH.json...
#include "BenchGraph.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSaveFile>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

QJsonArray point(const QPointF &p)
{
    return QJsonArray {p.x(), p.y()};
}

// The laid-out drawing painted with its labels: a box tall enough for a detail line shows
// the label's first word as its symbol and the rest under it, any other box the whole label.
// Sizes and places stay as laid out.
bool writePng(const BenchGraph &graph, const QString &file)
{
    constexpr double twoLines = 46;
    Diagram shown = graph.diagram;
    for (qsizetype i = 0; i < shown.nodes.size(); ++i) {
        DiagramNode &node = shown.nodes[i];
        const QString label = graph.nodeLabels.value(i);
        const bool split = node.rect.height() >= twoLines && label.contains(QLatin1Char(' '));
        node.symbol = split ? label.section(QLatin1Char(' '), 0, 0) : label;
        node.detail = split ? label.section(QLatin1Char(' '), 1) : QString();
    }
    QImage image((shown.size * 2).toSize(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    QPainter painter(&image);
    shown.paint(&painter);
    painter.end();
    return image.save(file);
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const bool png = args.removeAll(QStringLiteral("--png")) > 0;
    // Painting needs fonts, which a plain core application lacks; no screen is needed.
    if (png && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app = png ? std::make_unique<QGuiApplication>(argc, argv)
                                                      : std::make_unique<QCoreApplication>(argc, argv);
    const qsizetype outAt = args.indexOf(QStringLiteral("--out"));
    if (outAt < 0 || outAt + 1 >= args.size() || args.size() < 3) {
        std::fprintf(stderr, "usage: diagram_bench --out DIR [--png] GRAPH.json...\n");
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
        const QString image = QDir(outDir).filePath(graph->name + QStringLiteral(".png"));
        if (png && !writePng(*graph, image)) {
            std::fprintf(stderr, "Cannot write %s\n", qPrintable(image));
            return 1;
        }
        std::printf("%s: %lld nodes, %lld edges, %.1f ms\n", qPrintable(graph->name),
                    (long long)d.nodes.size(), (long long)d.edges.size(), ms);
    }
    return 0;
}

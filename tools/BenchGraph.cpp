/*
 * Turns bench graph JSON into diagram records that refer to each other by number instead of by
 * name. Nodes are read first, each leaving behind lookup tables from its id and port names to
 * positions. Edges come second because they are resolved through those tables. A rejected file
 * yields a message and no partial graph.
 */
#include "BenchGraph.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// problem must point to a string; it is written only on failure.
std::optional<BenchGraph> readBenchGraph(const QString &path, QString *problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("Cannot read %1").arg(path);
        return std::nullopt;
    }
    QJsonParseError error;
    // A failed parse gives a null document whose object() is empty, so root can be taken before
    // the error is checked.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError
        || root.value(QStringLiteral("format")) != QStringLiteral("tembrix-bench-graph/1")) {
        *problem = QStringLiteral("%1 is not a bench graph").arg(path);
        return std::nullopt;
    }
    BenchGraph graph;
    graph.name = root.value(QStringLiteral("name")).toString();
    QHash<QString, int> nodeIndex;
    QList<QHash<QString, int>> inputIndex;
    QList<QHash<QString, int>> outputIndex;
    // A missing or non-array value reads as an empty array, giving a graph without nodes rather
    // than an error.
    const QJsonArray nodes = root.value(QStringLiteral("nodes")).toArray();
    for (const QJsonValue &value : nodes) {
        const QJsonObject object = value.toObject();
        DiagramNode node;
        node.order = double(graph.diagram.nodes.size());
        node.rect = QRectF(0, 0, object.value(QStringLiteral("w")).toDouble(),
                           object.value(QStringLiteral("h")).toDouble());
        QHash<QString, int> inputs;
        const std::pair<const char *, PortSide> sides[]
            = {{"in", PortSide::Left}, {"top", PortSide::Top}, {"bottom", PortSide::Bottom}};
        // Numbering runs on across the three sides: "in" [a, b] and "top" [c] give a 0, b 1, c 2,
        // with sides Left, Left, Top.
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
            // The empty name still takes a slot, so the list's size numbers the next port.
            node.outputNames.append(QString());
        }
        const QString id = object.value(QStringLiteral("id")).toString();
        // The index is taken before the append. The id, label, both port tables and the node are
        // appended once per pass, so one index fits them all.
        nodeIndex.insert(id, int(graph.nodeIds.size()));
        graph.nodeIds.append(id);
        graph.nodeLabels.append(object.value(QStringLiteral("label")).toString());
        inputIndex.append(inputs);
        outputIndex.append(outputs);
        graph.diagram.nodes.append(node);
    }
    for (const QJsonValue &value : root.value(QStringLiteral("edges")).toArray()) {
        const QJsonObject object = value.toObject();
        const QJsonArray from = object.value(QStringLiteral("from")).toArray();
        const QJsonArray to = object.value(QStringLiteral("to")).toArray();
        if (from.size() != 2 || to.size() != 2) {
            *problem = QStringLiteral("%1: an edge does not name [node, port] at both ends").arg(path);
            return std::nullopt;
        }
        // The default of -1 tells an unknown id from node 0 and must be caught before the port
        // tables are indexed with it.
        const int source = nodeIndex.value(from.at(0).toString(), -1);
        const int target = nodeIndex.value(to.at(0).toString(), -1);
        if (source < 0 || target < 0) {
            *problem = QStringLiteral("%1: an edge joins unknown nodes").arg(path);
            return std::nullopt;
        }
        DiagramEdge edge;
        edge.fromNode = source;
        // Sources are looked up among outputs and targets among inputs, so an edge drawn from an
        // input port is rejected.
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

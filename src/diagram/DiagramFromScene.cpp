#include "Diagram.h"
#include "DiagramNotation.h"
#include "DiagramText.h"
#include "PortSymbols.h"

#include "graph/GraphScene.h"
#include "graph/JsonText.h"
#include "graph/ModelRegistry.h"
#include "graph/NodeItem.h"
#include "graph/WireItem.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

constexpr int maxHiddenHops = 100;
constexpr int textSourceLength = 18;
constexpr int hexSourceLength = 12;
constexpr int textDisplayLength = 20;
constexpr int hexDisplayLength = 17;
// A display's text collapses runs of blanks, so it reads further into the value: a label
// after more blanks than this shows only their start.
constexpr int displayedBlanks = 16 * 1024;
// A note of megabytes would make the diagram millions of pixels tall and take seconds to
// measure and draw: the diagram shows its beginning.
constexpr int longestNote = 1000;

QByteArray valueOf(const graph::PortValue &value)
{
    return value.value_or(QByteArray());
}

// A label shows a few dozen characters of a value that may be hundreds of megabytes: only
// the bytes that can reach the label are converted. `characters` more than the label holds
// are always there, since no character takes more than four bytes of UTF-8.
QByteArrayView labelBytes(const QByteArray &bytes, qsizetype characters)
{
    return QByteArrayView(bytes).first(std::min(bytes.size(), 4 * (characters + 1)));
}

// A value as the text of a one-line label: line breaks and tabs read as blanks.
QString textOf(QByteArrayView bytes)
{
    QString text = drawableText(QString::fromUtf8(bytes));
    for (QChar &c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    return text;
}

QString hexOf(const QByteArray &bytes, qsizetype digits)
{
    return QString::fromLatin1(
        QByteArrayView(bytes).first(std::min(bytes.size(), digits / 2 + 1)).toByteArray().toHex().toUpper());
}

// The shown element (and port) that feeds a wire, looking through hidden elements that
// have exactly one fed input; nothing after too many hidden elements or at a dead end.
std::optional<std::pair<graph::NodeItem *, int>> visibleSource(const graph::GraphScene &scene,
                                                               const QHash<graph::NodeItem *, int> &nodeOf,
                                                               const graph::WireItem *wire)
{
    graph::NodeItem *source = wire->from();
    int port = wire->outIndex();
    int hops = 0;
    while (!nodeOf.contains(source)) {
        if (hops == maxHiddenHops)
            return std::nullopt;
        const int inputs = int(source->model()->portCount(graph::PortType::In));
        graph::WireItem *feed = nullptr;
        int fed = 0;
        for (int i = 0; i < inputs; ++i) {
            if (graph::WireItem *w = scene.wireInto(source, i)) {
                feed = w;
                ++fed;
            }
        }
        if (inputs == 0 || fed != 1)
            return std::nullopt;
        source = feed->from();
        port = feed->outIndex();
        ++hops;
    }
    return std::make_pair(source, port);
}

} // namespace

Diagram Diagram::fromScene(const graph::GraphScene &scene)
{
    Diagram d;
    const std::shared_ptr<graph::ModelRegistry> registry = scene.registry();
    QList<graph::NodeItem *> shown;
    QHash<graph::NodeItem *, int> nodeOf;
    QSet<QUuid> inScene;

    // Step 1 and 2: a node per shown element, with its notation. The notation reads the
    // choices among the saved options; a long text among them is handed over by reference,
    // not copied and converted on every refresh.
    const graph::LongStrings longTexts;
    for (graph::NodeItem *item : scene.nodes()) {
        inScene.insert(item->id());
        if (item->isHiddenInDiagram())
            continue;
        const graph::NodeModel *model = item->model();
        const QString type = model->name();
        DiagramNode node;
        node.uuid = item->id();
        node.note = drawableText(elideText(model->description(), longestNote));
        node.order = item->pos().y();
        const int inputs = int(model->portCount(graph::PortType::In));
        for (int i = 0; i < inputs; ++i) {
            const QString caption = model->portLabel(graph::PortType::In, i);
            node.inputSides.append(int(inputSide(caption)));
            node.inputNames.append(drawableText(caption));
        }
        const int outputs = int(model->portCount(graph::PortType::Out));
        for (int i = 0; i < outputs; ++i)
            node.outputNames.append(
                drawableText(outputSymbol(model->portLabel(graph::PortType::Out, i), type)));
        applyNotation(node, type, registry ? registry->category(type) : QString(),
                      model->save().value(QStringLiteral("options")).toObject());
        nodeOf.insert(item, int(d.nodes.size()));
        shown.append(item);
        d.nodes.append(node);
    }

    // Step 3: an edge per wire into a shown element, bridging hidden ones.
    for (const graph::WireItem *wire : scene.wires()) {
        const auto target = nodeOf.constFind(wire->to());
        if (target == nodeOf.constEnd())
            continue;
        const auto source = visibleSource(scene, nodeOf, wire);
        if (!source)
            continue;
        d.edges.append(
            DiagramEdge {nodeOf.value(source->first), source->second, target.value(), wire->inIndex()});
    }

    // Step 4: a source is named after the one kind of input it feeds.
    QList<QSet<QString>> fedSymbols(d.nodes.size());
    for (const DiagramEdge &edge : std::as_const(d.edges)) {
        const DiagramNode &target = d.nodes.at(edge.toNode);
        if (target.kind != DiagramNode::Display)
            fedSymbols[edge.fromNode].insert(inputSymbol(target.inputNames.value(edge.toPort)));
    }
    for (qsizetype i = 0; i < d.nodes.size(); ++i) {
        DiagramNode &node = d.nodes[i];
        const QSet<QString> &symbols = fedSymbols.at(i);
        if (node.kind == DiagramNode::Source && !node.outputNames.isEmpty() && symbols.size() == 1
            && !symbols.begin()->isEmpty())
            node.outputNames[0] = *symbols.begin();
    }

    // Step 5 and 6: layers, then names that occur more than once are numbered from the
    // top left.
    d.assignLayers();
    QList<int> sorted(d.nodes.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const DiagramNode &p = d.nodes.at(a);
        const DiagramNode &q = d.nodes.at(b);
        return p.layer < q.layer || (p.layer == q.layer && p.order < q.order);
    });
    QHash<QString, int> occurrences;
    for (const DiagramNode &node : std::as_const(d.nodes)) {
        for (const QString &name : node.outputNames)
            ++occurrences[name];
    }
    QHash<QString, int> running;
    for (int index : std::as_const(sorted)) {
        for (QString &name : d.nodes[index].outputNames) {
            if (occurrences.value(name) > 1)
                name += subscriptNumber(++running[name]);
        }
    }

    // Step 7: value labels with the live values.
    QList<int> lastEdgeInto(d.nodes.size(), -1);
    for (qsizetype e = 0; e < d.edges.size(); ++e)
        lastEdgeInto[d.edges.at(e).toNode] = int(e);
    for (qsizetype i = 0; i < d.nodes.size(); ++i) {
        DiagramNode &node = d.nodes[i];
        const graph::NodeModel *model = shown.at(i)->model();
        const QString type = model->name();
        if (node.kind == DiagramNode::Source) {
            const QString name = node.outputNames.value(0);
            const QByteArray value = valueOf(model->output(0));
            if (type == QStringLiteral("Text Source"))
                node.valueLabel
                    = QStringLiteral("%1 = \u201C%2\u201D")
                          .arg(name,
                               elideText(textOf(labelBytes(value, textSourceLength)), textSourceLength));
            else if (type == QStringLiteral("Random Bytes"))
                node.valueLabel = QStringLiteral("%1 \u2190$ {0,1}%2")
                                      .arg(name, superscriptNumber(8 * qint64(value.size())));
            else
                node.valueLabel = QStringLiteral("%1 = 0x%2")
                                      .arg(name, elideText(hexOf(value, hexSourceLength), hexSourceLength));
        } else if (node.kind == DiagramNode::Display) {
            const int e = lastEdgeInto.at(i);
            if (e < 0) {
                node.valueLabel = QStringLiteral("?");
                continue;
            }
            const DiagramEdge &edge = d.edges.at(e);
            const QString name = d.nodes.at(edge.fromNode).outputNames.value(edge.fromPort);
            // What the display itself receives, also when hidden elements stand between.
            QByteArray value;
            if (const graph::WireItem *wire = scene.wireInto(shown.at(i), edge.toPort))
                value = valueOf(wire->from()->model()->output(wire->outIndex()));
            if (type == QStringLiteral("Text Result"))
                node.valueLabel = QStringLiteral("%1 = \u201C%2\u201D")
                                      .arg(name,
                                           elideText(textOf(labelBytes(value, displayedBlanks)).simplified(),
                                                     textDisplayLength));
            else
                node.valueLabel = QStringLiteral("%1 = %2").arg(
                    name, elideText(hexOf(value, hexDisplayLength), hexDisplayLength));
        }
    }

    // Step 8 to 11: automatic layout, then the manual layout kept in the project.
    d.layout();
    const QJsonObject &data = scene.sceneData();
    d.applyOffsets(data.value(QStringLiteral("diagramOffsets")), inScene);
    d.applyWirePoints(data.value(QStringLiteral("diagramWires")), inScene);
    if (!d.offsets.isEmpty() || !d.wires.isEmpty()) {
        d.routeWires();
        d.fitToMargins();
    }
    return d;
}

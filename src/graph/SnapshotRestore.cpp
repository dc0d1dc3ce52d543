/*
 * Turns the scene into the state of a saved project in two stages. The first reads the snapshot's
 * elements and connections into lists and refuses what it cannot use, with the scene still
 * untouched. The second picks the elements to keep, drops the wires and then the elements that do
 * not fit, makes what is missing, and puts the scene's lists in the saved order. A refusal in the
 * second stage can leave the scene half converted, which is why the caller has to act on false.
 */
#include "SnapshotRestore.h"

#include "GraphScene.h"
#include "JsonText.h"
#include "ProjectFile.h"
#include "WireDrag.h"
#include "WireItem.h"

#include <QCborArray>
#include <QCborMap>
#include <QJsonArray>

#include <algorithm>

namespace graph {

namespace {

// Two wires share a key only when both ids and both indexes agree, so a set of keys tells whether
// the snapshot has exactly this connection.
QString wireKey(const QUuid &from, int outIndex, const QUuid &to, int inIndex)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(ProjectFile::bracedId(from), QString::number(outIndex), ProjectFile::bracedId(to),
             QString::number(inIndex));
}

// Whether a saved value equals the snapshot's, with the long texts on either side compared where
// they are: the saved ones that `strings` holds, the snapshot's in the text `reader` read. The
// snapshot is walked as the CBOR that holds it: a QJsonValue hands out a string only as a new
// QString, two bytes a character.
bool sameJson(const QJsonValue &saved, const QCborValue &target, const LongStrings &strings,
              const LongStringReader &reader)
{
    if (saved.isString()) {
        if (!target.isString())
            return false;
        const QString written = saved.toString();
        const QString *standsFor = strings.text(written);
        const QStringView text = standsFor ? QStringView(*standsFor) : QStringView(written);
        const QString targetText = target.toString(); // short, unless the reader left it
        // An empty result means the reader leaves the question open and the plain texts decide; a
        // false from it is final.
        if (const std::optional<bool> same = reader.equals(targetText, text))
            return *same;
        return targetText == text;
    }
    if (saved.isObject()) {
        const QJsonObject savedObject = saved.toObject();
        const QCborMap targetMap = target.toMap();
        // toMap gives an empty map for a value that is not one, so the size alone would let an
        // empty object equal a number. The array case below needs its type check for the same
        // reason.
        if (!target.isMap() || savedObject.size() != targetMap.size())
            return false;
        // Both sides are walked in step without any lookup: QJsonObject keeps its keys sorted, and
        // the map was converted from such an object in that order.
        auto at = targetMap.constBegin();
        for (auto it = savedObject.begin(); it != savedObject.end(); ++it, ++at) {
            if (!at.key().isString() || it.key() != at.key().toString()
                || !sameJson(it.value(), at.value(), strings, reader))
                return false;
        }
        return true;
    }
    if (saved.isArray()) {
        const QJsonArray savedArray = saved.toArray();
        const QCborArray targetArray = target.toArray();
        if (!target.isArray() || savedArray.size() != targetArray.size())
            return false;
        for (qsizetype i = 0; i < savedArray.size(); ++i) {
            if (!sameJson(savedArray.at(i), targetArray.at(i), strings, reader))
                return false;
        }
        return true;
    }
    // As JSON compares them: a whole number equals the same double.
    return saved == target.toJsonValue();
}

bool savesAs(const NodeModel &model, const QJsonObject &target, const LongStringReader &reader)
{
    const LongStrings strings;
    return sameJson(model.save(), QCborMap::fromJsonObject(target), strings, reader);
}

struct SavedWire
{
    QUuid from;
    int outIndex;
    QUuid to;
    int inIndex;
};

} // namespace

bool SnapshotRestore::apply(GraphScene &scene, const QJsonObject &root, const LongStringReader &longStrings)
{
    if (!scene.m_registry || scene.m_wireDrag->isActive())
        return false;
    // Elements are found by id from here on, which is ambiguous once two of them share one.
    for (auto it = scene.m_idUses.cbegin(); it != scene.m_idUses.cend(); ++it) {
        if (it.value() > 1)
            return false;
    }
    // Only a text this scene wrote itself is taken apart here.
    QList<ProjectFile::Element> targets;
    QSet<QUuid> targetIds;
    const QJsonArray nodes = root.value(QStringLiteral("nodes")).toArray();
    for (const QJsonValue &value : nodes) {
        const ProjectFile::Element target = ProjectFile::element(value.toObject());
        // Refused here, before anything has changed: an element without an id of its own, one the
        // registry cannot make, or one whose position is unusable or outside the scene.
        if (target.id.isNull() || targetIds.contains(target.id) || !scene.m_registry->contains(target.name)
            || !target.positionIsNumeric || !scene.sceneRect().contains(target.position))
            return false;
        targetIds.insert(target.id);
        targets.append(target);
    }
    QList<SavedWire> targetWires;
    QSet<QString> targetWireKeys;
    const QJsonArray connections = root.value(QStringLiteral("connections")).toArray();
    for (const QJsonValue &value : connections) {
        const ProjectFile::Connection saved = ProjectFile::connection(value.toObject());
        if (!targetIds.contains(saved.from) || !targetIds.contains(saved.to) || !saved.outIndex
            || !saved.inIndex)
            return false;
        const SavedWire wire {saved.from, *saved.outIndex, saved.to, *saved.inIndex};
        targetWires.append(wire);
        targetWireKeys.insert(wireKey(wire.from, wire.outIndex, wire.to, wire.inIndex));
    }

    // Id, name and saved model data decide whether an element is kept. Position, collapsed state
    // and the hidden flag are left out, because a kept element simply takes them over further
    // down.
    QSet<NodeItem *> kept;
    for (const ProjectFile::Element &target : std::as_const(targets)) {
        NodeItem *node = scene.m_nodesById.value(target.id);
        if (node && node->model()->name() == target.name
            && savesAs(*node->model(), target.model, longStrings))
            kept.insert(node);
    }
    // Inputs of kept elements that the snapshot feeds: they receive their new value
    // once, and never "no value" on the way.
    QHash<NodeItem *, QSet<int>> fed;
    // An element that has yet to be made gives a null `to`, which is never in `kept`, so only
    // inputs of kept elements are noted.
    for (const SavedWire &wire : std::as_const(targetWires)) {
        NodeItem *to = scene.m_nodesById.value(wire.to);
        if (kept.contains(to))
            fed[to].insert(wire.inIndex);
    }

    // Values are handed on once everything is in place, each wire once; nothing
    // moves its neighbours meanwhile.
    const GraphScene::Rebuild rebuild(scene);

    // The loop walks a copy, since dropping a wire takes it out of the scene's own list.
    const QList<WireItem *> currentWires = scene.m_wires;
    for (WireItem *wire : currentWires) {
        NodeItem *to = wire->to();
        const bool stays = kept.contains(wire->from()) && kept.contains(to)
            && targetWireKeys.contains(
                wireKey(wire->from()->id(), wire->outIndex(), to->id(), wire->inIndex()));
        if (stays)
            continue;
        // A kept element must learn that an input has gone empty for good. If input 0 was fed by A
        // and the snapshot feeds it from C, nothing is delivered now, as the wire from C brings
        // the value later.
        const bool losesItsInput = kept.contains(to) && !fed.value(to).contains(wire->inIndex());
        scene.dropWire(wire, losesItsInput ? GraphScene::Delivery::ToSurvivors : GraphScene::Delivery::None,
                       nullptr, GraphScene::Fate::Delete);
    }
    const QList<NodeItem *> currentNodes = scene.m_nodes;
    // A wire stays only when both its ends are kept, so the elements dropped here have no wires
    // left by now. Dropping them first would take wires away without the delivery chosen above.
    for (NodeItem *node : currentNodes) {
        if (!kept.contains(node))
            scene.dropNode(node, GraphScene::Delivery::None, GraphScene::Fate::Delete);
    }

    QList<NodeItem *> ordered;
    for (const ProjectFile::Element &target : std::as_const(targets)) {
        NodeItem *node = scene.m_nodesById.value(target.id);
        if (node && kept.contains(node)) {
            if (node->pos() != target.position)
                node->setPos(target.position);
        } else {
            // Made under its saved id, so that the wires below find it by that id like a kept
            // element.
            node = scene.addNode(target.name, target.position, target.id);
            if (!node)
                return false;
            node->model()->restore(target.model);
        }
        node->setCollapsed(target.collapsed);
        node->setHiddenInDiagram(target.hidden);
        ordered.append(node);
    }
    // The saved order decides the project text and the order of propagation.
    scene.m_nodes = ordered;

    QHash<WireItem *, qsizetype> rank;
    QList<WireItem *> orderedWires;
    for (const SavedWire &target : std::as_const(targetWires)) {
        NodeItem *from = scene.m_nodesById.value(target.from);
        NodeItem *to = scene.m_nodesById.value(target.to);
        // An input holds one wire. If the snapshot lists two into the same input, the second entry
        // finds the wire of the first and is refused, either for its different source or because
        // that wire is ranked already.
        WireItem *wire = scene.wireInto(to, target.inIndex);
        if (!wire) {
            if (!scene.connectable(from, target.outIndex, to, target.inIndex))
                return false;
            wire = scene.makeWire(from, target.outIndex, to, target.inIndex);
            // Only wires made here are queued for a value; those that stayed are not delivered
            // again.
            scene.m_pendingWires.append(wire);
            Q_EMIT scene.wireAdded(wire);
        } else if (wire->from() != from || wire->outIndex() != target.outIndex || rank.contains(wire)) {
            return false;
        }
        rank.insert(wire, orderedWires.size());
        orderedWires.append(wire);
    }
    // Each entry has ranked a different wire, so equal counts mean that no wire of the scene is
    // missing from the list that now replaces the scene's own.
    if (orderedWires.size() != scene.m_wires.size())
        return false;
    scene.m_wires = orderedWires;
    auto byRank = [&rank](WireItem *a, WireItem *b) { return rank.value(a) < rank.value(b); };
    // Each element's own wire lists follow the saved order too. With kept wires of rank 0 and 2
    // and a new one of rank 1, the order becomes 0, 1, 2 whenever each was made.
    for (GraphScene::Links &links : scene.m_links) {
        std::sort(links.in.begin(), links.in.end(), byRank);
        std::sort(links.out.begin(), links.out.end(), byRank);
    }

    const QJsonObject sceneData = root.value(QStringLiteral("sceneData")).toObject();
    if (sceneData != scene.m_sceneData) {
        scene.m_sceneData = sceneData;
        Q_EMIT scene.sceneDataChanged();
    }
    return true;
}

} // namespace graph

#include "Diagram.h"

#include "graph/GraphScene.h"

#include <QJsonArray>

#include <cmath>

// Reading the manual layout kept in the project. Entries that cannot be meant (not finite,
// far off any drawing, or wires of absurd length) are ignored with a message; entries of
// elements that are only hidden are kept, so that they come back with the element.

namespace {

constexpr double farthest = 100000;
constexpr qsizetype mostBends = 64;

double number(const QJsonValue &value)
{
    return value.isDouble() ? value.toDouble() : 0.0;
}

bool usable(double v)
{
    return std::isfinite(v) && std::abs(v) <= farthest;
}

// [dx, dy], or nothing when the entry is not one that may be applied.
std::optional<QPointF> offsetEntry(const QJsonValue &value, bool *outOfRange)
{
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != 2)
        return std::nullopt;
    const QPointF p(number(array.at(0)), number(array.at(1)));
    if (!usable(p.x()) || !usable(p.y())) {
        *outOfRange = true;
        return std::nullopt;
    }
    return p;
}

std::optional<QList<QPointF>> wireEntry(const QJsonValue &value, bool *outOfRange)
{
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.isEmpty())
        return std::nullopt;
    if (array.size() > mostBends) {
        *outOfRange = true;
        return std::nullopt;
    }
    QList<QPointF> points;
    for (const QJsonValue &entry : array) {
        const QJsonArray p = entry.toArray();
        const QPointF point(number(p.at(0)), number(p.at(1)));
        if (!usable(point.x()) || !usable(point.y())) {
            *outOfRange = true;
            return std::nullopt;
        }
        points.append(point);
    }
    return points;
}

bool keyNamesElements(const QString &key, const QSet<QUuid> &elements)
{
    const auto [from, to] = Diagram::wireKeyElements(key);
    return elements.contains(from) && elements.contains(to);
}

QString ignoredMessage(int count, const char *one, const char *many)
{
    return count == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(count);
}

} // namespace

void Diagram::applyOffsets(const QJsonValue &stored, const QSet<QUuid> &elementsInScene)
{
    const QJsonObject object = stored.toObject();
    int ignored = 0;
    for (DiagramNode &node : nodes) {
        const QString key = node.uuid.toString(QUuid::WithBraces);
        if (offsets.contains(key)) // a second element with the same id
            continue;
        bool outOfRange = false;
        const std::optional<QPointF> offset = offsetEntry(object.value(key), &outOfRange);
        ignored += outOfRange ? 1 : 0;
        if (!offset)
            continue;
        node.rect.translate(*offset);
        offsets.insert(key, object.value(key));
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        bool outOfRange = false;
        if (!offsets.contains(it.key()) && elementsInScene.contains(QUuid::fromString(it.key()))
            && offsetEntry(it.value(), &outOfRange))
            offsets.insert(it.key(), it.value());
    }
    if (ignored > 0)
        problems.append(ignoredMessage(ignored, "A stored box position lies out of range and is ignored",
                                       "%1 stored box positions lie out of range and are ignored"));
}

void Diagram::applyWirePoints(const QJsonValue &stored, const QSet<QUuid> &elementsInScene)
{
    const QJsonObject object = stored.toObject();
    wirePoints = QList<QList<QPointF>>(edges.size());
    int ignored = 0;
    for (qsizetype i = 0; i < edges.size(); ++i) {
        const QString key = wireKey(edges.at(i));
        if (wires.contains(key))
            continue;
        bool outOfRange = false;
        const std::optional<QList<QPointF>> points = wireEntry(object.value(key), &outOfRange);
        ignored += outOfRange ? 1 : 0;
        if (!points)
            continue;
        wirePoints[i] = *points;
        wires.insert(key, object.value(key));
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        bool outOfRange = false;
        if (!wires.contains(it.key()) && keyNamesElements(it.key(), elementsInScene)
            && wireEntry(it.value(), &outOfRange))
            wires.insert(it.key(), it.value());
    }
    if (ignored > 0)
        problems.append(ignoredMessage(ignored, "A stored wire shape lies out of range and is ignored",
                                       "%1 stored wire shapes lie out of range and are ignored"));
}

QStringList Diagram::dropUnusableLayout(graph::GraphScene &scene)
{
    QSet<QUuid> elements;
    for (const graph::NodeItem *node : scene.nodes())
        elements.insert(node->id());
    enum class Entry { Kept, Absent, Unusable };
    QStringList notes;
    // Kept, such entries would be written back with every save, however large the file made them.
    auto prune = [&](const QString &key, auto judge, const QString &what) {
        const QJsonValue stored = scene.sceneData().value(key);
        if (stored.isUndefined())
            return;
        QJsonObject kept;
        int absent = 0;
        int unusable = stored.isObject() ? 0 : 1;
        const QJsonObject object = stored.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            switch (judge(it.key(), it.value())) {
            case Entry::Kept:
                kept.insert(it.key(), it.value());
                break;
            case Entry::Absent:
                ++absent;
                break;
            case Entry::Unusable:
                ++unusable;
                break;
            }
        }
        if (absent == 0 && unusable == 0)
            return;
        scene.setSceneData(key, kept.isEmpty() ? QJsonValue() : QJsonValue(kept));
        if (absent > 0)
            notes << QStringLiteral("%1 %2 of elements that are not in the project %3 dropped")
                         .arg(QString::number(absent), what,
                              absent == 1 ? QStringLiteral("was") : QStringLiteral("were"));
        if (unusable > 0)
            notes << QStringLiteral("%1 %2 that the diagram cannot use %3 dropped")
                         .arg(QString::number(unusable), what,
                              unusable == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    };
    prune(
        QStringLiteral("diagramOffsets"),
        [&elements](const QString &key, const QJsonValue &value) {
            bool outOfRange = false;
            if (!elements.contains(QUuid::fromString(key)))
                return Entry::Absent;
            return offsetEntry(value, &outOfRange) ? Entry::Kept : Entry::Unusable;
        },
        QStringLiteral("stored diagram box position(s)"));
    prune(
        QStringLiteral("diagramWires"),
        [&elements](const QString &key, const QJsonValue &value) {
            bool outOfRange = false;
            if (!keyNamesElements(key, elements))
                return Entry::Absent;
            return wireEntry(value, &outOfRange) ? Entry::Kept : Entry::Unusable;
        },
        QStringLiteral("stored diagram wire shape(s)"));
    return notes;
}

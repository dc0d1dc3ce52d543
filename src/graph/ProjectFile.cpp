#include "ProjectFile.h"

#include "JsonText.h"
#include "ProjectLoader.h"
#include "SaveLocation.h"
#include "WireItem.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace graph {

namespace {

// A connection index: 0 when missing, nothing when present but not an int.
std::optional<int> portIndex(const QJsonObject &entry, QLatin1StringView key)
{
    const QJsonValue value = entry.value(key);
    if (value.isUndefined())
        return 0;
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || number != std::floor(number) || number < 0 || number > 1e9)
        return std::nullopt;
    return int(number);
}

} // namespace

QString ProjectFile::bracedId(const QUuid &id)
{
    return id.toString(QUuid::WithBraces);
}

const QHash<QString, QString> &ProjectFile::formerTypeNames()
{
    static const QHash<QString, QString> names {{QStringLiteral("SHA256"), QStringLiteral("SHA2-256")}};
    return names;
}

ProjectFile::Element ProjectFile::element(const QJsonObject &entry)
{
    Element element;
    element.id = QUuid::fromString(entry.value(QStringLiteral("id")).toString());
    element.model = entry.value(QStringLiteral("model")).toObject();
    element.name = LongStringReader::string(element.model.value(QStringLiteral("name")));
    const QJsonObject position = entry.value(QStringLiteral("position")).toObject();
    const QJsonValue x = position.value(QStringLiteral("x"));
    const QJsonValue y = position.value(QStringLiteral("y"));
    element.position = QPointF(x.toDouble(0), y.toDouble(0));
    element.positionIsNumeric = x.isDouble() && y.isDouble();
    element.collapsed = entry.value(QStringLiteral("collapsed")).toBool();
    element.hidden = entry.value(QStringLiteral("hiddenInDiagram")).toBool();
    return element;
}

ProjectFile::Connection ProjectFile::connection(const QJsonObject &entry)
{
    return Connection {QUuid::fromString(entry.value(QStringLiteral("out_id")).toString()),
                       portIndex(entry, QLatin1StringView("out_index")),
                       QUuid::fromString(entry.value(QStringLiteral("in_id")).toString()),
                       portIndex(entry, QLatin1StringView("in_index"))};
}

QByteArray ProjectFile::write(const GraphScene &scene)
{
    // Models hand their long texts over by reference while they are written.
    const LongStrings longStrings;
    return indentedJson(root(scene), &longStrings);
}

bool ProjectFile::writesAs(const GraphScene &scene, QByteArrayView text)
{
    const LongStrings longStrings;
    return isIndentedJson(text, root(scene), &longStrings);
}

QJsonObject ProjectFile::root(const GraphScene &scene)
{
    QJsonArray nodes;
    for (NodeItem *node : scene.m_nodes) {
        QJsonObject entry {
            {QStringLiteral("id"), bracedId(node->id())},
            {QStringLiteral("model"), node->model()->save()},
            {QStringLiteral("position"),
             QJsonObject {{QStringLiteral("x"), node->pos().x()}, {QStringLiteral("y"), node->pos().y()}}},
        };
        if (node->isCollapsed())
            entry.insert(QStringLiteral("collapsed"), true);
        if (node->isHiddenInDiagram())
            entry.insert(QStringLiteral("hiddenInDiagram"), true);
        nodes.append(entry);
    }
    QJsonArray connections;
    for (WireItem *wire : scene.m_wires) {
        connections.append(QJsonObject {
            {QStringLiteral("out_id"), bracedId(wire->from()->id())},
            {QStringLiteral("out_index"), wire->outIndex()},
            {QStringLiteral("in_id"), bracedId(wire->to()->id())},
            {QStringLiteral("in_index"), wire->inIndex()},
        });
    }
    QJsonObject root {{QStringLiteral("nodes"), nodes}, {QStringLiteral("connections"), connections}};
    if (!scene.m_sceneData.isEmpty())
        root.insert(QStringLiteral("sceneData"), scene.m_sceneData);
    return root;
}

QString ProjectFile::readFile(const QString &path, QByteArray &content)
{
    content.clear();
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString unreadable = GraphScene::tr("Cannot read %1").arg(name);
    const QString tooLarge = GraphScene::tr("Cannot read %1: it is larger than %2 MB")
                                 .arg(name, QString::number(maxFileSize / (1024 * 1024)));
    if (!info.exists() || info.isDir())
        return unreadable;
    // A FIFO or a device would hold the window until someone writes to it, or forever.
    if (!info.isFile())
        return GraphScene::tr("Cannot read %1: it is not a regular file").arg(name);
    if (info.size() > maxFileSize)
        return tooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable;
    if (file.size() > maxFileSize)
        return tooLarge;
    content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        content.clear();
        return unreadable;
    }
    if (content.size() > maxFileSize) {
        content.clear();
        return tooLarge;
    }
    return {};
}

bool ProjectFile::writeFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    return writeWholeFile(path, bytes, {}, true, reason);
}

std::optional<QJsonObject> ProjectFile::check(const QByteArray &text, QString *problem)
{
    auto fail = [problem](const QString &reason) -> std::optional<QJsonObject> {
        if (problem)
            *problem = GraphScene::tr("The file is not a valid project (%1)").arg(reason);
        return std::nullopt;
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(withOpeningMarksEscaped(text), &error);
    if (error.error != QJsonParseError::NoError)
        return fail(error.errorString());
    if (!document.isObject())
        return fail(GraphScene::tr("it holds no project object"));
    QJsonObject root = document.object();
    if (!root.value(QStringLiteral("nodes")).isArray())
        return fail(GraphScene::tr("it has no list of elements"));
    const QJsonValue connectionsValue = root.value(QStringLiteral("connections"));
    if (!connectionsValue.isUndefined() && !connectionsValue.isArray())
        return fail(GraphScene::tr("its connections are not a list"));
    return root;
}

QStringList ProjectFile::read(GraphScene &scene, const QByteArray &text, bool *ok,
                              GraphScene::Placement placement)
{
    // The whole text is checked before the scene is touched.
    QString problem;
    const std::optional<QJsonObject> project = check(text, &problem);
    if (ok)
        *ok = project.has_value();
    if (!project)
        return {problem};
    return ProjectLoader::load(scene, *project, placement);
}

} // namespace graph

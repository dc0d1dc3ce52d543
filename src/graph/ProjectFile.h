#pragma once

#include "GraphScene.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace graph {

// The project text of a scene: JSON with its elements, their wires and the project
// values of other parts of the program. The same bytes serve the file, the undo
// snapshots and the test for unsaved changes.
class ProjectFile
{
public:
    // A project file larger than this is refused before it is read, and a project whose text
    // is larger is not saved, so that every file saved can be opened again.
    static constexpr qint64 maxFileSize = qint64(256) * 1024 * 1024;

    static QByteArray write(const GraphScene &scene);
    // Whether write(scene) would give `text`, found without writing a copy of it.
    static bool writesAs(const GraphScene &scene, QByteArrayView text);
    // Adds a project to what the scene holds; see GraphScene::load.
    static QStringList read(GraphScene &scene, const QByteArray &text, bool *ok,
                            GraphScene::Placement placement);
    // The project object of a text, or nothing and the reason it is not a project.
    static std::optional<QJsonObject> check(const QByteArray &text, QString *problem);
    static const QHash<QString, QString> &formerTypeNames();
    // Reads a project file whole: a regular file of at most maxFileSize bytes.
    // Returns the problem naming the file, or an empty string when content holds it.
    static QString readFile(const QString &path, QByteArray &content);

    // Replaces a file's content at once, or leaves it as it was, returns false and gives the
    // system's reason. A file made new is for its owner only, since projects and saved outputs
    // hold private keys; an existing file keeps the permissions its owner gave it.
    static bool writeFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

    static QString bracedId(const QUuid &id);

    // One element of the "nodes" list, read as written.
    struct Element
    {
        QUuid id;
        QString name;
        QJsonObject model;
        QPointF position;
        // Both coordinates were numbers.
        bool positionIsNumeric = false;
        bool collapsed = false;
        bool hidden = false;
    };
    static Element element(const QJsonObject &entry);

    // One entry of the "connections" list; an index is missing when it is not a
    // whole number (a missing index reads as 0).
    struct Connection
    {
        QUuid from;
        std::optional<int> outIndex;
        QUuid to;
        std::optional<int> inIndex;
    };
    static Connection connection(const QJsonObject &entry);

private:
    // The project object of a scene; its models' long texts are stand-ins of the LongStrings
    // alive while it is made and written.
    static QJsonObject root(const GraphScene &scene);
};

} // namespace graph

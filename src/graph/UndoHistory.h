#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

namespace graph {
class GraphScene;
}
class SceneWatcher;

// Undo and redo of the whole model by project-text snapshots.
class UndoHistory : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxSteps = 100;

    explicit UndoHistory(graph::GraphScene *scene, QObject *parent = nullptr);

    void capture();
    void restore(const QByteArray &text);
    // Forgets every step: the scene's present state becomes the first one. For a
    // load that replaces the whole model.
    void reset();
    bool canUndo() const { return !undoStack.isEmpty(); }
    bool canRedo() const { return !redoStack.isEmpty(); }
    qsizetype undoCount() const { return undoStack.size(); }
    qsizetype redoCount() const { return redoStack.size(); }

public Q_SLOTS:
    void undo();
    void redo();

Q_SIGNALS:
    void changed();

private:
    QPointer<graph::GraphScene> scene;
    QList<QByteArray> undoStack;
    QList<QByteArray> redoStack;
    QByteArray current;
    bool restoring = false;
    SceneWatcher *watcher;
};

#include "UndoHistory.h"

#include "GraphScene.h"
#include "SceneWatcher.h"

#include <QScopeGuard>

UndoHistory::UndoHistory(graph::GraphScene *graphScene, QObject *parent)
    : QObject(parent)
    , scene(graphScene)
    , current(graphScene ? graphScene->save() : QByteArray())
    , watcher(new SceneWatcher(graphScene, this))
{
    connect(watcher, &SceneWatcher::changed, this, &UndoHistory::capture);
    // A move with the mouse is recorded when the button is released, as one step.
    if (scene)
        connect(scene, &graph::GraphScene::elementMoveFinished, this, &UndoHistory::capture);
}

void UndoHistory::capture()
{
    if (restoring || !scene || scene->isMovingElements())
        return;
    QByteArray text = scene->save();
    if (text == current)
        return;
    undoStack.append(std::exchange(current, std::move(text)));
    while (undoStack.size() > maxSteps)
        undoStack.removeFirst();
    redoStack.clear();
    Q_EMIT changed();
}

void UndoHistory::reset()
{
    undoStack.clear();
    redoStack.clear();
    current = scene ? scene->save() : QByteArray();
    Q_EMIT changed();
}

void UndoHistory::undo()
{
    capture();
    if (undoStack.isEmpty())
        return;
    redoStack.append(current);
    restore(undoStack.takeLast());
}

void UndoHistory::redo()
{
    capture();
    if (redoStack.isEmpty())
        return;
    undoStack.append(current);
    restore(redoStack.takeLast());
}

void UndoHistory::restore(const QByteArray &text)
{
    if (!scene)
        return;
    {
        restoring = true;
        const auto done = qScopeGuard([this] { restoring = false; });
        scene->replaceContent(text);
    }
    // The text now held, so that the reload's own notice records nothing.
    current = scene->save();
    Q_EMIT changed();
}

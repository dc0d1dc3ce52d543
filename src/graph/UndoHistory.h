#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

namespace graph {
class GraphScene;
}
class SceneWatcher;

// Undo and redo of the whole model by project-text snapshots. Only the newest text is held
// whole; each step keeps just the bytes in which its text differs from the next newer one, so
// a small edit of a large project costs a small step.
class UndoHistory : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxSteps = 100;
    // What the steps may hold together; the oldest go first, and the newest step is kept
    // whatever its size, so that the last change can always be undone.
    static constexpr qsizetype maxBytes = qsizetype(64) * 1024 * 1024;

    explicit UndoHistory(graph::GraphScene *scene, QObject *parent = nullptr);

    void capture();
    // Captures only when the scene signalled a change since the last capture or restore: the
    // project text is then current without serialising the scene again.
    void captureChange();
    void restore(const QByteArray &text);
    // Forgets every step: the scene's present state becomes the first one. For a
    // load that replaces the whole model.
    void reset();
    // The same with the scene's project text as the caller has just taken it.
    void reset(const QByteArray &sceneText);
    bool canUndo() const { return !undoStack.isEmpty(); }
    bool canRedo() const { return !redoStack.isEmpty(); }
    qsizetype undoCount() const { return undoStack.size(); }
    qsizetype redoCount() const { return redoStack.size(); }
    // The project text of the state last recorded or restored.
    const QByteArray &currentText() const { return current; }
    // What the steps of both stacks hold, and what they may hold (maxBytes unless set).
    qsizetype storedBytes() const;
    void setByteBudget(qsizetype bytes);

public Q_SLOTS:
    void undo();
    void redo();

Q_SIGNALS:
    void changed();

private:
    // One text given by another: the other's first `prefix` and last `suffix` bytes with
    // `middle` between them.
    struct Step
    {
        qsizetype prefix = 0;
        qsizetype suffix = 0;
        QByteArray middle;
    };
    static Step difference(const QByteArray &from, const QByteArray &to);
    static QByteArray applied(const QByteArray &to, const Step &step);
    qsizetype stepBytes(const Step &step) const;
    // Goes to the text that the last step of `from` gives, and stores the way back on `to`.
    void move(QList<Step> &from, QList<Step> &to);
    void rebase(QList<Step> &stack, const QByteArray &base);
    void reload(const QByteArray &text);
    void dropOldSteps();

    QPointer<graph::GraphScene> scene;
    QList<Step> undoStack;
    QList<Step> redoStack;
    QByteArray current;
    bool restoring = false;
    SceneWatcher *watcher;
    // The watcher's count of scene signals when `current` was last taken.
    quint64 capturedAt = 0;
    qsizetype byteBudget = maxBytes;
};

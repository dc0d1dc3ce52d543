/*
 * Records the scene's saved text after each change and moves back and forth between the recorded
 * states. Only the present text is held whole, in `current`; every other state is a step that
 * holds the bytes differing from its neighbour's. The last step of either stack therefore applies
 * to `current`, and each one below it to the result of the step above, so whatever replaces
 * `current` must keep the stacks in line or clear them.
 */
#include "UndoHistory.h"

#include "GraphScene.h"
#include "SceneWatcher.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>

namespace {

// Whole blocks through memcmp, then byte by byte: a text of megabytes is compared in a few
// milliseconds.
constexpr qsizetype block = 4096;

qsizetype commonPrefix(const char *a, const char *b, qsizetype length)
{
    qsizetype at = 0;
    while (at + block <= length && std::memcmp(a + at, b + at, block) == 0)
        at += block;
    while (at < length && a[at] == b[at])
        ++at;
    return at;
}

qsizetype commonSuffix(const char *aEnd, const char *bEnd, qsizetype length)
{
    qsizetype at = 0;
    while (at + block <= length && std::memcmp(aEnd - at - block, bEnd - at - block, block) == 0)
        at += block;
    while (at < length && aEnd[-at - 1] == bEnd[-at - 1])
        ++at;
    return at;
}

} // namespace

UndoHistory::UndoHistory(graph::GraphScene *graphScene, QObject *parent)
    : QObject(parent)
    , scene(graphScene)
    , current(graphScene ? graphScene->save() : QByteArray())
    , watcher(new SceneWatcher(graphScene, this))
{
    connect(watcher, &SceneWatcher::changed, this, &UndoHistory::captureChange);
    // A move with the mouse is recorded when the button is released, as one step.
    if (scene)
        connect(scene, &graph::GraphScene::elementMoveFinished, this, &UndoHistory::capture);
}

// Gives the step that turns `from` into `to`: "abcd" to "abXd" has prefix 2, suffix 1 and middle
// "X".
UndoHistory::Step UndoHistory::difference(const QByteArray &from, const QByteArray &to)
{
    const qsizetype shorter = std::min(from.size(), to.size());
    Step step;
    step.prefix = commonPrefix(from.constData(), to.constData(), shorter);
    // The suffix may not reach into the prefix: from "aa" to "aaa" the prefix takes 2 bytes, none
    // are left for the suffix, and the middle is "a".
    step.suffix = commonSuffix(from.constEnd(), to.constEnd(), shorter - step.prefix);
    step.middle = to.sliced(step.prefix, to.size() - step.prefix - step.suffix);
    return step;
}

QByteArray UndoHistory::applied(const QByteArray &to, const Step &step)
{
    QByteArray text;
    text.reserve(step.prefix + step.middle.size() + step.suffix);
    text.append(to.constData(), step.prefix);
    text.append(step.middle);
    text.append(to.constEnd() - step.suffix, step.suffix);
    return text;
}

qsizetype UndoHistory::stepBytes(const Step &step) const
{
    return qsizetype(sizeof(Step)) + step.middle.size();
}

qsizetype UndoHistory::storedBytes() const
{
    qsizetype bytes = 0;
    for (const QList<Step> *stack : {&undoStack, &redoStack}) {
        for (const Step &step : *stack)
            bytes += stepBytes(step);
    }
    return bytes;
}

void UndoHistory::setByteBudget(qsizetype bytes)
{
    byteBudget = bytes;
    dropOldSteps();
}

void UndoHistory::dropOldSteps()
{
    qsizetype bytes = storedBytes();
    // The oldest steps go first. The byte budget, which counts redo steps as well, leaves the last
    // undo step in place however large it is.
    while (undoStack.size() > maxSteps || (bytes > byteBudget && undoStack.size() > 1))
        bytes -= stepBytes(undoStack.takeFirst());
}

void UndoHistory::captureChange()
{
    if (watcher->changeCount() != capturedAt)
        capture();
}

void UndoHistory::capture()
{
    // Leaves `capturedAt` alone, so a change skipped during a move still counts as unrecorded
    // afterwards.
    if (restoring || !scene || scene->isMovingElements())
        return;
    capturedAt = watcher->changeCount();
    QByteArray text = scene->save();
    Step back = difference(text, current);
    // An empty middle alone does not mean equal texts: going back from "aXb" to "ab" only removes
    // bytes, and just the sizes tell.
    if (back.middle.isEmpty() && text.size() == current.size())
        return;
    undoStack.append(std::move(back));
    current = std::move(text);
    redoStack.clear();
    dropOldSteps();
    Q_EMIT changed();
}

void UndoHistory::reset()
{
    reset(scene ? scene->save() : QByteArray());
}

void UndoHistory::reset(const QByteArray &sceneText)
{
    undoStack.clear();
    redoStack.clear();
    capturedAt = watcher->changeCount();
    current = sceneText;
    Q_EMIT changed();
}

void UndoHistory::undo()
{
    // A change still waiting for the watcher's delay becomes a step of its own first; otherwise it
    // would be lost in the reload. In `redo` such a change also clears the steps to redo.
    captureChange();
    move(undoStack, redoStack);
}

void UndoHistory::redo()
{
    captureChange();
    move(redoStack, undoStack);
}

void UndoHistory::move(QList<Step> &from, QList<Step> &to)
{
    if (from.isEmpty() || !scene)
        return;
    const QByteArray left = current;
    const QByteArray target = applied(left, from.takeLast());
    reload(target);
    // Measured from what the scene holds after the reload, which may differ from `target`, so that
    // the way back ends exactly at `left`.
    to.append(difference(current, left));
    rebase(from, target);
    dropOldSteps();
    Q_EMIT changed();
}

void UndoHistory::rebase(QList<Step> &stack, const QByteArray &base)
{
    // The step led on from `base`; a scene that came back other than those bytes is where it
    // must start now.
    if (!stack.isEmpty() && current != base)
        stack.last() = difference(current, applied(base, stack.last()));
}

void UndoHistory::restore(const QByteArray &text)
{
    if (!scene)
        return;
    const QByteArray left = current;
    reload(text);
    rebase(undoStack, left);
    rebase(redoStack, left);
    Q_EMIT changed();
}

void UndoHistory::reload(const QByteArray &text)
{
    bool exact = false;
    {
        restoring = true;
        // While the flag is set, `capture` ignores signals raised by the reload itself.
        const auto done = qScopeGuard([this] { restoring = false; });
        scene->replaceContent(text, &exact);
    }
    // The text now held, so that the reload's own notice records nothing; shared with the
    // step's when the scene saves as that.
    capturedAt = watcher->changeCount();
    current = exact ? text : scene->save();
}

/*
 * Seven scene signals restart the same single-shot timer and raise a count, so a burst ends in one
 * notice while the count moves at once.
 */
#include "SceneWatcher.h"

#include "GraphScene.h"

SceneWatcher::SceneWatcher(graph::GraphScene *scene, QObject *parent)
    : QObject(parent)
{
    timer.setSingleShot(true);
    timer.setInterval(150);
    connect(&timer, &QTimer::timeout, this, &SceneWatcher::changed);
    if (!scene)
        return;
    auto restart = [this] {
        // Counted before the timer runs out, so a change still waiting for its notice already
        // shows.
        ++changes;
        timer.start();
    };
    connect(scene, &graph::GraphScene::nodeAdded, this, restart);
    connect(scene, &graph::GraphScene::nodeRemoved, this, restart);
    connect(scene, &graph::GraphScene::wireAdded, this, restart);
    connect(scene, &graph::GraphScene::wireRemoved, this, restart);
    connect(scene, &graph::GraphScene::nodeMoved, this, restart);
    connect(scene, &graph::GraphScene::nodeChanged, this, restart);
    connect(scene, &graph::GraphScene::sceneDataChanged, this, restart);
}

#pragma once

#include <QObject>
#include <QTimer>

namespace graph {
class GraphScene;
}

// Turns a burst of scene changes into one `changed`, 150 ms after the last.
class SceneWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SceneWatcher(graph::GraphScene *scene, QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    QTimer timer;
};

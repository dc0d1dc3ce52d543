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

    // How many scene signals came so far: the same count means no change since.
    quint64 changeCount() const { return changes; }

Q_SIGNALS:
    void changed();

private:
    QTimer timer;
    quint64 changes = 0;
};

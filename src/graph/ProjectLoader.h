#pragma once

#include "GraphScene.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>

namespace graph {

// Builds a checked project into a scene (GraphScene::load): every element, then every wire,
// then one evaluation of each element after the ones that feed it, then the separation of
// elements stacked on one spot. The work grows with the size of the project, whatever its order.
class ProjectLoader
{
public:
    static QStringList load(GraphScene &scene, const QJsonObject &root, GraphScene::Placement placement);

private:
    // A wire of the project: made as connectPorts makes it, but an element of the project
    // gets no value over it, since each of those evaluates once when all are wired.
    static WireItem *connectWire(GraphScene &scene, NodeItem *from, int outIndex, NodeItem *to, int inIndex,
                                 GraphScene::CycleCheck cycleCheck, const QSet<NodeItem *> &loaded);
    // Evaluates each of the given elements once, after the ones among them that feed it, with
    // all its inputs at once.
    static void evaluateAll(GraphScene &scene, const QList<NodeItem *> &loaded);
    // Qt compares each event posted to a widget that has one waiting already with every event
    // waiting in the thread (QApplication::compressEvent), so the polish, layout and update
    // requests of thousands of new editors would cost time in the square of their number: a
    // load hands out what is waiting every so often, as the event loop would.
    static void deliverPostedEvents();
};

} // namespace graph

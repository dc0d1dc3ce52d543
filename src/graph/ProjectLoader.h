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

    // One entry of the connections list as the scene sees it: no elements when it names none.
    struct Wiring
    {
        NodeItem *from = nullptr;
        int outIndex = -1;
        NodeItem *to = nullptr;
        int inIndex = -1;
    };

private:
    // What making the wires one after another, each checked against the ones made before it,
    // would leave: the wires to make, in the order they would have been made, the scene's wires
    // they replace, and how many were refused. Found on plain records, so that a file that wires
    // every element to every other does not make and destroy a wire item per entry. The cycle
    // check searches only between the given elements, the only ones that lie on a cycle.
    struct WirePlan
    {
        QList<Wiring> made;
        QList<WireItem *> replaced;
        int refused = 0;
    };
    static WirePlan planWires(const GraphScene &scene, const QList<Wiring> &wirings,
                              const QSet<NodeItem *> &onCycles);
    // A wire of the project: made as connectPorts makes it, but an element of the project
    // gets no value over it, since each of those evaluates once when all are wired.
    static void addWire(GraphScene &scene, const Wiring &wiring, const QSet<NodeItem *> &loaded);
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

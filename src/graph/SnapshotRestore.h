#pragma once

#include <QJsonObject>

namespace graph {

class GraphScene;
class LongStringReader;

// Puts an undo snapshot back by changing only what differs from the scene: the
// elements whose saved form is unchanged keep their items, editors and values,
// elements on their way out never recompute, and every kept element evaluates at
// most once per input whose wire changed.
class SnapshotRestore
{
public:
    // False when the snapshot cannot be reproduced this way (not written by this
    // scene, repeated ids, a drag under way); the scene must then be reloaded whole. The
    // stand-ins of `longStrings` in `root` are compared where their texts are.
    static bool apply(GraphScene &scene, const QJsonObject &root, const LongStringReader &longStrings);
};

} // namespace graph

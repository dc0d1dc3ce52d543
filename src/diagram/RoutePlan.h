#pragma once

#include "WireChannels.h"

#include <QList>

class Diagram;

// How the automatic wires run, decided from the heights of the nodes alone: for every edge
// how it enters its target, and for every gap between columns which nets need a vertical
// track there and in which order from left to right.
struct RoutePlan
{
    enum class Entry {
        Level, // horizontally into a left input (every input of a value label)
        Approach, // down or up into a top or bottom input from its approach height
        Corner, // straight across at the height it comes in, then one bend into the input
    };
    struct EdgePlan
    {
        bool layered = false; // false: routed around the boxes on a path of its own
        Entry entry = Entry::Level;
        double exitY = 0; // height at which it leaves the last gap before its target
    };
    struct Gap
    {
        QList<ChannelNet> channel; // the runs of the nets present in the gap
        QList<int> trackOrder; // indexes into channel, left to right
        QList<int> track; // for every entry of trackOrder, its track from the left
        int trackCount = 0;
    };

    QList<EdgePlan> edges;
    QList<int> netOfEdge;
    QList<Gap> gaps;
    QList<QList<int>> layerNodes; // node indexes of every layer

    // manual: edges drawn from stored bends, left out of the automatic routing.
    static RoutePlan make(const Diagram &diagram, const QList<bool> &manual);

    // The height at which a net crosses gap g coming from the left column.
    static double netEntry(const Diagram &diagram, int net, int gap);
    // The range of x in gap g that tracks may use, clear of port labels and notes.
    double trackFrom(const Diagram &diagram, int gap) const;
    double trackTo(const Diagram &diagram, int gap) const;
};

// Height from which a wire comes down into a top input, or up into a bottom one.
double approachHeight(const Diagram &diagram, int node, int port);

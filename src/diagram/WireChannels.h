#pragma once

#include <QList>

#include <cmath>

// Coordinates closer than this are one and the same.
inline constexpr double coordinateTolerance = 0.01;

inline bool sameCoordinate(double a, double b)
{
    return std::abs(a - b) <= coordinateTolerance;
}

// One wire net inside the gap between two columns: it comes in from the left column at
// one height and leaves into the right column at one or more heights. A net whose heights
// differ runs vertically on a track of its own between them.
struct ChannelNet
{
    double entry = 0;
    QList<double> exits;
    int net = -1;
    // A net split in two runs (a dogleg): 0 for the run from the left column, 1 for the run
    // into the right one; the first leaves at the height where the second comes in.
    int part = 0;

    double low() const;
    double high() const;
    bool needsTrack() const { return high() - low() > 0.01; }
};

// Penalties of a pair of nets in one left-to-right order: crossings, contacts (a wire
// ending on another or running along it), which must not happen, and close runs (a piece
// beside the other net's piece nearer than wireSpacing, where on screen the two merge).
struct ChannelCost
{
    int crossings = 0;
    int contacts = 0;
    int close = 0;
};
inline constexpr double wireSpacing = 10;
ChannelCost channelCost(const ChannelNet &left, const ChannelNet &right);

// The left-to-right order of the nets that need a track (indexes into nets), chosen to
// avoid contacts first and crossings second. Two nets that trade heights exactly cannot be
// ordered without a contact: one of them is then split into a dogleg (its second run is
// appended to nets).
QList<int> orderTracks(QList<ChannelNet> &nets);

// The track of every net of an order, counted from the left: a net shares a track with
// nets whose spans lie at least the clearance apart from its own, and stays right of every
// net before it in the order whose span comes nearer, so that no crossing or contact of
// the order changes.
QList<int> packTracks(const QList<ChannelNet> &nets, const QList<int> &order, double clearance);
inline constexpr double sharedTrackClearance = 16;

// x of count tracks spread over [from, to], at least minSpacing apart where there is room
// and at most maxSpacing, centred.
QList<double> trackPositions(int count, double from, double to);
inline constexpr double trackSpacing = 10;

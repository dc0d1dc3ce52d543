#include "WireChannels.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

constexpr int contactWeight = 1000;
// A close run is worse than a crossing or two, never worth a contact.
constexpr int closeWeight = 100;
constexpr double widestSpacing = 16;
constexpr qsizetype smallGap = 20;

// A horizontal piece at height y that reaches the track of a net spanning [lo, hi].
void meet(double y, const ChannelNet &net, ChannelCost &cost)
{
    if (!net.needsTrack())
        return;
    if (y > net.low() + coordinateTolerance && y < net.high() - coordinateTolerance)
        ++cost.crossings;
    else if (sameCoordinate(y, net.low()) || sameCoordinate(y, net.high()))
        ++cost.contacts;
}

int weight(const ChannelCost &cost)
{
    return cost.crossings + contactWeight * cost.contacts + closeWeight * cost.close;
}

bool nearby(double y, double z)
{
    return !sameCoordinate(y, z) && std::abs(y - z) < wireSpacing - coordinateTolerance;
}

} // namespace

double ChannelNet::low() const
{
    double value = entry;
    for (double y : exits)
        value = std::min(value, y);
    return value;
}

double ChannelNet::high() const
{
    double value = entry;
    for (double y : exits)
        value = std::max(value, y);
    return value;
}

ChannelCost channelCost(const ChannelNet &left, const ChannelNet &right)
{
    ChannelCost cost;
    // The left net's pieces towards the right column pass the right net's track.
    for (double y : left.exits)
        meet(y, right, cost);
    // The right net's piece from the left column passes the left net's track.
    meet(right.entry, left, cost);
    // Pieces at one height that share a stretch: the left one's exits with the right
    // one's entry and exits.
    for (double y : left.exits) {
        if (sameCoordinate(y, right.entry))
            ++cost.contacts;
        // From the left track on to the right one, the only pieces whose overlap the
        // order decides.
        if (nearby(y, right.entry))
            ++cost.close;
        for (double z : right.exits) {
            if (sameCoordinate(y, z))
                ++cost.contacts;
        }
    }
    if (sameCoordinate(left.entry, right.entry))
        ++cost.contacts;
    return cost;
}

namespace {

// Weight of a pair in one order; the runs of one net keep their own order and nothing else.
int pairCost(const ChannelNet &left, const ChannelNet &right)
{
    if (left.net >= 0 && left.net == right.net)
        return left.part < right.part ? 0 : 10 * contactWeight;
    return weight(channelCost(left, right));
}

QList<int> orderOnce(const QList<ChannelNet> &nets)
{
    std::vector<int> tracked;
    for (int i = 0; i < int(nets.size()); ++i) {
        if (nets.at(i).needsTrack())
            tracked.push_back(i);
    }
    const int k = int(tracked.size());
    // Preference between every pair whose spans meet, with the weight saved by keeping it.
    std::vector<std::vector<std::pair<int, int>>> prefers(static_cast<size_t>(k)); // (other, weight)
    std::vector<int> byLow(static_cast<size_t>(k));
    std::iota(byLow.begin(), byLow.end(), 0);
    std::sort(byLow.begin(), byLow.end(), [&](int a, int b) {
        return nets.at(tracked[size_t(a)]).low() < nets.at(tracked[size_t(b)]).low();
    });
    auto pairWeight = [&](int a, int b) { // a left of b
        return pairCost(nets.at(tracked[size_t(a)]), nets.at(tracked[size_t(b)]));
    };
    std::vector<long long> outWeight(static_cast<size_t>(k), 0);
    std::vector<long long> inWeight(static_cast<size_t>(k), 0);
    for (int p = 0; p < k; ++p) {
        const int a = byLow[size_t(p)];
        const double high = nets.at(tracked[size_t(a)]).high();
        for (int q = p + 1; q < k; ++q) {
            const int b = byLow[size_t(q)];
            if (nets.at(tracked[size_t(b)]).low() > high + wireSpacing)
                break;
            const int ab = pairWeight(a, b);
            const int ba = pairWeight(b, a);
            if (ab == ba)
                continue;
            const int from = ab < ba ? a : b;
            const int to = ab < ba ? b : a;
            const int w = std::abs(ab - ba);
            prefers[size_t(from)].push_back({to, w});
            prefers[size_t(to)].push_back({from, -w});
            outWeight[size_t(from)] += w;
            inWeight[size_t(to)] += w;
        }
    }

    // Greedy ordering of a weighted tournament: settle sinks at the right end, sources at
    // the left, otherwise the net that most wants to go left.
    std::vector<bool> placed(static_cast<size_t>(k), false);
    std::vector<int> head;
    std::vector<int> tail;
    int remaining = k;
    auto remove = [&](int v) {
        placed[size_t(v)] = true;
        --remaining;
        for (const auto &[other, w] : prefers[size_t(v)]) {
            if (w > 0)
                inWeight[size_t(other)] -= w;
            else
                outWeight[size_t(other)] += w;
        }
    };
    while (remaining > 0) {
        bool progress = true;
        while (progress) {
            progress = false;
            for (int v = 0; v < k; ++v) {
                if (!placed[size_t(v)] && outWeight[size_t(v)] == 0 && inWeight[size_t(v)] > 0) {
                    tail.push_back(v);
                    remove(v);
                    progress = true;
                }
            }
            for (int v = 0; v < k; ++v) {
                if (!placed[size_t(v)] && inWeight[size_t(v)] == 0) {
                    head.push_back(v);
                    remove(v);
                    progress = true;
                }
            }
        }
        if (remaining == 0)
            break;
        int chosen = -1;
        long long bestGain = 0;
        for (int v = 0; v < k; ++v) {
            if (placed[size_t(v)])
                continue;
            const long long gain = outWeight[size_t(v)] - inWeight[size_t(v)];
            if (chosen < 0 || gain > bestGain) {
                chosen = v;
                bestGain = gain;
            }
        }
        head.push_back(chosen);
        remove(chosen);
    }
    std::vector<int> order = head;
    order.insert(order.end(), tail.rbegin(), tail.rend());

    // Neighbours that are better the other way round swap places.
    bool swapped = true;
    for (int pass = 0; swapped && pass < k; ++pass) {
        swapped = false;
        for (int i = 0; i + 1 < k; ++i) {
            if (pairWeight(order[size_t(i + 1)], order[size_t(i)])
                < pairWeight(order[size_t(i)], order[size_t(i + 1)])) {
                std::swap(order[size_t(i)], order[size_t(i + 1)]);
                swapped = true;
            }
        }
    }

    QList<int> result;
    result.reserve(k);
    for (int v : order)
        result.append(tracked[size_t(v)]);
    return result;
}

// The exact penalty of an order: every horizontal piece with its true extent (a dogleg's
// middle runs between its two tracks only) against every other net's track and pieces.
// pair: the first two runs in contact, else the first two running close.
int exactCost(const QList<ChannelNet> &nets, const QList<int> &order, std::pair<int, int> *pair = nullptr)
{
    std::pair<int, int> close {-1, -1};
    const qsizetype k = order.size();
    constexpr double far = 1e18;
    QHash<int, QPair<double, double>> splitAt; // net -> x of its first and of its second run
    for (qsizetype i = 0; i < k; ++i) {
        const ChannelNet &run = nets.at(order.at(i));
        if (run.part == 1)
            splitAt[run.net].second = double(i);
        else
            splitAt[run.net].first = double(i);
    }
    struct Piece
    {
        int run;
        double y, from, to;
        bool entry;
    };
    QList<Piece> pieces;
    for (qsizetype i = 0; i < k; ++i) {
        const ChannelNet &run = nets.at(order.at(i));
        const bool split = splitAt.value(run.net).second > 0 || run.part == 1;
        const double from = run.part == 1 ? splitAt.value(run.net).first : -far;
        pieces.append({order.at(i), run.entry, from, double(i), true});
        const double to = split && run.part == 0 ? splitAt.value(run.net).second : far;
        for (double y : run.exits)
            pieces.append({order.at(i), y, double(i), to, false});
    }
    int cost = 0;
    for (const Piece &p : std::as_const(pieces)) {
        const ChannelNet &owner = nets.at(p.run);
        for (qsizetype i = 0; i < k; ++i) {
            const ChannelNet &track = nets.at(order.at(i));
            if (track.net == owner.net || !track.needsTrack() || !(double(i) > p.from && double(i) < p.to))
                continue;
            if (p.y > track.low() + coordinateTolerance && p.y < track.high() - coordinateTolerance) {
                cost += 1;
            } else if (sameCoordinate(p.y, track.low()) || sameCoordinate(p.y, track.high())) {
                cost += contactWeight;
                if (pair && pair->first < 0)
                    *pair = {p.run, order.at(i)};
            }
        }
    }
    // Pieces at one height or close to it, by height. Two entries or two exits share a
    // stretch in every order: only an entry beside an exit counts as close.
    std::sort(pieces.begin(), pieces.end(), [](const Piece &p, const Piece &q) { return p.y < q.y; });
    for (qsizetype a = 0; a < pieces.size(); ++a) {
        for (qsizetype b = a + 1;
             b < pieces.size() && pieces.at(b).y - pieces.at(a).y < wireSpacing - coordinateTolerance; ++b) {
            const Piece &p = pieces.at(a);
            const Piece &q = pieces.at(b);
            if (nets.at(p.run).net == nets.at(q.run).net || std::min(p.to, q.to) <= std::max(p.from, q.from))
                continue;
            if (!sameCoordinate(p.y, q.y)) {
                if (p.entry != q.entry) {
                    cost += closeWeight;
                    if (close.first < 0)
                        close = {p.run, q.run};
                }
            } else {
                cost += contactWeight;
                if (pair && pair->first < 0)
                    *pair = {p.run, q.run};
            }
        }
    }
    if (pair && pair->first < 0)
        *pair = close;
    return cost;
}

// Whether an order leaves runs in contact or close; the first pair in contact is reported,
// else the first pair running close.
bool troubleOf(const QList<ChannelNet> &nets, const QList<int> &order, std::pair<int, int> *pair)
{
    std::pair<int, int> close {-1, -1};
    for (qsizetype i = 0; i < order.size(); ++i) {
        const ChannelNet &a = nets.at(order.at(i));
        for (qsizetype j = i + 1; j < order.size(); ++j) {
            const ChannelNet &b = nets.at(order.at(j));
            if (b.low() > a.high() + wireSpacing || a.low() > b.high() + wireSpacing
                || (a.net >= 0 && a.net == b.net))
                continue;
            const ChannelCost cost = channelCost(a, b);
            if (cost.contacts > 0) {
                *pair = {order.at(i), order.at(j)};
                return true;
            }
            if (cost.close > 0 && close.first < 0)
                close = {order.at(i), order.at(j)};
        }
    }
    *pair = close;
    return close.first >= 0;
}

// Splits a net into two runs joined at a free height, next to its entry or next to its
// exit nearest the entry; false when no such height exists.
bool splitNet(QList<ChannelNet> &nets, int index, bool nearExit)
{
    ChannelNet &net = nets[index];
    if (net.part != 0 || net.exits.isEmpty())
        return false;
    for (const ChannelNet &other : std::as_const(nets)) {
        if (other.net == net.net && other.part != 0)
            return false;
    }
    double nearest = 0;
    bool found = false;
    for (double y : net.exits) {
        if (!sameCoordinate(y, net.entry)
            && (!found || std::abs(y - net.entry) < std::abs(nearest - net.entry))) {
            nearest = y;
            found = true;
        }
    }
    if (!found)
        return false;
    // Halfway from the chosen end to the next height in use towards the other end.
    const double from = nearExit ? nearest : net.entry;
    const double direction = (nearExit ? net.entry - nearest : nearest - net.entry) > 0 ? 1 : -1;
    double next = std::abs(nearest - net.entry);
    for (const ChannelNet &other : std::as_const(nets)) {
        QList<double> levels = other.exits;
        levels.append(other.entry);
        for (double y : levels) {
            const double distance = (y - from) * direction;
            if (distance > coordinateTolerance && distance < next)
                next = distance;
        }
    }
    if (next < 1)
        return false;
    ChannelNet second;
    second.net = net.net;
    second.part = 1;
    second.entry = from + direction * next / 2;
    second.exits = net.exits;
    net.exits = {second.entry};
    nets.append(second);
    return true;
}

// Moves runs to better places by the exact penalty: each run on its own, and the two runs
// of a split net together. Only in a small gap: the search grows with the cube of its size.
void improve(const QList<ChannelNet> &nets, QList<int> &order, int &cost)
{
    if (order.size() > smallGap)
        return;
    for (int pass = 0; pass < 3; ++pass) {
        bool moved = false;
        for (qsizetype r = 0; r < nets.size(); ++r) {
            const ChannelNet &run = nets.at(r);
            if (run.part == 1 || !order.contains(int(r)))
                continue;
            qsizetype second = -1;
            for (qsizetype q = 0; q < nets.size(); ++q) {
                if (nets.at(q).net == run.net && nets.at(q).part == 1)
                    second = q;
            }
            QList<int> without = order;
            without.removeOne(int(r));
            if (second >= 0)
                without.removeOne(int(second));
            for (qsizetype at = 0; at <= without.size(); ++at) {
                for (qsizetype at2 = second >= 0 ? at : without.size(); at2 <= without.size(); ++at2) {
                    QList<int> candidate = without;
                    if (second >= 0)
                        candidate.insert(at2, int(second));
                    candidate.insert(at, int(r));
                    const int c = exactCost(nets, candidate);
                    if (c < cost) {
                        cost = c;
                        order = candidate;
                        moved = true;
                    }
                }
            }
        }
        if (!moved)
            break;
    }
}

} // namespace

QList<int> orderTracks(QList<ChannelNet> &nets)
{
    QList<int> order = orderOnce(nets);
    std::pair<int, int> pair {-1, -1};
    if (!troubleOf(nets, order, &pair))
        return order;
    int cost = exactCost(nets, order);
    // Each round splits one net of the first pair still in contact or running close, where
    // that helps, then lets every run of a split net find its best place.
    for (int round = 0; round < 8; ++round) {
        bool improved = false;
        // Either net of the pair, split next to its entry or next to its exit: the best.
        QList<ChannelNet> bestNets;
        QList<int> bestOrder;
        int bestCost = cost;
        for (const int culprit : {pair.first, pair.second}) {
            for (const bool nearExit : {false, true}) {
                QList<ChannelNet> trial = nets;
                if (culprit < 0 || !splitNet(trial, culprit, nearExit))
                    continue;
                QList<int> trialOrder = orderOnce(trial);
                int trialCost = exactCost(trial, trialOrder);
                // Runs still in contact look further for their places; a run kept close
                // to another is moved apart by the split itself.
                if (trialCost >= contactWeight)
                    improve(trial, trialOrder, trialCost);
                if (trialCost < bestCost) {
                    bestNets = trial;
                    bestOrder = trialOrder;
                    bestCost = trialCost;
                }
            }
        }
        if (bestCost < cost) {
            nets = bestNets;
            order = bestOrder;
            cost = bestCost;
            improved = true;
        }
        pair = {-1, -1};
        exactCost(nets, order, &pair);
        if (!improved || pair.first < 0)
            break;
    }
    return order;
}

QList<int> packTracks(const QList<ChannelNet> &nets, const QList<int> &order, double clearance)
{
    QList<int> track(order.size(), 0);
    for (qsizetype i = 0; i < order.size(); ++i) {
        const ChannelNet &net = nets.at(order.at(i));
        for (qsizetype j = 0; j < i; ++j) {
            const ChannelNet &before = nets.at(order.at(j));
            const bool apart = before.low() > net.high() + clearance || net.low() > before.high() + clearance;
            if (!apart)
                track[i] = std::max(track.at(i), track.at(j) + 1);
        }
    }
    return track;
}

QList<double> trackPositions(int count, double from, double to)
{
    QList<double> xs;
    if (count <= 0)
        return xs;
    const double room = std::max(0.0, to - from);
    const double spacing = count > 1 ? std::min(widestSpacing, room / (count - 1)) : 0;
    const double start = from + (room - spacing * (count - 1)) / 2;
    for (int i = 0; i < count; ++i)
        xs.append(start + spacing * i);
    return xs;
}

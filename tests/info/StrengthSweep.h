#pragma once

// What the strength sweeps share: a bench that runs one element of the real catalogue on a
// scene, with a Hex Source or a Text Source on each input, and reads its rating through the
// information panel; a pairwise cover of a configuration's dimensions; and the checks every
// configuration must pass.

#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/ModelRegistry.h"
#include "info/ElementDoc.h"
#include "info/InfoPanel.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace strengthsweep {

// What one input receives: nothing (no wire), bytes from a Hex Source, or text typed into a
// Text Source.
struct Feed
{
    enum Kind { None, Hex, Text };
    Kind kind = None;
    QByteArray bytes;

    static Feed none() { return {}; }
    static Feed hex(const QByteArray &value) { return {Hex, value}; }
    static Feed text(const QByteArray &value) { return {Text, value}; }
    QString describe() const;
};

struct Outcome
{
    int status = 0;
    QString message;
    ElementDoc doc; // as the panel documents the placed element
    QString page; // the panel's page, when asked for
};

// One element of the catalogue on a scene with a Hex Source and a Text Source for each input,
// beside a shown information panel.
class Bench
{
public:
    explicit Bench(std::shared_ptr<graph::ModelRegistry> registry);
    ~Bench();

    // Empties the scene and places an element of the type with its sources.
    void place(const QString &type);
    // Runs the placed element with the options and the feeds (one per input; missing ones are
    // left unconnected); the panel's page is built too when page is true.
    Outcome run(const QJsonObject &options, const QList<Feed> &feeds, bool page);
    graph::NodeItem *element() const { return node; }

private:
    std::shared_ptr<graph::ModelRegistry> registry;
    std::unique_ptr<graph::GraphScene> scene;
    std::unique_ptr<InfoPanel> panel;
    QString type;
    graph::NodeItem *node = nullptr;
    QList<graph::NodeItem *> hexSources;
    QList<graph::NodeItem *> textSources;
    QList<Feed::Kind> wired;
};

// Rows that hold every pair of values of any two dimensions at least once (a greedy cover,
// the same for the same seed): sizes are the numbers of values of the dimensions.
QList<QList<int>> pairwiseCover(const QList<int> &sizes, quint32 seed);
// Every combination of the values of the dimensions.
QList<QList<int>> fullProduct(const QList<int> &sizes);

// What is wrong with one outcome, in words; empty when nothing is:
// - an element in Error has no rating, and the page shows no rating box;
// - no part below its line in the strength table reads Recommended, nor any part measured in
//   bits of security strength below 112;
// - the page shows the rating the documentation holds.
QStringList outcomeProblems(const Outcome &outcome, bool pageChecked);

// A rating as a number for the comparison of two outcomes; -1 when there is none.
int ratingLevel(const Outcome &outcome);

// One dimension of an element's configuration: an option or what an input receives, with its
// number of values; ordered dimensions list them strongest first.
struct Dimension
{
    QString name;
    int size = 1;
    bool ordered = false;
    bool input = false; // what a wire brings; its first value is the one the element takes
};

struct Configuration
{
    QJsonObject options;
    QList<Feed> feeds;
};

// What a sweep needs of one element type: its dimensions, the configuration of a row of value
// indexes, and rows of its own beyond the pairwise cover (the full products of named dimensions).
struct Plan
{
    QList<Dimension> dimensions;
    std::function<Configuration(const QList<int> &row)> configure;
    QList<QList<int>> extraRows;
};

struct SweepReport
{
    int runs = 0;
    int rated = 0;
    int monotonyChecks = 0;
    QStringList problems;
};

// Runs the pairwise cover of the plan's dimensions and its extra rows on the bench, with the
// element placed there, each row also with every input at its first value, so that the options
// are crossed with inputs the element takes: every outcome must pass outcomeProblems, and each
// such row is compared with the row that weakens one of its ordered dimensions by one step (a
// different one from row to row): where both are rated, the weaker one's rating is never better.
// The page is built for every pageEvery-th run.
SweepReport sweep(Bench &bench, const Plan &plan, quint32 seed, int pageEvery);
// The sweep of one element type on a bench of its own, seeded by the type's name; an element
// that cannot be placed is a problem.
SweepReport sweepElement(std::shared_ptr<graph::ModelRegistry> registry, const QString &type,
                         const Plan &plan, int pageEvery);

// Every key of the fullProduct of the dimensions named, with the others at their first value.
QList<QList<int>> productOf(const QList<Dimension> &dimensions, const QStringList &named);
// The index of the dimension of that name, or -1.
int dimensionIndex(const QList<Dimension> &dimensions, const QString &name);

// The one-line form of a configuration, for messages.
QString describe(const QJsonObject &options, const QList<Feed> &feeds);

// Bytes that are valid UTF-8 text of the length: what a person would type.
QByteArray typedText(int length);

// A fresh key: RSA and RSA-PSS of the bits, EC on the named curve, DH in the named group; null
// when OpenSSL makes none.
PkeyPtr generatedKey(const QByteArray &algorithm, const QByteArray &parameter, int bits);

// Bytes of the size that differ from their neighbours: start, then step added to each.
QByteArray pattern(int size, int start, int step);

// Logs a sweep's counts and its first problems under the type's name; the text to fail with,
// or empty when there is none.
QString sweepFailure(const QString &type, const SweepReport &report);

} // namespace strengthsweep

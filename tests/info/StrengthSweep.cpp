/*
 * Runs many configurations of one element and collects the rules they break as text. sweepElement
 * places the element on a Bench; sweep turns a Plan into rows of value indexes, has the plan's
 * configure function make options and feeds from each, and gets status, rating and page back from
 * Bench::run as an Outcome. outcomeProblems judges a new outcome by itself, while sweep compares
 * it with a slightly weaker configuration. The bench keeps its scene, sources and wires between
 * runs, so place must come before run. sweepFailure logs the finished report and gives the test
 * its failure text.
 */
#include "StrengthSweep.h"

#include "graph/NodeItem.h"
#include "graph/NodeModel.h"
#include "graph/WireItem.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalBlocker>

#include <algorithm>

#include <openssl/core_names.h>
#include <openssl/evp.h>

namespace strengthsweep {

// Gives the size and not the bytes, so two feeds of equal kind and length read the same in a
// message.
QString Feed::describe() const
{
    switch (kind) {
    case Hex:
        return QStringLiteral("%1 B").arg(bytes.size());
    case Text:
        return QStringLiteral("typed %1 B").arg(bytes.size());
    default:
        return QStringLiteral("none");
    }
}

Bench::Bench(std::shared_ptr<graph::ModelRegistry> catalogue)
    : registry(std::move(catalogue))
{ }

Bench::~Bench()
{
    // The panel watches the scene: it goes first.
    panel.reset();
    scene.reset();
}

// Starts from a new scene each time, so the node pointers of an earlier placement are replaced
// along with it. An unknown type leaves node null with no sources, which run answers with a
// default Outcome.
void Bench::place(const QString &elementType)
{
    // Assigning the new scene below destroys the old one, and the panel must not outlive the scene
    // it watches.
    panel.reset();
    scene = std::make_unique<graph::GraphScene>(registry);
    panel = std::make_unique<InfoPanel>(scene.get());
    panel->resize(360, 900);
    panel->show();
    type = elementType;
    node = scene->addNode(type, QPointF(600, 0));
    hexSources.clear();
    textSources.clear();
    wired.clear();
    const int inputs = node ? int(node->model()->portCount(graph::PortType::In)) : 0;
    for (int i = 0; i < inputs; ++i) {
        hexSources << scene->addNode(QStringLiteral("HexSource"), QPointF(0, 200.0 * i));
        textSources << scene->addNode(QStringLiteral("Text Source"), QPointF(300, 200.0 * i));
        // Mirrors the wires on the scene, which has none yet; run relies on this list to know what
        // to reconnect.
        wired << Feed::None;
    }
    scene->clearSelection();
    if (node)
        node->setSelected(true);
}

// Restores the options, rewires the inputs whose kind of feed changed, loads the sources and hands
// over all input values in one call. Status, message and documentation are read after that call,
// so they belong to the complete configuration.
Outcome Bench::run(const QJsonObject &options, const QList<Feed> &feeds, bool page)
{
    Outcome outcome;
    if (!node)
        return outcome;
    graph::NodeModel &model = *node->model();
    {
        // The options without an evaluation: the element evaluates once, with all its inputs.
        const graph::DeferredEvaluation deferred;
        model.restore(QJsonObject {{QStringLiteral("name"), type}, {QStringLiteral("options"), options}});
    }
    QList<graph::PortValue> values;
    for (int i = 0; i < wired.size(); ++i) {
        // A list shorter than the inputs yields a default Feed here, whose kind is None.
        const Feed feed = feeds.value(i);
        // A wire stays in place while the kind is unchanged, since a new value needs no new wire.
        // On a change the old wire goes first, so that the input is never fed by both sources.
        if (wired.at(i) != feed.kind) {
            if (graph::WireItem *wire = scene->wireInto(node, i))
                scene->removeWire(wire);
            // The source may still hold its value from an earlier run at this point; setInputs
            // below supplies the values that count.
            if (feed.kind != Feed::None)
                scene->connectPorts(feed.kind == Feed::Hex ? hexSources.at(i) : textSources.at(i), 0, node,
                                    i);
            wired[i] = feed.kind;
        }
        if (feed.kind == Feed::None) {
            values << std::nullopt;
            continue;
        }
        // Hex carries any bytes, but text passes through UTF-8 decoding, which replaces invalid
        // sequences. A Text feed therefore needs valid UTF-8, such as typedText makes, to arrive
        // unchanged.
        graph::NodeModel &source = *(feed.kind == Feed::Hex ? hexSources.at(i) : textSources.at(i))->model();
        const QString sourceType = source.name();
        const QJsonObject sourceOptions = feed.kind == Feed::Hex
            ? QJsonObject {{QStringLiteral("hexdata"), QString::fromLatin1(feed.bytes.toHex())}}
            : QJsonObject {{QStringLiteral("text"), QString::fromUtf8(feed.bytes)}};
        {
            // The source's new value reaches the element with all the others at once.
            const QSignalBlocker quiet(&source);
            source.restore(QJsonObject {{QStringLiteral("name"), sourceType},
                                        {QStringLiteral("options"), sourceOptions}});
        }
        // Taken from the source's output and not from the feed, so the element gets what the
        // source really produced.
        values << source.output(0);
    }
    model.setInputs(values);
    outcome.status = model.status();
    outcome.message = model.statusMessage();
    outcome.doc = panel->nodeDoc(node);
    if (page) {
        // A new selection builds the page at once.
        scene->clearSelection();
        node->setSelected(true);
        outcome.page = panel->pageHtml();
    }
    return outcome;
}

// Builds rows greedily: each starts from one uncovered pair and fills its other dimensions with
// the value that covers the most new pairs. Sizes must be at least 1, and indexes must fit in 16
// bits. No dimensions give no rows; sizes {2, 2} have four pairs and need four rows.
QList<QList<int>> pairwiseCover(const QList<int> &sizes, quint32 seed)
{
    const int dimensions = int(sizes.size());
    // A pair of values of two dimensions i < j, packed into one number.
    const auto key = [](int i, int a, int j, int b) {
        // Dimension i takes the top bits, then a, j and b, 16 bits each. key(0, 2, 1, 3) is 2 *
        // 2^32 + 1 * 2^16 + 3 = 8590000131.
        return (quint64(i) << 48) | (quint64(a) << 32) | (quint64(j) << 16) | quint64(b);
    };
    QSet<quint64> uncovered;
    for (int i = 0; i < dimensions; ++i)
        for (int j = i + 1; j < dimensions; ++j)
            for (int a = 0; a < sizes.at(i); ++a)
                for (int b = 0; b < sizes.at(j); ++b)
                    uncovered.insert(key(i, a, j, b));
    QRandomGenerator random(seed);
    QList<QList<int>> rows;
    // A single dimension has no pairs, so the loop below would return nothing; each value gets a
    // row of its own instead.
    if (dimensions == 1) {
        for (int a = 0; a < sizes.at(0); ++a)
            rows << QList<int> {a};
        return rows;
    }
    while (!uncovered.isEmpty()) {
        // Start from the smallest pair still uncovered, so that every row covers one at least.
        const quint64 first = *std::min_element(uncovered.cbegin(), uncovered.cend());
        // -1 marks a dimension without a value yet; the two of the starting pair are set at once
        // and skipped in the loop.
        QList<int> row(dimensions, -1);
        row[int(first >> 48)] = int((first >> 32) & 0xffff);
        row[int((first >> 16) & 0xffff)] = int(first & 0xffff);
        for (int d = 0; d < dimensions; ++d) {
            if (row.at(d) >= 0)
                continue;
            int best = -1;
            int bestGain = -1;
            // The search starts at a random value and wraps around, so ties do not always go to
            // the lowest index. The fixed seed keeps the choice repeatable.
            const int start = int(random.bounded(sizes.at(d)));
            for (int offset = 0; offset < sizes.at(d); ++offset) {
                const int value = (start + offset) % sizes.at(d);
                int gain = 0;
                for (int other = 0; other < dimensions; ++other) {
                    if (other == d || row.at(other) < 0)
                        continue;
                    // Pairs are stored with the smaller dimension first, so the key must be built
                    // in that order or the lookup would miss.
                    const quint64 pair = other < d ? key(other, row.at(other), d, value)
                                                   : key(d, value, other, row.at(other));
                    gain += uncovered.contains(pair) ? 1 : 0;
                }
                // The strict comparison keeps the first of equal values, and the start of -1 lets
                // a value be chosen even when it covers nothing new.
                if (gain > bestGain) {
                    best = value;
                    bestGain = gain;
                }
            }
            row[d] = best;
        }
        // Removes the starting pair among the others, so the set shrinks with each row and the
        // loop ends.
        for (int i = 0; i < dimensions; ++i)
            for (int j = i + 1; j < dimensions; ++j)
                uncovered.remove(key(i, row.at(i), j, row.at(j)));
        rows << row;
    }
    return rows;
}

// Extends every row so far by each value of the next dimension, the last one changing fastest: {2,
// 3} gives 00, 01, 02, 10, 11, 12. No sizes give one empty row, and a size of 0 gives no rows.
QList<QList<int>> fullProduct(const QList<int> &sizes)
{
    QList<QList<int>> rows {QList<int>()};
    for (const int size : sizes) {
        QList<QList<int>> grown;
        for (const QList<int> &row : std::as_const(rows)) {
            for (int value = 0; value < size; ++value)
                grown << (QList<int>(row) << value);
        }
        rows = grown;
    }
    return rows;
}

// A higher number is a worse rating, from 1 for Recommended to 3 for Insecure. The -1 is a marker
// and must be excluded before comparing.
int ratingLevel(const Outcome &outcome)
{
    return outcome.doc.rating == SecurityRating::None ? -1 : int(outcome.doc.rating);
}

QStringList outcomeProblems(const Outcome &outcome, bool pageChecked)
{
    QStringList problems;
    const ElementDoc &doc = outcome.doc;
    if (outcome.status == graph::NodeModel::Error && doc.rating != SecurityRating::None)
        problems << QStringLiteral("fails (%1) but is rated %2").arg(outcome.message).arg(int(doc.rating));
    if (doc.rating == SecurityRating::Recommended) {
        for (const StrengthPart &part : doc.parts) {
            // The 112-bit floor is checked beside the table, so a Security part below it is
            // reported even if the table were to call it Recommended.
            if (strengthLevel(part.measure, part.value) != SecurityRating::Recommended
                || (part.measure == StrengthMeasure::Security && part.value < 112))
                problems << QStringLiteral("reads Recommended with the %1 at %2 (%3)")
                                .arg(part.part, QString::number(part.value), strengthRow(part.measure).name);
        }
    }
    if (doc.rating != SecurityRating::None && doc.ratingNote.isEmpty())
        problems << QStringLiteral("rated without a reason");
    if (pageChecked) {
        static const QStringList labels
            = {QStringLiteral("\u2714 Recommended"), QStringLiteral("\u26a0 Use with care"),
               QStringLiteral("\u2716 Insecure")};
        for (int level = 1; level <= 3; ++level) {
            // The closing tag ties the match to the bold label, so the same words in running text
            // do not count. An unrated element must show none of the three.
            const bool shown = outcome.page.contains(labels.at(level - 1) + QStringLiteral("</b>"));
            if (shown != (int(doc.rating) == level))
                problems << QStringLiteral("the page %1 \u201c%2\u201d, the documentation rates %3")
                                .arg(shown ? QStringLiteral("shows") : QStringLiteral("lacks"),
                                     labels.at(level - 1))
                                .arg(int(doc.rating));
        }
    }
    return problems;
}

// Reads for example "digest=SHA1 iter=1000 | 16 B, none". Options come in key order, as
// QJsonObject keeps them sorted.
QString describe(const QJsonObject &options, const QList<Feed> &feeds)
{
    QStringList parts;
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value().toVariant().toString();
    QStringList inputs;
    for (const Feed &feed : feeds)
        inputs << feed.describe();
    return parts.join(QLatin1Char(' ')) + QStringLiteral(" | ") + inputs.join(QStringLiteral(", "));
}

SweepReport sweepElement(std::shared_ptr<graph::ModelRegistry> registry, const QString &type,
                         const Plan &plan, int pageEvery)
{
    Bench bench(std::move(registry));
    bench.place(type);
    if (!bench.element()) {
        SweepReport report;
        report.problems << type + QStringLiteral(": the element could not be placed");
        return report;
    }
    // qHash without a seed argument uses zero and not the per-process seed, so repeated runs of a
    // type draw the same rows.
    return sweep(bench, plan, quint32(qHash(type)), pageEvery);
}

// RSA uses bits and ignores parameter, while EC and DH do the reverse. Any other algorithm name
// ends up in the DH branch.
PkeyPtr generatedKey(const QByteArray &algorithm, const QByteArray &parameter, int bits)
{
    if (algorithm == "RSA" || algorithm == "RSA-PSS")
        return PkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, algorithm.constData(), size_t(bits)));
    if (algorithm == "EC")
        return PkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", parameter.constData()));
    // The parameter constructor wants writable characters, hence the copy, which must live until
    // the parameters are set. The size of 0 makes OpenSSL measure the string itself.
    QByteArray group = parameter;
    const PkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
    const OSSL_PARAM parameters[]
        = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group.data(), 0), OSSL_PARAM_END};
    EVP_PKEY *raw = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1
        || EVP_PKEY_CTX_set_params(context.get(), parameters) != 1
        || EVP_PKEY_generate(context.get(), &raw) != 1)
        return nullptr;
    return PkeyPtr(raw);
}

// Values wrap at 256: pattern(4, 250, 3) holds 250, 253, 0, 3. A step that is a multiple of 256
// would make all bytes equal, and a negative size gives an empty array.
QByteArray pattern(int size, int start, int step)
{
    QByteArray bytes(std::max(size, 0), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(start + i * step);
    return bytes;
}

QString sweepFailure(const QString &type, const SweepReport &report)
{
    qInfo("%s: %d configurations, %d rated, %d weakened", qPrintable(type), report.runs, report.rated,
          report.monotonyChecks);
    // The log stops at 40 problems, while the returned text counts all of them.
    for (const QString &problem : report.problems.mid(0, 40))
        qWarning("%s", qPrintable(problem));
    return report.problems.isEmpty() ? QString()
                                     : QString::number(report.problems.size()) + QStringLiteral(" problems");
}

QByteArray typedText(int length)
{
    // Plain ASCII, so a cut at any byte leaves valid UTF-8; typedText(10) is "correct ho".
    static const QByteArray phrase("correct horse battery staple ");
    QByteArray text;
    while (text.size() < length)
        text += phrase;
    return text.left(std::max(length, 0));
}

int dimensionIndex(const QList<Dimension> &dimensions, const QString &name)
{
    for (int i = 0; i < dimensions.size(); ++i) {
        if (dimensions.at(i).name == name)
            return i;
    }
    return -1;
}

// Names that match no dimension are skipped without a message. With dimensions a, b, c of sizes 2,
// 3, 4 and the names c and a, it gives 8 full-width rows in which b stays 0. If no name matches,
// one row of zeros remains.
QList<QList<int>> productOf(const QList<Dimension> &dimensions, const QStringList &named)
{
    QList<int> sizes;
    QList<int> indexes;
    for (const QString &name : named) {
        const int index = dimensionIndex(dimensions, name);
        if (index < 0)
            continue;
        indexes << index;
        sizes << dimensions.at(index).size;
    }
    QList<QList<int>> rows;
    for (const QList<int> &values : fullProduct(sizes)) {
        QList<int> row(dimensions.size(), 0);
        for (int i = 0; i < indexes.size(); ++i)
            row[indexes.at(i)] = values.at(i);
        rows << row;
    }
    return rows;
}

SweepReport sweep(Bench &bench, const Plan &plan, quint32 seed, int pageEvery)
{
    SweepReport report;
    QHash<QByteArray, Outcome> done;
    // Runs a row's configuration once and answers repeats from the cache, so a repeat adds neither
    // to the counts nor to the problems. The configuration is handed out through shown in both
    // cases.
    const auto outcomeOf = [&](const QList<int> &row, Configuration *shown) -> Outcome {
        const Configuration configuration = plan.configure(row);
        QByteArray key = QJsonDocument(configuration.options).toJson(QJsonDocument::Compact);
        for (const Feed &feed : configuration.feeds)
            key += '|' + QByteArray::number(int(feed.kind)) + ':' + feed.bytes.toHex();
        if (shown)
            *shown = configuration;
        if (const auto found = done.constFind(key); found != done.cend())
            return *found;
        // The first run has number 0 and so gets a page; a pageEvery of 0 or less builds none.
        const bool page = pageEvery > 0 && report.runs % pageEvery == 0;
        Outcome outcome = bench.run(configuration.options, configuration.feeds, page);
        ++report.runs;
        report.rated += outcome.doc.rating == SecurityRating::None ? 0 : 1;
        for (const QString &problem : outcomeProblems(outcome, page))
            report.problems << describe(configuration.options, configuration.feeds) + QStringLiteral(": ")
                    + problem;
        if (qEnvironmentVariableIsSet("TEMBRIX_SWEEP_TRACE"))
            qInfo("%s -> %d %s", qPrintable(describe(configuration.options, configuration.feeds)),
                  ratingLevel(outcome), qPrintable(outcome.message));
        done.insert(key, outcome);
        return outcome;
    };
    QList<int> sizes;
    QList<int> ordered;
    for (int d = 0; d < plan.dimensions.size(); ++d) {
        sizes << plan.dimensions.at(d).size;
        // A dimension with one value has nothing weaker to compare with.
        if (plan.dimensions.at(d).ordered && plan.dimensions.at(d).size > 1)
            ordered << d;
    }
    const QList<QList<int>> rows = pairwiseCover(sizes, seed) + plan.extraRows;
    int step = 0;
    for (const QList<int> &mixed : rows) {
        outcomeOf(mixed, nullptr);
        // The mixed row may hold inputs the element rejects, and an unrated outcome says nothing
        // about order. The comparison therefore uses the row with its inputs at index 0.
        QList<int> row = mixed;
        for (int d = 0; d < plan.dimensions.size(); ++d) {
            if (plan.dimensions.at(d).input)
                row[d] = 0;
        }
        Configuration configuration;
        const Outcome outcome = outcomeOf(row, &configuration);
        if (ordered.isEmpty())
            continue;
        // The counter moves on even if the row already has the weakest value and is skipped. With
        // three ordered dimensions, rows 0 to 3 try the first, second, third and first again.
        const int d = ordered.at(step++ % ordered.size());
        if (row.at(d) + 1 >= sizes.at(d))
            continue;
        QList<int> weaker = row;
        ++weaker[d];
        Configuration weakened;
        const Outcome other = outcomeOf(weaker, &weakened);
        ++report.monotonyChecks;
        // Going from 2 to 1 on a weaker value is a problem; 1 to 2, or no change, is fine. A pair
        // with an unrated side counts as a check but cannot fail.
        if (ratingLevel(outcome) >= 0 && ratingLevel(other) >= 0 && ratingLevel(other) < ratingLevel(outcome))
            report.problems << QStringLiteral("%1 reads %2, but with a weaker %3 (%4) it reads %5")
                                   .arg(describe(configuration.options, configuration.feeds))
                                   .arg(ratingLevel(outcome))
                                   .arg(plan.dimensions.at(d).name,
                                        describe(weakened.options, weakened.feeds))
                                   .arg(ratingLevel(other));
    }
    return report;
}

} // namespace strengthsweep

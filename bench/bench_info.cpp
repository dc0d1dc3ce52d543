// Refresh time of the information panel, offscreen:
//   1. a selected Text Source holding 1 MB of text (page rebuilt and set each time), and one
//      holding 100 MB (a few refreshes: setting that much text takes seconds);
//   2. the palette entry "RSA Key Pair": the first page (built from a throwaway element) and
//      a click back onto it later (taken from the pages built before);
//   3. 20 canvas edits while that palette page is shown.
// Counts the key pairs generated for the panel's throwaway elements (must be 0).
//   bench_info [runs]   (default 20)
#include "BenchSupport.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/ModelRegistry.h"
#include "graph/NodeItem.h"
#include "graph/SceneWatcher.h"
#include "info/InfoPanel.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Stats
{
    double median = 0;
    double worst = 0;
};

Stats stats(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

template<class F> double timed(F &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

void setText(graph::NodeItem *node, const QString &text)
{
    node->model()->restore(QJsonObject {{"name", "Text Source"}, {"options", QJsonObject {{"text", text}}}});
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = std::max(1, argc > 1 ? QByteArray(argv[1]).toInt() : benchSize(20, 1));
    loadProviders();

    // The catalogue behind a registry that counts the keys generated for the panel's elements.
    auto real = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*real);
    auto counting = std::make_shared<graph::ModelRegistry>();
    int keysGenerated = 0;
    bool counted = false;
    for (const QString &name : real->names()) {
        counting->registerModel(real->category(name), [real, name, &keysGenerated, &counted] {
            std::unique_ptr<graph::NodeModel> model = real->create(name);
            if (counted && name.endsWith(QLatin1String("Key Pair")) && model->output(0))
                ++keysGenerated;
            return model;
        });
    }
    counted = true;

    graph::GraphScene scene(counting);
    InfoPanel panel(&scene);
    panel.resize(360, 900);
    panel.show();
    QCoreApplication::processEvents();
    // One burst of scene changes reaches the panel as its watcher's signal.
    SceneWatcher *watcher = panel.findChild<SceneWatcher *>();

    // 1. A selected element with a 1 MB value; each edit changes the page.
    const QString megabyte(benchSize(1 << 20, 1 << 10), QLatin1Char('x'));
    graph::NodeItem *big = scene.addNode(QStringLiteral("Text Source"), {});
    setText(big, megabyte);
    scene.clearSelection();
    big->setSelected(true);
    std::vector<double> bigRefresh;
    double firstBig = 0;
    for (int i = 0; i <= runs; ++i) {
        setText(big, QString(1, QChar(u'a' + i % 26)) + megabyte);
        const double ms = timed([&] { Q_EMIT watcher->changed(); });
        if (i == 0)
            firstBig = ms;
        else
            bigRefresh.push_back(ms);
    }

    // 1b. The same with 100 MB of text: the refresh must not read the whole text.
    const QString hundred(benchSize(100 << 20, 16 << 10), QLatin1Char('y'));
    std::vector<double> hugeRefresh;
    for (int i = 0; i < 3; ++i) {
        setText(big, QString(1, QChar(u'a' + i)) + hundred);
        hugeRefresh.push_back(timed([&] { Q_EMIT watcher->changed(); }));
    }
    // A refresh with nothing changed, and selecting it again: no edit in between.
    std::vector<double> hugeAgain;
    for (int i = 0; i < 3; ++i)
        hugeAgain.push_back(timed([&] { Q_EMIT watcher->changed(); }));
    std::vector<double> hugeSelect;
    for (int i = 0; i < 3; ++i) {
        scene.clearSelection();
        hugeSelect.push_back(timed([&] { big->setSelected(true); }));
    }

    // 2. The palette entry "RSA Key Pair": built once, then shown from the built page.
    const double firstPalette = timed([&] { panel.showModel(QStringLiteral("RSA Key Pair")); });
    std::vector<double> paletteAgain;
    for (int i = 0; i < runs; ++i) {
        panel.showModel(QStringLiteral("AES Encrypt"));
        paletteAgain.push_back(timed([&] { panel.showModel(QStringLiteral("RSA Key Pair")); }));
    }

    // 3. Twenty canvas edits while the palette page is shown.
    graph::NodeItem *small = scene.addNode(QStringLiteral("Text Source"), QPointF(300, 0));
    std::vector<double> editRefresh;
    for (int i = 0; i < 20; ++i) {
        setText(small, QString::number(i));
        editRefresh.push_back(timed([&] { Q_EMIT watcher->changed(); }));
    }

    const Stats big1 = stats(bigRefresh);
    const Stats huge = stats(hugeRefresh);
    const Stats hugeSelected = stats(hugeSelect);
    const Stats hugeUnchanged = stats(hugeAgain);
    const Stats again = stats(paletteAgain);
    const Stats edits = stats(editRefresh);
    std::printf(
        "selected element, 1 MB value: first %.2f ms; then median %.2f ms, worst %.2f ms (%d refreshes)\n",
        firstBig, big1.median, big1.worst, runs);
    std::printf("selected element, 100 MB value: refresh after an edit median %.2f ms, worst %.2f ms; "
                "unchanged median %.2f ms; selecting it median %.2f ms, worst %.2f ms (3 each)\n",
                huge.median, huge.worst, hugeUnchanged.median, hugeSelected.median, hugeSelected.worst);
    std::printf("palette RSA Key Pair: first %.2f ms; again median %.2f ms, worst %.2f ms\n", firstPalette,
                again.median, again.worst);
    std::printf("20 canvas edits on the palette page: median %.3f ms, worst %.3f ms\n", edits.median,
                edits.worst);
    std::printf("palette pages built: %d; keys generated for the panel: %d\n", panel.typePagesBuilt(),
                keysGenerated);
    return keysGenerated == 0 ? 0 : 1;
}

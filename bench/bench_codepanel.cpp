// The Code page after one edit in a 500-element project, offscreen: the refresh the panel runs
// when its watcher fires (generation, the editor's new text and its highlighting), then the
// event processing that lays the text out and scrolls. Goal: under 50 ms. While the page is
// hidden an edit must not regenerate at all. Then a switch of the language in a project of 25
// ML-DSA-65 private keys, whose literals make lines of 8,000 characters: also under 50 ms. Last,
// one change after another to a Text Source of 10 MB wired to a SHA2-256, and to a note of 10 MB,
// while the page is shown: well under a second each.
//   bench_codepanel [runs]   (default 21)
#include "BenchSupport.h"
#include "CodegenModel.h"
#include "codegen/CodePanel.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/NodeItem.h"
#include "graph/SceneWatcher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// One edit: the first Text Source gets a new text, which every chain element below it recomputes.
void edit(graph::GraphScene &scene, int round)
{
    scene.nodes().first()->model()->restore(QJsonObject {
        {"name", "Text Source"}, {"options", QJsonObject {{"text", QStringLiteral("edit %1").arg(round)}}}});
}

QPushButton *languageButton(const CodePanel &panel, const QString &text)
{
    for (QPushButton *button : panel.findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Switches the language back and forth: the click (generation, the editor's new text and its
// highlighting), then the events that lay it out and scroll.
void benchLanguageSwitch(const std::shared_ptr<graph::ModelRegistry> &registry, int runs)
{
    graph::GraphScene scene(registry);
    const int keys = benchSize(25, 2);
    for (int i = 0; i < keys; ++i) {
        const QByteArray key = generateKeyPair({QStringLiteral("ML-DSA-65"), "ML-DSA-65", {}, 0});
        graph::NodeItem *node = scene.addNode(QStringLiteral("Private Key"), QPointF(0, 300 * i));
        node->model()->restore(QJsonObject {
            {"name", "Private Key"},
            {"options",
             QJsonObject {{"key", QString::fromLatin1(exportPrivateKey(parseKey(key).get(), true))}}}});
    }
    CodePanel panel(&scene);
    panel.resize(1200, 900);
    panel.show();
    QCoreApplication::processEvents();
    qsizetype longest = 0;
    for (const QString &line : panel.code().split(QLatin1Char('\n')))
        longest = std::max(longest, line.size());
    std::printf("Code page language switch, %d ML-DSA-65 private keys, longest line %lld characters "
                "(goal: under 50 ms)\n",
                keys, qlonglong(longest));
    for (const char *language : {"Python", "C++"}) {
        std::vector<double> click;
        std::vector<double> total;
        for (int round = 0; round < runs; ++round) {
            for (const char *other : {language, language == QByteArray("Python") ? "C++" : "Python"}) {
                QElapsedTimer timer;
                timer.start();
                languageButton(panel, QString::fromLatin1(other))->click();
                const double clicked = elapsedMs(timer);
                QCoreApplication::processEvents();
                if (other == language) {
                    click.push_back(clicked);
                    total.push_back(elapsedMs(timer));
                }
            }
        }
        std::sort(click.begin(), click.end());
        std::sort(total.begin(), total.end());
        std::printf("  to %-6s click median %.1f ms (worst %.1f), with layout and scroll median %.1f ms "
                    "(worst %.1f)\n",
                    language, click[click.size() / 2], click.back(), total[total.size() / 2], total.back());
    }
}

// A user typing into a long text, or a long note, while the Code page is shown: each change
// regenerates a program that holds the text as a literal, or the note as a comment.
void benchLongText(const std::shared_ptr<graph::ModelRegistry> &registry, int runs)
{
    const qsizetype length = benchSize(qsizetype(10) * 1000 * 1000, qsizetype(100) * 1000);
    QString text(length, QLatin1Char('a'));
    for (qsizetype i = 0; i < length; i += 97)
        text[i] = QLatin1Char(char('a' + i % 26));
    std::printf("Code page after a change to a text of %lld characters (goal: well under a second)\n",
                qlonglong(length));
    for (const bool note : {false, true}) {
        graph::GraphScene scene(registry);
        graph::NodeItem *source = scene.addNode(QStringLiteral("Text Source"), QPointF(0, 0));
        graph::NodeItem *hash = scene.addNode(QStringLiteral("SHA2-256"), QPointF(400, 0));
        scene.connectPorts(source, 0, hash, 0);
        const auto set = [&](const QString &value) {
            source->model()->restore(
                note ? QJsonObject {{"name", "Text Source"}, {"description", value}}
                     : QJsonObject {{"name", "Text Source"}, {"options", QJsonObject {{"text", value}}}});
        };
        set(text);
        CodePanel panel(&scene);
        panel.resize(1200, 900);
        panel.show();
        QCoreApplication::processEvents();
        auto *watcher = panel.findChild<SceneWatcher *>();
        for (const char *language : {"C++", "Python"}) {
            languageButton(panel, QString::fromLatin1(language))->click();
            QCoreApplication::processEvents();
            std::vector<double> total;
            for (int round = 0; round < runs; ++round) {
                QString changed = text;
                changed[length - 1 - round % 100] = QLatin1Char(char('A' + round % 26));
                set(changed);
                QElapsedTimer timer;
                timer.start();
                Q_EMIT watcher->changed(); // what the watcher does 150 ms after the change
                QCoreApplication::processEvents();
                total.push_back(elapsedMs(timer));
            }
            std::sort(total.begin(), total.end());
            QElapsedTimer copy;
            copy.start();
            const qsizetype whole = panel.code().size();
            std::printf("  %-6s %-4s refresh with layout median %.1f ms (worst %.1f); the whole program "
                        "(Copy, Save) %.0f ms, %lld characters\n",
                        language, note ? "note" : "text", total[total.size() / 2], total.back(),
                        elapsedMs(copy), qlonglong(whole));
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    useQuietOffscreenPlatform();
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : benchSize(21, 1);
    loadProviders();
    auto registry = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*registry);

    graph::GraphScene scene(registry);
    buildCodegenModel(scene);
    CodePanel panel(&scene);
    panel.resize(1200, 900);
    panel.show();
    QCoreApplication::processEvents();
    auto *watcher = panel.findChild<SceneWatcher *>();
    std::printf("Code page refresh after one edit, %lld elements (goal: under 50 ms)\n",
                qlonglong(scene.nodes().size()));

    for (const char *language : {"C++", "Python"}) {
        if (QByteArray(language) == "Python") {
            for (QPushButton *button : panel.findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("Python"))
                    button->click();
            }
            QCoreApplication::processEvents();
        }
        std::vector<double> refresh;
        std::vector<double> total;
        for (int round = 0; round < runs; ++round) {
            edit(scene, round);
            QElapsedTimer timer;
            timer.start();
            Q_EMIT watcher->changed(); // what the watcher does 150 ms after the edit
            refresh.push_back(elapsedMs(timer));
            QCoreApplication::processEvents();
            total.push_back(elapsedMs(timer));
        }
        std::sort(refresh.begin(), refresh.end());
        std::sort(total.begin(), total.end());
        std::printf(
            "  %-6s refresh median %.1f ms (worst %.1f), with layout and scroll median %.1f ms (worst %.1f); "
            "%lld lines\n",
            language, refresh[refresh.size() / 2], refresh.back(), total[total.size() / 2], total.back(),
            qlonglong(panel.code().count(QLatin1Char('\n'))));
    }

    panel.hide();
    const int before = panel.generations();
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < runs; ++round) {
        edit(scene, 1000 + round);
        Q_EMIT watcher->changed();
    }
    std::printf("  hidden: %d generations for %d edits (%.2f ms in all)\n", panel.generations() - before,
                runs, elapsedMs(timer));
    const bool hiddenStayed = panel.generations() == before;
    benchLanguageSwitch(registry, runs);
    benchLongText(registry, benchSize(5, 1));
    return hiddenStayed ? 0 : 1;
}

#include "RecordingModel.h"
#include "support/TestRegistry.h"

#include "graph/GraphScene.h"
#include "graph/GraphView.h"
#include "graph/SceneWatcher.h"
#include "graph/UndoHistory.h"
#include "graph/WireItem.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace graph;

namespace {

RecordingModel *recording(NodeItem *node)
{
    return static_cast<RecordingModel *>(node->model());
}

// A small model: S feeds P, P feeds the first input of J.
struct Fixture
{
    GraphScene scene {recordingRegistry(nullptr)};
    NodeItem *s = scene.addNode("Source", QPointF(0, 0));
    NodeItem *p = scene.addNode("Pass", QPointF(300, 0));
    NodeItem *j = scene.addNode("Join", QPointF(600, 0));

    Fixture()
    {
        recording(s)->setOption("value", "v");
        scene.connectPorts(s, 0, p, 0);
        scene.connectPorts(p, 0, j, 0);
    }
};

using Edit = std::function<void(GraphScene &)>;
// The next text from the last one and the number of the edit.
using TextEdit = std::function<QString(const QString &, int)>;

NodeItem *byType(GraphScene &scene, const QString &type)
{
    for (NodeItem *node : scene.nodes()) {
        if (node->model()->name() == type)
            return node;
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(TextEdit)

class UndoHistoryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aBurstGivesOneNotice()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *node = scene.addNode("Pass", QPointF());
        SceneWatcher watcher(&scene);
        QSignalSpy spy(&watcher, &SceneWatcher::changed);
        // 200 signals in four bunches, each bunch started by a timer 20 ms after the last.
        QElapsedTimer clock;
        qint64 lastSignal = 0;
        int bunches = 0;
        QTimer pacer;
        pacer.setInterval(20);
        QObject::connect(&pacer, &QTimer::timeout, [&] {
            for (int i = 0; i < 50; ++i)
                node->setPos(bunches * 50 + i, 0); // nodeMoved
            lastSignal = clock.elapsed();
            if (++bunches == 4)
                pacer.stop();
            QCOMPARE(spy.count(), 0); // never inside the scene's own call
        });
        clock.start();
        pacer.start();
        QVERIFY(spy.wait(2000));
        QCOMPARE(bunches, 4);
        QVERIFY(clock.elapsed() - lastSignal >= 140);
        QVERIFY(!spy.wait(300));
        QCOMPARE(spy.count(), 1);
    }

    void everySceneSignalRestartsTheTimer_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::newRow("nodeAdded") << Edit([](GraphScene &s) { s.addNode("Pass", QPointF(900, 0)); });
        QTest::newRow("nodeRemoved") << Edit([](GraphScene &s) { s.removeNode(s.nodes().last()); });
        QTest::newRow("wireAdded") << Edit(
            [](GraphScene &s) { s.connectPorts(s.nodes()[0], 0, s.nodes()[2], 1); });
        QTest::newRow("wireRemoved") << Edit([](GraphScene &s) { s.removeWire(s.wires().first()); });
        QTest::newRow("nodeMoved") << Edit([](GraphScene &s) { s.nodes()[0]->moveBy(5, 5); });
        QTest::newRow("nodeChanged") << Edit([](GraphScene &s) { s.nodes()[0]->setHiddenInDiagram(true); });
        QTest::newRow("sceneDataChanged") << Edit([](GraphScene &s) { s.setSceneData("k", 1); });
    }
    void everySceneSignalRestartsTheTimer()
    {
        QFETCH(Edit, edit);
        Fixture f;
        SceneWatcher watcher(&f.scene);
        QSignalSpy spy(&watcher, &SceneWatcher::changed);
        edit(f.scene);
        QVERIFY(spy.wait(1000));
        QCOMPARE(spy.count(), 1);
    }

    void undoAndRedo_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::newRow("add") << Edit([](GraphScene &s) { s.addNode("Fan", QPointF(0, 400)); });
        QTest::newRow("move") << Edit([](GraphScene &s) { s.nodes()[1]->setPos(310.5, 77); });
        QTest::newRow("connect") << Edit(
            [](GraphScene &s) { s.connectPorts(s.nodes()[0], 0, s.nodes()[2], 1); });
        QTest::newRow("replace a wire")
            << Edit([](GraphScene &s) { s.connectPorts(s.nodes()[0], 0, s.nodes()[2], 0); });
        QTest::newRow("remove a wire") << Edit([](GraphScene &s) { s.removeWire(s.wires().first()); });
        QTest::newRow("remove an element") << Edit([](GraphScene &s) { s.removeNode(s.nodes()[1]); });
        QTest::newRow("option edit") << Edit(
            [](GraphScene &s) { recording(s.nodes()[2])->setOption("mode", 2); });
        QTest::newRow("source option")
            << Edit([](GraphScene &s) { recording(s.nodes()[0])->setOption("value", "w"); });
        QTest::newRow("collapse") << Edit([](GraphScene &s) { s.nodes()[2]->setCollapsed(true); });
        QTest::newRow("hide in diagram")
            << Edit([](GraphScene &s) { s.nodes()[0]->setHiddenInDiagram(true); });
        QTest::newRow("project value")
            << Edit([](GraphScene &s) { s.setSceneData("diagramOffsets", QJsonObject {{"a", 1}}); });
        QTest::newRow("clear") << Edit([](GraphScene &s) { s.clear(); });
    }
    void undoAndRedo()
    {
        QFETCH(Edit, edit);
        Fixture f;
        UndoHistory history(&f.scene);
        QSignalSpy changed(&history, &UndoHistory::changed);
        const QByteArray before = f.scene.save();
        const QList<QUuid> ids {f.s->id(), f.p->id(), f.j->id()};
        edit(f.scene);
        const QByteArray after = f.scene.save();
        QVERIFY(after != before);
        QVERIFY(changed.wait(1000));
        QVERIFY(history.canUndo());
        QVERIFY(!history.canRedo());

        history.undo();
        QCOMPARE(f.scene.save(), before);
        QCOMPARE(f.scene.nodes().size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(f.scene.nodes()[i]->id(), ids[i]);
        // The values are recomputed: J sees what S gives through P.
        QCOMPARE(RecordingModel::text(f.scene.nodes()[2]->model()->output(0)), QStringLiteral("v+-"));
        QVERIFY(history.canRedo());

        history.redo();
        QCOMPARE(f.scene.save(), after);
        QVERIFY(!history.canRedo());
        history.undo();
        QCOMPARE(f.scene.save(), before);
        // The reload's own notice records nothing: a recorded step would announce itself.
        changed.clear();
        QVERIFY(!changed.wait(400));
        QCOMPARE(history.undoCount(), 0);
        QCOMPARE(history.redoCount(), 1);
    }

    void undoEverythingBackToTheEmptyModel()
    {
        GraphScene scene(recordingRegistry(nullptr));
        UndoHistory history(&scene);
        QList<QByteArray> states {scene.save()};
        const QList<Edit> edits {
            [](GraphScene &s) { s.addNode("Source", QPointF(0, 0)); },
            [](GraphScene &s) { s.addNode("Pass", QPointF(300, 0)); },
            [](GraphScene &s) { recording(byType(s, "Source"))->setOption("value", "x"); },
            [](GraphScene &s) { s.connectPorts(byType(s, "Source"), 0, byType(s, "Pass"), 0); },
            [](GraphScene &s) { byType(s, "Pass")->setPos(320, 40); },
            [](GraphScene &s) { s.addNode("Sink", QPointF(600, 0)); },
            [](GraphScene &s) { s.connectPorts(byType(s, "Pass"), 0, byType(s, "Sink"), 2); },
            [](GraphScene &s) { s.removeNode(byType(s, "Pass")); },
        };
        for (const Edit &edit : edits) {
            edit(scene);
            history.capture();
            states << scene.save();
        }
        QCOMPARE(history.undoCount(), edits.size());
        for (qsizetype i = states.size() - 2; i >= 0; --i) {
            history.undo();
            QCOMPARE(scene.save(), states[i]);
        }
        QVERIFY(scene.nodes().isEmpty());
        QVERIFY(!history.canUndo());
        QSignalSpy changed(&history, &UndoHistory::changed);
        history.undo(); // nothing left: no change, no signal
        QCOMPARE(changed.count(), 0);
        for (qsizetype i = 1; i < states.size(); ++i) {
            history.redo();
            QCOMPARE(scene.save(), states[i]);
        }
        QVERIFY(!history.canRedo());
    }

    void aHundredStepsAreKept()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *node = scene.addNode("Pass", QPointF());
        UndoHistory history(&scene);
        const QByteArray initial = scene.save();
        QByteArray afterFirst;
        for (int i = 1; i <= 101; ++i) {
            scene.nodeById(node->id())->setPos(i, 0);
            history.capture();
            if (i == 1)
                afterFirst = scene.save();
        }
        QCOMPARE(history.undoCount(), 100);
        for (int i = 0; i < 100; ++i)
            history.undo();
        QVERIFY(!history.canUndo());
        QCOMPARE(scene.save(), afterFirst);
        QVERIFY(scene.save() != initial);
        QCOMPARE(history.redoCount(), 100);
    }

    void undoRightAfterAChangeUndoesThatChange()
    {
        Fixture f;
        UndoHistory history(&f.scene);
        const QByteArray before = f.scene.save();
        f.p->setPos(1000, 1000);
        const QByteArray after = f.scene.save();
        history.undo(); // within 150 ms: the change is recorded first
        QCOMPARE(f.scene.save(), before);
        history.redo();
        QCOMPARE(f.scene.save(), after);
    }

    void aChangeAfterUndoDropsRedo()
    {
        Fixture f;
        UndoHistory history(&f.scene);
        f.p->setPos(1000, 1000);
        history.capture();
        history.undo();
        QVERIFY(history.canRedo());
        f.scene.nodes()[0]->setPos(-300, 0);
        const QByteArray changed = f.scene.save();
        history.redo();
        QVERIFY(!history.canRedo());
        QCOMPARE(f.scene.save(), changed);
    }

    void recomputationAloneRecordsNothing()
    {
        Fixture f;
        UndoHistory history(&f.scene);
        QSignalSpy changed(&history, &UndoHistory::changed);
        recording(f.s)->setSourceValue(QByteArray("not saved")); // outputs change, saved text does not
        QVERIFY(!changed.wait(400));
        QVERIFY(!history.canUndo());
    }

    // Undo rebuilds only what changed: the other elements stay the same items,
    // and element and wire order come back as saved.
    void undoKeepsWhatDidNotChange()
    {
        Fixture f;
        QVERIFY(f.scene.connectPorts(f.s, 0, f.j, 1));
        UndoHistory history(&f.scene);
        const QByteArray before = f.scene.save();
        const QUuid middle = f.p->id();
        f.scene.removeNode(f.p);
        history.capture();
        history.undo();
        QCOMPARE(f.scene.save(), before);
        QCOMPARE(f.scene.nodes().size(), 3);
        QCOMPARE(f.scene.nodes()[0], f.s);
        QCOMPARE(f.scene.nodes()[1]->id(), middle);
        QCOMPARE(f.scene.nodes()[2], f.j);
        QCOMPARE(RecordingModel::text(f.j->model()->output(0)), QStringLiteral("v"));
        QCOMPARE(f.scene.wires().size(), 3);
        QCOMPARE(f.scene.wiresAt(f.s, PortType::Out).first()->to()->id(), middle);

        QSignalSpy data(&f.scene, &GraphScene::sceneDataChanged);
        f.scene.setSceneData("diagramWires", QJsonArray {1});
        history.capture();
        history.undo();
        QCOMPARE(data.count(), 2); // a project value alone is announced on undo too
        QCOMPARE(f.scene.save(), before);
    }

    // A long text is compared and written where it is: an element holding one stays the same
    // item when another changes, and a change of the text itself comes back exactly.
    void undoKeepsLongTexts()
    {
        Fixture f;
        QString text;
        while (text.size() < LongStrings::minLength)
            text += QStringLiteral("\"quoted\" \\ \n é 日本 😀 ") + QChar(0xdc00);
        recording(f.s)->setOption("note", text);
        UndoHistory history(&f.scene);
        const QByteArray before = f.scene.save();
        QCOMPARE(QJsonDocument::fromJson(before)["nodes"][0]["model"]["options"]["note"].toString(), text);

        f.scene.removeNode(f.p);
        history.capture();
        history.undo();
        QCOMPARE(f.scene.save(), before);
        QCOMPARE(f.scene.nodes()[0], f.s); // kept, not rebuilt

        // The changed element alone is rebuilt, its text read from the snapshot where it stands;
        // the others stay the same items.
        const QList<NodeItem *> items = f.scene.nodes();
        recording(f.s)->setOption("note", text + QStringLiteral("!"));
        history.capture();
        QVERIFY(f.scene.save() != before);
        history.undo();
        QCOMPARE(f.scene.save(), before);
        const QJsonObject options = f.scene.nodes()[0]->model()->save().value("options").toObject();
        QCOMPARE(options.value("note").toString(), text);
        // Compared, not printed: a rebuilt element's old item is gone.
        QVERIFY(f.scene.nodes().sliced(1) == items.sliced(1));
        history.redo();
        QCOMPARE(recording(f.scene.nodes()[0])->save().value("options")["note"].toString(), text + "!");
        QVERIFY(f.scene.nodes().sliced(1) == items.sliced(1));
    }

    // An element replaced by another, then the replacement undone: the one on its way
    // out hears nothing, and each kept element evaluates once for its one changed input.
    void undoRecomputesOnlyWhatChanged()
    {
        RecordingLog log;
        GraphScene scene(recordingRegistry(&log));
        auto add = [&](const QString &type, const QString &label, const QPointF &at) {
            NodeItem *node = scene.addNode(type, at);
            recording(node)->setLabel(label);
            return node;
        };
        NodeItem *s = add("Source", "S", QPointF(0, 0));
        NodeItem *a = add("Pass", "A", QPointF(300, 0));
        NodeItem *k = add("Join", "K", QPointF(600, 0));
        NodeItem *d = add("Pass", "D", QPointF(900, 0));
        recording(s)->setOption("value", "v");
        QVERIFY(scene.connectPorts(s, 0, a, 0));
        QVERIFY(scene.connectPorts(a, 0, k, 0));
        QVERIFY(scene.connectPorts(s, 0, k, 1));
        QVERIFY(scene.connectPorts(k, 0, d, 0));
        UndoHistory history(&scene);
        const QByteArray before = scene.save();

        scene.removeNode(a);
        NodeItem *b = add("Fan", "B", QPointF(300, 300));
        QVERIFY(scene.connectPorts(s, 0, b, 0));
        QVERIFY(scene.connectPorts(b, 1, k, 0));
        history.capture();

        log.events.clear();
        const int kBefore = recording(k)->evaluations();
        const int dBefore = recording(d)->evaluations();
        history.undo();
        QCOMPARE(scene.save(), before);
        QCOMPARE(scene.nodes()[2], k); // kept, not rebuilt
        QVERIFY2(log.events.filter(QRegularExpression("^B\\.")).isEmpty(), qPrintable(log.events.join(' ')));
        QCOMPARE(log.events.filter(QRegularExpression("^K\\.")), QStringList {"K.in0=v"});
        QCOMPARE(recording(k)->evaluations() - kBefore, 1);
        QCOMPARE(recording(d)->evaluations() - dBefore, 1);
        QCOMPARE(RecordingModel::text(d->model()->output(0)), QStringLiteral("v"));

        // An input that the snapshot leaves open hears "no value", once.
        scene.removeNode(scene.nodes()[1]);
        history.capture();
        history.undo();
        log.events.clear();
        const int kAgain = recording(k)->evaluations();
        history.redo();
        QCOMPARE(log.events.filter(QRegularExpression("^K\\.")), QStringList {"K.in0=-"});
        QCOMPARE(recording(k)->evaluations() - kAgain, 1);
    }

    // A drag with the mouse, however often it pauses, is one step, recorded at the release.
    void aMouseDragIsOneStep()
    {
        Fixture f;
        GraphView view(&f.scene);
        view.resize(1200, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        UndoHistory history(&f.scene);
        SceneWatcher watcher(&f.scene);
        QSignalSpy pause(&watcher, &SceneWatcher::changed);
        const QPointF start = f.p->pos();
        const QPoint grip = view.mapFromScene(f.p->pos() + QPointF(20, 40));
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, grip);
        for (int step = 1; step <= 3; ++step) {
            QTest::mouseMove(view.viewport(), grip + QPoint(20 * step, 10 * step));
            QVERIFY(pause.wait(1000)); // the scene falls quiet; every watcher speaks
        }
        QVERIFY(f.p->pos() != start);
        QCOMPARE(history.undoCount(), 0);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, grip + QPoint(60, 30));
        QCOMPARE(history.undoCount(), 1);
        const QPointF end = f.p->pos();
        history.undo();
        QCOMPARE(f.scene.nodeById(f.p->id())->pos(), start);
        history.redo();
        QCOMPARE(f.scene.nodeById(f.p->id())->pos(), end);
    }

    void resetForgetsEveryStep()
    {
        Fixture f;
        UndoHistory history(&f.scene);
        f.p->setPos(1000, 1000);
        history.capture();
        f.p->setPos(2000, 1000);
        history.capture();
        history.undo();
        QVERIFY(history.canUndo());
        QVERIFY(history.canRedo());
        QSignalSpy changed(&history, &UndoHistory::changed);
        history.reset();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!history.canUndo());
        QVERIFY(!history.canRedo());
        const QByteArray now = f.scene.save();
        history.undo();
        QCOMPARE(f.scene.save(), now);
        // The present state is the first one: the next change can be undone back to it.
        f.j->setPos(-500, 0);
        history.undo();
        QCOMPARE(f.scene.save(), now);
    }

    void undoWithRepeatedIdsReloads()
    {
        GraphScene scene(recordingRegistry(nullptr));
        const QUuid id = QUuid::createUuid();
        scene.addNode("Pass", QPointF(0, 0), id);
        scene.addNode("Pass", QPointF(300, 0), id);
        UndoHistory history(&scene);
        const QByteArray before = scene.save();
        scene.addNode("Fan", QPointF(600, 0));
        history.capture();
        history.undo();
        QCOMPARE(scene.nodes().size(), 2);
        QVERIFY(history.canRedo());
        Q_UNUSED(before);
    }

    // Steps keep what changed, wherever in a long text the change is, and bring every state
    // back byte for byte.
    void longTextStepsKeepOnlyTheChange_data()
    {
        QTest::addColumn<TextEdit>("edit");
        QTest::addColumn<bool>("small"); // each step holds a few bytes, not the text
        QTest::newRow("typed at the end") << TextEdit([](const QString &t, int) { return t + "x"; }) << true;
        QTest::newRow("typed at the start")
            << TextEdit([](const QString &t, int) { return "x" + t; }) << true;
        QTest::newRow("typed in the middle")
            << TextEdit([](const QString &t, int i) { return QString(t).insert(t.size() / 2 + i, u'é'); })
            << true;
        QTest::newRow("a character replaced")
            << TextEdit([](const QString &t, int i) { return QString(t).replace(1000 * i, 1, u'"'); })
            << true;
        QTest::newRow("a stretch deleted")
            << TextEdit([](const QString &t, int i) { return QString(t).remove(5000 * i, 100); }) << true;
        QTest::newRow("everything replaced")
            << TextEdit([](const QString &t, int i) { return QString(t.size(), QChar(u'a' + i)); }) << false;
    }
    void longTextStepsKeepOnlyTheChange()
    {
        QFETCH(TextEdit, edit);
        QFETCH(bool, small);
        Fixture f;
        QString text;
        for (int i = 0; text.size() < 100000; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        recording(f.s)->setOption("note", text);
        UndoHistory history(&f.scene);
        QList<QByteArray> states {f.scene.save()};
        for (int i = 0; i < 5; ++i) {
            text = edit(text, i);
            recording(f.s)->setOption("note", text);
            history.capture();
            states.append(f.scene.save());
        }
        QCOMPARE(history.undoCount(), 5);
        QCOMPARE(history.currentText(), states.last());
        QVERIFY2(small == (history.storedBytes() < 5 * 1024),
                 qPrintable(QString::number(history.storedBytes())));
        for (qsizetype i = states.size() - 2; i >= 0; --i) {
            history.undo();
            QCOMPARE(f.scene.save(), states[i]);
        }
        for (qsizetype i = 1; i < states.size(); ++i) {
            history.redo();
            QCOMPARE(f.scene.save(), states[i]);
        }
        QVERIFY(!history.canRedo());
    }

    void byteBudgetDropsOldestSteps_data()
    {
        QTest::addColumn<qsizetype>("length"); // of the text that every step replaces whole
        QTest::addColumn<int>("kept"); // steps that fit a budget of 1 MB (the first step is small)
        QTest::newRow("over a third of the budget") << qsizetype(340000) << 2;
        QTest::newRow("half the budget") << qsizetype(450000) << 2;
        // The last change can always be undone, however large.
        QTest::newRow("more than the budget") << qsizetype(1100000) << 1;
    }
    void byteBudgetDropsOldestSteps()
    {
        QFETCH(qsizetype, length);
        QFETCH(int, kept);
        const qsizetype budget = 1000000;
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *node = scene.addNode("Source", QPointF());
        UndoHistory history(&scene);
        history.setByteBudget(budget);
        QList<QByteArray> states {scene.save()};
        for (int i = 0; i < 4; ++i) {
            recording(node)->setOption("note", QString(length, QChar(u'a' + i)));
            history.capture();
            states.append(scene.save());
            QVERIFY(history.storedBytes() <= budget || history.undoCount() == 1);
        }
        QCOMPARE(history.undoCount(), kept);
        for (int i = 1; i <= kept; ++i) {
            history.undo();
            QCOMPARE(scene.save(), states[states.size() - 1 - i]);
        }
        QVERIFY(!history.canUndo());
    }

    void theDefaultBudget()
    {
        GraphScene scene(recordingRegistry(nullptr));
        NodeItem *node = scene.addNode("Source", QPointF());
        UndoHistory history(&scene);
        // Under the default budget a step of a few megabytes stays.
        for (int i = 0; i < 3; ++i) {
            recording(node)->setOption("note", QString(5000000, QChar(u'a' + i)));
            history.capture();
        }
        QCOMPARE(history.undoCount(), 3);
        history.setByteBudget(UndoHistory::maxBytes / 8);
        QCOMPARE(history.undoCount(), 1);
    }

    void outlivesItsScene()
    {
        auto *scene = new GraphScene(recordingRegistry(nullptr));
        UndoHistory history(scene);
        scene->addNode("Pass", QPointF());
        history.capture();
        delete scene;
        history.undo();
        history.redo();
        history.capture();
        QVERIFY(history.canUndo());
    }
};

TEMBRIX_TEST(UndoHistoryTest)
#include "tst_undohistory.moc"

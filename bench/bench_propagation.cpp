// Measures the scene's own cost of moving one change through the graph, with
// models that do nothing, so what is left is the propagation overhead.
#include "BenchSupport.h"
#include "graph/GraphScene.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

namespace {

class IdleModel : public graph::NodeModel
{
public:
    explicit IdleModel(int inputs)
        : m_inputs(inputs)
    { }
    QString name() const override { return QStringLiteral("Idle%1").arg(m_inputs); }
    QString caption() const override { return name(); }
    QColor color() const override { return {}; }
    unsigned portCount(graph::PortType type) const override
    {
        return type == graph::PortType::In ? m_inputs : 1;
    }
    QString portLabel(graph::PortType, int) const override { return {}; }
    bool isInputOptional(int) const override { return true; }
    void setInput(int, const graph::PortValue &value) override
    {
        ++evaluations;
        m_value = value;
        Q_EMIT outputChanged(0);
    }
    graph::PortValue output(int) const override { return m_value; }
    QWidget *detailsWidget() override { return nullptr; }
    int status() const override { return Ok; }
    QString statusMessage() const override { return {}; }
    QString description() const override { return {}; }
    void restore(const QJsonObject &) override { }
    void poke(const QByteArray &value)
    {
        m_value = value;
        Q_EMIT outputChanged(0);
    }
    static inline long evaluations = 0;

private:
    unsigned m_inputs;
    graph::PortValue m_value;
};

std::shared_ptr<graph::ModelRegistry> idleRegistry()
{
    auto registry = std::make_shared<graph::ModelRegistry>();
    for (int inputs : {0, 1, 4})
        registry->registerModel(QStringLiteral("Bench"),
                                [inputs] { return std::make_unique<IdleModel>(inputs); });
    return registry;
}

void measure(const char *label, graph::GraphScene &scene, graph::NodeItem *head, int rounds)
{
    auto *model = static_cast<IdleModel *>(head->model());
    model->poke("warm");
    IdleModel::evaluations = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        model->poke(QByteArray::number(i));
    const double ns = double(timer.nsecsElapsed());
    const double perElement = ns / double(IdleModel::evaluations);
    std::printf("%-28s %6lld elements %8ld evaluations/change  %7.3f us/change  %6.3f us/evaluated element\n",
                label, qlonglong(scene.nodes().size()), IdleModel::evaluations / rounds, ns / rounds / 1000.0,
                perElement / 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto registry = idleRegistry();

    for (int length : {benchSize(2000, 20), benchSize(5000, 50)}) {
        graph::GraphScene scene(registry);
        graph::NodeItem *head = scene.addNode(QStringLiteral("Idle0"), {});
        graph::NodeItem *last = head;
        for (int i = 0; i < length - 1; ++i) {
            graph::NodeItem *next = scene.addNode(QStringLiteral("Idle1"), QPointF(i * 200.0, 0));
            scene.connectPorts(last, 0, next, 0);
            last = next;
        }
        measure(length == benchSize(2000, 20) ? "chain" : "chain (stack depth check)", scene, head,
                benchSize(50, 1));
    }

    {
        // Random acyclic graph: every element draws up to four inputs from
        // elements made before it.
        graph::GraphScene scene(registry);
        QRandomGenerator random(42);
        QList<graph::NodeItem *> made {scene.addNode(QStringLiteral("Idle0"), {})};
        for (int i = 1; i < benchSize(500, 10); ++i) {
            graph::NodeItem *node = scene.addNode(QStringLiteral("Idle4"), QPointF(i * 200.0, 0));
            for (int port = 0; port < 4; ++port)
                scene.connectPorts(made[random.bounded(int(made.size()))], 0, node, port);
            made.append(node);
        }
        measure("random DAG", scene, made.first(), benchSize(50, 1));
    }
    return 0;
}

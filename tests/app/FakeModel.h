#pragma once

#include "graph/ModelRegistry.h"
#include "graph/NodeModel.h"

#include <memory>

// An element type with a name and a caption and nothing else, for the shell's tests.
class FakeModel : public graph::NodeModel
{
    Q_OBJECT
public:
    FakeModel(QString typeName, QString caption)
        : m_type(std::move(typeName))
        , m_caption(std::move(caption))
    { }

    QString name() const override { return m_type; }
    QString caption() const override { return m_caption; }
    QColor color() const override { return {}; }
    unsigned portCount(graph::PortType) const override { return 0; }
    QString portLabel(graph::PortType, int) const override { return {}; }
    bool isInputOptional(int) const override { return false; }
    void setInput(int, const graph::PortValue &) override { }
    graph::PortValue output(int) const override { return std::nullopt; }
    QWidget *detailsWidget() override { return nullptr; }
    int status() const override { return Ok; }
    QString statusMessage() const override { return {}; }
    QString description() const override { return {}; }
    void restore(const QJsonObject &) override { }

    static void add(graph::ModelRegistry &registry, const QString &path, const QString &name,
                    const QString &caption = QString())
    {
        const QString shown = caption.isEmpty() ? name : caption;
        registry.registerModel(path, [name, shown] { return std::make_unique<FakeModel>(name, shown); });
    }

private:
    QString m_type;
    QString m_caption;
};

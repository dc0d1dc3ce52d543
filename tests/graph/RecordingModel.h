#pragma once

#include "graph/JsonText.h"
#include "graph/ModelRegistry.h"
#include "graph/NodeModel.h"

#include <QJsonObject>
#include <QStringList>

#include <memory>

// A model whose outputs join its inputs ("a+b", "-" for no value; inputs that all
// agree give their common value), so the value at any element shows which
// values reached it. Every evaluation and
// every input it receives is recorded in a log shared by all models of a test.
struct RecordingLog
{
    QStringList events;
    int evaluations = 0;
};

class RecordingModel : public graph::NodeModel
{
    Q_OBJECT
public:
    RecordingModel(QString typeName, int inputs, int outputs, RecordingLog *log)
        : m_type(std::move(typeName))
        , m_inputs(inputs)
        , m_outputs(outputs)
        , m_log(log)
    { }

    QString name() const override { return m_type; }
    QString caption() const override { return m_type; }
    QColor color() const override { return {}; }
    unsigned portCount(graph::PortType type) const override
    {
        if (type == graph::PortType::In)
            return unsigned(m_inputs.size());
        return unsigned(std::max(m_outputs, m_options.value(QStringLiteral("rows")).toInt()));
    }
    QString portLabel(graph::PortType type, int index) const override
    {
        return index >= 0 && unsigned(index) < portCount(type) ? QStringLiteral("p%1").arg(index) : QString();
    }
    bool isInputOptional(int) const override { return true; }
    void setInput(int index, const graph::PortValue &value) override
    {
        if (index < 0 || index >= m_inputs.size())
            return;
        m_inputs[index] = value;
        if (m_log)
            m_log->events << QStringLiteral("%1.in%2=%3").arg(m_label).arg(index).arg(text(value));
        evaluate();
    }
    graph::PortValue output(int index) const override
    {
        if (index < 0 || index >= m_outputs || !m_value)
            return std::nullopt;
        return m_value;
    }
    QWidget *detailsWidget() override { return nullptr; }
    int status() const override { return m_status; }
    QString statusMessage() const override { return m_message; }
    QString description() const override { return {}; }
    // Options: "value" (a source's saved value), "rows" (output rows shown), "strict" (MissingInput while an
    // input has no value), "errorWhenFed" (Error while any input has a value), "error" (Error with that
    // message); any other key is only saved.
    // Long texts are handed over by reference, as the crypto elements do.
    QJsonObject save() const override
    {
        QJsonObject saved = NodeModel::save();
        QJsonObject options;
        for (auto it = m_options.begin(); it != m_options.end(); ++it)
            options.insert(it.key(), it->isString() ? graph::LongStrings::value(it->toString()) : *it);
        if (!options.isEmpty())
            saved.insert(QStringLiteral("options"), options);
        return saved;
    }
    void restore(const QJsonObject &saved) override
    {
        restored = saved;
        m_options = saved.value(QStringLiteral("options")).toObject();
        for (auto it = m_options.begin(); it != m_options.end(); ++it) {
            if (it->isString())
                *it = graph::LongStringReader::string(*it);
        }
        evaluate();
        Q_EMIT appearanceChanged();
    }
    void setOption(const QString &key, const QJsonValue &value)
    {
        m_options.insert(key, value);
        evaluate();
        Q_EMIT appearanceChanged();
    }
    QJsonObject restored;

    // Sources: a fixed value announced on every output.
    void setSourceValue(const graph::PortValue &value)
    {
        m_source = value;
        evaluate();
    }
    void setLabel(const QString &label) { m_label = label; }
    int evaluations() const { return m_evaluations; }

    static QString text(const graph::PortValue &value)
    {
        return value ? QString::fromUtf8(*value) : QStringLiteral("-");
    }

private:
    void evaluate()
    {
        ++m_evaluations;
        if (m_log)
            ++m_log->evaluations;
        if (m_inputs.isEmpty()) {
            const QJsonValue saved = m_options.value(QStringLiteral("value"));
            m_value = saved.isString() ? graph::PortValue(saved.toString().toUtf8()) : m_source;
        } else {
            QStringList parts;
            for (const auto &input : std::as_const(m_inputs))
                parts << text(input);
            const bool agree = parts.count(parts.first()) == parts.size();
            m_value = (agree ? parts.first() : parts.join(QLatin1Char('+'))).toUtf8();
        }
        const int before = m_status;
        m_status = Ok;
        m_message.clear();
        if (const QString error = m_options.value(QStringLiteral("error")).toString(); !error.isEmpty()) {
            m_status = Error;
            m_message = error;
        }
        for (int i = 0; i < m_inputs.size(); ++i) {
            if (m_options.value(QStringLiteral("strict")).toBool() && !m_inputs[i]) {
                m_status = MissingInput;
                m_message = QStringLiteral("Missing input: p%1").arg(i);
            } else if (m_options.value(QStringLiteral("errorWhenFed")).toBool() && m_inputs[i]) {
                m_status = Error;
                m_message = QStringLiteral("Fed");
            }
        }
        for (int i = 0; i < m_outputs; ++i)
            Q_EMIT outputChanged(i);
        if (m_status != before)
            Q_EMIT appearanceChanged();
    }

    QString m_type;
    QString m_label;
    QList<graph::PortValue> m_inputs;
    int m_outputs;
    RecordingLog *m_log;
    graph::PortValue m_source;
    graph::PortValue m_value;
    int m_evaluations = 0;
    QJsonObject m_options;
    int m_status = Ok;
    QString m_message;
};

// Registers "Source" (0 in, 1 out), "Pass" (1 in, 1 out), "Join" (2 in, 1 out),
// "Fan" (1 in, 2 out) and "Sink" (3 in, 0 out).
inline std::shared_ptr<graph::ModelRegistry> recordingRegistry(RecordingLog *log)
{
    auto registry = std::make_shared<graph::ModelRegistry>();
    struct Shape
    {
        const char *name;
        int in;
        int out;
    };
    for (const Shape shape : {Shape {"Source", 0, 1}, Shape {"Pass", 1, 1}, Shape {"Join", 2, 1},
                              Shape {"Fan", 1, 2}, Shape {"Sink", 3, 0}}) {
        const QString name = QString::fromLatin1(shape.name);
        registry->registerModel(QStringLiteral("Test"), [name, shape, log] {
            return std::make_unique<RecordingModel>(name, shape.in, shape.out, log);
        });
    }
    return registry;
}

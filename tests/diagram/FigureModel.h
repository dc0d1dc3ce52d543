/*
 * A model here holds one optional byte value, which all its outputs share. Changes to an input,
 * the options or the value, as well as a restore, run through evaluate(), which recomputes the
 * value where there are inputs and then announces the outputs and the appearance. A note alters no
 * output, so setting one announces the appearance alone.
 */
#pragma once

#include "graph/ModelRegistry.h"
#include "graph/NodeModel.h"

#include <QJsonObject>
#include <QStringList>

#include <memory>

// An element of any type name and port captions, for building diagrams from a scene. A
// model without inputs outputs its "value" (set directly or saved under "value"); any other
// joins its inputs and appends its "suffix" option, so a value shows what it went through.
// Its note and options are kept like an element's.
class FigureModel : public graph::NodeModel
{
    Q_OBJECT
public:
    FigureModel(QString typeName, QStringList inputs, QStringList outputs)
        : m_type(std::move(typeName))
        , m_inputCaptions(std::move(inputs))
        , m_outputCaptions(std::move(outputs))
        , m_inputs(m_inputCaptions.size())
    { }

    QString name() const override { return m_type; }
    QString caption() const override { return m_type; }
    QColor color() const override { return {}; }
    unsigned portCount(graph::PortType type) const override
    {
        return unsigned(type == graph::PortType::In ? m_inputCaptions.size() : m_outputCaptions.size());
    }
    QString portLabel(graph::PortType type, int index) const override
    {
        // An index out of range gives an empty label.
        return (type == graph::PortType::In ? m_inputCaptions : m_outputCaptions).value(index);
    }
    bool isInputOptional(int) const override { return true; }
    void setInput(int index, const graph::PortValue &value) override
    {
        if (index < 0 || index >= m_inputs.size())
            return;
        m_inputs[index] = value;
        evaluate();
    }
    graph::PortValue output(int index) const override
    {
        if (index < 0 || index >= m_outputCaptions.size())
            return std::nullopt;
        return m_value;
    }
    QWidget *detailsWidget() override { return nullptr; }
    int status() const override { return Ok; }
    QString statusMessage() const override { return {}; }
    QString description() const override { return m_note.trimmed(); }
    QJsonObject save() const override
    {
        QJsonObject saved = NodeModel::save();
        saved.insert(QStringLiteral("options"), m_options);
        if (!m_note.isEmpty())
            saved.insert(QStringLiteral("note"), m_note);
        // A joined value is left out because evaluate() derives it again from the inputs. Hex
        // keeps arbitrary bytes intact in a JSON string: the bytes 0a ff are stored as "0aff".
        if (m_value && m_inputCaptions.isEmpty())
            saved.insert(QStringLiteral("value"), QString::fromLatin1(m_value->toHex()));
        return saved;
    }
    void restore(const QJsonObject &saved) override
    {
        m_options = saved.value(QStringLiteral("options")).toObject();
        m_note = saved.value(QStringLiteral("note")).toString();
        // Without a saved "value" the current one stays, while a saved empty text restores a
        // present value of no bytes.
        if (m_inputCaptions.isEmpty() && saved.contains(QStringLiteral("value")))
            m_value = QByteArray::fromHex(saved.value(QStringLiteral("value")).toString().toLatin1());
        // Must follow the options, since the suffix is read from them.
        evaluate();
    }

    void setValue(const QByteArray &value)
    {
        // Lasts only in a model without inputs; in any other, evaluate() replaces it at once.
        m_value = value;
        evaluate();
    }
    void setNote(const QString &note)
    {
        m_note = note;
        Q_EMIT appearanceChanged();
    }
    void setOptions(const QJsonObject &options)
    {
        m_options = options;
        evaluate();
    }
    const QList<graph::PortValue> &inputs() const { return m_inputs; }

    static void add(graph::ModelRegistry &registry, const QString &category, const QString &type,
                    const QStringList &inputs, const QStringList &outputs)
    {
        // The factory captures copies, as it may run after the caller's strings and lists are
        // gone.
        registry.registerModel(category,
                               [=] { return std::make_unique<FigureModel>(type, inputs, outputs); });
    }

private:
    void evaluate()
    {
        if (!m_inputCaptions.isEmpty()) {
            QByteArray joined;
            bool any = false;
            for (const graph::PortValue &input : std::as_const(m_inputs)) {
                // A present but empty input still counts, so the suffix alone can be the result.
                // Inputs "a", nothing and "b" with suffix "-x" give "ab-x"; with no input present
                // there is no value at all.
                if (input) {
                    joined += *input;
                    any = true;
                }
            }
            m_value = any
                ? graph::PortValue(joined + m_options.value(QStringLiteral("suffix")).toString().toUtf8())
                : graph::PortValue();
        }
        // Outside the condition, so that models without inputs announce their value too.
        for (int i = 0; i < m_outputCaptions.size(); ++i)
            Q_EMIT outputChanged(i);
        Q_EMIT appearanceChanged();
    }

    QString m_type;
    QStringList m_inputCaptions;
    QStringList m_outputCaptions;
    // Sized from m_inputCaptions during construction, so it must stay declared after that field.
    QList<graph::PortValue> m_inputs;
    graph::PortValue m_value;
    QJsonObject m_options;
    QString m_note;
};

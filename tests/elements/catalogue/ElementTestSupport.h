#pragma once

// Small readers shared by the element tests.

#include "elements/code/CodeWriter.h"
#include "graph/NodeModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStringList>
#include <QWidget>

inline QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

inline QStringList labels(const graph::NodeModel &model, graph::PortType side)
{
    QStringList result;
    for (unsigned i = 0; i < model.portCount(side); ++i)
        result << model.portLabel(side, int(i));
    return result;
}

// The element's display label, told from the form's row labels by being selectable.
inline QLabel *display(graph::NodeModel &model)
{
    for (QLabel *label : model.detailsWidget()->findChildren<QLabel *>()) {
        if (label->textInteractionFlags() & Qt::TextSelectableByMouse)
            return label;
    }
    return nullptr;
}

inline CodeWriter writerFor(CodeLanguage language, const QStringList &inputs, const QStringList &outputs)
{
    CodeWriter writer;
    writer.language = language;
    writer.inputs = inputs;
    writer.outputs = outputs;
    return writer;
}

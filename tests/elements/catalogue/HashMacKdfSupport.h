#pragma once

// Shared by the hash, MAC and KDF tests: building an element with options, feeding its
// inputs, and running its code hook.

#include "ElementTestSupport.h"
#include "elements/code/CodeWriter.h"
#include "elements/model/CryptoModel.h"
#include "graph/ModelRegistry.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTest>

#include <memory>
#include <optional>

namespace hmk {

inline QByteArray unhex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

// from, from + 1, ... as bytes: the keys and messages of several published vectors.
inline QByteArray counting(int from, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(from + i));
    return bytes;
}

// An input fed to an element: a value, or nothing connected.
using Feed = std::optional<QByteArray>;

// A new element of the type with the options applied as a saved project would apply them.
inline std::unique_ptr<CryptoModel> element(const graph::ModelRegistry &registry, const QString &type,
                                            const QByteArray &options = {})
{
    std::unique_ptr<graph::NodeModel> created = registry.create(type);
    auto *model = dynamic_cast<CryptoModel *>(created.get());
    if (!model)
        return nullptr;
    created.release();
    std::unique_ptr<CryptoModel> result(model);
    if (!options.isEmpty())
        result->restore(
            QJsonObject {{QStringLiteral("name"), type}, {QStringLiteral("options"), json(options)}});
    return result;
}

inline void feed(CryptoModel &model, const QList<Feed> &inputs)
{
    for (int i = 0; i < inputs.size(); ++i)
        model.setInput(i, inputs.at(i));
}

inline QStringList portLabels(const CryptoModel &model, graph::PortType side)
{
    QStringList labels;
    for (unsigned i = 0; i < model.portCount(side); ++i)
        labels << model.portLabel(side, int(i));
    return labels;
}

// Runs the element's code hook with the given port variables ("" for an unconnected input).
inline CodeWriter code(CryptoModel &model, CodeLanguage language, const QStringList &inputs,
                       const QStringList &outputs)
{
    CodeWriter writer;
    writer.language = language;
    writer.inputs = inputs;
    writer.outputs = outputs;
    if (model.spec.codegen)
        model.spec.codegen(model, writer);
    return writer;
}

inline QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

// An element message is the sentence, optionally followed by OpenSSL's reasons in parentheses.
inline bool sameMessage(const QString &actual, const QString &expected)
{
    return actual == expected || actual.startsWith(expected + QStringLiteral(" ("));
}

} // namespace hmk

Q_DECLARE_METATYPE(hmk::Feed)

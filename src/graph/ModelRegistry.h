#pragma once

#include "NodeModel.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

namespace graph {

// Element type name -> factory and category path ("Top" or "Top/Sub").
class ModelRegistry
{
public:
    using Factory = std::function<std::unique_ptr<NodeModel>()>;

    // The type name is the model's own: the factory is called once to learn it.
    // The first registration of a name wins; a factory that makes no model is refused
    // with a warning.
    void registerModel(const QString &categoryPath, Factory factory);

    std::unique_ptr<NodeModel> create(const QString &name) const;
    bool contains(const QString &name) const { return factories.contains(name); }
    QStringList names() const { return factories.keys(); }
    QString category(const QString &name) const { return categoryPaths.value(name); }
    QStringList categories() const;

private:
    QMap<QString, Factory> factories;
    QMap<QString, QString> categoryPaths;
};

} // namespace graph

#include "ModelRegistry.h"

#include <QSet>

namespace graph {

void ModelRegistry::registerModel(const QString &categoryPath, Factory factory)
{
    const QString name = factory()->name();
    if (factories.contains(name))
        return;
    factories.insert(name, std::move(factory));
    categoryPaths.insert(name, categoryPath);
}

std::unique_ptr<NodeModel> ModelRegistry::create(const QString &name) const
{
    const auto it = factories.constFind(name);
    if (it == factories.constEnd())
        return nullptr;
    return (*it)();
}

QStringList ModelRegistry::categories() const
{
    const auto values = categoryPaths.values();
    QStringList list(QSet<QString>(values.cbegin(), values.cend()).values());
    list.sort(Qt::CaseSensitive);
    return list;
}

} // namespace graph

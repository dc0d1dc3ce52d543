/*
 * Keeps the element types under the names their models report, so that create() can make a fresh
 * model from a name and categories() can list where the types belong.
 */
#include "ModelRegistry.h"

#include <QDebug>
#include <QSet>

namespace graph {

void ModelRegistry::registerModel(const QString &categoryPath, Factory factory)
{
    const std::unique_ptr<NodeModel> probe = factory();
    if (!probe) {
        const QString message = QStringLiteral("An element type of category “%1” was not registered: "
                                               "its factory made no model");
        qWarning().noquote() << message.arg(categoryPath);
        return;
    }
    const QString name = probe->name();
    // Returning before either map is touched keeps the two holding the same names.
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
    // The set drops repeats where types share a category; its order is arbitrary, hence the sort.
    QStringList list(QSet<QString>(values.cbegin(), values.cend()).values());
    list.sort(Qt::CaseSensitive);
    return list;
}

} // namespace graph

#include "NodeModel.h"

namespace graph {

QJsonObject NodeModel::save() const
{
    return QJsonObject {{QStringLiteral("name"), name()}};
}

} // namespace graph

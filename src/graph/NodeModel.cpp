#include "NodeModel.h"

namespace graph {

QJsonObject NodeModel::save() const
{
    return QJsonObject {{QStringLiteral("name"), name()}};
}

void NodeModel::setInputs(const QList<PortValue> &values)
{
    const int count = int(portCount(PortType::In));
    for (int i = 0; i < count; ++i)
        setInput(i, values.value(i));
}

namespace {
thread_local int deferredEvaluationDepth = 0;
}

DeferredEvaluation::DeferredEvaluation()
{
    ++deferredEvaluationDepth;
}

DeferredEvaluation::~DeferredEvaluation()
{
    --deferredEvaluationDepth;
}

bool DeferredEvaluation::active()
{
    return deferredEvaluationDepth > 0;
}

} // namespace graph

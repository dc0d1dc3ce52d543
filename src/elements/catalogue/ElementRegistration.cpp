#include "ElementRegistration.h"

#include "theme/PanelTheme.h"

void add(graph::ModelRegistry &registry, const QString &categoryPath, CryptoNodeSpec spec,
         std::function<void(CryptoModel &, CodeWriter &)> codegen)
{
    spec.codegen = std::move(codegen);
    spec.color = categoryStyle(categoryPath.section(QLatin1Char('/'), 0, 0)).color;
    registry.registerModel(categoryPath, cryptoModelFactory(std::move(spec)));
}

graph::ModelRegistry::Factory cryptoModelFactory(CryptoNodeSpec spec)
{
    return [spec = std::move(spec)]() -> std::unique_ptr<graph::NodeModel> {
        return std::make_unique<CryptoModel>(spec);
    };
}

void regenerateAction(CryptoModel &model)
{
    model.state.clear();
}

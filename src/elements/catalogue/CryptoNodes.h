#pragma once

namespace graph {
class ModelRegistry;
}

// Registers every element type of the catalogue, family by family; once, at start-up,
// after loadProviders().
void registerCryptoNodes(graph::ModelRegistry &registry);

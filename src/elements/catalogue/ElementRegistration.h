#pragma once

#include "elements/model/CryptoModel.h"
#include "graph/ModelRegistry.h"

#include <QString>

#include <functional>

// Completes the CryptoNodeSpec (code hook, category colour) and registers its factory under the path.
void add(graph::ModelRegistry &registry, const QString &categoryPath, CryptoNodeSpec spec,
         std::function<void(CryptoModel &, CodeWriter &)> codegen);

// Builds a new CryptoModel from a fresh copy of the CryptoNodeSpec on each call.
graph::ModelRegistry::Factory cryptoModelFactory(CryptoNodeSpec spec);

// Callback of every "Regenerate" button: the next evaluation draws new material.
void regenerateAction(CryptoModel &model);

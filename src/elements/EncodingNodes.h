/*
 * Declares one registration function, which takes the model registry by reference.
 */
#pragma once

#include "graph/ModelRegistry.h"

void registerEncoding(graph::ModelRegistry &registry);

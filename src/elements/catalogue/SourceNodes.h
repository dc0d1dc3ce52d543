#pragma once

#include "graph/ModelRegistry.h"

// Text, Hex and Random sources and the HEX and Text displays.
void registerSources(graph::ModelRegistry &registry);

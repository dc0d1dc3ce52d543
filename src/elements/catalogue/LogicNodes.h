#pragma once

#include "graph/ModelRegistry.h"

#include <QByteArray>

void registerLogic(graph::ModelRegistry &registry);

// -1, 0 or 1; numeric compares unsigned big-endian numbers, leading zero bytes ignored.
int compareBytes(QByteArray a, QByteArray b, bool numeric);

#pragma once

// The 500-element model of the code-generation benchmarks: 50 chains of ten elements from
// the real catalogue (sources, a digest, a MAC, a KDF, encodings, a comparison, a display).
#include "BenchSupport.h"
#include "graph/GraphScene.h"
#include "graph/ModelRegistry.h"

#include <QList>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

inline void buildCodegenModel(graph::GraphScene &scene)
{
    const QStringList chain {"Text Source", "HexSource",  "SHA2-256",      "HMAC",   "HKDF",
                             "Hex Encode",  "Hex Decode", "Base64 Encode", "Equals", "HEX Result"};
    for (const QString &name : chain) {
        if (!scene.registry()->contains(name)) {
            std::fprintf(stderr, "element type %s is not registered\n", qPrintable(name));
            std::exit(1);
        }
    }
    for (int c = 0; c < benchSize(50, 2); ++c) {
        QList<graph::NodeItem *> nodes;
        for (int i = 0; i < chain.size(); ++i)
            nodes << scene.addNode(chain[i], QPointF(i * 420, c * 260));
        const auto wire
            = [&](int from, int to, int input) { scene.connectPorts(nodes[from], 0, nodes[to], input); };
        wire(0, 2, 0); // text -> digest
        wire(1, 3, 0); // hex key -> HMAC
        wire(2, 3, 1);
        wire(3, 4, 0); // HMAC -> HKDF
        wire(4, 5, 0);
        wire(5, 6, 0);
        wire(6, 7, 0);
        wire(4, 8, 0);
        wire(6, 8, 1);
        wire(8, 9, 0);
    }
}

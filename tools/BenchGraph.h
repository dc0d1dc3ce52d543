#pragma once

#include "diagram/Diagram.h"

#include <QString>
#include <QStringList>

#include <optional>

// A graph of the diagram bench ("tembrix-bench-graph/1": boxes of given sizes with ports on
// given sides) as diagram records: boxes sized as given, inputs on their sides in declared
// order, outputs unnamed, node order as in the file. Ids are kept for writing layouts.
struct BenchGraph
{
    QString name;
    QStringList nodeIds;
    QStringList nodeLabels; // free text, "" where the file gives none
    QStringList edgeIds;
    Diagram diagram;
};

// The graph in a file, or nothing with the reason in *problem.
std::optional<BenchGraph> readBenchGraph(const QString &path, QString *problem);

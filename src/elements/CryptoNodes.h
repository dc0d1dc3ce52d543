#pragma once

#include "CryptoModel.h"
#include "graph/ModelRegistry.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Registers every element type of the catalogue, family by family; once, at start-up,
// after loadProviders().
void registerCryptoNodes(graph::ModelRegistry &registry);

// Completes the CryptoNodeSpec (code hook, category colour) and registers its factory under the path.
void add(graph::ModelRegistry &registry, const QString &categoryPath, CryptoNodeSpec spec,
         std::function<void(CryptoModel &, CodeWriter &)> codegen);

// Builds a new CryptoModel from a fresh copy of the CryptoNodeSpec on each call.
graph::ModelRegistry::Factory cryptoModelFactory(CryptoNodeSpec spec);

// The one way a compute hook fails on its own account.
[[noreturn]] void throwError(const QString &message);

// Upper-case hex, 16 bytes a line in groups of 4, then "(%1 bytes)". With limit >= 0 only
// the first limit bytes are dumped and a line counts the bytes not shown.
QString hexDump(const QByteArray &bytes, qsizetype limit = -1);

// Text Result's display: UTF-8 text cut into lines of 64 characters, bounded like hexDump.
QString wrappedText(const QByteArray &bytes, qsizetype limit = -1);

// The displays show at most this much of a value, so that any size stays responsive.
inline constexpr qsizetype hexDisplayLimit = 1024;
inline constexpr qsizetype textDisplayLimit = 4096;

// Callback of every "Regenerate" button: the next evaluation draws new material.
void regenerateAction(CryptoModel &model);

// One register function per family, each in its own source file.
void registerSources(graph::ModelRegistry &registry);

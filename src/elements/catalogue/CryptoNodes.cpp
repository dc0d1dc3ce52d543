#include "CryptoNodes.h"
#include "SourceNodes.h"

#include "CipherNodes.h"
#include "EncodingNodes.h"
#include "HashMacKdfNodes.h"
#include "KeyTools.h"
#include "LogicNodes.h"
#include "PublicKey.h"

void registerCryptoNodes(graph::ModelRegistry &registry)
{
    // Palette order; each family file adds its register function here.
    registerSources(registry);
    registerEncoding(registry);
    registerLogic(registry);
    registerDigests(registry);
    registerCiphers(registry);
    registerMacs(registry);
    registerKdfs(registry);
    registerRsa(registry);
    registerEcc(registry);
    registerDh(registry);
    registerPostQuantum(registry);
    registerKeyTools(registry);
}

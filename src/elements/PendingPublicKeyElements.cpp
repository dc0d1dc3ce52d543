#include "PublicKey.h"

// The encapsulation and public-key encryption elements are not in the catalogue yet; these
// registrars add nothing until their own source files replace this one.
void addKem(graph::ModelRegistry &, const Technology &, const QString &, const char *) {}

void addPublicKeyEncryption(graph::ModelRegistry &, const Technology &, bool) {}

#include "Constants.h"

const QString nodeMimeType = QStringLiteral("application/x-tembrix-node");
const QString defaultDigestName = QStringLiteral("SHA2-256");
const QString compareBytesCaption = QStringLiteral("Bytes (lexicographic)");
const QString compareNumberCaption = QStringLiteral("Unsigned number (big-endian)");

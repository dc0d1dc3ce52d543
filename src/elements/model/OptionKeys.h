#pragma once

#include <QString>

// Option keys that several element families read.
inline const QString digestKey = QStringLiteral("digest");
inline const QString lengthKey = QStringLiteral("length");

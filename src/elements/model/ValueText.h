#pragma once

#include <QByteArray>
#include <QString>

// Upper-case hex, 16 bytes a line in groups of 4, then "(%1 bytes)". With limit >= 0 only
// the first limit bytes are dumped and a line counts the bytes not shown.
QString hexDump(const QByteArray &bytes, qsizetype limit = -1);

// Text Result's display: UTF-8 text cut into lines of 64 characters, bounded like hexDump.
QString wrappedText(const QByteArray &bytes, qsizetype limit = -1);

// The displays show at most this much of a value, so that any size stays responsive.
inline constexpr qsizetype hexDisplayLimit = 1024;
inline constexpr qsizetype textDisplayLimit = 4096;

// A value a message quotes: its first few dozen characters, then "…" when there is more, so
// that a value of megabytes from a file is neither copied into a status nor laid out with it.
inline constexpr qsizetype quotedLimit = 40;
QString quotedText(QStringView text, qsizetype limit = quotedLimit);

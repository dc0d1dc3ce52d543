#pragma once

#include <QJsonObject>
#include <QString>

// The text at most n UTF-16 code units long: cut with a final "…" when longer, never
// inside a surrogate pair (the result is then one unit shorter).
QString elideText(const QString &text, int n);

// The first non-empty string option among the keys, in the order given; "" when none.
QString firstOption(const QJsonObject &options, std::initializer_list<const char *> keys);

// The text with every control character other than line breaks and tabs replaced by
// U+FFFD, and lone surrogates likewise, so that any label can be written as XML.
QString drawableText(const QString &text);

// A number written with subscript or superscript digits.
QString subscriptNumber(qint64 value);
QString superscriptNumber(qint64 value);

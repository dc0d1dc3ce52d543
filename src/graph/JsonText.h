#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace graph {

// The bytes of QJsonDocument(object).toJson(QJsonDocument::Indented), written in one pass into
// one buffer. QJsonDocument copies a string several times on its way out and grows its buffer
// in steps that reach the size at which the allocator maps fresh pages for every call: a
// project holding a text of megabytes paid that on every key.
QByteArray indentedJson(const QJsonObject &object);

} // namespace graph

#pragma once

#include <QJsonObject>
#include <QString>

// Lenient readers of saved option values: an absent option, or one of another JSON type,
// reads as "" or 0 (or the given fallback).
QString optionString(const QJsonObject &options, const QString &key);
int optionNumber(const QJsonObject &options, const QString &key);
bool optionBool(const QJsonObject &options, const QString &key, bool fallback);

// The part of a category path before the first "/" (all of it when it holds none).
QString topCategory(const QString &categoryPath);
// The last blank-separated word (all of the text when it holds no blank).
QString lastWord(const QString &text);

// "1 pass", "2 passes": a number with its noun in the right number.
QString countOf(qint64 count, const QString &singular, const QString &plural);
// "1 byte", "16 bytes".
QString byteCount(qint64 count);

#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// How safe an element is to rely on; a higher value is worse.
enum class SecurityRating : int { None = 0, Recommended = 1, UseWithCare = 2, Insecure = 3 };

// The documentation of one element type with its current options.
struct ElementDoc
{
    QString summary; // one sentence
    QStringList details; // paragraphs in display order; writers only append
    SecurityRating rating = SecurityRating::None;
    QString ratingNote; // one sentence; empty while the rating is None
    QStringList standards; // in the order added; one entry may join several with " · "
};

// The only way a rating changes: a level at least as bad as the current one replaces it
// with its note, so the worst level wins and, among equals, the last writer's note.
void raiseRating(ElementDoc &doc, SecurityRating level, const QString &note);

// The documentation of an element type under its registered category path with its saved
// options. Reads only its arguments; never fails (at worst the name as summary).
ElementDoc elementDoc(const QString &name, const QString &categoryPath, const QJsonObject &options);

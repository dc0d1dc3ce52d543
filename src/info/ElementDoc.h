#pragma once

#include "Strength.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The documentation of one element type with its current options.
struct ElementDoc
{
    QString summary; // one sentence
    QStringList details; // paragraphs in display order; writers only append
    SecurityRating rating = SecurityRating::None;
    QString ratingNote; // one sentence; empty while the rating is None
    QStringList standards; // in the order added; one entry may join several with " · "
    QList<StrengthPart> parts; // the measured parts of the configuration, in the order reported
    int decidingPart = -1; // the part whose note stands; -1 while a writer's note stands
};

// A writer's judgement of the algorithm or mode itself: a level at least as bad as the current
// one replaces it with its note, so the worst level wins and, among equals, the last writer's
// note, unless a measured part that falls short of its line decides at that level.
void raiseRating(ElementDoc &doc, SecurityRating level, const QString &note);

// Weighs one measured part against the strength table. The worst level wins; at equal levels the
// part furthest below its Recommended line, so the reason names the weakest part. A record its
// writer left unrated (the element refuses the configuration) stays unrated.
void rateStrength(ElementDoc &doc, const StrengthPart &part);

// The documentation of an element type under its registered category path with its saved
// options and, for a placed element, what arrives on its wires. Reads only its arguments; never
// fails (at worst the name as summary).
ElementDoc elementDoc(const QString &name, const QString &categoryPath, const QJsonObject &options,
                      const WiredInputs &wired = {});

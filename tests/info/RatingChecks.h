#pragma once

// Shared by the rating tests: options written as JSON, the rating levels as numbers for data
// tables, and the check of a record's rating against a fragment of its note.

#include "info/ElementDoc.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTest>

namespace ratingchecks {

inline QJsonObject options(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

constexpr int None = 0;
constexpr int Recommended = 1;
constexpr int UseWithCare = 2;
constexpr int Insecure = 3;

// What is wrong with the record's rating, or "" when it has the rating and its note holds the
// fragment; an unrated record must have no note and give the fragment as its reason in the details.
inline QString ratingProblem(const ElementDoc &doc, int rating, const QString &fragment)
{
    if (int(doc.rating) != rating)
        return QStringLiteral("rated %1, not %2: %3")
            .arg(QString::number(int(doc.rating)), QString::number(rating), doc.ratingNote);
    if (rating == None) {
        if (!doc.ratingNote.isEmpty())
            return QStringLiteral("unrated with a note: ") + doc.ratingNote;
        const QString details = doc.details.join(QLatin1Char(' '));
        return details.contains(fragment) ? QString() : QStringLiteral("no reason given: ") + details;
    }
    return doc.ratingNote.contains(fragment) ? QString() : QStringLiteral("note: ") + doc.ratingNote;
}

// The columns of a rating table: element name, category path, options, rating and a fragment of
// the note (of the details when unrated).
inline void addRatingColumns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<int>("rating");
    QTest::addColumn<QString>("note");
}

// ratingProblem for the current row of such a table.
inline QString rowRatingProblem()
{
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QJsonObject, options);
    QFETCH(int, rating);
    QFETCH(QString, note);
    return ratingProblem(elementDoc(name, category, options), rating, note);
}

} // namespace ratingchecks

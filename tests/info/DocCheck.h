/*
 * Gives table-driven documentation tests one row layout and one comparison. A data function calls
 * addDocColumns before its first row and streams values in that order; the test body fetches name,
 * category and options to build the documentation, then passes it to CHECK_DOC_ROW, which fetches
 * the remaining columns by name. The macro mentions its argument many times, so pass a variable
 * rather than a call. It also returns from the calling function at the first mismatch, so code
 * after it runs for matching rows alone.
 */
#pragma once

// Rows of expected documentation: one needle per paragraph, in order, and the exact standards.

#include "info/ElementDoc.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Malformed JSON or a top-level array gives an empty object rather than a failure, so a typing
// error in a row shows up as an element documented with no options set.
inline QJsonObject options(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

inline void addDocColumns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("summary");   // exact; "" leaves it unchecked
    // The numeric SecurityRating; 0 also demands an empty rating note.
    QTest::addColumn<int>("rating");
    QTest::addColumn<QString>("note");      // exact; "" leaves it unchecked unless the rating is None
    // The list must be as long as the documentation's own, so an added paragraph fails the row
    // even if the old fragments still match. An empty fragment matches any text and checks the
    // paragraph's presence alone.
    QTest::addColumn<QStringList>("details"); // one fragment per paragraph, in order
    QTest::addColumn<QStringList>("standards");
}

// Compares the documentation with the current row.
#define CHECK_DOC_ROW(doc)                                                                                             \
    do {                                                                                                               \
        QFETCH(QString, summary);                                                                                      \
        QFETCH(int, rating);                                                                                           \
        QFETCH(QString, note);                                                                                         \
        QFETCH(QStringList, details);                                                                                  \
        QFETCH(QStringList, standards);                                                                                \
        if (!summary.isEmpty())                                                                                        \
            QCOMPARE((doc).summary, summary);                                                                          \
        QCOMPARE(static_cast<int>((doc).rating), rating);                                                              \
        if (rating == 0)                                                                                               \
            QVERIFY((doc).ratingNote.isEmpty());                                                                       \
        else if (!note.isEmpty())                                                                                      \
            QCOMPARE((doc).ratingNote, note);                                                                          \
        QVERIFY2((doc).details.size() == details.size(), qPrintable((doc).details.join(QStringLiteral("\n|| "))));     \
        for (int i = 0; i < details.size(); ++i)                                                                       \
            QVERIFY2((doc).details.at(i).contains(details.at(i)),                                                      \
                     qPrintable(QStringLiteral("paragraph %1: %2").arg(QString::number(i), (doc).details.at(i))));    \
        QCOMPARE((doc).standards, standards);                                                                          \
    } while (false)

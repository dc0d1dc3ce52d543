// Long literals and notes stand in a program by their stand-ins while the Code page generates it:
// written out, or as far as a reader is shown of them, they must be exactly what the writer writes
// without stand-ins.
#include "elements/code/CodeWriter.h"
#include "elements/code/LongPieces.h"
#include "support/TestRegistry.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Bytes of every class a literal writes apart: plain ASCII, the quote and the backslash, "?"
// runs (C++ trigraphs), control characters, UTF-8 of two to four bytes, a byte-order mark,
// and bytes that are no UTF-8 at all.
QByteArray randomBytes(QRandomGenerator &random, qsizetype length)
{
    static const QList<QByteArray> pieces {"a",
                                           "lorem ipsum ",
                                           "\"",
                                           "\\",
                                           "??",
                                           "?",
                                           "?\?/",
                                           "\n",
                                           "\t",
                                           "\r",
                                           QByteArray(1, '\0'),
                                           "\x01\x1f",
                                           "\x7f",
                                           "é",
                                           "日本",
                                           "\xf0\x9f\x98\x80",
                                           "\xef\xbb\xbf",
                                           "\x80",
                                           "\xc3",
                                           "\xe6\x97",
                                           "\xff\xfe"};
    QByteArray bytes;
    while (bytes.size() < length)
        bytes += pieces.at(random.bounded(int(pieces.size())));
    return bytes;
}

// Notes of every class a comment writes apart: line breaks of every kind, CR LF, tabs, control
// and bidirectional formatting characters, backslashes, pairs and lone halves of surrogates,
// and "??/" at the end.
QString randomNote(QRandomGenerator &random, qsizetype length)
{
    static const QStringList pieces {
        QStringLiteral("word "),  QStringLiteral("\r\n"),   QStringLiteral("\r"),   QStringLiteral("\n"),
        QStringLiteral("\u2028"), QStringLiteral("\t"),     QStringLiteral("\x01"), QStringLiteral("\u202e"),
        QStringLiteral("\\"),     QStringLiteral("😀"),     QString(QChar(0xd800)), QString(QChar(0xdc00)),
        QStringLiteral("?\?/"),   QStringLiteral("\u0085"), QStringLiteral("é")};
    QString note;
    while (note.size() < length)
        note += pieces.at(random.bounded(int(pieces.size())));
    if (random.bounded(2))
        note += QStringLiteral("?\?/");
    return note;
}

// A line as the generator writes it: code around a literal and a note.
QString lineOf(const QString &literal, const QString &comment)
{
    return QStringLiteral("const bytes text = str(") + literal + QStringLiteral("); // note: ") + comment;
}

} // namespace

class TestLongPieces : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writtenOutAsWithoutStandIns_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<quint32>("seed");
        for (const int language : {int(Cpp), int(Python)}) {
            for (quint32 seed = 1; seed <= 8; ++seed)
                QTest::addRow("%s, seed %u", language == Cpp ? "C++" : "Python", seed) << language << seed;
        }
    }

    // Any long literal and note: the line written out is the line the writer writes without a
    // collection, and the part shown of it (head, count between, tail) is that line's.
    void writtenOutAsWithoutStandIns()
    {
        QFETCH(int, language);
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        CodeWriter writer;
        writer.language = CodeLanguage(language);
        const QByteArray bytes = randomBytes(random, LongPieces::minSize + random.bounded(5000));
        const QString note = randomNote(random, LongPieces::minSize + random.bounded(5000));
        const QString written = lineOf(writer.literal(bytes), commentText(note));
        QCOMPARE(writer.literal(bytes), literalOf(bytes, writer.language));

        LongPieces pieces;
        QString standing;
        {
            const LongPieces::Collecting collecting(pieces);
            standing = lineOf(writer.literal(bytes), commentText(note));
            // Short ones are written as they are.
            QCOMPARE(writer.literal("short"), literalOf("short", writer.language));
        }
        QVERIFY(standing.size() < 300);
        QVERIFY(!pieces.isEmpty());
        QCOMPARE(pieces.expanded(standing), written);
        QCOMPARE(pieces.expanded(standing + QStringLiteral("\n") + standing + QStringLiteral("\n")),
                 written + QStringLiteral("\n") + written + QStringLiteral("\n"));

        for (const auto &[head, tail] : {std::pair<qsizetype, qsizetype> {3800, 200}, {1, 1}, {37, 4011}}) {
            const auto shown = pieces.shortened(standing, head, tail);
            QVERIFY(shown);
            QCOMPARE(shown->head, written.first(head));
            QCOMPARE(shown->tail, written.last(tail));
            QCOMPARE(shown->left, written.size() - head - tail);
        }
        QVERIFY(!pieces.shortened(standing, written.size() - 10, 10));
    }

    // A stand-in is one of its collection's only, and a collection ended leaves the writer as it was.
    void standInsBelongToTheirCollection()
    {
        CodeWriter writer;
        const QByteArray bytes(LongPieces::minSize, 'x');
        LongPieces first;
        LongPieces second;
        QString standIn;
        {
            const LongPieces::Collecting collecting(first);
            standIn = writer.literal(bytes);
            {
                const LongPieces::Collecting inner(second);
                QVERIFY(writer.literal(bytes) != standIn);
            }
            const QString next = writer.literal(bytes);
            QVERIFY(next != standIn);
            QCOMPARE(first.expanded(next), literalOf(bytes, Cpp));
        }
        QCOMPARE(writer.literal(bytes), literalOf(bytes, Cpp));
        QCOMPARE(second.expanded(standIn), standIn);
        QCOMPARE(first.expanded(standIn), literalOf(bytes, Cpp));
    }

    // The same pieces compare equal; a byte changed anywhere in one does not.
    void equalOnlyWithTheSamePieces()
    {
        CodeWriter writer;
        QByteArray bytes(LongPieces::minSize * 3, 'x');
        LongPieces kept;
        {
            const LongPieces::Collecting collecting(kept);
            writer.literal(bytes);
        }
        LongPieces again = kept;
        {
            const LongPieces::Collecting collecting(again);
            writer.literal(bytes);
        }
        QVERIFY(again == kept);
        bytes[bytes.size() / 2] = 'y';
        {
            const LongPieces::Collecting collecting(again);
            writer.literal(bytes);
        }
        QVERIFY(!(again == kept));
        QVERIFY(!(LongPieces() == LongPieces()));
    }
};

TEMBRIX_TEST(TestLongPieces)
#include "tst_longpieces.moc"

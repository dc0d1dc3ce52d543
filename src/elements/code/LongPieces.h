#pragma once

#include "CodeWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Literals and notes of megabytes in a generated program, written out only when the program is
// taken whole. The Code page regenerates the program at every change; escaping and copying a text
// of megabytes each time froze it for seconds while the user typed into that text. While a
// Collecting scope is alive on a thread, CodeWriter::literal and commentText give a short stand-in
// for a long piece and keep the piece here, by reference; expanded() writes the program whole,
// and shortened() the parts of a line that the page shows of it.
class LongPieces
{
public:
    static constexpr qsizetype minSize = 64 * 1024;

    LongPieces();

    // While alive, the long pieces of what is generated on this thread go to `into`, which is
    // emptied first; its stand-ins are those of every earlier collection into it.
    class Collecting
    {
    public:
        explicit Collecting(LongPieces &into);
        ~Collecting();
        Collecting(const Collecting &) = delete;
        Collecting &operator=(const Collecting &) = delete;

    private:
        LongPieces *outer;
    };

    bool isEmpty() const { return pieces.isEmpty(); }
    // The same pieces, in the same order: with the same stand-ins, the same program.
    bool operator==(const LongPieces &other) const;

    // The program with every stand-in written out.
    QString expanded(const QString &program) const;
    // A line of the program written out as far as a reader is shown of it: its first `head` and
    // last `tail` characters and how many lie between; nothing when the whole line is no longer.
    struct Shortened
    {
        QString head;
        qsizetype left = 0;
        QString tail;
    };
    std::optional<Shortened> shortened(QStringView line, qsizetype head, qsizetype tail) const;

    // For CodeWriter::literal and commentText: a stand-in, while a collection runs on this thread
    // and the piece is long.
    static std::optional<QString> literal(const QByteArray &bytes, CodeLanguage language);
    static std::optional<QString> comment(const QString &note);
    // Hands over what words of the long pieces collected so far on this thread may be looked for
    // in, part by part: the literals' bytes, a stretch at a time with the end of the one before
    // (so that a word of up to `overlap` characters is found across a cut), and the notes.
    static void searchCollected(const std::function<void(QStringView)> &search, qsizetype overlap = 32);

private:
    struct Piece
    {
        bool isLiteral = true;
        CodeLanguage language = Cpp;
        QByteArray bytes; // a literal's
        QString note; // a comment's
        bool operator==(const Piece &) const = default;
    };
    // A line cut into its plain text and its stand-ins.
    struct Segment
    {
        QStringView text; // plain text; empty for a piece
        const Piece *piece = nullptr;
    };
    QList<Segment> segments(QStringView line) const;
    static qsizetype lengthOf(const Segment &segment);
    static QString headOf(const Segment &segment, qsizetype count);
    static QString tailOf(const Segment &segment, qsizetype count);
    std::optional<QString> add(Piece piece);

    // Random, so that no text the user wrote is taken for a stand-in.
    QString marker;
    QList<Piece> pieces;
};

#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace graph {

// Long texts that models hand over by reference while a project text is written. Put into a
// QJsonObject, a text of megabytes is converted and copied several times, on every save of the
// undo history, that is on every key. While one of these is alive on a thread, value() gives a
// short stand-in for a long text there, which indentedJson writes as the text itself.
class LongStrings
{
public:
    static constexpr qsizetype minLength = 64 * 1024;

    LongStrings();
    ~LongStrings();
    LongStrings(const LongStrings &) = delete;
    LongStrings &operator=(const LongStrings &) = delete;

    // What a model saves for a text: the text itself, or its stand-in while a LongStrings is
    // alive on this thread and the text is long.
    static QJsonValue value(const QString &text);
    // The text a stand-in of this one stands for, or null.
    const QString *text(QStringView standIn) const;

private:
    // A random prefix, so that no text the user wrote is taken for a stand-in.
    QString prefix;
    QList<QString> texts;
    LongStrings *outer;
};

// A project text read with its long strings left in its bytes. Qt's parser copies a long string
// into its document, and again into every QString asked of it, and the undo history reads a text
// of megabytes on every step. shortened() is the text with each long string value replaced by a
// short stand-in; while the reader is alive on its thread, a model restoring a value decodes a
// stand-in once, straight into the QString it keeps (string()).
class LongStringReader
{
public:
    explicit LongStringReader(const QByteArray &text);
    ~LongStringReader();
    LongStringReader(const LongStringReader &) = delete;
    LongStringReader &operator=(const LongStringReader &) = delete;

    // The text with each string value of LongStrings::minLength bytes or more replaced by a
    // stand-in. Keys, and strings in any form that standard JSON does not read plainly (raw
    // control characters, malformed UTF-8, unknown escapes), stay as they are for Qt to judge.
    const QByteArray &shortened() const { return m_shortened; }
    // What a decoded text's capacity is, given its length: room for a text that is edited on.
    using Capacity = qsizetype (*)(qsizetype size);

    // The string `value` holds, a stand-in of the reader alive on this thread decoded.
    static QString string(const QJsonValue &value, Capacity capacity = nullptr);
    // `value` with every stand-in of the reader alive on this thread decoded, however deep in
    // arrays and objects: for values that are kept as they were read.
    static QJsonValue decoded(const QJsonValue &value);
    // Whether a project text written while or after reading holds one of this reader's
    // stand-ins: a value was kept without being decoded.
    bool heldIn(QByteArrayView text) const;
    // The string a stand-in of this reader stands for; nullopt when `standIn` is none.
    std::optional<QString> text(QStringView standIn, Capacity capacity = nullptr) const;
    // Whether the string a stand-in of this reader stands for equals `text`, compared where it
    // is; nullopt when `standIn` is none.
    std::optional<bool> equals(QStringView standIn, QStringView text) const;

private:
    struct Slice
    {
        qsizetype from;
        qsizetype size;
        qsizetype units; // of UTF-16, decoded
    };
    const Slice *slice(QStringView standIn) const;

    QByteArray source;
    QByteArray m_shortened;
    // A stand-in's start as a JSON text writes it.
    QByteArray written;
    QString prefix;
    QList<Slice> slices;
    LongStringReader *outer;
};

// The text with each byte-order mark that opens a string written as the escape \ufeff, which
// Qt's reader reads as the character, where it drops the mark itself; the text itself when no
// string opens with one. Project files written before the writer escaped it hold it as it is.
QByteArray withOpeningMarksEscaped(const QByteArray &text);

// The bytes of QJsonDocument(object).toJson(QJsonDocument::Indented), written in one pass into
// one buffer, with the stand-ins of `strings` written as their texts, except that a string
// opening with U+FEFF has it escaped: Qt's reader would drop it. QJsonDocument copies a string
// several times on its way out and grows its buffer in steps that reach the size at which the
// allocator maps fresh pages for every call.
QByteArray indentedJson(const QJsonObject &object, const LongStrings *strings = nullptr);
// Whether `bytes` are indentedJson(object, strings), compared piece by piece as they would be
// written: checking a text of megabytes makes no copy of it.
bool isIndentedJson(QByteArrayView bytes, const QJsonObject &object, const LongStrings *strings = nullptr);

} // namespace graph

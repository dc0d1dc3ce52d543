#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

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

// The bytes of QJsonDocument(object).toJson(QJsonDocument::Indented), written in one pass into
// one buffer, with the stand-ins of `strings` written as their texts. QJsonDocument copies a
// string several times on its way out and grows its buffer in steps that reach the size at
// which the allocator maps fresh pages for every call.
QByteArray indentedJson(const QJsonObject &object, const LongStrings *strings = nullptr);

} // namespace graph

#pragma once

// Driving a line edit as a user does, and reading what the user sees of it, for the tests of
// the windowed field against a plain QLineEdit.
#include "elements/model/WindowedLineEdit.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <limits>
#include <optional>

// A text whose every stretch differs from every other: position i holds a letter of i.
inline QString numbered(qsizetype length)
{
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = QLatin1Char(char('a' + (i * 7 + i / 26) % 26));
    return text;
}

inline void press(QLineEdit &edit, QKeySequence::StandardKey key)
{
    const QKeySequence sequence(key);
    QTest::keyClick(&edit, sequence[0].key(), sequence[0].keyboardModifiers());
}

// A key that types text, as a keyboard or a compose key sends it: a character outside the BMP
// comes as one event of two QChars.
inline void type(QLineEdit &edit, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&edit, &release);
}

// How an input method hands over a text the user composed, optionally replacing characters
// before the cursor.
inline void commit(QLineEdit &edit, const QString &text, int replaceFrom = 0, int replaceLength = 0)
{
    QInputMethodEvent preedit(text, {});
    QCoreApplication::sendEvent(&edit, &preedit);
    QInputMethodEvent done;
    done.setCommitString(text, replaceFrom, replaceLength);
    QCoreApplication::sendEvent(&edit, &done);
}

inline void focusAway(QLineEdit &edit, Qt::FocusReason out, Qt::FocusReason in)
{
    QFocusEvent away(QEvent::FocusOut, out);
    QCoreApplication::sendEvent(&edit, &away);
    QFocusEvent back(QEvent::FocusIn, in);
    QCoreApplication::sendEvent(&edit, &back);
}

inline void mouse(QLineEdit &edit, QEvent::Type type, const QPoint &at,
                  Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const bool move = type == QEvent::MouseMove;
    const Qt::MouseButtons held
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), edit.mapToGlobal(QPointF(at)), move ? Qt::NoButton : button, held,
                      modifiers);
    QCoreApplication::sendEvent(&edit, &event);
}

inline void click(QLineEdit &edit, const QPoint &at, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(edit, QEvent::MouseButtonPress, at, button, modifiers);
    mouse(edit, QEvent::MouseButtonRelease, at, button, modifiers);
}

// A person's double click: a click, then the second press the system calls a double click.
inline void doubleClick(QLineEdit &edit, const QPoint &at)
{
    click(edit, at);
    mouse(edit, QEvent::MouseButtonDblClick, at);
    mouse(edit, QEvent::MouseButtonRelease, at);
}

inline void tripleClick(QLineEdit &edit, const QPoint &at)
{
    doubleClick(edit, at);
    click(edit, at);
}

// A point in the middle of what the field shows, well inside its stretch.
inline QPoint inside(const QLineEdit &edit)
{
    return QPoint(40, edit.height() / 2);
}

// The part of the whole text the line edit proper holds: the start, in the whole text.
inline qsizetype stretchStart(const QLineEdit &edit)
{
    const auto *windowed = qobject_cast<const WindowedLineEdit *>(&edit);
    return windowed ? windowed->wholeCursorPosition() - edit.cursorPosition() : 0;
}

// Where a press lands on a place of the whole text that the field shows, found on a copy of the
// field so that the field itself is not touched; nothing when no point reaches it (inside a
// cluster, or where both directions of a mixed text meet). Neither field is painted, so neither
// has scrolled its text.
inline std::optional<QPoint> pointAt(QLineEdit &edit, qsizetype position, int y)
{
    const qsizetype local = position - stretchStart(edit);
    if (local < 0 || local > edit.text().size())
        return std::nullopt;
    QLineEdit probe;
    probe.setMaxLength(std::numeric_limits<int>::max());
    probe.setFont(edit.font());
    probe.resize(edit.size());
    probe.setLayoutDirection(edit.layoutDirection());
    probe.setText(edit.text());
    probe.setCursorPosition(int(local));
    const int x = probe.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    for (const int dx : {0, -1, 1, -2, 2, -3, 3}) {
        if (edit.cursorPositionAt(QPoint(x + dx, y)) == local)
            return QPoint(x + dx, y);
    }
    return std::nullopt;
}

// What a user sees of a line edit: its text, cursor and selection, in the whole text.
struct Seen
{
    QString text;
    qsizetype cursor;
    qsizetype anchor;
    bool operator==(const Seen &) const = default;
};

inline Seen seen(const QLineEdit &edit)
{
    if (const auto *windowed = qobject_cast<const WindowedLineEdit *>(&edit))
        return {windowed->wholeText(), windowed->wholeCursorPosition(), windowed->wholeAnchorPosition()};
    const qsizetype cursor = edit.cursorPosition();
    qsizetype anchor = cursor;
    if (edit.hasSelectedText())
        anchor = cursor == edit.selectionStart() ? edit.selectionEnd() : edit.selectionStart();
    return {edit.text(), cursor, anchor};
}

inline QString describe(const Seen &state)
{
    return QStringLiteral("%1 characters, cursor %2, anchor %3")
        .arg(state.text.size())
        .arg(state.cursor)
        .arg(state.anchor);
}

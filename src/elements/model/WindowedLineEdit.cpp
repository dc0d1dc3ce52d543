#include "WindowedLineEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <limits>

namespace {

bool matchesAny(QKeyEvent *event, std::initializer_list<QKeySequence::StandardKey> keys)
{
    return std::any_of(keys.begin(), keys.end(), [event](auto key) { return event->matches(key); });
}

// Whether Left or Right with a selection drops it at its start or end, as QLineEdit does on
// most platforms, rather than moving on from the cursor, as it does with Windows keys. Asked
// of a QLineEdit once: Qt does not tell.
bool arrowsDropSelection()
{
    static const bool drops = [] {
        QLineEdit probe;
        probe.setText(QStringLiteral("abcd"));
        probe.setSelection(1, 1);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(&probe, &right);
        return probe.cursorPosition() == 2;
    }();
    return drops;
}

// Whether the character at i goes with the one before it, so that a stretch must not start
// there: the second half of a surrogate pair, a combining mark, or a joined emoji.
bool continuesCluster(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isLowSurrogate() || text.at(i - 1) == QChar(0x200D) || c == QChar(0x200D))
        return true;
    char32_t code = c.unicode();
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        code = QChar::surrogateToUcs4(c, text.at(i + 1));
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return code >= 0x1F3FB && code <= 0x1F3FF; // skin tones
    }
}

} // namespace

WindowedLineEdit::WindowedLineEdit(QWidget *parent)
    : WindowedLineEdit(windowedFrom, stretchLength, parent)
{ }

WindowedLineEdit::WindowedLineEdit(qsizetype from, qsizetype length, QWidget *parent)
    : QLineEdit(parent)
    , threshold(from)
    , stretchSize(length)
    , margin(std::max<qsizetype>(length / 8, 8))
{
    // Qt's default cuts at 32767 characters.
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) { edited = text; });
    connect(this, &QLineEdit::textChanged, this, &WindowedLineEdit::shownTextChanged);
    connect(this, &QLineEdit::selectionChanged, this, &WindowedLineEdit::shownSelectionChanged);
    connect(this, &QLineEdit::cursorPositionChanged, this, &WindowedLineEdit::shownSelectionChanged);
}

QString WindowedLineEdit::wholeText() const
{
    return windowed ? whole : text();
}

void WindowedLineEdit::setWholeText(QString text)
{
    if (text == wholeText())
        return;
    if (text.size() > threshold && text.isDetached() && text.capacity() >= roomToType(text.size())) {
        const qsizetype cursor = text.size();
        takeWhole(std::move(text), cursor);
        return;
    }
    replaceWhole(0, wholeText().size(), text);
}

qsizetype WindowedLineEdit::wholeCursorPosition() const
{
    return offset + cursorPosition();
}

qsizetype WindowedLineEdit::wholeAnchorPosition() const
{
    return wideAnchor ? *wideAnchor : offset + localAnchor();
}

qsizetype WindowedLineEdit::localAnchor() const
{
    if (!hasSelectedText())
        return cursorPosition();
    return cursorPosition() == selectionStart() ? selectionEnd() : selectionStart();
}

void WindowedLineEdit::shownSelectionChanged()
{
    if (showing || !wideAnchor)
        return;
    const qsizetype edge = *wideAnchor < offset ? 0 : shownLength;
    if (hasSelectedText() && localAnchor() == edge)
        wideCursor = cursorPosition();
    else
        wideAnchor.reset();
}

void WindowedLineEdit::shownTextChanged(const QString &shown)
{
    const bool byUser = edited && *edited == shown;
    edited.reset();
    if (showing)
        return;
    if (windowed) {
        if (byUser) {
            Q_EMIT wholeTextAboutToChange();
            const qsizetype needed = whole.size() - shownLength + shown.size();
            if (whole.capacity() < needed)
                whole.reserve(roomToType(needed));
        }
        // What the line edit kept of the stretch beside its selection.
        const qsizetype kept = wideAnchor && *wideAnchor < offset ? shownLength - wideCursor : wideCursor;
        if (byUser && wideAnchor && kept <= shown.size()) {
            // The line edit replaced its selection, from the end of the stretch to the cursor;
            // in the whole text, that selection ran on to the wide anchor.
            const qsizetype anchor = *wideAnchor;
            if (anchor < offset) {
                const QString put = shown.first(shown.size() - kept);
                whole.replace(anchor, offset + wideCursor - anchor, put);
                offset = anchor;
            } else {
                const QString put = shown.sliced(wideCursor);
                whole.replace(offset + wideCursor, anchor - offset - wideCursor, put);
            }
        } else if (byUser) {
            whole.replace(offset, shownLength, shown);
        } else {
            whole = shown;
            offset = 0;
        }
        shownLength = shown.size();
    }
    wideAnchor.reset();
    if (shown.size() > threshold || windowed)
        stretchLater();
    Q_EMIT wholeTextChanged();
}

void WindowedLineEdit::stretchLater()
{
    if (stretchPending)
        return;
    stretchPending = true;
    QTimer::singleShot(0, this, [this] {
        stretchPending = false;
        followCursor();
    });
}

void WindowedLineEdit::replaceWhole(qsizetype from, qsizetype length, const QString &with)
{
    const QString old = wholeText();
    // As QString::replace takes them: clamped to the text.
    from = std::clamp<qsizetype>(from, 0, old.size());
    length = std::clamp<qsizetype>(length, 0, old.size() - from);
    const qsizetype size = old.size() - length + with.size();
    QString text;
    text.reserve(size > threshold ? roomToType(size) : size);
    text.append(QStringView(old).first(from));
    text.append(with);
    text.append(QStringView(old).sliced(from + length));
    takeWhole(std::move(text), from + with.size());
}

void WindowedLineEdit::takeWhole(QString text, qsizetype cursor)
{
    wideAnchor.reset();
    if (text.size() <= threshold) {
        windowed = false;
        whole.clear();
        offset = 0;
        shownLength = text.size();
        showing = true;
        const auto done = qScopeGuard([this] { showing = false; });
        setText(text);
        setCursorPosition(int(cursor));
    } else {
        whole = std::move(text);
        windowed = true;
        showStretch(cursor, cursor);
    }
    Q_EMIT wholeTextChanged();
}

void WindowedLineEdit::showStretch(qsizetype cursor, qsizetype anchor, std::optional<qsizetype> start,
                                   qsizetype length)
{
    const qsizetype size = whole.size();
    if (length <= 0)
        length = stretchSize;
    qsizetype from = std::clamp<qsizetype>(start.value_or(cursor - length / 2), 0,
                                           std::max<qsizetype>(0, size - length));
    // A stretch never starts inside a character or a cluster: Qt would step through it.
    const qsizetype unsnapped = from;
    while (from > 0 && unsnapped - from < 32 && continuesCluster(whole, from))
        --from;
    offset = from;
    shownLength = std::min(length + (unsnapped - from), size - offset);
    showing = true;
    const auto done = qScopeGuard([this] { showing = false; });
    setText(whole.mid(offset, shownLength));
    const qsizetype c = std::clamp<qsizetype>(cursor - offset, 0, shownLength);
    qsizetype a = anchor - offset;
    wideAnchor.reset();
    if (anchor < offset || anchor > offset + shownLength) {
        wideAnchor = anchor;
        a = anchor < offset ? 0 : shownLength;
    }
    if (a == c)
        setCursorPosition(int(c));
    else
        setSelection(int(a), int(c - a));
    wideCursor = c;
}

void WindowedLineEdit::followCursor()
{
    // A new stretch would end the input method's composing.
    if (composing)
        return;
    if (!windowed) {
        if (text().size() > threshold) {
            const qsizetype cursor = cursorPosition();
            const qsizetype anchor = localAnchor();
            whole = text();
            windowed = true;
            offset = 0;
            shownLength = whole.size();
            showStretch(cursor, anchor);
        }
        return;
    }
    const qsizetype cursor = wholeCursorPosition();
    const qsizetype anchor = wholeAnchorPosition();
    if (whole.size() <= threshold / 2) {
        windowed = false;
        wideAnchor.reset();
        const QString text = std::exchange(whole, QString());
        offset = 0;
        shownLength = text.size();
        showing = true;
        const auto done = qScopeGuard([this] { showing = false; });
        setText(text);
        if (anchor == cursor)
            setCursorPosition(int(cursor));
        else
            setSelection(int(anchor), int(cursor - anchor));
        return;
    }
    const qsizetype local = cursorPosition();
    const bool nearStart = offset > 0 && local < margin;
    const bool nearEnd = offset + shownLength < whole.size() && local > shownLength - margin;
    const bool tooShort = shownLength < stretchSize / 2 && shownLength < whole.size();
    if (nearStart || nearEnd || tooShort || shownLength > 2 * stretchSize)
        showStretch(cursor, anchor);
}

void WindowedLineEdit::selectWide(qsizetype anchor, qsizetype cursor)
{
    showStretch(cursor, anchor);
}

void WindowedLineEdit::selectInStretch(qsizetype anchor, qsizetype cursor)
{
    if (cursor >= offset && cursor <= offset + shownLength)
        showStretch(cursor, anchor, offset, shownLength);
    else
        selectWide(anchor, cursor);
}

std::pair<qsizetype, qsizetype> WindowedLineEdit::selection() const
{
    if (wideAnchor)
        return std::minmax(*wideAnchor, wholeCursorPosition());
    // As the line edit holds it, which an input method may leave apart from the cursor.
    if (!hasSelectedText())
        return {wholeCursorPosition(), wholeCursorPosition()};
    return {offset + selectionStart(), offset + selectionEnd()};
}

void WindowedLineEdit::copySelection(QClipboard::Mode mode)
{
    // As QLineEdit, which copies nothing it does not show as typed.
    const auto [from, to] = selection();
    if (to > from && echoMode() == QLineEdit::Normal)
        QGuiApplication::clipboard()->setText(wholeText().mid(from, to - from), mode);
}

void WindowedLineEdit::removeSelection()
{
    const auto [from, to] = selection();
    if (to > from)
        replaceWhole(from, to - from, QString());
}

void WindowedLineEdit::pasteOverSelection()
{
    const QString clip = QGuiApplication::clipboard()->text();
    const auto [from, to] = selection();
    if (!clip.isEmpty() || to > from)
        replaceWhole(from, to - from, clip);
}

void WindowedLineEdit::stepInWhole(bool forward, bool mark, const std::function<void()> &step)
{
    const qsizetype cursor = wholeCursorPosition();
    const qsizetype anchor = mark ? wholeAnchorPosition() : cursor;
    for (qsizetype length = stretchSize;; length *= 2) {
        step();
        const qsizetype local = cursorPosition();
        const bool cut = forward ? local == shownLength && offset + shownLength < whole.size()
                                 : local == 0 && offset > 0;
        if (!cut)
            return;
        // The step stopped where the stretch ends, which need not end a word or a cluster:
        // again, in a longer stretch that reaches further that way.
        showStretch(cursor, anchor, forward ? cursor - margin : cursor + margin - length, length);
    }
}

void WindowedLineEdit::wordStep(bool forward, bool mark)
{
    stepInWhole(forward, mark,
                [this, forward, mark] { forward ? cursorWordForward(mark) : cursorWordBackward(mark); });
}

bool WindowedLineEdit::moveByCharacter(QKeyEvent *event)
{
    const bool move = matchesAny(event, {QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar});
    const bool mark = matchesAny(event, {QKeySequence::SelectNextChar, QKeySequence::SelectPreviousChar});
    if ((!move && !mark) || cursorMoveStyle() == Qt::VisualMoveStyle)
        return false;
    const bool next
        = event->matches(QKeySequence::MoveToNextChar) || event->matches(QKeySequence::SelectNextChar);
    if (move && hasSelectedText() && arrowsDropSelection()) {
        const auto [from, to] = selection();
        selectWide(next ? to : from, next ? to : from);
        return true;
    }
    // Which way is forward follows the whole text, not the stretch.
    const bool forward = next == !whole.isRightToLeft();
    stepInWhole(forward, mark, [this, forward, mark] { cursorForward(mark, forward ? 1 : -1); });
    return true;
}

bool WindowedLineEdit::moveByWord(QKeyEvent *event)
{
    const bool move = matchesAny(event, {QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord});
    const bool mark = matchesAny(event, {QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord});
    if (!move && !mark)
        return false;
    const bool next
        = event->matches(QKeySequence::MoveToNextWord) || event->matches(QKeySequence::SelectNextWord);
    const bool forward = next == !whole.isRightToLeft();
    if (echoMode() != QLineEdit::Normal) {
        const qsizetype target = forward ? whole.size() : 0;
        selectWide(mark ? wholeAnchorPosition() : target, target);
    } else {
        wordStep(forward, mark);
    }
    return true;
}

bool WindowedLineEdit::actWindowed(QKeyEvent *event)
{
    // In the order QLineEdit asks, for keys that match more than one.
    if (matchesAny(event, {QKeySequence::Undo, QKeySequence::Redo}))
        return false;
    if (event->matches(QKeySequence::SelectAll)) {
        selectWide(0, whole.size());
        return true;
    }
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            pasteOverSelection();
        return true;
    }
    if (event->matches(QKeySequence::Cut)) {
        if (!isReadOnly() && hasSelectedText()) {
            copySelection();
            removeSelection();
        }
        return true;
    }
    if (event->matches(QKeySequence::DeleteEndOfLine)) {
        if (!isReadOnly()) {
            selectWide(wholeCursorPosition(), whole.size());
            copySelection();
            removeSelection();
        }
        return true;
    }
    const bool toStart
        = matchesAny(event, {QKeySequence::MoveToStartOfLine, QKeySequence::MoveToStartOfBlock});
    const bool toEnd = matchesAny(event, {QKeySequence::MoveToEndOfLine, QKeySequence::MoveToEndOfBlock});
    const bool markStart
        = matchesAny(event, {QKeySequence::SelectStartOfLine, QKeySequence::SelectStartOfBlock});
    const bool markEnd = matchesAny(event, {QKeySequence::SelectEndOfLine, QKeySequence::SelectEndOfBlock});
    if (toStart || toEnd || markStart || markEnd) {
        const qsizetype target = toStart || markStart ? 0 : whole.size();
        selectWide(markStart || markEnd ? wholeAnchorPosition() : target, target);
        return true;
    }
    if (moveByCharacter(event) || moveByWord(event))
        return true;
    const bool wordEnd = event->matches(QKeySequence::DeleteEndOfWord);
    if (wordEnd || event->matches(QKeySequence::DeleteStartOfWord)) {
        if (!isReadOnly()) {
            if (!hasSelectedText())
                wordStep(wordEnd, true);
            removeSelection();
        }
        return true;
    }
    if (event->matches(QKeySequence::DeleteCompleteLine)) {
        if (!isReadOnly()) {
            selectWide(0, whole.size());
            copySelection();
            removeSelection();
        }
        return true;
    }
    return false;
}

void WindowedLineEdit::keyPressEvent(QKeyEvent *event)
{
    // Keys and clicks reach the field only once the input method lets go.
    composing = false;
    // Pressing Ctrl on the way to Ctrl+C keeps the selection.
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        QLineEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    if (windowed && actWindowed(event)) {
        event->accept();
        if (QGuiApplication::clipboard()->supportsSelection())
            copySelection(QClipboard::Selection);
        followCursor();
        return;
    }
    // A paste that makes the text long never passes through the line edit whole.
    if (!windowed && event->matches(QKeySequence::Paste) && !isReadOnly()) {
        const qsizetype kept = text().size() - selectedText().size();
        if (kept + QGuiApplication::clipboard()->text().size() > threshold) {
            pasteOverSelection();
            followCursor();
            return;
        }
    }
    // Typing, Backspace and Delete replace a wide selection through the line edit proper.
    QLineEdit::keyPressEvent(event);
    followCursor();
}

void WindowedLineEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Text from an input method replaces the selection first, and a replacement around the
    // cursor must find the text before the selection where it was.
    const bool input = !event->commitString().isEmpty() || !event->preeditString().isEmpty()
        || event->replacementLength() > 0;
    if (wideAnchor && input && !isReadOnly())
        removeSelection();
    QLineEdit::inputMethodEvent(event);
    composing = !event->preeditString().isEmpty();
    followCursor();
}

void WindowedLineEdit::focusInEvent(QFocusEvent *event)
{
    const bool selected = hasSelectedText();
    QLineEdit::focusInEvent(event);
    // Tabbing in selects all of the text.
    if (windowed && !selected && hasSelectedText())
        selectWide(0, whole.size());
    followCursor();
}

void WindowedLineEdit::focusOutEvent(QFocusEvent *event)
{
    // Leaving commits what an input method composed; the line edit drops the selection unless
    // a menu or another window takes the focus, and with it the wide anchor goes.
    QLineEdit::focusOutEvent(event);
    composing = false;
}

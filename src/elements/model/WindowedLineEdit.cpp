#include "WindowedLineEdit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// How near an end of the stretch the cursor comes before the stretch moves.
constexpr qsizetype stretchMargin = 1000;

bool movesToStart(QKeyEvent *event)
{
    return event->matches(QKeySequence::MoveToStartOfLine) || event->matches(QKeySequence::MoveToStartOfBlock)
        || event->matches(QKeySequence::MoveToStartOfDocument);
}

bool selectsToStart(QKeyEvent *event)
{
    return event->matches(QKeySequence::SelectStartOfLine) || event->matches(QKeySequence::SelectStartOfBlock)
        || event->matches(QKeySequence::SelectStartOfDocument);
}

bool movesToEnd(QKeyEvent *event)
{
    return event->matches(QKeySequence::MoveToEndOfLine) || event->matches(QKeySequence::MoveToEndOfBlock)
        || event->matches(QKeySequence::MoveToEndOfDocument);
}

bool selectsToEnd(QKeyEvent *event)
{
    return event->matches(QKeySequence::SelectEndOfLine) || event->matches(QKeySequence::SelectEndOfBlock)
        || event->matches(QKeySequence::SelectEndOfDocument);
}

} // namespace

WindowedLineEdit::WindowedLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // Qt's default cuts at 32767 characters.
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) { edited = text; });
    connect(this, &QLineEdit::textChanged, this, &WindowedLineEdit::shownTextChanged);
}

QString WindowedLineEdit::wholeText() const
{
    return windowed ? whole : text();
}

void WindowedLineEdit::setWholeText(const QString &text)
{
    if (text == wholeText())
        return;
    replaceWhole(0, wholeText().size(), text);
}

void WindowedLineEdit::shownTextChanged(const QString &shown)
{
    const bool byUser = edited && *edited == shown;
    edited.reset();
    if (showing)
        return;
    wide.reset();
    if (windowed) {
        if (byUser) {
            whole.replace(offset, shownLength, shown);
        } else {
            whole = shown;
            offset = 0;
        }
        shownLength = shown.size();
    }
    if (shown.size() > windowedFrom && (!windowed || shownLength > 2 * stretchLength))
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
    QString text = wholeText();
    text.replace(from, length, with);
    const qsizetype cursor = from + with.size();
    wide.reset();
    if (text.size() <= windowedFrom) {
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

void WindowedLineEdit::showStretch(qsizetype cursor, qsizetype anchor)
{
    const qsizetype size = whole.size();
    offset
        = std::clamp<qsizetype>(cursor - stretchLength / 2, 0, std::max<qsizetype>(0, size - stretchLength));
    shownLength = std::min(stretchLength, size - offset);
    showing = true;
    const auto done = qScopeGuard([this] { showing = false; });
    setText(whole.mid(offset, shownLength));
    const int c = int(std::clamp<qsizetype>(cursor - offset, 0, shownLength));
    const int a = int(std::clamp<qsizetype>(anchor - offset, 0, shownLength));
    if (a == c)
        setCursorPosition(c);
    else
        setSelection(a, c - a);
}

qsizetype WindowedLineEdit::anchorPosition() const
{
    if (!hasSelectedText())
        return cursorPosition();
    return cursorPosition() == selectionStart() ? selectionEnd() : selectionStart();
}

void WindowedLineEdit::followCursor()
{
    const qsizetype cursor = offset + cursorPosition();
    const qsizetype anchor = offset + anchorPosition();
    if (!windowed) {
        if (text().size() > windowedFrom) {
            whole = text();
            windowed = true;
            showStretch(cursor, anchor);
        }
        return;
    }
    if (whole.size() <= windowedFrom / 2) {
        windowed = false;
        wide.reset();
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
    const bool nearStart = offset > 0 && local < stretchMargin;
    const bool nearEnd = offset + shownLength < whole.size() && local > shownLength - stretchMargin;
    if (nearStart || nearEnd || shownLength > 2 * stretchLength)
        showStretch(cursor, anchor);
}

void WindowedLineEdit::selectWide(qsizetype anchor, qsizetype cursor)
{
    wide.reset();
    showStretch(cursor, anchor);
    if (std::min(anchor, cursor) < offset || std::max(anchor, cursor) > offset + shownLength)
        wide = std::pair {anchor, cursor};
}

std::pair<qsizetype, qsizetype> WindowedLineEdit::selection() const
{
    if (wide)
        return std::minmax(wide->first, wide->second);
    if (!hasSelectedText())
        return {offset + cursorPosition(), offset + cursorPosition()};
    return {offset + selectionStart(), offset + selectionEnd()};
}

void WindowedLineEdit::copySelection()
{
    // As QLineEdit, which copies nothing it does not show as typed.
    const auto [from, to] = selection();
    if (to > from && echoMode() == QLineEdit::Normal)
        QGuiApplication::clipboard()->setText(wholeText().mid(from, to - from));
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

bool WindowedLineEdit::actOnWideSelection(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    if (isReadOnly())
        return false;
    if (event->matches(QKeySequence::Cut)) {
        copySelection();
        removeSelection();
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteOverSelection();
        return true;
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        removeSelection();
        return true;
    }
    const QString typed = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && !typed.isEmpty() && typed.front().isPrint()) {
        const auto [from, to] = selection();
        replaceWhole(from, to - from, typed);
        return true;
    }
    return false;
}

void WindowedLineEdit::keyPressEvent(QKeyEvent *event)
{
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
    if (wide && actOnWideSelection(event))
        return;
    if (windowed && event->matches(QKeySequence::SelectAll)) {
        selectWide(0, whole.size());
        return;
    }
    if (windowed
        && (movesToStart(event) || selectsToStart(event) || movesToEnd(event) || selectsToEnd(event))) {
        const qsizetype target = movesToStart(event) || selectsToStart(event) ? 0 : whole.size();
        if (selectsToStart(event) || selectsToEnd(event))
            selectWide(wide ? wide->first : offset + anchorPosition(), target);
        else
            selectWide(target, target);
        return;
    }
    // A paste that makes the text long never passes through the line edit whole.
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        const qsizetype kept = text().size() - selectedText().size();
        if (windowed || kept + QGuiApplication::clipboard()->text().size() > windowedFrom) {
            pasteOverSelection();
            return;
        }
    }
    wide.reset();
    QLineEdit::keyPressEvent(event);
    followCursor();
}

void WindowedLineEdit::mousePressEvent(QMouseEvent *event)
{
    wide.reset();
    QLineEdit::mousePressEvent(event);
}

void WindowedLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    followCursor();
}

void WindowedLineEdit::inputMethodEvent(QInputMethodEvent *event)
{
    QLineEdit::inputMethodEvent(event);
    followCursor();
}

void WindowedLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    if (!windowed) {
        QLineEdit::contextMenuEvent(event);
        return;
    }
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The standard entries act on the line edit proper; these act on the selection in the
    // whole text.
    const auto reroute = [menu, this](const QString &name, auto act) {
        if (auto *action = menu->findChild<QAction *>(name)) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, act);
        }
    };
    reroute(QStringLiteral("select-all"), [this] { selectWide(0, whole.size()); });
    reroute(QStringLiteral("edit-copy"), [this] { copySelection(); });
    reroute(QStringLiteral("edit-paste"), [this] { pasteOverSelection(); });
    reroute(QStringLiteral("edit-cut"), [this] {
        copySelection();
        removeSelection();
    });
    reroute(QStringLiteral("edit-delete"), [this] { removeSelection(); });
    menu->popup(event->globalPos());
}

#include "WindowedLineEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTextLayout>
#include <QTimerEvent>

#include <algorithm>

// The mouse and the context menu of the windowed field: each acts on the whole text, as it would
// in a QLineEdit holding it.

void WindowedLineEdit::mousePressEvent(QMouseEvent *event)
{
    composing = false;
    pressedAt = event->position().toPoint();
    const bool acts = event->button() != Qt::RightButton;
    const bool triple = acts && tripleClickTimer.isActive()
        && (pressedAt - tripleClickAt).manhattanLength() < QApplication::startDragDistance();
    const bool mark = acts && !triple && event->modifiers().testFlag(Qt::ShiftModifier);
    const qsizetype anchor = wholeAnchorPosition();
    QLineEdit::mousePressEvent(event);
    if (!windowed)
        return;
    // The line edit selected all of its stretch, or extended the selection from the end of
    // the stretch when the anchor lies past it.
    if (triple)
        selectWide(0, whole.size());
    else if (mark && wholeAnchorPosition() != anchor)
        selectInStretch(anchor, wholeCursorPosition());
}

void WindowedLineEdit::mouseMoveEvent(QMouseEvent *event)
{
    const qsizetype anchor = wholeAnchorPosition();
    QLineEdit::mouseMoveEvent(event);
    if (!windowed || !event->buttons().testFlag(Qt::LeftButton))
        return;
    // A drag far enough below or above the press selects to the end or the start, as the
    // line edit does of its stretch.
    const int quick = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
    const int y = event->position().toPoint().y();
    const bool below = quick > 0 && y > pressedAt.y() + quick;
    const bool above = quick > 0 && y + quick < pressedAt.y();
    if (below || above) {
        const bool toEnd = below == (layoutDirection() == Qt::LeftToRight);
        selectWide(anchor, toEnd ? whole.size() : 0);
        return;
    }
    const qsizetype cursor = wholeCursorPosition();
    // Dragged past an end of the stretch: the stretch goes on that way, so that the next move
    // reaches further.
    const bool atAnEnd = (cursorPosition() == 0 && offset > 0)
        || (cursorPosition() == shownLength && offset + shownLength < whole.size());
    if (atAnEnd)
        selectWide(anchor, cursor);
    else if (wholeAnchorPosition() != anchor)
        selectInStretch(anchor, cursor);
}

void WindowedLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button's paste never passes a long text through the line edit whole.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()
        && !isReadOnly()) {
        const qsizetype kept = text().size() - selectedText().size();
        if (windowed || kept + QGuiApplication::clipboard()->text(QClipboard::Selection).size() > threshold) {
            pasteSelectionClipboard();
            followCursor();
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(event);
    if (wideAnchor && QGuiApplication::clipboard()->supportsSelection())
        copySelection(QClipboard::Selection);
    // The stretch stays: moved now, it would put other text under the pointer for the second
    // click of a double click. Keys move it when they need to.
}

void WindowedLineEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    const qsizetype position = offset + cursorPositionAt(event->position().toPoint());
    QLineEdit::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    tripleClickTimer.start(QApplication::doubleClickInterval(), this);
    tripleClickAt = event->position().toPoint();
    if (!windowed)
        return;
    // The line edit selected the word in its stretch, which may cut it. Hidden text is one word.
    if (echoMode() != QLineEdit::Normal) {
        selectWide(0, whole.size());
        return;
    }
    const auto [from, to] = wordAt(position);
    selectInStretch(from, to);
}

void WindowedLineEdit::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == tripleClickTimer.timerId())
        tripleClickTimer.stop();
    QLineEdit::timerEvent(event);
}

void WindowedLineEdit::pasteSelectionClipboard()
{
    // As QLineEdit: the selection goes, and the text goes in at the cursor.
    deselect();
    wideAnchor.reset();
    const QString clip = QGuiApplication::clipboard()->text(QClipboard::Selection);
    if (!clip.isEmpty())
        replaceWhole(wholeCursorPosition(), 0, clip);
}

std::pair<qsizetype, qsizetype> WindowedLineEdit::wordAt(qsizetype position) const
{
    // Asked of a text layout as QLineEdit asks its own, over the text around the place, which
    // grows until the word ends inside it: a word may be longer than any stretch. A run of ASCII
    // letters, digits and underscores holds no word boundary, so of a long one only its ends are
    // laid out: a word of megabytes of hex digits costs no more than a short one.
    const auto unbroken = [](QChar c) { return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_'); };
    constexpr qsizetype kept = 64; // of a long run, what is laid out at either end
    constexpr qsizetype nearEdge = 4; // a cut cluster may read as a break next to it
    qsizetype runFrom = position;
    qsizetype runTo = position;
    while (runFrom > 0 && unbroken(whole.at(runFrom - 1)))
        --runFrom;
    while (runTo < whole.size() && unbroken(whole.at(runTo)))
        ++runTo;
    const qsizetype cutAt = runFrom + kept;
    const qsizetype cut = runTo - runFrom > 4 * kept ? runTo - runFrom - 2 * kept : 0;
    for (qsizetype reach = 256;; reach *= 2) {
        const qsizetype from = std::max<qsizetype>(0, runFrom - reach);
        const qsizetype to = std::min(whole.size(), runTo + reach);
        const qsizetype junction = cutAt - from; // where the left-out middle was, in the layout
        const QString laidOut = cut ? whole.mid(from, junction) + whole.mid(cutAt + cut, to - cutAt - cut)
                                    : whole.mid(from, to - from);
        const auto inWhole = [&](qsizetype at) { return from + at + (cut && at > junction ? cut : 0); };
        const int size = int(laidOut.size());
        const int at = int(cut && position >= cutAt + cut ? position - from - cut
                               : cut && position > cutAt  ? junction
                                                          : position - from);
        QTextLayout layout(laidOut, font());
        const int start = layout.previousCursorPosition(std::min(at + 1, size), QTextLayout::SkipWords);
        int end = layout.nextCursorPosition(start, QTextLayout::SkipWords);
        const bool cutBefore = from > 0 && start < nearEdge;
        const bool cutAfter = to < whole.size() && end > size - nearEdge;
        if (cutBefore || cutAfter)
            continue;
        while (end > at && laidOut.at(end - 1).isSpace())
            --end;
        return {inWhole(start), inWhole(end)};
    }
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
    // Offered as QLineEdit offers them, for the selection in the whole text.
    const auto [from, to] = selection();
    const bool selected = to > from;
    const bool shown = echoMode() == QLineEdit::Normal;
    const auto enable = [menu](const QString &name, bool enabled) {
        if (auto *action = menu->findChild<QAction *>(name))
            action->setEnabled(enabled);
    };
    enable(QStringLiteral("edit-cut"), !isReadOnly() && selected && shown);
    enable(QStringLiteral("edit-copy"), selected && shown);
    enable(QStringLiteral("edit-delete"), !isReadOnly() && !whole.isEmpty() && selected);
    enable(QStringLiteral("select-all"), !whole.isEmpty() && !(from == 0 && to == whole.size()));
    menu->popup(event->globalPos());
}

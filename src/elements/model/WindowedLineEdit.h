#pragma once

#include <QBasicTimer>
#include <QClipboard>
#include <QLineEdit>
#include <QPoint>

#include <functional>
#include <optional>

// A line edit for texts of any length. Qt lays out and draws the whole text of a line edit at
// every change and every paint, which takes seconds for a text of megabytes. Beyond a length,
// this one keeps the text aside and holds only a stretch of it around the cursor in the line
// edit proper, moving the stretch as the cursor nears its ends. To the user it is a QLineEdit
// of the whole text: keys, the mouse (clicks, double and triple clicks, drags past an end of the
// stretch, the middle button's paste, the context menu), focus, the clipboard and input methods
// act on the whole text, and a selection may reach past the stretch. Only the field's own undo
// reaches no further back than the last move of the stretch (in the program, undo is the
// project's).
// Setting or clearing the text through QLineEdit replaces the whole text, as it would in a
// QLineEdit.
class WindowedLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    // Texts longer than this are held in stretches of about stretchLength characters.
    static constexpr qsizetype windowedFrom = 20000;
    static constexpr qsizetype stretchLength = 8000;

    explicit WindowedLineEdit(QWidget *parent = nullptr);
    // With other lengths than the usual ones, so that a test crosses the ends of stretches often.
    WindowedLineEdit(qsizetype windowedFrom, qsizetype stretchLength, QWidget *parent = nullptr);

    // The capacity a long text is held with: a text that grows by a character each key would
    // otherwise move its megabytes whenever the allocator cannot extend it where it stands.
    static qsizetype roomToType(qsizetype size) { return size + size / 16; }

    QString wholeText() const;
    // Replaces the whole text and puts the cursor at its end, as QLineEdit::setText does. A long
    // text that is no one else's and has roomToType is taken as it is, without a copy.
    void setWholeText(QString text);
    bool isWindowed() const { return windowed; }
    // Where the cursor and the anchor of the selection stand in the whole text.
    qsizetype wholeCursorPosition() const;
    qsizetype wholeAnchorPosition() const;

Q_SIGNALS:
    // The whole text changed; a move of the stretch is no change.
    void wholeTextChanged();
    // The whole text is about to change where it is held: whoever keeps a copy of it (shared,
    // as QString copies are) lets go now, or the edit copies megabytes for one key.
    void wholeTextAboutToChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void shownTextChanged(const QString &shown);
    void shownSelectionChanged();
    // Replaces part of the whole text, leaving the cursor after what was put in.
    void replaceWhole(qsizetype from, qsizetype length, const QString &with);
    // Holds `text` as the whole text, the cursor at `cursor`.
    void takeWhole(QString text, qsizetype cursor);
    // Shows the stretch around the cursor, or the one from start of the given length.
    void showStretch(qsizetype cursor, qsizetype anchor, std::optional<qsizetype> start = std::nullopt,
                     qsizetype length = 0);
    // Moves the stretch when the cursor nears one of its ends, and holds the text whole again
    // once it is short.
    void followCursor();
    qsizetype localAnchor() const;
    // Selects from the anchor to the cursor, both in the whole text.
    void selectWide(qsizetype anchor, qsizetype cursor);
    // The same, keeping the stretch where it is when the cursor lies in it, so that the text
    // under the mouse stays put.
    void selectInStretch(qsizetype anchor, qsizetype cursor);
    // The word a double click at this place of the whole text selects, as QLineEdit finds it.
    std::pair<qsizetype, qsizetype> wordAt(qsizetype position) const;
    void pasteSelectionClipboard();
    bool actWindowed(QKeyEvent *event);
    bool moveByCharacter(QKeyEvent *event);
    bool moveByWord(QKeyEvent *event);
    // Takes a step of the cursor as the line edit would in the whole text.
    void stepInWhole(bool forward, bool mark, const std::function<void()> &step);
    void wordStep(bool forward, bool mark);
    // The selection in the whole text, from its start to its end.
    std::pair<qsizetype, qsizetype> selection() const;
    void copySelection(QClipboard::Mode mode = QClipboard::Clipboard);
    void removeSelection();
    void pasteOverSelection();
    void stretchLater();

    qsizetype threshold; // windowed beyond this length
    qsizetype stretchSize;
    qsizetype margin; // how near an end of the stretch the cursor comes before the stretch moves
    QString whole; // while windowed
    qsizetype offset = 0; // where the stretch starts in the whole text
    qsizetype shownLength = 0; // the stretch's length in the whole text
    bool windowed = false;
    bool showing = false; // the line edit proper gets a new stretch: no edit
    // The text of the user's last edit, which Qt announces just before the change: a change
    // that no edit announced came through setText or clear and replaces the whole text.
    std::optional<QString> edited;
    bool stretchPending = false;
    bool composing = false; // an input method shows text not yet committed
    // The anchor of a selection that reaches past the stretch, in the whole text. The line
    // edit proper then selects from the end of the stretch on that side to the cursor; once it
    // selects anything else (a click, a focus change, an edit), the wide anchor is gone.
    std::optional<qsizetype> wideAnchor;
    qsizetype wideCursor = 0; // in the stretch, as it stood before the line edit's last change
    // The mouse as QLineEdit tracks it, which it does not tell: a press near a double click
    // while this runs is a triple click, and a drag far enough below or above the press selects
    // to an end.
    QBasicTimer tripleClickTimer;
    QPoint tripleClickAt;
    QPoint pressedAt;
};

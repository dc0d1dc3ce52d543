#pragma once

#include <QLineEdit>

#include <optional>
#include <utility>

// A line edit for texts of any length. Qt lays out and draws the whole text of a line edit at
// every change and every paint, which takes seconds for a text of megabytes. Beyond a length,
// this one keeps the text aside and holds only a stretch of it around the cursor in the line
// edit proper, moving the stretch as the cursor nears its ends. Home and End reach the ends of
// the whole text; a selection made with Select All or with Shift and Home or End may reach past
// the stretch, and Copy, Cut, Paste, Delete and typing act on all of it, as the clear button
// acts on the whole text. Any other selection reaches no further than the stretch, and undo no
// further back than the last move of the stretch. Setting or clearing the text through
// QLineEdit replaces the whole text, as it would in a QLineEdit.
class WindowedLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    // Texts longer than this are held in stretches of about stretchLength characters.
    static constexpr qsizetype windowedFrom = 20000;
    static constexpr qsizetype stretchLength = 8000;

    explicit WindowedLineEdit(QWidget *parent = nullptr);

    QString wholeText() const;
    // Replaces the whole text and puts the cursor at its end, as QLineEdit::setText does.
    void setWholeText(const QString &text);
    bool isWindowed() const { return windowed; }

Q_SIGNALS:
    // The whole text changed; a move of the stretch is no change.
    void wholeTextChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void shownTextChanged(const QString &shown);
    // Replaces part of the whole text, leaving the cursor after what was put in.
    void replaceWhole(qsizetype from, qsizetype length, const QString &with);
    void showStretch(qsizetype cursor, qsizetype anchor);
    // Moves the stretch when the cursor nears one of its ends, and holds the text whole again
    // once it is short.
    void followCursor();
    qsizetype anchorPosition() const;
    // Selects from the anchor to the cursor, both in the whole text.
    void selectWide(qsizetype anchor, qsizetype cursor);
    bool actOnWideSelection(QKeyEvent *event);
    // The selection in the whole text: the wide one, or that of the line edit proper.
    std::pair<qsizetype, qsizetype> selection() const;
    void copySelection();
    void removeSelection();
    void pasteOverSelection();
    void stretchLater();

    QString whole; // while windowed
    qsizetype offset = 0; // where the stretch starts in the whole text
    qsizetype shownLength = 0; // the stretch's length in the whole text
    bool windowed = false;
    bool showing = false; // the line edit proper gets a new stretch: no edit
    // The text of the user's last edit, which Qt announces just before the change: a change
    // that no edit announced came through setText or clear and replaces the whole text.
    std::optional<QString> edited;
    bool stretchPending = false;
    // A selection that reaches past the stretch: anchor and cursor in the whole text.
    std::optional<std::pair<qsizetype, qsizetype>> wide;
};

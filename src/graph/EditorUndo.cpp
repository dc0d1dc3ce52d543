#include "EditorUndo.h"

#include <QAction>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace graph {

namespace {

bool isUndoKey(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
        || event->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
}

class ProjectUndoFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            // Neither claimed nor handled: the window's shortcut takes it, or nothing does.
            if (isUndoKey(static_cast<QKeyEvent *>(event))) {
                event->ignore();
                return true;
            }
            break;
        case QEvent::ChildPolished:
            // A field's standard context menu, complete and about to be shown.
            if (auto *menu = qobject_cast<QMenu *>(static_cast<QChildEvent *>(event)->child())) {
                for (QAction *action : menu->actions()) {
                    if (action->objectName() == QLatin1String("edit-undo")
                        || action->objectName() == QLatin1String("edit-redo"))
                        action->setVisible(false);
                }
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void leaveUndoToProject(QWidget *editor)
{
    if (!editor)
        return;
    auto *filter = new ProjectUndoFilter(editor);
    editor->installEventFilter(filter);
    // Spin boxes and combo boxes hand keys to their line edits themselves, so every widget
    // of the editor is watched, not only the line edits.
    const auto widgets = editor->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        widget->installEventFilter(filter);
        if (auto *text = qobject_cast<QPlainTextEdit *>(widget))
            text->setUndoRedoEnabled(false);
        else if (auto *rich = qobject_cast<QTextEdit *>(widget))
            rich->setUndoRedoEnabled(false);
    }
}

} // namespace graph

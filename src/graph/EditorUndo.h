#pragma once

class QWidget;

namespace graph {

// Leaves undo and redo of an element's editor to the project's one history: the undo and
// redo keys pass from its fields on to the window's Undo and Redo, the fields' context menus
// offer no undo of their own, and text boxes keep no history of their own. A field's own undo
// would run beside the project's, and a later project undo would bring its text back.
void leaveUndoToProject(QWidget *editor);

} // namespace graph

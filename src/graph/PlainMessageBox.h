#pragma once

#include <QMessageBox>

namespace graph {

// A modal message box whose text is shown as plain text. QMessageBox's own functions show a text
// as HTML when it looks like markup, and a file name or a project's content can: an <img> in it
// makes the box open that file while it lays itself out, a FIFO or a device for good.
QMessageBox::StandardButton showPlainMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                             const QString &text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton
                                             = QMessageBox::NoButton);

// As QMessageBox::warning and QMessageBox::question, with the text as plain text.
void plainWarning(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton plainQuestion(QWidget *parent, const QString &title, const QString &text,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton);

} // namespace graph

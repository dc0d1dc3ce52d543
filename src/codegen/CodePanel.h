#pragma once

#include "elements/code/CodeWriter.h"
#include "elements/code/LongPieces.h"
#include "graph/SaveLocation.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CodeHighlighter;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace graph {
class GraphScene;
}

// The Code page: the live model as one generated C++ or Python program, highlighted, with a
// language switch, Copy and Save…, and a hint line under the editor. Regenerates once per
// burst of edits, and only while shown: a hidden panel catches up when it is shown again.
class CodePanel : public QWidget
{
    Q_OBJECT
public:
    CodePanel(graph::GraphScene *scene, QWidget *parent = nullptr);

    // The program as generated: what Copy and Save… take, never the editor's rendering of it.
    QString code() const;
    // How many programs the panel has generated (tools and tests).
    int generations() const { return generationCount; }

    // Asks for the file to save to (caption, proposed path, filter); the standard save dialog
    // unless replaced (tests).
    using SaveDialog = std::function<QString(QWidget *parent, const QString &caption, const QString &fileName,
                                             const QString &filter)>;
    void setSaveDialog(SaveDialog dialog) { saveDialog = std::move(dialog); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void showProgram(const QString &text);
    void showFailure(const QString &reason);
    void chooseLanguage(CodeLanguage chosen);
    void copyCode();
    void saveCode();
    void scrollToGraph();

    QPointer<graph::GraphScene> scene;
    CodeLanguage language = Cpp;
    QPushButton *cppButton = nullptr;
    QPushButton *pythonButton = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *saveButton = nullptr;
    QPlainTextEdit *editor = nullptr;
    CodeHighlighter *highlighter = nullptr;
    QLabel *hint = nullptr;
    bool userScrolled = false;
    // The text as generated; the editor turns some characters into others when it shows them.
    // Long literals and notes stand in it by their stand-ins, written out only when the program
    // is taken whole.
    QString generated;
    LongPieces longPieces;
    mutable std::optional<QString> whole;
    // A generation whose code hook failed: the editor shows why, and nothing can be copied.
    QString failure;
    bool filled = false;
    bool stale = false;
    int generationCount = 0;
    SaveDialog saveDialog;
    graph::SaveLocation saveLocation {QStringLiteral("sandvoe")};
};

#include "CodePanel.h"

#include "CodeGenerator.h"
#include "CodeHighlighter.h"
#include "graph/GraphScene.h"
#include "graph/SaveLocation.h"
#include "graph/SceneWatcher.h"
#include "theme/Constants.h"
#include "theme/PanelTheme.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString graphMarker = QStringLiteral("The graph, node by node");

// The editor shows longer lines shortened in the middle: a literal or a note of megabytes on one
// line would take it seconds to lay out and colour at every change and every paint. Copy and
// Save… give the program whole.
constexpr qsizetype longestShownLine = 4000;
constexpr qsizetype shownLineEnd = 200;

// The program as the editor shows it; a line that holds a long piece is written out only as far
// as it is shown.
QString shownProgram(const QString &program, const LongPieces &pieces)
{
    const QStringView text(program);
    const QChar standIn(0x0001);
    bool anyLong = false;
    for (const QStringView line : text.tokenize(QLatin1Char('\n'))) {
        if (line.size() > longestShownLine || (!pieces.isEmpty() && line.contains(standIn))) {
            anyLong = true;
            break;
        }
    }
    if (!anyLong)
        return program;
    const qsizetype head = longestShownLine - shownLineEnd;
    const auto shorten = [](QStringView begin, qsizetype left, QStringView end) {
        QString line = begin.toString();
        line += QStringLiteral(" \u2026 %1 characters not shown \u2026 ").arg(left);
        line += end;
        return line;
    };
    QString shown;
    bool first = true;
    for (const QStringView line : text.tokenize(QLatin1Char('\n'))) {
        if (!first)
            shown += QLatin1Char('\n');
        first = false;
        if (!pieces.isEmpty() && line.contains(standIn)) {
            if (const auto part = pieces.shortened(line, head, shownLineEnd))
                shown += shorten(part->head, part->left, part->tail);
            else
                shown += pieces.expanded(line.toString());
        } else if (line.size() <= longestShownLine) {
            shown += line;
        } else {
            shown += shorten(line.left(head), line.size() - head - shownLineEnd, line.right(shownLineEnd));
        }
    }
    return shown;
}

QPushButton *makeSegment(const QString &text, const QString &objectName)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setProperty("segment", true);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

CodePanel::CodePanel(graph::GraphScene *graphScene, QWidget *parent)
    : QWidget(parent)
    , scene(graphScene)
    , saveDialog(graph::askSaveFileName)
{
    setObjectName(QStringLiteral("CodePanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(panelStyleSheet() + codeEditorStyleSheet);
    setMinimumWidth(320);

    cppButton = makeSegment(QStringLiteral("C++"), QStringLiteral("segmentLeft"));
    pythonButton = makeSegment(QStringLiteral("Python"), QStringLiteral("segmentRight"));
    auto *segments = new QButtonGroup(this);
    segments->setExclusive(true);
    segments->addButton(cppButton);
    segments->addButton(pythonButton);
    cppButton->setChecked(true);
    copyButton = makePanelButton(QStringLiteral("Copy"), QString());
    saveButton = makePanelButton(QStringLiteral("Save…"), QString());

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    bar->setSpacing(0);
    bar->addWidget(cppButton);
    bar->addWidget(pythonButton);
    bar->addStretch();
    bar->addWidget(copyButton);
    bar->addSpacing(6);
    bar->addWidget(saveButton);

    editor = new QPlainTextEdit;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    editor->setFont(font);
    editor->setObjectName(QStringLiteral("codeEditor"));
    editor->setReadOnly(true);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
    editor->setFrameShape(QFrame::NoFrame);
    connect(editor->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { userScrolled = true; });

    highlighter = new CodeHighlighter(editor->document());
    highlighter->setLanguage(language);

    hint = new QLabel;
    hint->setObjectName(QStringLiteral("panelHint"));
    // It names the files the user chose.
    hint->setTextFormat(Qt::PlainText);
    hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path in the hint wraps rather than widening the window past the screen.
    hint->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(editor, 1);
    layout->addWidget(hint);

    connect(cppButton, &QPushButton::clicked, this, [this] { chooseLanguage(Cpp); });
    connect(pythonButton, &QPushButton::clicked, this, [this] { chooseLanguage(Python); });
    connect(copyButton, &QPushButton::clicked, this, &CodePanel::copyCode);
    connect(saveButton, &QPushButton::clicked, this, &CodePanel::saveCode);

    if (scene) {
        auto *watcher = new SceneWatcher(scene, this);
        connect(watcher, &SceneWatcher::changed, this, &CodePanel::refresh);
    }
    refresh();
}

void CodePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (stale)
        refresh();
}

void CodePanel::chooseLanguage(CodeLanguage chosen)
{
    language = chosen;
    userScrolled = false;
    // The new program is coloured as it goes in; the old one is not coloured again first.
    highlighter->setLanguage(language, false);
    const QString before = generated;
    refresh();
    if (generated == before)
        highlighter->rehighlight();
}

void CodePanel::refresh()
{
    // A hidden page is not read: it generates when it is shown again.
    if (filled && !isVisible()) {
        stale = true;
        return;
    }
    filled = true;
    stale = false;
    if (!scene)
        return;
    QString text;
    // The stand-ins of this panel's earlier programs: an unchanged model gives the same text.
    LongPieces pieces = longPieces;
    try {
        ++generationCount;
        const LongPieces::Collecting collecting(pieces);
        text = generateCode(*scene, language);
    } catch (const std::exception &error) {
        showFailure(QString::fromUtf8(error.what()));
        return;
    }
    if (text == generated && pieces == longPieces && failure.isEmpty())
        return;
    longPieces = std::move(pieces);
    showProgram(text);
}

QString CodePanel::code() const
{
    if (longPieces.isEmpty())
        return generated;
    if (!whole)
        whole = longPieces.expanded(generated);
    return *whole;
}

void CodePanel::showProgram(const QString &text)
{
    QScrollBar *vertical = editor->verticalScrollBar();
    QScrollBar *horizontal = editor->horizontalScrollBar();
    const int top = vertical->value();
    const int left = horizontal->value();
    generated = text;
    whole.reset();
    failure.clear();
    copyButton->setEnabled(true);
    saveButton->setEnabled(true);
    editor->setPlainText(shownProgram(text, longPieces));
    horizontal->setValue(left);
    if (userScrolled)
        vertical->setValue(top);
    else
        QTimer::singleShot(0, this, &CodePanel::scrollToGraph);
    const QString lines = QString::number(text.count(QLatin1Char('\n')));
    hint->setText(language == Cpp
                      ? QStringLiteral("C++ · %1 lines · c++ -std=c++17 sandvoe.cpp -lcrypto").arg(lines)
                      : QStringLiteral("Python · %1 lines · pip install cryptography").arg(lines));
}

// A code hook that throws leaves no program: the reason is shown, and nothing can be copied
// or saved until the next generation succeeds.
void CodePanel::showFailure(const QString &reason)
{
    failure = reason;
    generated.clear();
    longPieces = LongPieces();
    whole.reset();
    copyButton->setEnabled(false);
    saveButton->setEnabled(false);
    editor->setPlainText(QStringLiteral("The program cannot be generated: ") + reason);
    hint->setText(QStringLiteral("Code generation failed"));
}

void CodePanel::scrollToGraph()
{
    const qsizetype at = generated.indexOf(graphMarker);
    if (at < 0 || userScrolled)
        return;
    editor->verticalScrollBar()->setValue(int(QStringView(generated).left(at).count(QLatin1Char('\n'))));
}

void CodePanel::copyCode()
{
    QApplication::clipboard()->setText(code(), QClipboard::Clipboard);
    hint->setText(QStringLiteral("Copied to clipboard"));
}

void CodePanel::saveCode()
{
    const bool python = language == Python;
    // Beside the project, and never without the suffix a compiler or interpreter goes by.
    const QString suffix = python ? QStringLiteral("py") : QStringLiteral("cpp");
    const QString project = window()->windowFilePath();
    const QString path = saveLocation.chosen(
        project,
        saveDialog(this, QStringLiteral("Save code"), saveLocation.proposal(project, suffix),
                   python ? QStringLiteral("Python (*.py)") : QStringLiteral("C++ (*.cpp)")),
        suffix);
    if (path.isEmpty())
        return;
    // Written aside and renamed over the file only when every byte is out.
    QString reason;
    const bool saved = graph::writeWholeFile(path, code().toUtf8(), QIODevice::Text, false, &reason);
    hint->setText(saved ? QStringLiteral("Saved to %1").arg(path) : graph::cannotWriteMessage(path, reason));
}

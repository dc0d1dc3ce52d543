#pragma once

#include "WindowedLineEdit.h"
#include "graph/NodeModel.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class CryptoModel;
struct CodeWriter;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;

// What a compute hook receives: one value and one presence flag per input port.
struct CryptoInputs
{
    QList<QByteArray> values;
    QList<bool> present;
};

// One element type as a value: its ports and hooks. Copied into every model of the type.
struct CryptoNodeSpec
{
    QString name;
    QStringList inputs; // an input name ending in "?" is optional; the "?" is never shown
    QStringList outputs; // empty for displays
    std::function<void(CryptoModel &)> setup;
    // One value per output; failures are thrown (throwError, throwOpenSslError).
    std::function<QList<QByteArray>(CryptoModel &, const CryptoInputs &)> compute;
    std::function<QString(CryptoModel &)> summary;
    // Narrows spin boxes to what the other options allow (a tag length by cipher mode); run
    // after set-up, after each edit and while restoring, before the spin values are applied.
    std::function<void(CryptoModel &)> bounds;
    std::function<void(CryptoModel &, CodeWriter &)> codegen; // set by add()
    QColor color; // set by add() from the category
    QString caption; // empty: the name is shown
};

// The one concrete element model: built from a spec, evaluates live, keeps its options
// in its parameter widgets and its generated material in state.
class CryptoModel : public graph::NodeModel
{
    Q_OBJECT
public:
    explicit CryptoModel(CryptoNodeSpec spec);
    ~CryptoModel() override;

    QString name() const override;
    QString caption() const override;
    QColor color() const override;
    unsigned portCount(graph::PortType type) const override;
    QString portLabel(graph::PortType type, int index) const override;
    bool isInputOptional(int index) const override;
    void setInput(int index, const graph::PortValue &value) override;
    void setInputs(const QList<graph::PortValue> &values) override;
    graph::PortValue output(int index) const override;
    QWidget *detailsWidget() override;
    int status() const override;
    QString statusMessage() const override;
    QString description() const override;
    QJsonObject save() const override;
    void restore(const QJsonObject &saved) override;
    QStringList restoreNotes() const override { return droppedValues; }

    void evaluate();
    // Sets the display label's text; nothing when the element has no label.
    void setDisplayText(const QString &text);

    // Builders for set-up hooks; each adds one row, and the widget's edits evaluate.
    QFormLayout *form();
    QPushButton *addButton(const QString &text, std::function<void(CryptoModel &)> callback);
    QCheckBox *addCheckBox(const QString &key, const QString &text, bool checked);
    QComboBox *addComboBox(const QString &key, const QString &label, const QStringList &items,
                           const QString &current);
    QLabel *displayLabel();
    QLineEdit *addLineEdit(const QString &key, const QString &label, const QString &text);
    QSpinBox *addSpinBox(const QString &key, const QString &label, int minimum, int maximum, int value);
    QPlainTextEdit *addPlainTextEdit(const QString &key, const QString &placeholder);
    // For bounds hooks: the spin box offers only these values (sorted) or this range; a value
    // outside them moves to the nearest one.
    void setSpinChoices(const QString &key, const QList<int> &values);
    void setSpinRange(const QString &key, int minimum, int maximum);

    // Readers: "", 0 or false for a missing key or another kind of widget.
    QString optionText(const QString &key) const;
    int optionInt(const QString &key) const;
    bool optionChecked(const QString &key) const;
    // The items a drop-down offers, in order; empty for any other kind of option.
    QStringList optionChoices(const QString &key) const;
    // A spin box's minimum and maximum; empty for any other kind of option.
    QList<int> optionBounds(const QString &key) const;
    // Whether the spin box offers the value: within its bounds, and one of its few values
    // where it offers only a few.
    bool optionAllows(const QString &key, int value) const;
    // The option values as save() writes them, except that a text of more than textLimit UTF-8
    // bytes is cut to its longest prefix of whole characters within the limit, and its full
    // length in bytes goes into cutSizes. For a view of the options that must stay cheap
    // whatever the user pasted: a long text is not copied, and its length is counted once.
    QJsonObject optionValues(qsizetype textLimit, QHash<QString, qsizetype> *cutSizes = nullptr) const;

    // True when the last evaluation failed on one of the app's own bounds (LimitExceeded).
    bool refusedByLimit() const { return limitRefusal; }

    // True while the compute hook runs for the first time in this element's life, before
    // anything was restored into it.
    bool isFirstComputation() const { return computations == 0 && !restored; }
    // Evaluations run so far in this element's life.
    int evaluationCount() const { return evaluations; }

    // Saved option values that restore could not apply as saved (key order).
    QStringList unappliedOptions() const { return unapplied.keys(); }

    // Generated material kept across evaluations and in the project file, and what it was made for.
    QByteArray state;
    QString stateTag;
    CryptoNodeSpec spec;

private:
    void addRow(const QString &label, QWidget *widget);
    void storeOption(const QString &key, QWidget *widget);
    void optionEdited(const QString &key);
    void failWithoutCompute(const QString &message);

    QList<graph::PortValue> inputValues;
    QList<graph::PortValue> outputValues;
    // The editor belongs to the element item's proxy once embedded; guarded so that
    // no path reaches a destroyed widget.
    QPointer<QWidget> container;
    QPointer<QFormLayout> formLayout;
    QPointer<QLabel> label;
    QPointer<WindowedLineEdit> descriptionEdit;
    QMap<QString, QPointer<QWidget>> options;
    // The text of each text option, read from its editor once per change, and its UTF-8 length.
    struct TextOption
    {
        QString text;
        qsizetype utf8Size = -1; // -1 until counted
        bool current = false;
    };
    mutable QHash<QString, TextOption> textOptions;
    // The text each plain-text option was restored with, until the user edits it: the editor
    // hands its text back with a no-break space as a blank, and line and paragraph separators
    // and carriage returns as line feeds.
    QHash<QString, QString> plainTextsAsSet;
    const TextOption &textOption(const QString &key, const QWidget *edit) const;
    QJsonValue widgetValue(const QString &key, QWidget *widget) const;
    bool suspended = false;
    int computations = 0; // runs of the compute hook so far
    bool limitRefusal = false;
    int evaluations = 0;
    bool restored = false;
    int statusCode = MissingInput;
    QString statusText;
    // Saved values this build cannot take (an algorithm it lacks): kept and written back,
    // and the element does not compute until the user chooses another value.
    QMap<QString, QJsonValue> unapplied;
    // The status while any is kept, quoting the first; made when they change, since a kept
    // value may be megabytes long and the element evaluates on every input.
    QString unappliedMessage;
    void unappliedChanged();
    // Saved values no editor of their option can hold, left out by the last restore.
    QStringList droppedValues;
    // A saved "state" that could not be read; shown until the user edits the element.
    QString restoreProblem;
    // That saved "state" as it was, written back until the element makes new material.
    QJsonValue unreadableState = QJsonValue(QJsonValue::Undefined);
};

// While one exists on this thread, a key pair element skips the key generation of its very
// first evaluation when that comes before anything was restored into it (the one its constructor
// runs), because a saved key is about to be restored; later evaluations generate as usual. Code that builds
// elements from a project (opening a file, undo and redo) holds one around the load, so restored key pairs
// generate nothing.
class KeyGenerationDeferral
{
public:
    KeyGenerationDeferral();
    ~KeyGenerationDeferral();
    KeyGenerationDeferral(const KeyGenerationDeferral &) = delete;
    KeyGenerationDeferral &operator=(const KeyGenerationDeferral &) = delete;
    static bool active();
};

/*
 * Runs one element of the diagram: the spec's hooks build a form of option widgets, and evaluate()
 * hands the input values to the compute hook and publishes its results or an error. Edits of the
 * option widgets pass through optionEdited(), which applies the bounds again before it evaluates.
 * The suspended flag holds evaluation back while the constructor or restore() sets widgets. A
 * saved value that its widget cannot take waits in unapplied: until it is gone nothing is
 * computed, and save() writes it back as it was read.
 */
#include "CryptoModel.h"

#include "ChoiceSpinBox.h"
#include "FittingComboBox.h"
#include "ValueSizeLimit.h"
#include "ValueText.h"
#include "WindowedLineEdit.h"
#include "graph/JsonText.h"
#include "theme/Constants.h"
#include "theme/ElementTheme.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGraphicsProxyWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTextDocument>

#include <openssl/err.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace {

// Members of the saved object that are never option values of an older file.
bool isReservedMember(const QString &key)
{
    // restore() looks up options of older files at the top level by key; an option keyed "name"
    // would otherwise take the element's own member.
    static const QStringList reserved {QStringLiteral("name"), QStringLiteral("options"),
                                       QStringLiteral("state"), QStringLiteral("stateTag"),
                                       QStringLiteral("description")};
    return reserved.contains(key);
}

bool isHexText(const QString &text)
{
    // Two digits make a byte, so "0af" is refused; an empty text passes and decodes to an empty
    // state.
    if (text.size() % 2 != 0)
        return false;
    // The ASCII test comes first because isxdigit() is undefined for values beyond an unsigned
    // char.
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() < 0x80 && std::isxdigit(c.unicode()); });
}

// Text for the message about an unapplied value, not for saving: a number gets six significant
// digits, so 1234567 shows as 1.23457e+06.
QString shownValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

// A saved value kept to be written back: a long text read by reference is taken whole.
QJsonValue keptValue(const QJsonValue &value)
{
    return value.isString() ? QJsonValue(graph::LongStringReader::string(value)) : value;
}

// What a spin box shows. A field that applies its value only on Return or focus loss
// (the costly settings) may show a typed number its value does not hold yet; text that
// is no number in range yet is left to the value the field will fall back to.
int shownSpinValue(const QSpinBox *box)
{
    bool number = false;
    const int typed = box->locale().toInt(box->cleanText(), &number);
    const auto *choices = qobject_cast<const ChoiceSpinBox *>(box);
    // A text that is no number leaves typed at 0, which may well be in range, so the result also
    // needs the number flag.
    const bool taken = choices ? choices->allows(typed) : typed >= box->minimum() && typed <= box->maximum();
    return number && taken ? typed : box->value();
}

// The bytes QString::toUtf8 writes for one UTF-16 unit at text[i]; a pair counts at its
// first unit, and a lone surrogate becomes one replacement byte.
int utf8UnitBytes(QStringView text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (!QChar::isSurrogate(c))
        return 3;
    // U+1F600 is the units D83D DE00: the first counts 4 here and the second 0 below, which keeps
    // the sum right when a loop visits each unit.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()))
        return 4;
    if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode()))
        return 0;
    return 1;
}

// The length of the text's UTF-8 form, without making it.
qsizetype utf8Length(QStringView text)
{
    // Without surrogates every unit counts one byte, one more from U+0080 and another from
    // U+0800: a loop the compiler turns into vector code on 16-bit lanes, in blocks whose
    // sums fit them.
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype extra = 0;
    bool surrogates = false;
    // A unit adds at most 2, so a block of 16384 units adds at most 32768, which a quint16 holds;
    // a block of 32768 units could overflow it.
    constexpr qsizetype block = 1 << 14;
    for (qsizetype start = 0; start < size; start += block) {
        const qsizetype end = std::min(size, start + block);
        quint16 blockExtra = 0;
        quint16 blockSurrogates = 0;
        for (qsizetype i = start; i < end; ++i) {
            const char16_t c = units[i];
            blockExtra += quint16(c >= 0x80) + quint16(c >= 0x800);
            // The surrogates D800 to DFFF share their top five bits, so one mask finds both
            // halves.
            blockSurrogates |= quint16((c & 0xF800) == 0xD800);
        }
        extra += blockExtra;
        surrogates = surrogates || blockSurrogates != 0;
    }
    // For "aé€" the size is 3 and the extra 1 + 2, which gives the 6 bytes of 1 + 2 + 3.
    if (!surrogates)
        return size + extra;
    // The sum above counts three bytes for each half of a pair, 6 instead of 4, so a text with
    // surrogates is counted again unit by unit.
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < size; ++i)
        bytes += utf8UnitBytes(text, i);
    return bytes;
}

// How many UTF-16 units of the text make the longest prefix of whole characters whose
// UTF-8 form has at most limit bytes.
qsizetype utf8PrefixLength(QStringView text, qsizetype limit)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const int unit = utf8UnitBytes(text, i);
        // A pair is passed over in one go and never split: "ab" followed by U+1F600 with a limit
        // of 5 stops at 2 units, as 2 + 4 is too much.
        const int units = unit == 4 ? 2 : 1;
        if (bytes + unit > limit)
            break;
        bytes += unit;
        i += units;
    }
    return i;
}

} // namespace

CryptoModel::CryptoModel(CryptoNodeSpec nodeSpec)
    : spec(std::move(nodeSpec))
{
    // One empty slot per port; setInput(), setInputs() and output() check their indexes against
    // these sizes.
    inputValues = QList<graph::PortValue>(spec.inputs.size());
    outputValues = QList<graph::PortValue>(spec.outputs.size());
    // A set-up hook that changes a widget after building it must not evaluate a half-built element.
    suspended = true;

    // The order matters: bounds work on the fields that setup adds, and a summary needs its label,
    // since setDisplayText() does nothing without one.
    if (spec.setup)
        spec.setup(*this);
    if (spec.bounds)
        spec.bounds(*this);
    if (spec.summary)
        displayLabel();

    // This call also makes the container when the hooks added no row, and the note below needs it
    // as its parent.
    QFormLayout *layout = form();

    // Made inside the container: a style sheet set before a widget changes parent is applied twice.
    auto *note = new WindowedLineEdit(container);
    descriptionEdit = note;
    note->setObjectName(QStringLiteral("elementDescription"));
    note->setPlaceholderText(QStringLiteral("Description"));
    note->setToolTip(QStringLiteral("Your note about this element, written under it in the diagram"));
    note->setClearButtonEnabled(true);
    note->setStyleSheet(elementNoteStyleSheet);
    QPalette palette = note->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::PlaceholderText,
                         elementEditorPalette().color(QPalette::PlaceholderText));
    note->setPalette(palette);
    // A changed note only redraws the element; it is no option, so nothing is computed again.
    connect(note, &WindowedLineEdit::wholeTextChanged, this, &CryptoModel::appearanceChanged);

    // The note lines up with the widest option field, within sensible bounds.
    bool anyLabel = false;
    int widest = 0;
    for (int row = 0; row < layout->rowCount(); ++row) {
        if (layout->itemAt(row, QFormLayout::LabelRole))
            anyLabel = true;
        // A field with a label sits in the field role, while one added without a label spans the
        // row.
        for (const auto role : {QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
            QLayoutItem *item = layout->itemAt(row, role);
            QWidget *widget = item ? item->widget() : nullptr;
            if (qobject_cast<QComboBox *>(widget) || qobject_cast<QLineEdit *>(widget)
                || qobject_cast<QPlainTextEdit *>(widget))
                widest = std::max(widest, widget->sizeHint().width());
        }
    }
    // With no such field widest stays 0 and the note gets 140 pixels; a field 400 wide gives 320.
    note->setFixedWidth(std::clamp(widest, 140, 320));
    // Measured once: building a combo box per element only to read its height is costly.
    static const int comboHeight = FittingComboBox().sizeHint().height();
    note->setFixedHeight(comboHeight);

    if (layout->rowCount() > 0)
        layout->addItem(new QSpacerItem(0, 6, QSizePolicy::Minimum, QSizePolicy::Fixed));
    // Beside the other fields when any row has a label, without a label widget of its own.
    if (anyLabel)
        layout->addRow(static_cast<QWidget *>(nullptr), note);
    else
        layout->addRow(note);
    QMargins margins = layout->contentsMargins();
    margins.setBottom(margins.bottom() + 6);
    layout->setContentsMargins(margins);

    suspended = false;
    // A project being built evaluates each element once, when its inputs are in.
    if (!graph::DeferredEvaluation::active())
        evaluate();
}

// An editor that was never embedded has no parent to delete it, so that case is handled here.
CryptoModel::~CryptoModel()
{
    // Once embedded, the element item's proxy owns the editor.
    if (container && !container->graphicsProxyWidget())
        delete container.data();
}

QString CryptoModel::name() const
{
    return spec.name;
}

QString CryptoModel::caption() const
{
    return spec.caption.isEmpty() ? spec.name : spec.caption;
}

QColor CryptoModel::color() const
{
    return spec.color;
}

unsigned CryptoModel::portCount(graph::PortType type) const
{
    return static_cast<unsigned>(type == graph::PortType::In ? spec.inputs.size() : spec.outputs.size());
}

// A trailing "?" in the spec's port name marks an optional input and is not shown: "Key?" reads
// "Key". An index out of range gives an empty text.
QString CryptoModel::portLabel(graph::PortType type, int index) const
{
    const QStringList &names = type == graph::PortType::In ? spec.inputs : spec.outputs;
    if (index < 0 || index >= names.size())
        return {};
    QString caption = names.at(index);
    if (caption.endsWith(QLatin1Char('?')))
        caption.chop(1);
    return caption;
}

bool CryptoModel::isInputOptional(int index) const
{
    return index >= 0 && index < spec.inputs.size() && spec.inputs.at(index).endsWith(QLatin1Char('?'));
}

// Evaluates at once, so several inputs that arrive together are better passed to setInputs(),
// which evaluates once for the lot.
void CryptoModel::setInput(int index, const graph::PortValue &value)
{
    if (index < 0 || index >= inputValues.size())
        return;
    inputValues[index] = value;
    evaluate();
}

void CryptoModel::setInputs(const QList<graph::PortValue> &values)
{
    // The element's own port count rules: a list that is too short leaves the remaining inputs
    // without a value, and surplus values are ignored.
    for (qsizetype i = 0; i < inputValues.size(); ++i)
        inputValues[i] = values.value(i);
    evaluate();
}

// An index out of range looks the same to the caller as an output without a value.
graph::PortValue CryptoModel::output(int index) const
{
    if (index < 0 || index >= outputValues.size())
        return std::nullopt;
    return outputValues.at(index);
}

QWidget *CryptoModel::detailsWidget()
{
    return container.data();
}

int CryptoModel::status() const
{
    return statusCode;
}

QString CryptoModel::statusMessage() const
{
    return statusText;
}

// The trimmed note, for showing; save() writes the untrimmed text. It is empty while the
// constructor's hooks run, as the note is made after them.
QString CryptoModel::description() const
{
    return descriptionEdit ? descriptionEdit->wholeText().trimmed() : QString();
}

// Sets the error state shared by refused and failed computations. An element with a summary keeps
// it on display, since it describes the options and not a result.
void CryptoModel::failWithoutCompute(const QString &message)
{
    statusCode = Error;
    statusText = message;
    if (!spec.summary)
        setDisplayText(QString());
}

// Collects the inputs, clears the outputs, then either refuses with a reason or computes, and
// finally announces the outcome. It must run after each change of an input or option, because
// output() only returns what the last run stored.
void CryptoModel::evaluate()
{
    if (suspended)
        return;
    ++evaluations;
    // Whatever the hooks leave in OpenSSL's error queue, on any path, is gone before the
    // next element runs and could take it for its own failure.
    const auto emptyErrorQueue = qScopeGuard([] { ERR_clear_error(); });

    CryptoInputs inputs;
    inputs.values.reserve(inputValues.size());
    inputs.present.reserve(inputValues.size());
    for (const graph::PortValue &value : std::as_const(inputValues)) {
        // A missing input and an empty one both reach the hook as an empty byte array; this flag
        // is what tells them apart.
        inputs.present.append(value.has_value());
        inputs.values.append(value.value_or(QByteArray()));
    }

    // Cleared before anything can fail, so an error never leaves the result of earlier inputs on
    // an output.
    for (graph::PortValue &value : outputValues)
        value.reset();
    limitRefusal = false;

    // Refreshed before the checks below, so the summary follows the options even when an input is
    // missing or the computation fails.
    if (spec.summary) {
        const QString summary = spec.summary(*this);
        setDisplayText(summary);
    }

    QString missing;
    bool anyMissing = false;
    // The first missing input in port order is the one the message names.
    for (int i = 0; i < inputValues.size(); ++i) {
        if (!inputValues.at(i).has_value() && !isInputOptional(i)) {
            missing = portLabel(graph::PortType::In, i);
            anyMissing = true;
            break;
        }
    }

    // Unapplied values come first: the widget shows some other value in their place, and computing
    // with that would give a result for settings the file did not hold.
    if (!unapplied.isEmpty()) {
        failWithoutCompute(unappliedMessage);
    } else if (!restoreProblem.isEmpty()) {
        failWithoutCompute(restoreProblem);
    } else if (anyMissing) {
        statusCode = MissingInput;
        statusText = QStringLiteral("Missing input: ") + missing;
        if (!spec.summary)
            setDisplayText(QString());
    } else {
        try {
            // The guard counts a computation that throws as well. Runs refused by the checks above
            // raise evaluations but not computations.
            const auto counted = qScopeGuard([this] { ++computations; });
            const QList<QByteArray> results
                = spec.compute ? spec.compute(*this, inputs) : QList<QByteArray>();
            // Surplus results are dropped, and an output the hook gave no result for stays without
            // a value.
            const qsizetype n = std::min(results.size(), outputValues.size());
            // The sizes are checked in a loop of their own before anything is stored, so a throw
            // at the second result does not leave the first one published.
            for (qsizetype i = 0; i < n; ++i)
                requireValueSize(results.at(i).size());
            for (qsizetype i = 0; i < n; ++i)
                outputValues[i] = results.at(i);
            statusCode = Ok;
            statusText.clear();
        } catch (const LimitExceeded &error) {
            failWithoutCompute(QString::fromUtf8(error.what()));
            // Marks this error as a refused limit and not a failed computation; the flag is
            // cleared again at the start of the next evaluation.
            limitRefusal = true;
        } catch (const std::exception &error) {
            failWithoutCompute(QString::fromUtf8(error.what()));
        } catch (...) {
            failWithoutCompute(QStringLiteral("The computation failed"));
        }
    }

    // Outputs are announced after a failure too, so that connected elements learn the old value is
    // gone. Status and values are already final here, and a receiver may read them at once.
    for (int i = 0; i < outputValues.size(); ++i)
        Q_EMIT outputChanged(i);
    Q_EMIT appearanceChanged();
}

void CryptoModel::setDisplayText(const QString &text)
{
    if (!label)
        return;
    label->setText(text);
    label->adjustSize();
}

// Makes the container and its layout on first use. The add functions all get their parent widget
// through it, so a setup hook can add fields without preparing anything.
QFormLayout *CryptoModel::form()
{
    if (!container) {
        container = new QWidget;
        container->setAttribute(Qt::WA_TranslucentBackground, true);
        // The editor lies on the element's dark body, whatever the desktop's colours.
        container->setPalette(elementEditorPalette());
    }
    if (!formLayout) {
        auto *layout = new QFormLayout(container);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(4);
        layout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        formLayout = layout;
    }
    return formLayout;
}

// An empty label makes the widget span both columns instead of leaving an empty label cell.
void CryptoModel::addRow(const QString &labelText, QWidget *widget)
{
    QFormLayout *layout = form();
    if (labelText.isEmpty())
        layout->addRow(widget);
    else
        layout->addRow(labelText, widget);
}

// Enters the widget under its key, which makes it part of save(), restore() and optionValues().
// The key is also the name in the saved file, so changing one loses the value in existing
// projects.
void CryptoModel::storeOption(const QString &key, QWidget *widget)
{
    options.insert(key, widget);
}

// The common end of the widgets' change signals. While suspended it does nothing, which keeps
// restore() from taking its own widget changes for edits and removing entries from unapplied.
void CryptoModel::optionEdited(const QString &key)
{
    if (suspended)
        return;
    // The user's own choice replaces a saved value that could not be applied.
    if (!key.isEmpty() && unapplied.remove(key) > 0)
        unappliedChanged();
    // Any edit or button press lifts the error about an unreadable state, so the element computes
    // again. save() goes on writing the unread state back only while state is empty.
    restoreProblem.clear();
    // The bounds follow the new choice; a value they move is not the user's edit.
    if (spec.bounds) {
        // A spin box moved by its new range emits valueChanged, which would come back into this
        // function and apply the bounds again from within themselves.
        suspended = true;
        spec.bounds(*this);
        suspended = false;
    }
    evaluate();
}

QPushButton *CryptoModel::addButton(const QString &text, std::function<void(CryptoModel &)> callback)
{
    auto *button = new QPushButton(text, form()->parentWidget());
    addRow(QString(), button);
    connect(button, &QPushButton::clicked, this, [this, callback = std::move(callback)] {
        if (callback)
            callback(*this);
        // The empty key belongs to no option: the press clears restoreProblem and evaluates, but
        // saved values that could not be applied stay pending.
        optionEdited(QString());
    });
    return button;
}

QCheckBox *CryptoModel::addCheckBox(const QString &key, const QString &text, bool checked)
{
    auto *box = new QCheckBox(text, form()->parentWidget());
    // Set before the signal is connected, so the initial state is not taken for an edit. The other
    // add functions keep the same order.
    box->setChecked(checked);
    addRow(QString(), box);
    storeOption(key, box);
    connect(box, &QCheckBox::toggled, this, [this, key] { optionEdited(key); });
    return box;
}

QComboBox *CryptoModel::addComboBox(const QString &key, const QString &labelText, const QStringList &items,
                                    const QString &current)
{
    auto *box = new FittingComboBox(form()->parentWidget());
    box->setPalette(elementEditorPalette());
    box->addItems(items);
    const int index = box->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A current text that is not among the items leaves the box at the choice addItems() made.
    if (index >= 0)
        box->setCurrentIndex(index);
    addRow(labelText, box);
    storeOption(key, box);
    connect(box, &QComboBox::currentIndexChanged, this, [this, key] { optionEdited(key); });
    return box;
}

// The label is made once and not stored as an option, so its text is never saved.
QLabel *CryptoModel::displayLabel()
{
    if (!label) {
        auto *created = new QLabel(form()->parentWidget());
        // Plain text keeps a "<" in the shown value from being read as markup.
        created->setTextFormat(Qt::PlainText);
        created->setTextInteractionFlags(Qt::TextSelectableByMouse);
        created->setMargin(2);
        addRow(QString(), created);
        label = created;
    }
    return label;
}

QLineEdit *CryptoModel::addLineEdit(const QString &key, const QString &labelText, const QString &text)
{
    auto *edit = new WindowedLineEdit(form()->parentWidget());
    edit->setWholeText(text);
    edit->setMinimumWidth(180);
    addRow(labelText, edit);
    storeOption(key, edit);
    connect(edit, &WindowedLineEdit::wholeTextChanged, this, [this, key] { optionEdited(key); });
    // The cached text shares its data with the editor's. Dropping it before the change leaves the
    // editor free to alter its text without Qt's implicit sharing forcing a copy.
    connect(edit, &WindowedLineEdit::wholeTextAboutToChange, this, [this, key] { textOptions.remove(key); });
    return edit;
}

QSpinBox *CryptoModel::addSpinBox(const QString &key, const QString &labelText, int minimum, int maximum,
                                  int value)
{
    auto *box = new ChoiceSpinBox(form()->parentWidget());
    // The range has to come first: setValue() clamps, and with the default range of 0 to 99 a
    // value of 256 would become 99.
    box->setRange(minimum, maximum);
    box->setValue(value);
    addRow(labelText, box);
    storeOption(key, box);
    connect(box, &QSpinBox::valueChanged, this, [this, key] { optionEdited(key); });
    return box;
}

// A key without a spin box is ignored, so a bounds hook may name an option the element does not
// have.
void CryptoModel::setSpinChoices(const QString &key, const QList<int> &values)
{
    if (auto *box = qobject_cast<ChoiceSpinBox *>(options.value(key)))
        box->setChoices(values);
}

void CryptoModel::setSpinRange(const QString &key, int minimum, int maximum)
{
    if (auto *box = qobject_cast<ChoiceSpinBox *>(options.value(key))) {
        // The old list must go first, or allows() would go on refusing values of the new range
        // that it does not contain. Clearing it leaves the range alone.
        box->setChoices({});
        box->setRange(minimum, maximum);
    }
}

QPlainTextEdit *CryptoModel::addPlainTextEdit(const QString &key, const QString &placeholder)
{
    auto *edit = new QPlainTextEdit(form()->parentWidget());
    edit->setPlaceholderText(placeholder);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setWordWrapMode(QTextOption::WrapAnywhere);
    edit->setMinimumWidth(300);
    edit->setFixedHeight(110);
    addRow(QString(), edit);
    storeOption(key, edit);
    // The document reports every change, also while the editor's own signals are blocked.
    connect(edit->document(), &QTextDocument::contentsChanged, this,
            [this, key] { textOptions.remove(key); });
    connect(edit, &QPlainTextEdit::textChanged, this, [this, key] {
        textOptions.remove(key);
        // The text as restore() set it stands for the editor's content only until the content
        // changes.
        plainTextsAsSet.remove(key);
        optionEdited(key);
    });
    return edit;
}

// Combo boxes and text fields have a text; a spin box, a check box or an unknown key gives an
// empty one.
QString CryptoModel::optionText(const QString &key) const
{
    QWidget *widget = options.value(key);
    if (auto *box = qobject_cast<QComboBox *>(widget))
        return box->currentText();
    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget))
        return textOption(key, widget).text;
    return {};
}

int CryptoModel::optionInt(const QString &key) const
{
    // Goes through shownSpinValue(), so a number typed but not yet applied already counts.
    if (auto *box = qobject_cast<QSpinBox *>(options.value(key)))
        return shownSpinValue(box);
    return 0;
}

bool CryptoModel::optionChecked(const QString &key) const
{
    if (auto *box = qobject_cast<QCheckBox *>(options.value(key)))
        return box->isChecked();
    return false;
}

QList<int> CryptoModel::optionBounds(const QString &key) const
{
    // The result is either the pair minimum, maximum or an empty list, so check it for emptiness
    // before indexing.
    if (const auto *box = qobject_cast<ChoiceSpinBox *>(options.value(key)))
        return {box->minimum(), box->maximum()};
    return {};
}

// False also for a key without a spin box. Listed choices count as well as the range, which
// optionBounds() alone does not show.
bool CryptoModel::optionAllows(const QString &key, int value) const
{
    const auto *box = qobject_cast<ChoiceSpinBox *>(options.value(key));
    return box && box->allows(value);
}

QStringList CryptoModel::optionChoices(const QString &key) const
{
    QStringList items;
    if (auto *box = qobject_cast<QComboBox *>(options.value(key))) {
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
    }
    return items;
}

// Returns the cached text of a field, refreshed when it is out of date. The reference points into
// textOptions, whose entries are removed when the field changes, so it must not be kept.
const CryptoModel::TextOption &CryptoModel::textOption(const QString &key, const QWidget *edit) const
{
    TextOption &option = textOptions[key];
    if (const auto *line = qobject_cast<const QLineEdit *>(edit)) {
        // The line edit hands out its own text, shared: the same data means the same text,
        // however it was set.
        const auto *windowed = qobject_cast<const WindowedLineEdit *>(line);
        const QString now = windowed ? windowed->wholeText() : line->text();
        // Comparing pointers instead of characters keeps this cheap for long texts. It works
        // because the cache holds a reference: shared data is copied before it is changed, so a
        // changed text has another address.
        if (!option.current || now.constData() != option.text.constData()
            || now.size() != option.text.size()) {
            option.text = now;
            // -1 means not counted yet; optionValues() counts when it needs the size and stores it
            // here.
            option.utf8Size = -1;
            option.current = true;
        }
    } else if (!option.current) {
        // The editor does not give back exactly what it was given: a "\r\n" returns as "\n" and a
        // no-break space as a space. The restored text is therefore used as long as nobody has
        // edited it.
        const auto kept = plainTextsAsSet.constFind(key);
        option.text = kept != plainTextsAsSet.cend()
            ? *kept
            : static_cast<const QPlainTextEdit *>(edit)->toPlainText();
        option.utf8Size = -1;
        option.current = true;
    }
    return option;
}

// The option values with texts cut to textLimit bytes of UTF-8. For a text that was cut, cutSizes
// receives the full size in bytes, so a caller can tell a cut text from a short one.
QJsonObject CryptoModel::optionValues(qsizetype textLimit, QHash<QString, qsizetype> *cutSizes) const
{
    QJsonObject values;
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        const QString &key = it.key();
        // The saved value stands in for the widget's, which shows something else until the user
        // edits it.
        if (const auto kept = unapplied.constFind(key); kept != unapplied.cend()) {
            values.insert(key, *kept);
            continue;
        }
        QWidget *widget = it.value();
        if (!qobject_cast<QPlainTextEdit *>(widget) && !qobject_cast<QLineEdit *>(widget)) {
            values.insert(key, widgetValue(key, widget));
            continue;
        }
        // The call brings the cache entry up to date; the lookup after it gives write access, so
        // the size counted below is kept for the next time.
        textOption(key, widget);
        TextOption &option = textOptions[key];
        if (option.utf8Size < 0)
            option.utf8Size = utf8Length(option.text);
        const QString &text = option.text;
        const qsizetype size = option.utf8Size;
        if (size <= textLimit) {
            values.insert(key, text);
            continue;
        }
        // The cut falls between whole characters, so the result may be shorter than the limit: "é"
        // with a limit of 1 becomes empty.
        values.insert(key, text.left(utf8PrefixLength(text, textLimit)));
        if (cutSizes)
            cutSizes->insert(key, size);
    }
    return values;
}

// The form in which save() stores a widget: a number, a boolean or a text. restore() expects the
// same type for each widget and treats another as not applied.
QJsonValue CryptoModel::widgetValue(const QString &key, QWidget *widget) const
{
    if (auto *box = qobject_cast<QSpinBox *>(widget))
        return shownSpinValue(box);
    if (auto *check = qobject_cast<QCheckBox *>(widget))
        return check->isChecked();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentText();
    // A long text goes to the project writer by reference.
    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget))
        return graph::LongStrings::value(textOption(key, widget).text);
    return QString();
}

QJsonObject CryptoModel::save() const
{
    QJsonObject saved = graph::NodeModel::save();
    QJsonObject values;
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        // Written back as it was read, so that opening and saving loses nothing.
        const auto kept = unapplied.constFind(it.key());
        values.insert(it.key(), kept != unapplied.cend() ? *kept : widgetValue(it.key(), it.value()));
    }
    saved.insert(QStringLiteral("options"), values);
    // The bytes are written as hexadecimal, 0A FF as "0aff". The unread text is used only when
    // there is no state, so new material replaces it.
    if (!state.isEmpty())
        saved.insert(QStringLiteral("state"), QString::fromLatin1(state.toHex()));
    else if (!unreadableState.isUndefined())
        saved.insert(QStringLiteral("state"), unreadableState);
    if (!stateTag.isEmpty())
        saved.insert(QStringLiteral("stateTag"), stateTag);
    // A note of blanks alone is left out, while any other is saved with its outer blanks.
    if (!description().isEmpty())
        saved.insert(QStringLiteral("description"), graph::LongStrings::value(descriptionEdit->wholeText()));
    return saved;
}

// Rebuilds the message that evaluate() shows. It has to follow each change to unapplied; naming
// one option at a time, it moves on to the next as the user settles them.
void CryptoModel::unappliedChanged()
{
    unappliedMessage.clear();
    if (unapplied.isEmpty())
        return;
    const auto first = unapplied.constBegin();
    // Both texts go into one arg() call: with two calls, a saved value containing "%2" would have
    // the option key filled into it.
    unappliedMessage = QStringLiteral("Saved value “%1” of option “%2” is not available")
                           .arg(quotedText(shownValue(first.value())), first.key());
}

// Takes the options in stages, since the range of a spin box may depend on other options: first
// the other widgets, then the bounds, the numbers, the bounds again, and last a check of which
// numbers held. The state follows, and a single evaluation ends it.
void CryptoModel::restore(const QJsonObject &saved)
{
    suspended = true;
    unapplied.clear();
    droppedValues.clear();
    restoreProblem.clear();

    QJsonObject values = saved.value(QStringLiteral("options")).toObject();
    // Older files kept the options at the top level.
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        // The newer "options" object wins; a top-level member is taken only for a key missing
        // there.
        if (!values.contains(it.key()) && saved.contains(it.key()) && !isReservedMember(it.key()))
            values.insert(it.key(), saved.value(it.key()));
    }

    // The other options first: they set the bounds of the spin boxes, which take only values
    // within them.
    QList<QPair<ChoiceSpinBox *, QString>> numbers;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QWidget *widget = options.value(it.key());
        const QJsonValue value = it.value();
        // No editor holds a list or an object: kept, such a value would only be written back
        // whole, and may be far larger than a project can be saved with.
        if (widget && (value.isArray() || value.isObject())) {
            droppedValues << QStringLiteral(
                                 "Option “%1” of “%2” held a JSON %3, which it cannot take; it was "
                                 "left out")
                                 .arg(it.key(), caption(),
                                      value.isArray() ? QStringLiteral("array") : QStringLiteral("object"));
            continue;
        }
        bool applied = true;
        if (auto *box = qobject_cast<ChoiceSpinBox *>(widget)) {
            numbers.append({box, it.key()});
            continue;
        } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
            // A value of another type unchecks the box and is then kept as unapplied, so the
            // element reports it instead of computing with the guess.
            check->setChecked(value.toBool(false));
            applied = value.isBool();
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            const int index = combo->findText(value.toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0)
                combo->setCurrentIndex(index);
            // A value that is no string reads as an empty text, which could match an empty item,
            // hence the type check beside the index.
            applied = value.isString() && index >= 0;
        } else if (auto *edit = qobject_cast<WindowedLineEdit *>(widget)) {
            edit->setWholeText(graph::LongStringReader::string(value, &WindowedLineEdit::roomToType));
            applied = value.isString();
        } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
            line->setText(graph::LongStringReader::string(value));
            applied = value.isString();
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
            const QString text = graph::LongStringReader::string(value);
            plain->setPlainText(text);
            applied = value.isString();
            // Recorded after setPlainText(), because the textChanged signal of that call removes
            // the entry.
            if (applied)
                plainTextsAsSet.insert(it.key(), text);
        }
        if (!applied)
            unapplied.insert(it.key(), keptValue(value));
    }
    if (spec.bounds)
        spec.bounds(*this);
    for (const auto &[box, key] : std::as_const(numbers)) {
        const double number = values.value(key).toDouble();
        // JSON numbers are doubles, so 16.5 and 1e12 are ruled out here. The range test must
        // precede the cast, which is undefined for a double that does not fit an int.
        const bool whole = values.value(key).isDouble() && std::trunc(number) == number
            && number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
        // An unusable number becomes 0, which the box pulls into its range; the second loop finds
        // the mismatch and keeps the saved value.
        box->setValue(whole ? static_cast<int>(number) : 0);
    }
    // Bounds that follow another spin box (memory per lane) are set once all are in.
    if (spec.bounds)
        spec.bounds(*this);
    for (const auto &[box, key] : std::as_const(numbers)) {
        const QJsonValue value = values.value(key);
        const double number = value.toDouble();
        const bool whole = value.isDouble() && std::trunc(number) == number
            && number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
        // Checked against the final bounds. With the choices 12 and 16, setValue() accepts a saved
        // 13 as lying in range; either the bounds then move it to 12 or allows() refuses it, and
        // in both cases the 13 is kept as unapplied.
        if (!whole || box->value() != static_cast<int>(number) || !box->allows(box->value()))
            unapplied.insert(key, keptValue(value));
    }
    // Called once after both loops, when unapplied is complete.
    unappliedChanged();

    if (descriptionEdit)
        descriptionEdit->setWholeText(graph::LongStringReader::string(
            saved.value(QStringLiteral("description")), &WindowedLineEdit::roomToType));

    // Material that cannot be read whole is never half-decoded, nor replaced by new material
    // the user did not ask for (a key pair would generate a new key): the text is kept and
    // written back as it was, and the element stays in error until the user edits it.
    const QJsonValue savedState = saved.value(QStringLiteral("state"));
    state.clear();
    unreadableState = QJsonValue(QJsonValue::Undefined);
    const QString stateText = graph::LongStringReader::string(savedState);
    // The type is tested as well because a number or a boolean reads as an empty text, which would
    // pass for valid hexadecimal.
    if (savedState.isString() && isHexText(stateText)) {
        state = QByteArray::fromHex(stateText.toLatin1());
    } else if (!savedState.isUndefined() && !savedState.isNull()) {
        // A string is stored as the text already read in full, and another type as it came. A
        // missing or null state is no error and leaves the element without one.
        unreadableState = savedState.isString() ? QJsonValue(stateText) : savedState;
        restoreProblem
            = QStringLiteral("The saved state is not valid hexadecimal; it is kept as it is until you "
                             "edit this element");
    }
    stateTag = graph::LongStringReader::string(saved.value(QStringLiteral("stateTag")));

    restored = true;
    // Lowered only once options and state are both in place, so the evaluation below never sees
    // new options with the old state.
    suspended = false;
    if (!graph::DeferredEvaluation::active())
        evaluate();
}

namespace {
// A depth and not a flag, so that deferrals can nest: when the inner of two ends, the count falls
// from 2 to 1 and the outer still holds. Each thread has its own count.
thread_local int deferralDepth = 0;
}

// The deferral lasts as long as the object lives. It must be destroyed on the thread that made it,
// or both threads' counts would be wrong.
KeyGenerationDeferral::KeyGenerationDeferral()
{
    ++deferralDepth;
}

KeyGenerationDeferral::~KeyGenerationDeferral()
{
    --deferralDepth;
}

// Answers for the calling thread only; a deferral on another thread does not show here.
bool KeyGenerationDeferral::active()
{
    return deferralDepth > 0;
}

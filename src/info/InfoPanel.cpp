/*
 * Builds one HTML page for whatever is selected in the scene or was picked last in the palette,
 * and shows it in a text browser. Selection changes and showModel() only store ids or a type name;
 * refresh() then chooses the page in the order element, wire, palette type, hint. Element and wire
 * pages are put together anew from the live models at each refresh, while type pages come from a
 * cache filled with the help of throwaway models. A hidden panel only marks itself stale and
 * catches up in showEvent().
 */
#include "InfoPanel.h"
#include "elements/model/CryptoModel.h"

#include "DocSupport.h"
#include "PublicKeyDoc.h"
#include "WiredStrength.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/model/KeyChecks.h"
#include "graph/GraphScene.h"
#include "graph/ModelRegistry.h"
#include "graph/NodeItem.h"
#include "graph/SceneWatcher.h"
#include "graph/WireItem.h"
#include "theme/Constants.h"
#include "theme/PanelTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QJsonDocument>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <memory>

namespace {

// Values of at least this many bytes are previewed as hex without looking at their content.
constexpr qsizetype textPreviewLimit = 200;

// An empty value still counts as a value and goes on to valueHtml(); only an absent one gives the
// placeholder. missing is inserted unescaped, so it must hold no markup characters.
QString previewHtml(const graph::PortValue &value, const QString &missing)
{
    if (!value)
        return QStringLiteral("<span class='muted'>%1</span>").arg(missing);
    // valueHtml() cuts text after 120 bytes, so a readable text of 150 bytes shows its beginning
    // as text, while one of 200 bytes shows its first 32 bytes as hex.
    const bool asText = value->size() < textPreviewLimit && isPrintableUtf8(*value);
    return InfoPanel::valueHtml(*value, asText);
}

// What the page needs of a value on a wire, but the key it may hold.
WiredInput wiredValue(const graph::WireItem &wire, const QByteArray &value)
{
    // The kind of source is told by the model's type name, so the two strings below must match the
    // names those elements report.
    const QString source = wire.from()->model()->name();
    WiredInput input;
    input.bytes = value.size();
    input.typedText = source == QLatin1String("Text Source");
    // Typed text counts as constant too, while the hex source is constant without being typed
    // text.
    input.constant = input.typedText || source == QLatin1String("HexSource");
    return input;
}

// The label the element itself gives the option where the shared one would mislead.
QString settingLabel(const QString &name, const QString &categoryPath, const QString &key)
{
    // Both tests must hold. An RSA element whose name ends otherwise keeps the shared label for
    // its digest.
    if (key == QLatin1String("digest") && topCategory(categoryPath) == QLatin1String("RSA")
        && (name.endsWith(QLatin1String(" Encrypt")) || name.endsWith(QLatin1String(" Decrypt"))))
        return QStringLiteral("OAEP digest");
    return InfoPanel::optionLabel(key);
}

QString statusWord(const PortDoc &doc, bool optional)
{
    // Unused comes first, whatever else is known of the port. After that either side can make it
    // required: an optional input that the current settings need reads as required.
    if (doc.unused)
        return QStringLiteral("not used with these settings");
    return !optional || doc.required ? QStringLiteral("required") : QStringLiteral("optional");
}

// The callers also pass the result to inputPortDoc() and outputPortDoc(), so another fallback word
// would change what those two are asked for, not just what is shown.
QString portLabelOf(const graph::NodeModel &model, graph::PortType side, int index)
{
    const QString label = model.portLabel(side, index);
    return label.isEmpty() ? QStringLiteral("Data") : label;
}

// The element's options for its page. Texts are cut to what the page shows, so that a
// 100 MB text is neither copied nor converted on every refresh; cut holds their full lengths.
QJsonObject viewOptions(const graph::NodeModel &model, QHash<QString, qsizetype> *cut = nullptr)
{
    // Only a CryptoModel can cut its texts while it collects them. For other models cut stays
    // empty, and their texts are shortened later by optionValueText().
    if (const auto *crypto = qobject_cast<const CryptoModel *>(&model))
        return crypto->optionValues(InfoPanel::optionPreviewBytes, cut);
    return model.save().value(QStringLiteral("options")).toObject();
}

} // namespace

// Without a scene the panel connects to nothing and shows only the hint. A widget is not visible
// inside its own constructor, so the refresh at the end merely leaves stale set and the first page
// is built by showEvent().
InfoPanel::InfoPanel(graph::GraphScene *graphScene, QWidget *parent)
    : QWidget(parent)
    , scene(graphScene)
    , browser(new QTextBrowser)
{
    setObjectName(QStringLiteral("InfoPanel"));
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setMinimumWidth(minimumWidth);
    setStyleSheet(panelStyleSheet() + infoPanelStyleSheet);

    browser->setObjectName(QStringLiteral("infoBrowser"));
    browser->setOpenExternalLinks(true);
    browser->setFrameShape(QFrame::NoFrame);
    // Values in the system's fixed-width font, by the family it resolves to: a generic name in
    // the style sheet would fall back to the proportional default.
    const QString fixedFamily = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    // A default style sheet acts only on HTML that is set after it, so it has to be in place
    // before the first setHtml().
    browser->document()->setDefaultStyleSheet(
        infoStyleSheet + QStringLiteral(".value { font-family: '%1'; }\n").arg(fixedFamily));
    browser->document()->setDocumentMargin(4);

    // The reader's place; a page too short for it (a moment of empty selection) keeps it.
    connect(browser->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // While refresh() swaps the page the bar moves by itself; recording those moves would
        // overwrite the place about to be restored.
        if (!restoringScroll)
            scrollPosition = value;
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The browser was created without a parent; adding it to the layout makes the panel its owner.
    layout->addWidget(browser);

    if (scene) {
        // A new selection changes what is shown, whereas the watcher's signal only rebuilds the
        // page for the same target.
        connect(scene, &QGraphicsScene::selectionChanged, this, &InfoPanel::onSelectionChanged);
        auto *watcher = new SceneWatcher(scene, this);
        connect(watcher, &SceneWatcher::changed, this, &InfoPanel::refresh);
    }
    refresh();
}

void InfoPanel::showModel(const QString &modelName)
{
    shownModelName = modelName;
    // refresh() looks at the node id before the type name, so an id left here would keep the
    // element's page on display.
    shownNodeId = QUuid();
    refresh();
}

void InfoPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt marks the widget visible before it delivers the show event, so this refresh() builds the
    // page instead of marking it stale again.
    if (stale)
        refresh();
}

// Counts elements only, so selected wires add nothing. refresh() needs it because a selection of
// several elements leaves no id behind that would tell it from an empty one.
int InfoPanel::selectedElementCount() const
{
    int count = 0;
    if (scene) {
        for (QGraphicsItem *item : scene->selectedItems())
            count += item->type() == graph::NodeItem::Type ? 1 : 0;
    }
    return count;
}

// Translates the selection into the state that refresh() reads. Elements go before wires: with one
// element and two wires selected, count is 1 and the element's page shows. A wire gets its page
// only when it is the one wire selected and no element is.
void InfoPanel::onSelectionChanged()
{
    graph::NodeItem *single = nullptr;
    const graph::WireItem *wire = nullptr;
    int count = 0;
    int wires = 0;
    for (QGraphicsItem *item : scene->selectedItems()) {
        if (item->type() == graph::NodeItem::Type) {
            // The type test makes the static cast valid. With several elements this holds just the
            // last one seen, so it is used only when count is 1.
            single = static_cast<graph::NodeItem *>(item);
            ++count;
        } else if (item->type() == graph::WireItem::Type) {
            wire = static_cast<const graph::WireItem *>(item);
            ++wires;
        }
    }
    // The wire is forgotten at every change and set again only in its own branch, so no other
    // selection leaves an old one behind.
    shownWireTarget = QUuid();
    shownWireInput = -1;
    if (count == 1) {
        shownNodeId = single->id();
        shownModelName.clear();
    } else if (count > 1) {
        shownNodeId = QUuid();
        shownModelName.clear();
    } else if (wires == 1) {
        // A wire alone: its value and the input it feeds.
        shownNodeId = QUuid();
        shownModelName.clear();
        // Keeping the target's id and input index instead of the pointer lets the wire be deleted
        // or replaced between refreshes without leaving a dangling pointer.
        shownWireTarget = wire->to()->id();
        shownWireInput = wire->inIndex();
    } else {
        // Reached with nothing selected or with several wires. The type name stays, so a palette
        // page opened while an element was selected survives the loss of that selection.
        shownNodeId = QUuid();
    }
    refresh();
}

const graph::WireItem *InfoPanel::shownWire() const
{
    if (!scene || shownWireTarget.isNull())
        return nullptr;
    // The wire is looked up anew each time. Once its target is gone or nothing feeds the input,
    // the result is null and refresh() goes on to the next kind of page; a new wire into the same
    // input is shown in place of the old one.
    graph::NodeItem *target = scene->nodeById(shownWireTarget);
    return target ? scene->wireInto(target, shownWireInput) : nullptr;
}

void InfoPanel::refresh()
{
    // A collapsed dock hides the panel: nobody would see the page.
    if (!isVisible()) {
        stale = true;
        return;
    }
    stale = false;

    // The lookup by id copes with an element deleted since it was selected: node is then null and
    // the other pages get their turn.
    graph::NodeItem *node = scene && !shownNodeId.isNull() ? scene->nodeById(shownNodeId) : nullptr;
    QString html;
    if (node) {
        html = nodeHtml(node);
    } else if (const graph::WireItem *wire = shownWire()) {
        html = wireHtml(wire);
    } else if (!shownModelName.isEmpty()) {
        // Empty options make buildTypeHtml() use the type's own defaults.
        html = typeHtml(shownModelName, QJsonObject());
    } else if (const int count = selectedElementCount(); count < 2) {
        html = QStringLiteral(
            "<h3>NOTHING SELECTED</h3><p class='muted'>Click an element in the model, or in the "
            "Elements list, to see what it does, how it works, how secure it is and its current "
            "values.</p>");
    } else {
        html = QStringLiteral("<p class='muted'>%1 elements selected. Select a single element to see its "
                              "description.</p>")
                   .arg(QString::number(count));
    }
    // Setting the same HTML again would drop the reader's text selection and cost a full layout.
    if (html == shownHtml)
        return;

    QScrollBar *bar = browser->verticalScrollBar();
    restoringScroll = true;
    browser->setHtml(html);
    shownHtml = html;
    // The document is laid out lazily; lay all of it out now, so that the bar has its final
    // range before the reader's place is given back.
    QTextDocument *document = browser->document();
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    // setValue() clamps to the bar's range. With a stored place of 800 and a page that scrolls to
    // 300, the bar stops at 300 but scrollPosition stays 800, as the flag is still set; the next
    // long page returns to 800. So the flag may be cleared only after this line.
    bar->setValue(scrollPosition);
    restoringScroll = false;
}

// Needs a scene, which refresh() ensures by taking the node from it. The options, cut to their
// previews, serve both the port descriptions and the settings table.
QString InfoPanel::nodeHtml(graph::NodeItem *node) const
{
    const graph::NodeModel &model = *node->model();
    const QString name = model.name();
    const QString categoryPath = scene->registry() ? scene->registry()->category(name) : QString();
    QHash<QString, qsizetype> cut;
    const QJsonObject options = viewOptions(model, &cut);
    const ElementDoc doc = nodeDoc(node);

    QString html = headerHtml(model.caption(), categoryPath) + summaryHtml(doc);
    // Any status other than Ok and Error is presented as waiting.
    if (model.status() != graph::NodeModel::Ok) {
        const bool error = model.status() == graph::NodeModel::Error;
        html += QStringLiteral("<p style='color:%1; margin-top:10px;'><b>%2</b> %3</p>")
                    .arg(error ? infoErrorColor : infoWarningColor,
                         error ? QStringLiteral("Error:") : QStringLiteral("Waiting:"),
                         model.statusMessage().toHtmlEscaped());
    }

    const int inputs = static_cast<int>(model.portCount(graph::PortType::In));
    if (inputs > 0) {
        html += QStringLiteral("<h3>INPUTS</h3>");
        for (int i = 0; i < inputs; ++i) {
            const QString label = portLabelOf(model, graph::PortType::In, i);
            html += inputCardHtml(node, i, inputPortDoc(name, categoryPath, options, label));
        }
    }
    const int outputs = static_cast<int>(model.portCount(graph::PortType::Out));
    if (outputs > 0) {
        html += QStringLiteral("<h3>OUTPUTS</h3>");
        for (int i = 0; i < outputs; ++i) {
            const QString label = portLabelOf(model, graph::PortType::Out, i);
            // An output has no status word and no warning, so both are passed empty.
            html += portCardHtml(label, QString(), outputPortDoc(name, categoryPath, options, label),
                                 previewHtml(model.output(i), QStringLiteral("no value yet")), QString());
        }
    }
    if (!options.isEmpty()) {
        // The table takes the whole width, so that a value breaks only between its words.
        html += QStringLiteral("<h3>SETTINGS</h3><table width='100%' cellspacing='0'>");
        for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
            // An option that optionApplies() rejects for the current settings gets no row.
            if (!optionApplies(name, categoryPath, options, it.key()))
                continue;
            // An option listed in cut holds only a prefix, so measuring it here would give the
            // wrong length. A text of 5000 bytes still reads as 5000 because the full length comes
            // from cut.
            const auto full = cut.constFind(it.key());
            const QString value = full != cut.cend()
                ? cutOptionValueText(it.key(), it.value().toString(), *full)
                : optionValueText(it.key(), it.value());
            html += QStringLiteral("<tr><td class='muted'>%1</td><td>%2</td></tr>")
                        .arg(settingLabel(name, categoryPath, it.key()).toHtmlEscaped(),
                             value.toHtmlEscaped());
        }
        html += QStringLiteral("</table>");
    }
    return html + detailsHtml(doc);
}

// Unlike the page builders, this also works without a scene: the category is then empty and no
// wired input is known.
ElementDoc InfoPanel::nodeDoc(graph::NodeItem *node) const
{
    const graph::NodeModel &model = *node->model();
    const QString name = model.name();
    const QString categoryPath = scene && scene->registry() ? scene->registry()->category(name) : QString();
    ElementDoc doc = elementDoc(name, categoryPath, viewOptions(model), wiredInputs(node));
    // Nothing about a failing element can be relied on, whatever made it fail.
    if (model.status() == graph::NodeModel::Error) {
        // ratingHtml() draws nothing for None. The note and decidingPart are reset as well, so
        // that other users of the ElementDoc find no remains of the rating.
        doc.rating = SecurityRating::None;
        doc.ratingNote.clear();
        doc.decidingPart = -1;
    }
    return doc;
}

// Collects the inputs whose wire carries a value, by port label in lower case. An input without a
// wire and one whose source has no output yet are both left out, so a missing entry means that
// nothing has arrived.
WiredInputs InfoPanel::wiredInputs(graph::NodeItem *node) const
{
    WiredInputs wired;
    if (!scene)
        return wired;
    const graph::NodeModel &model = *node->model();
    for (int i = 0; i < static_cast<int>(model.portCount(graph::PortType::In)); ++i) {
        const graph::WireItem *wire = scene->wireInto(node, i);
        const graph::PortValue value = wire ? wire->from()->model()->output(wire->outIndex()) : std::nullopt;
        if (!value)
            continue;
        // This is the model's bare label, not portLabelOf(): a port without a label is entered
        // under an empty one, not as data.
        const QString label = model.portLabel(graph::PortType::In, i).toLower();
        WiredInput input = wiredValue(*wire, *value);
        // Only these three ports have their value examined as a key, and only up to
        // maxEncodedKeyBytes, because this work is repeated at every refresh. For other inputs key
        // keeps its default.
        const bool keyPort = label == QLatin1String("private key") || label == QLatin1String("public key")
            || label == QLatin1String("peer public key");
        if (keyPort && value->size() <= maxEncodedKeyBytes)
            input.key = keyStrength(*value);
        wired.insert(label, input);
    }
    return wired;
}

// Builds the card of one input with the value on its wire and at most one warning. The warning is
// worked out even when withValue is false, so the wire page shows it too. Needs a scene.
QString InfoPanel::inputCardHtml(graph::NodeItem *node, int index, const PortDoc &doc, bool withValue) const
{
    const graph::NodeModel &model = *node->model();
    const QString label = portLabelOf(model, graph::PortType::In, index);
    const bool optional = model.isInputOptional(index);
    const bool needed = !optional || doc.required;
    QString valueBlock;
    QString warning;
    if (const graph::WireItem *wire = scene->wireInto(node, index)) {
        const graph::NodeModel &source = *wire->from()->model();
        const graph::PortValue value = source.output(wire->outIndex());
        valueBlock = previewHtml(value, QStringLiteral("no value"))
            + QStringLiteral("<br><span class='muted'>from %1</span>").arg(source.caption().toHtmlEscaped());
        // "1 is", "2 are": the count of bytes agrees with its verb.
        const auto count = [](int bytes) {
            return QString::number(bytes) + (bytes == 1 ? QStringLiteral(" is") : QStringLiteral(" are"));
        };
        // The first match wins. An ignored value gets no complaint about its size, an exact size
        // goes before the limits, and a size of 0 in the PortDoc means no such rule. With
        // doc.bytes at 16, a value of 12 bytes is told that 16 are needed. The nonce check comes
        // last, so it sees only values whose size fits.
        if (value && doc.unused)
            warning = QStringLiteral("Connected, but ignored with the current settings.");
        else if (value && doc.bytes > 0 && value->size() != doc.bytes)
            warning = QStringLiteral("This value has %1, but %2 needed here.")
                          .arg(byteCount(value->size()), count(doc.bytes));
        else if (value && doc.maxBytes > 0 && value->size() > doc.maxBytes)
            warning = QStringLiteral("This value has %1, but at most %2 allowed here.")
                          .arg(byteCount(value->size()), count(doc.maxBytes));
        else if (value && doc.minBytes > 0 && value->size() < doc.minBytes)
            warning = QStringLiteral("This value has %1, but at least %2 needed here.")
                          .arg(byteCount(value->size()), count(doc.minBytes));
        else if (value)
            warning = constantNonceWarning(
                model.name(), scene->registry() ? scene->registry()->category(model.name()) : QString(),
                viewOptions(model), label, wiredValue(*wire, *value));
    } else if (!doc.unused) {
        // An unused input without a wire gets no such line, since nothing is expected there.
        valueBlock = needed ? QStringLiteral("<span style='color:%1'>not connected \u2014 needed</span>")
                                  .arg(infoWarningColor)
                            : QStringLiteral("<span class='muted'>not connected</span>");
    }
    return portCardHtml(label, statusWord(doc, optional), doc, withValue ? valueBlock : QString(), warning);
}

// Describes the wire from both ends: the value is read from the source's output, and the card
// below it explains the input with the target's current settings. The card leaves the value out
// because it stands right above.
QString InfoPanel::wireHtml(const graph::WireItem *wire) const
{
    graph::NodeItem *target = wire->to();
    const graph::NodeModel &from = *wire->from()->model();
    const graph::NodeModel &to = *target->model();
    const QString output = portLabelOf(from, graph::PortType::Out, wire->outIndex());
    const QString input = portLabelOf(to, graph::PortType::In, wire->inIndex());
    const QString name = to.name();
    const QString categoryPath = scene->registry() ? scene->registry()->category(name) : QString();
    const PortDoc doc = inputPortDoc(name, categoryPath, viewOptions(to), input);
    return QStringLiteral("<h1>Wire</h1><span class='path'>%1</span>")
               .arg(QStringLiteral("%1 \u203a %2 \u2192 %3 \u203a %4")
                        .arg(from.caption(), output, to.caption(), input)
                        .toHtmlEscaped())
        + QStringLiteral("<h3>VALUE</h3>")
        + previewHtml(from.output(wire->outIndex()), QStringLiteral("no value yet"))
        + QStringLiteral("<h3>INPUT IT FEEDS</h3>") + inputCardHtml(target, wire->inIndex(), doc, false);
}

QString InfoPanel::typeHtml(const QString &modelName, const QJsonObject &options)
{
    // The zero character keeps the type name apart from the JSON after it. QJsonObject stores its
    // keys sorted, so equal options give the same key.
    const QString key
        = modelName + QChar(0) + QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact));
    if (const auto cached = typePages.constFind(key); cached != typePages.cend())
        return *cached;
    const QString html = buildTypeHtml(modelName, options);
    ++typePageBuilds;
    // Nothing removes an entry during the panel's life, so a page may depend only on the type and
    // the options. The empty page of an unknown type is kept as well.
    typePages.insert(key, html);
    return html;
}

// Reads caption, ports and defaults from an element that never enters the scene and is destroyed
// on return. Gives an empty page when there is no registry or it cannot create the type.
QString InfoPanel::buildTypeHtml(const QString &modelName, const QJsonObject &givenOptions) const
{
    const std::shared_ptr<graph::ModelRegistry> registry = scene ? scene->registry() : nullptr;
    if (!registry)
        return QString();
    std::unique_ptr<graph::NodeModel> model;
    {
        // The element only lends its defaults to the page: a key pair must not spend a key
        // generation on it.
        const KeyGenerationDeferral noKeys;
        // noKeys lives only in this block, so the deferral covers the creation and nothing after
        // it.
        model = registry->create(modelName);
    }
    if (!model)
        return QString();

    // Given options replace the defaults as a whole and are not applied to the model, whose
    // caption and ports remain those of a fresh element.
    const QJsonObject options = givenOptions.isEmpty() ? viewOptions(*model) : givenOptions;
    const QString categoryPath = registry->category(modelName);
    // No wired inputs are passed, as nothing is connected; the documentation rests on the type and
    // its options alone.
    const ElementDoc doc = elementDoc(modelName, categoryPath, options);

    QString html = headerHtml(model->caption(), categoryPath) + summaryHtml(doc);
    const int inputs = static_cast<int>(model->portCount(graph::PortType::In));
    if (inputs > 0) {
        html += QStringLiteral("<h3>INPUTS</h3>");
        for (int i = 0; i < inputs; ++i) {
            const QString label = portLabelOf(*model, graph::PortType::In, i);
            const PortDoc portDoc = inputPortDoc(modelName, categoryPath, options, label);
            html += portCardHtml(label, statusWord(portDoc, model->isInputOptional(i)), portDoc, QString(),
                                 QString());
        }
    }
    const int outputs = static_cast<int>(model->portCount(graph::PortType::Out));
    if (outputs > 0) {
        html += QStringLiteral("<h3>OUTPUTS</h3>");
        for (int i = 0; i < outputs; ++i) {
            const QString label = portLabelOf(*model, graph::PortType::Out, i);
            html += portCardHtml(label, QString(), outputPortDoc(modelName, categoryPath, options, label),
                                 QString(), QString());
        }
    }
    return html + detailsHtml(doc)
        + QStringLiteral(
               "<p class='muted' style='margin-top:14px;'>Drag it onto the model or double-click it in "
               "the list to add it.</p>");
}

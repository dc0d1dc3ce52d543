#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include "ElementDoc.h"
#include "PortDoc.h"

class QTextBrowser;

namespace graph {
class GraphScene;
class NodeItem;
class WireItem;
} // namespace graph

// True when the bytes are well-formed UTF-8 text that shows as it is: no control characters
// other than tab, line feed and carriage return (no DEL, no C1), no bidirectional controls.
bool isPrintableUtf8(const QByteArray &bytes);

// The Info dock's content: the documentation and live state of the selected element, or the
// documentation of the palette entry clicked last, as one HTML page.
class InfoPanel : public QWidget
{
    Q_OBJECT
public:
    InfoPanel(graph::GraphScene *scene, QWidget *parent = nullptr);

    // The page shown now, and the browser showing it (for tests and tools).
    QString pageHtml() const { return shownHtml; }
    QTextBrowser *textBrowser() const { return browser; }
    // How many palette-entry pages have been built; each type and options once.
    int typePagesBuilt() const { return typePageBuilds; }

    // The documentation of a placed element with what arrives on its wires; an element in Error
    // has no rating, whatever caused the error.
    ElementDoc nodeDoc(graph::NodeItem *node) const;
    // What the page knows of the values on the element's input wires.
    WiredInputs wiredInputs(graph::NodeItem *node) const;

    // The fragments of a page; pure functions of their arguments.
    static QString headerHtml(const QString &caption, const QString &categoryPath);
    static QString summaryHtml(const ElementDoc &doc);
    static QString ratingHtml(const ElementDoc &doc);
    static QString detailsHtml(const ElementDoc &doc);
    static QString portCardHtml(const QString &label, const QString &status, const PortDoc &doc,
                                const QString &valueBlock, const QString &warning);
    static QString valueHtml(const QByteArray &value, bool asText);
    static QString optionLabel(const QString &key);
    static QString optionValueText(const QString &key, const QJsonValue &value);
    // The value text of an option whose text was cut to a prefix; bytes is its full length.
    static QString cutOptionValueText(const QString &key, const QString &prefix, qsizetype bytes);
    // Option texts are shown up to this many bytes.
    static constexpr qsizetype optionPreviewBytes = 120;
    // The narrowest the panel gets: its headings' longest words still fit on a line, and the
    // window with both docks still fits a 1600 × 1000 screen at 200 %.
    static constexpr int minimumWidth = 248;

public Q_SLOTS:
    void showModel(const QString &modelName);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onSelectionChanged();
    void refresh();
    QString nodeHtml(graph::NodeItem *node) const;
    QString wireHtml(const graph::WireItem *wire) const;
    const graph::WireItem *shownWire() const;
    QString typeHtml(const QString &modelName, const QJsonObject &options);
    QString buildTypeHtml(const QString &modelName, const QJsonObject &options) const;
    // withValue false leaves the value out, for a page that shows it already.
    QString inputCardHtml(graph::NodeItem *node, int index, const PortDoc &doc, bool withValue = true) const;
    int selectedElementCount() const;

    QPointer<graph::GraphScene> scene;
    QTextBrowser *browser;
    QUuid shownNodeId;
    QString shownModelName;
    // The wire shown, by the input it feeds (an input has at most one wire); null when none.
    QUuid shownWireTarget;
    int shownWireInput = -1;
    // The page in the browser; a refresh that gives the same page leaves the browser alone.
    QString shownHtml;
    // The scroll position the reader chose, given back after every new page.
    int scrollPosition = 0;
    bool restoringScroll = false;
    // Refreshes wait while the panel is hidden (its dock collapsed) and run when it shows.
    bool stale = true;
    // Palette-entry pages by type and options: building one creates a throwaway element.
    QHash<QString, QString> typePages;
    int typePageBuilds = 0;
};

#include "DiagramPanel.h"

#include "DiagramCanvas.h"
#include "DiagramFonts.h"
#include "theme/Constants.h"
#include "theme/PanelTheme.h"

#include "graph/GraphScene.h"
#include "graph/SaveLocation.h"
#include "graph/SceneWatcher.h"
#include "theme/DiagramTheme.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSvgGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString offsetsKey = QStringLiteral("diagramOffsets");
const QString wiresKey = QStringLiteral("diagramWires");
constexpr double widthReserve = 38;
constexpr double minScale = 0.45;
constexpr double maxScale = 1.4;
constexpr double exportScale = 3;
constexpr double copyScale = 2;
const QString defaultHint = QStringLiteral("Drag elements and lines to arrange the drawing \u00B7 keys enter "
                                           "from the top, IVs and salts from below");

// The SVG with every font family as a plain list that every common viewer reads: librsvg
// passes the attribute to Pango, which takes unquoted names only. After the font asked for
// come the face this machine drew it with (so that a viewer here measures the text as the
// diagram did) and a generic family.
QByteArray withGenericFamilies(const QByteArray &svg)
{
    static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    const QFont serif = mathFont(15, false);
    const QFont sans = noteFont();
    const QString text = QString::fromUtf8(svg);
    QString out;
    out.reserve(text.size() + 1024);
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = family.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString name = match.captured(1).trimmed();
        name.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
        QStringList names;
        if (!name.isEmpty())
            names.append(name);
        const QFont asked = name == serif.family() ? serif : name == sans.family() ? sans : QFont(name);
        const QString drawn = QFontInfo(asked).family();
        if (!drawn.isEmpty() && !names.contains(drawn, Qt::CaseInsensitive))
            names.append(drawn);
        names.append(name == serif.family() ? QStringLiteral("serif") : QStringLiteral("sans-serif"));
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += QStringLiteral("font-family=\"%1\"").arg(names.join(QStringLiteral(", ")));
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out.toUtf8();
}

// Whether a stored key still belongs to elements of the scene.
bool keyInScene(const graph::GraphScene &scene, const QString &key, bool wire)
{
    if (!wire)
        return scene.nodeById(QUuid::fromString(key)) != nullptr;
    const auto [from, to] = Diagram::wireKeyElements(key);
    return scene.nodeById(from) && scene.nodeById(to);
}

} // namespace

DiagramPanel::DiagramPanel(graph::GraphScene *graphScene, QWidget *parent)
    : QWidget(parent)
    , askFileName(graph::askSaveFileName)
    , scene(graphScene)
{
    setObjectName(QStringLiteral("DiagramPanel"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(panelStyleSheet() + diagramPanelStyleSheet);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(8, 8, 8, 8);
    toolbar->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Textbook notation"));
    title->setStyleSheet(diagramTitleStyleSheet);
    // The title yields its room to the buttons, so that the window fits a small screen at 200 %.
    title->setMinimumWidth(0);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    toolbar->addWidget(title);
    toolbar->addStretch();
    resetButton = makePanelButton(QStringLiteral("Reset layout"),
                                  QStringLiteral("Undo all manual moves of elements and lines"));
    QPushButton *copy
        = makePanelButton(QStringLiteral("Copy"), QStringLiteral("Copy the diagram as an image"));
    QPushButton *png = makePanelButton(QStringLiteral("PNG\u2026"), QStringLiteral("Export as PNG image"));
    QPushButton *svg
        = makePanelButton(QStringLiteral("SVG\u2026"), QStringLiteral("Export as SVG vector graphics"));
    for (QPushButton *button : {resetButton, copy, png, svg})
        toolbar->addWidget(button);
    connect(resetButton, &QPushButton::clicked, this, &DiagramPanel::resetLayout);
    connect(copy, &QPushButton::clicked, this, &DiagramPanel::copyImage);
    connect(png, &QPushButton::clicked, this, [this] { exportDiagram(false); });
    connect(svg, &QPushButton::clicked, this, [this] { exportDiagram(true); });

    canvas = new DiagramCanvas;
    canvas->diagram = &diagram;
    scrollArea = new QScrollArea;
    scrollArea->setObjectName(QStringLiteral("diagramScroll"));
    scrollArea->setWidget(canvas);
    scrollArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrollArea->setFrameShape(QFrame::NoFrame);

    hint = new QLabel(defaultHint);
    hint->setObjectName(QStringLiteral("panelHint"));
    // It names files the user chose and quotes what the project holds.
    hint->setTextFormat(Qt::PlainText);
    // A long hint wraps rather than widening the window past the screen.
    hint->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(toolbar);
    layout->addWidget(scrollArea, 1);
    layout->addWidget(hint);

    canvas->onEdited = [this](const std::optional<DiagramEdit> &edit) { storeLayout(edit); };
    watcher = new SceneWatcher(scene, this);
    connect(watcher, &SceneWatcher::changed, this, &DiagramPanel::refresh);
    refresh();
}

void DiagramPanel::refresh()
{
    // Never replace the diagram under the mouse; the end of the drag refreshes.
    if (canvas->isDragging())
        return;
    // Hidden behind another tab: rebuilt once when shown (a large model takes a while).
    if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        pending = true;
        return;
    }
    pending = false;
    diagram = Diagram::fromScene(*scene);
    ++rebuilds;
    resetButton->setVisible(!diagram.offsets.isEmpty() || !diagram.wires.isEmpty());
    // What the hint said about the drawing before (an export, ignored layout values) is
    // out of date now; only what this drawing has to say stays.
    hint->setText(diagram.problems.isEmpty() ? defaultHint : diagram.problems.join(QLatin1Char(' ')));
    fitCanvas();
    QTimer::singleShot(0, this, &DiagramPanel::fitCanvas);
}

void DiagramPanel::fitCanvas()
{
    const bool empty = diagram.nodes.isEmpty();
    double scale = 1.0;
    if (!empty && diagram.size.width() > 0)
        scale = std::clamp((scrollArea->width() - widthReserve) / diagram.size.width(), minScale, maxScale);
    canvas->scale = scale;
    const QSizeF content = empty ? QSizeF(300, 160) : diagram.size;
    canvas->setFixedSize(int(std::lround(content.width() * scale)) + 24,
                         int(std::lround(content.height() * scale)) + 24);
    canvas->update();
}

void DiagramPanel::storeLayout(const std::optional<DiagramEdit> &edit)
{
    if (edit) {
        // Only the moved entry changes; what the project holds otherwise stays, except
        // entries of elements that are gone.
        const bool wire = edit->kind == DiagramEdit::Kind::Wire;
        const QString &name = wire ? wiresKey : offsetsKey;
        QJsonObject stored = scene->sceneData().value(name).toObject();
        for (const QString &key : stored.keys()) {
            if (!keyInScene(*scene, key, wire))
                stored.remove(key);
        }
        if (edit->value.isUndefined() || edit->value.isNull() || !keyInScene(*scene, edit->key, wire))
            stored.remove(edit->key);
        else
            stored.insert(edit->key, edit->value);
        scene->setSceneData(name, stored);
    }
    refresh();
}

void DiagramPanel::resetLayout()
{
    scene->setSceneData(offsetsKey, QJsonValue());
    scene->setSceneData(wiresKey, QJsonValue());
    refresh();
}

QImage DiagramPanel::renderImage(double scale, double *usedScale) const
{
    const QSizeF size = diagram.size;
    double s = std::min({scale, std::sqrt(maxImagePixels / (size.width() * size.height())),
                         maxImageSide / size.width(), maxImageSide / size.height()});
    if (usedScale)
        *usedScale = s;
    QImage image(QSize(int(std::ceil(size.width() * s)), int(std::ceil(size.height() * s))),
                 QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(s);
    image.fill(diagramPaperColor);
    QPainter painter(&image);
    diagram.paint(&painter);
    painter.end();
    return image;
}

QByteArray DiagramPanel::svgText() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(int(std::lround(diagram.size.width())), int(std::lround(diagram.size.height()))));
    generator.setViewBox(QRectF(QPointF(0, 0), diagram.size));
    generator.setTitle(QStringLiteral("Tembrix diagram"));
    generator.setResolution(96); // one unit is one CSS pixel
    QPainter painter;
    if (!painter.begin(&generator))
        return {};
    diagram.paint(&painter);
    painter.end();
    return withGenericFamilies(buffer.data());
}

void DiagramPanel::exportDiagram(bool svg)
{
    if (diagram.nodes.isEmpty())
        return;
    // Beside the project, and never without the suffix that tells the two kinds apart.
    const QString suffix = svg ? QStringLiteral("svg") : QStringLiteral("png");
    const QString project = window()->windowFilePath();
    const QString path = exportLocation.chosen(
        project,
        askFileName(this, QStringLiteral("Export diagram"), exportLocation.proposal(project, suffix),
                    svg ? QStringLiteral("SVG (*.svg)") : QStringLiteral("PNG (*.png)")),
        suffix);
    if (path.isEmpty())
        return;
    double used = exportScale;
    QString reason;
    QByteArray bytes;
    if (svg) {
        bytes = svgText();
    } else if (const QImage image = renderImage(exportScale, &used); !image.isNull()) {
        // Encoded first, so that the file is replaced whole or not at all; a name without
        // suffix still gets a PNG.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const QString named = QFileInfo(path).suffix().toLower();
        QImageWriter writer(&buffer, named.isEmpty() ? QByteArray("png") : named.toLatin1());
        if (!writer.write(image)) {
            reason = writer.errorString();
            bytes.clear();
        }
    }
    const bool written = !bytes.isEmpty() && graph::writeWholeFile(path, bytes, {}, false, &reason);
    if (!written)
        hint->setText(graph::cannotWriteMessage(path, reason));
    else if (used < exportScale)
        hint->setText(QStringLiteral("Exported to %1 at a reduced scale of %2")
                          .arg(path, QString::number(used, 'f', 2)));
    else
        hint->setText(QStringLiteral("Exported to %1").arg(path));
}

void DiagramPanel::copyImage()
{
    if (diagram.nodes.isEmpty())
        return;
    double used = copyScale;
    const QImage image = renderImage(copyScale, &used);
    if (image.isNull()) {
        hint->setText(QStringLiteral("Cannot copy the diagram"));
        return;
    }
    QGuiApplication::clipboard()->setImage(image);
    hint->setText(used < copyScale ? QStringLiteral("Diagram copied to clipboard at a reduced scale of %1")
                                         .arg(QString::number(used, 'f', 2))
                                   : QStringLiteral("Diagram copied to clipboard"));
}

void DiagramPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitCanvas();
}

void DiagramPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (pending)
        refresh();
    QTimer::singleShot(0, this, &DiagramPanel::fitCanvas);
}

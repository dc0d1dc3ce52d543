// Draws every element type of the catalogue as the canvas shows it and measures, on the
// picture, each text against the background it sits on: caption, port labels, status
// strip and every label, field, box and button of the element's editor.
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/NodeItem.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

using graph::GraphScene;
using graph::NodeItem;
using graph::NodeModel;
using graph::PortType;

namespace {

// Pictures are drawn three times larger, so that glyph stems are whole pixels.
constexpr double scale = 3;
constexpr double wcagAA = 4.5;

double channel(int value)
{
    const double s = value / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(QRgb c)
{
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One text on the picture: where it lies, in scene coordinates, and what it says.
struct TextSpot
{
    QString what;
    QRectF area;
};

struct Reading
{
    double ratio = 1;
    QRgb text = 0;
    QRgb background = 0;
};

// The background is the commonest colour of the area; the text is the pixel that stands
// out from it most, the core of a glyph.
Reading read(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    Reading reading;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            reading.background = it.key();
        }
    }
    reading.text = reading.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrast(it.key(), reading.background);
        if (ratio > reading.ratio) {
            reading.ratio = ratio;
            reading.text = it.key();
        }
    }
    return reading;
}

// The texts the element item paints itself.
QList<TextSpot> paintedTexts(NodeItem *node)
{
    QList<TextSpot> spots;
    const QPointF at = node->pos();
    const double width = node->size().width();
    const double height = node->size().height();
    NodeModel *model = node->model();

    const double caption = QFontMetricsF(NodeItem::titleFont()).horizontalAdvance(model->caption());
    // Below the accent band at the top edge.
    spots.append(
        {QStringLiteral("caption"), QRectF(at.x() + (width - caption) / 2, at.y() + 9, caption, 14)});

    const QFontMetricsF labels(NodeItem::labelFont());
    for (PortType type : {PortType::In, PortType::Out}) {
        for (unsigned i = 0; i < model->portCount(type); ++i) {
            const QString label = model->portLabel(type, int(i));
            if (label.isEmpty())
                continue;
            const double advance = labels.horizontalAdvance(label);
            const double y = at.y() + node->portPosition(type, int(i)).y() - 8;
            const double x = type == PortType::In ? at.x() + 10 : at.x() + width - 10 - advance;
            spots.append({QStringLiteral("port label “%1”").arg(label), QRectF(x, y, advance, 16)});
        }
    }

    if (model->status() != NodeModel::Ok && !node->isCollapsed()) {
        const double strip = node->statusStripHeight();
        spots.append({QStringLiteral("status “%1”").arg(model->statusMessage()),
                      QRectF(at.x() + 3, at.y() + height - strip + 2, width - 6, strip - 4)});
    }
    return spots;
}

// Where a widget of the editor draws its text, and the text, or nothing for no text.
std::optional<std::pair<QRect, QString>> widgetText(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return std::pair {label->contentsRect(), label->text()};
    if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
            + box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        return std::pair {box->rect().adjusted(indicator, 1, -1, -1), box->text()};
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        return std::pair {field.adjusted(1, 2, -1, -2), combo->currentText()};
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        const QString shown = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        // Inside the frame, left of a clear button.
        const int button = edit->isClearButtonEnabled() && !edit->text().isEmpty() ? edit->height() : 0;
        return std::pair {edit->rect().adjusted(3, 3, -3 - button, -3), shown};
    }
    if (auto *edit = qobject_cast<QPlainTextEdit *>(widget)) {
        const QString shown = edit->toPlainText().isEmpty() ? edit->placeholderText() : edit->toPlainText();
        return std::pair {edit->viewport()->geometry().adjusted(2, 2, -2, -2), shown};
    }
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return std::pair {button->rect().adjusted(5, 4, -5, -4), button->text()};
    return std::nullopt;
}

QList<TextSpot> editorTexts(NodeItem *node)
{
    QList<TextSpot> spots;
    QGraphicsProxyWidget *proxy = node->proxy();
    if (!proxy || !proxy->isVisible() || !proxy->widget())
        return spots;
    QWidget *editor = proxy->widget();
    const auto widgets = editor->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisibleTo(editor))
            continue;
        const auto text = widgetText(widget);
        if (!text || text->second.trimmed().isEmpty() || text->first.isEmpty())
            continue;
        const QRect inEditor(widget->mapTo(editor, text->first.topLeft()), text->first.size());
        const QRectF inScene = QRectF(inEditor).translated(node->pos() + proxy->pos());
        spots.append({QStringLiteral("%1 “%2”").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                    text->second.left(40)),
                      inScene});
    }
    return spots;
}

QString artifact(const QString &name)
{
    QString safe = name;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("-"));
    return QStringLiteral(TEMBRIX_ARTIFACT_DIR "/look-%1.png").arg(safe);
}

using Prepare = std::function<void(NodeModel *)>;

} // namespace

Q_DECLARE_METATYPE(Prepare)

class TestElementLook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyTextIsReadable_data();
    void everyTextIsReadable();

private:
    std::shared_ptr<graph::ModelRegistry> registry;
};

void TestElementLook::initTestCase()
{
    loadProviders();
    registry = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*registry);
    QVERIFY(registry->names().size() > 100);
}

void TestElementLook::everyTextIsReadable_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<Prepare>("prepare");
    // Every type as it first appears.
    for (const QString &name : registry->names())
        QTest::newRow(qPrintable(name)) << name << Prepare();

    // States that show other texts: results, verdicts and failures.
    auto feed = [](QList<QByteArray> values) {
        return Prepare([values](NodeModel *model) {
            for (int i = 0; i < values.size(); ++i)
                model->setInput(i, values.at(i));
        });
    };
    QTest::newRow("Hex result") << "HEX Result" << feed({QByteArray(40, 'x')});
    QTest::newRow("Text result") << "Text Result" << feed({QByteArray("Readable text")});
    QTest::newRow("equal") << "Equals" << feed({QByteArray("a"), QByteArray("a")});
    QTest::newRow("a failed cipher") << "AES Encrypt" << feed({QByteArray("x"), QByteArray("short")});
    const std::unique_ptr<NodeModel> pair = registry->create(QStringLiteral("EdDSA Key Pair"));
    QVERIFY(pair && pair->output(1));
    QTest::newRow("an invalid signature")
        << "EdDSA Verify" << feed({*pair->output(1), QByteArray("message"), QByteArray(64, '\0')});
    QTest::newRow("signing with a public key")
        << "EdDSA Sign" << feed({*pair->output(1), QByteArray("message")});
}

void TestElementLook::everyTextIsReadable()
{
    QFETCH(QString, type);
    QFETCH(Prepare, prepare);
    GraphScene scene(registry);
    NodeItem *node = scene.addNode(type, QPointF(0, 0));
    QVERIFY(node);
    if (prepare)
        prepare(node->model());

    const QRectF source = node->sceneBoundingRect().adjusted(-4, -4, 4, 4);
    QImage picture((source.size() * scale).toSize(), QImage::Format_RGB32);
    picture.fill(QColor(53, 53, 53)); // the canvas
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        scene.render(&painter, QRectF(QPointF(), source.size() * scale), source);
    }

    QStringList unreadable;
    const QList<TextSpot> spots = paintedTexts(node) + editorTexts(node);
    QVERIFY(!spots.isEmpty());
    for (const TextSpot &spot : spots) {
        const QRect area = QRectF((spot.area.topLeft() - source.topLeft()) * scale, spot.area.size() * scale)
                               .toAlignedRect();
        const Reading reading = read(picture, area);
        if (reading.ratio < wcagAA) {
            unreadable << QStringLiteral("%1: %2 on %3, %4:1")
                              .arg(spot.what, QColor(reading.text).name(), QColor(reading.background).name(),
                                   QString::number(reading.ratio, 'f', 2));
        }
    }
    if (!unreadable.isEmpty()) {
        picture.save(artifact(QString::fromUtf8(QTest::currentDataTag())));
        QFAIL(qPrintable(unreadable.join(QStringLiteral("\n   "))));
    }
}

TEMBRIX_TEST(TestElementLook)
#include "tst_elementlook.moc"

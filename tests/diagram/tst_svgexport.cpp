// The exported SVG as other viewers read it: every index kept as digits where a viewer lacks
// the subscript glyphs, every label at its laid-out width in the face a viewer without
// Times New Roman picks from the list, and the outline export drawn as the PNG is.
#include "FigureModel.h"
#include "support/TestRegistry.h"

#include "diagram/DiagramFonts.h"
#include "diagram/DiagramPanel.h"
#include "diagram/SvgText.h"
#include "graph/GraphScene.h"
#include "graph/ModelRegistry.h"
#include "graph/NodeItem.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// One piece of a text element: its characters, size and baseline shift from the text's own.
struct Run
{
    QString text;
    double size = 0;
    double shift = 0;
};

struct TextElement
{
    QStringList families;
    double size = 0;
    bool italic = false;
    double length = 0; // textLength
    QList<Run> runs;
};

QList<TextElement> textsOf(const QByteArray &svg, QString *error)
{
    QList<TextElement> texts;
    QXmlStreamReader xml(svg);
    double shift = 0;
    QList<double> sizes;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("text")) {
            TextElement t;
            const QXmlStreamAttributes a = xml.attributes();
            t.families = a.value(QLatin1String("font-family")).toString().split(QStringLiteral(", "));
            t.size = a.value(QLatin1String("font-size")).toDouble();
            t.italic = a.value(QLatin1String("font-style")) == QLatin1String("italic");
            t.length = a.value(QLatin1String("textLength")).toDouble();
            texts.append(t);
            shift = 0;
            sizes = {t.size};
        } else if (xml.isStartElement() && xml.name() == QLatin1String("tspan")) {
            const QXmlStreamAttributes a = xml.attributes();
            shift += a.value(QLatin1String("dy")).toDouble();
            sizes.append(a.hasAttribute(QLatin1String("font-size"))
                             ? a.value(QLatin1String("font-size")).toDouble()
                             : sizes.last());
        } else if (xml.isEndElement() && xml.name() == QLatin1String("tspan")) {
            sizes.removeLast();
        } else if (xml.isCharacters() && !texts.isEmpty() && !sizes.isEmpty()) {
            texts.last().runs.append({xml.text().toString(), sizes.last(), shift});
        } else if (xml.isEndElement() && xml.name() == QLatin1String("text")) {
            sizes.clear();
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return texts;
}

// The characters as the diagram holds them: digits in a smaller span lowered back to
// subscript digits, raised back to superscript digits.
QString asDrawn(const TextElement &t)
{
    static const QString sub = QStringLiteral("\u2080\u2081\u2082\u2083\u2084\u2085\u2086\u2087\u2088\u2089");
    static const QString sup = QStringLiteral("\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079");
    QString out;
    for (const Run &run : t.runs) {
        const bool index = run.size < t.size - 0.01;
        for (const QChar c : run.text)
            out += index && c.isDigit() ? (run.shift > 0 ? sub : sup).at(c.digitValue()) : c;
    }
    return out;
}

// The width a viewer gives the text: the first listed face it has (as librsvg and browsers
// pick), each run at its own size.
double viewerWidth(const TextElement &t, QString *face)
{
    const QStringList installed = QFontDatabase::families();
    face->clear();
    for (const QString &family : t.families) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            *face = family;
            break;
        }
    }
    // Measured at the text's whole size and scaled, as a viewer scales outlines to any size.
    QFont font(*face);
    font.setPixelSize(std::max(1, int(std::lround(t.size))));
    font.setItalic(t.italic);
    const QFontMetricsF metrics(font);
    double width = 0;
    for (const Run &run : t.runs)
        width += metrics.horizontalAdvance(run.text) * run.size / t.size;
    return width;
}

int darkPixels(const QImage &image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 96 ? 1 : 0;
    }
    return dark;
}

// Dark pixels of either image with no ink within a pixel of them in the other (the
// antialiasing of two renderers differs at the edges), over the size both have.
int missedInk(const QImage &a, const QImage &b)
{
    auto darkNear = [](const QImage &image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint p(x + dx, y + dy);
                if (image.rect().contains(p) && qGray(image.pixel(p)) < 160)
                    return true;
            }
        }
        return false;
    };
    int missed = 0;
    const QSize common = a.size().boundedTo(b.size());
    for (int y = 0; y < common.height(); ++y) {
        for (int x = 0; x < common.width(); ++x) {
            if (qGray(a.pixel(x, y)) < 96)
                missed += darkNear(b, x, y) ? 0 : 1;
            if (qGray(b.pixel(x, y)) < 96)
                missed += darkNear(a, x, y) ? 0 : 1;
        }
    }
    return missed;
}

// Columns of an image holding ink, from the first to the last.
int inkWidth(const QImage &image)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 160) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The SVG drawn by rsvg-convert at a zoom, with the fonts of a fontconfig file when given.
QImage renderedByRsvg(const QString &rsvg, const QByteArray &svg, double zoom, const QString &fontConfig,
                      QString *problem)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.svg"));
    const QString out = dir.filePath(QStringLiteral("out.png"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size()) {
        *problem = QStringLiteral("cannot write %1").arg(in);
        return {};
    }
    file.close();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!fontConfig.isEmpty())
        env.insert(QStringLiteral("FONTCONFIG_FILE"), fontConfig);
    process.setProcessEnvironment(env);
    process.start(rsvg,
                  {QStringLiteral("--zoom"), QString::number(zoom), QStringLiteral("--background-color"),
                   QStringLiteral("white"), QStringLiteral("-o"), out, in});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        *problem = QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    return QImage(out).convertToFormat(QImage::Format_ARGB32);
}

// A fontconfig file that offers only the DejaVu faces: a machine with none of the faces of
// Times New Roman's widths.
QString dejaVuOnly(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("fonts.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("<?xml version=\"1.0\"?><fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                              "<cachedir>%1</cachedir></fontconfig>")
                   .arg(dir.filePath(QStringLiteral("cache")))
                   .toUtf8());
    return path;
}

// A figure of the notation's kinds of text: value labels with exponents, numbered outputs,
// symbols, detail lines and a note.
struct Figure
{
    graph::GraphScene scene {registry()};
    DiagramPanel panel {&scene};

    static std::shared_ptr<graph::ModelRegistry> registry()
    {
        auto r = std::make_shared<graph::ModelRegistry>();
        FigureModel::add(*r, QStringLiteral("Sources"), QStringLiteral("Text Source"), {},
                         {QStringLiteral("UTF-8 bytes")});
        FigureModel::add(*r, QStringLiteral("Sources"), QStringLiteral("Random Bytes"), {},
                         {QStringLiteral("Random")});
        FigureModel::add(*r, QStringLiteral("Hash/SHA-2"), QStringLiteral("SHA2-256"),
                         {QStringLiteral("Data")}, {QStringLiteral("Digest")});
        FigureModel::add(*r, QStringLiteral("MAC"), QStringLiteral("HMAC"),
                         {QStringLiteral("Key"), QStringLiteral("Data")}, {QStringLiteral("MAC")});
        FigureModel::add(*r, QStringLiteral("Display"), QStringLiteral("Text Result"),
                         {QStringLiteral("Data")}, {});
        return r;
    }

    Figure()
    {
        auto *m = scene.addNode(QStringLiteral("Text Source"), {0, 0});
        static_cast<FigureModel *>(m->model())->setValue("attack at dawn");
        auto *key = scene.addNode(QStringLiteral("Random Bytes"), {0, 100});
        static_cast<FigureModel *>(key->model())->setValue(QByteArray(16, 'k'));
        QList<graph::NodeItem *> hashes;
        for (int i = 0; i < 11; ++i) {
            hashes.append(scene.addNode(QStringLiteral("SHA2-256"), {200, 60.0 * i}));
            scene.connectPorts(i == 0 ? m : hashes.at(i - 1), 0, hashes.last(), 0);
        }
        auto *mac = scene.addNode(QStringLiteral("HMAC"), {400, 0});
        static_cast<FigureModel *>(mac->model())
            ->setNote(QStringLiteral("the tag \u03c4 over h\u2081\u2081"));
        scene.connectPorts(key, 0, mac, 0);
        scene.connectPorts(hashes.last(), 0, mac, 1);
        scene.connectPorts(mac, 0, scene.addNode(QStringLiteral("Text Result"), {600, 0}), 0);
        panel.resize(900, 600);
        panel.refresh();
    }
};

} // namespace

class TestSvgExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void familiesListFacesOfTheSameWidths();
    void indicesSurviveAsDigits_data();
    void indicesSurviveAsDigits();
    void drawnIndicesSurvive();
    void labelsKeepTheirWidthInTheFaceAViewerPicks();
    void outlinesDrawWhatThePngShows();
    void rsvgDrawsEveryLabelAtItsWidth();
    void rsvgDrawsOutlinesAsThePngWithoutTheFaces();
};

void TestSvgExport::familiesListFacesOfTheSameWidths()
{
    const QStringList serif = portableFamilies(QStringLiteral("Times New Roman"));
    QCOMPARE(serif.first(), QStringLiteral("Times New Roman"));
    QCOMPARE(serif.last(), QStringLiteral("serif"));
    for (const char *face : {"Liberation Serif", "Nimbus Roman", "TeX Gyre Termes", "Tinos", "Times"})
        QVERIFY2(serif.indexOf(QLatin1String(face)) > 0
                     && serif.indexOf(QLatin1String(face)) < serif.size() - 1,
                 face);
    const QStringList notes = portableFamilies(noteFont().family());
    QCOMPARE(notes.first(), noteFont().family());
    QCOMPARE(notes.last(), QStringLiteral("sans-serif"));
    QVERIFY(notes.contains(QFontInfo(noteFont()).family()));
}

void TestSvgExport::indicesSurviveAsDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("subscript") << QStringLiteral("sk\u2081");
    QTest::newRow("two digits") << QStringLiteral("h\u2081\u2080 = 9A0F\u2026");
    QTest::newRow("exponent") << QStringLiteral("k \u2190$ {0,1}\u00b9\u00b2\u2078");
    QTest::newRow("index then text") << QStringLiteral("Z\u2081 \u2016 Z\u2082 and more");
    QTest::newRow("sub then sup") << QStringLiteral("x\u2081\u00b2y");
    QTest::newRow("markup around") << QStringLiteral("<m\u2082> & \"k\u2083\"");
    QTest::newRow("no index") << QStringLiteral("m = \u201cattack at dawn\u201d");
}

void TestSvgExport::indicesSurviveAsDigits()
{
    QFETCH(QString, text);
    const QString element
        = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><text fill=\"#000\" x=\"1\" y=\"20\" "
                         "font-family=\"Times New Roman\" "
                         "font-size=\"15\" font-weight=\"400\" font-style=\"italic\" \n >%1</text></svg>");
    const QByteArray svg = portableSvg(element.arg(text.toHtmlEscaped()).toUtf8());
    QString error;
    const QList<TextElement> texts = textsOf(svg, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error + QLatin1Char('\n') + QString::fromUtf8(svg)));
    QCOMPARE(texts.size(), 1);
    QCOMPARE(asDrawn(texts.first()), text);
    for (const Run &run : texts.first().runs) {
        // No index glyph is left for a viewer to drop, and ordinary text sits on the baseline.
        for (const QChar c : run.text)
            QVERIFY(!(c.unicode() >= 0x2080 && c.unicode() <= 0x2089) && c.unicode() != 0xb9
                    && c.unicode() != 0xb2 && c.unicode() != 0x2078);
        if (run.size >= texts.first().size - 0.01)
            QCOMPARE(run.shift, 0.0);
    }
    QVERIFY(texts.first().length > 0);
}

void TestSvgExport::drawnIndicesSurvive()
{
    // Labels drawn at random from letters, blanks, markup and index digits of both kinds.
    const QString alphabet
        = QStringLiteral("ak Z=\u2016<&\"\u2080\u2081\u2082\u2083\u2089\u2070\u00b9\u00b2\u00b3\u2074\u2079");
    QRandomGenerator random(41);
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int length = 1 + random.bounded(14);
        for (int i = 0; i < length; ++i)
            text += alphabet.at(random.bounded(int(alphabet.size())));
        const QByteArray svg
            = portableSvg(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><text x=\"0\" "
                                         "y=\"9\" font-family=\"Times New Roman\" font-size=\"14\" "
                                         "font-style=\"italic\" >%1</text></svg>")
                              .arg(text.toHtmlEscaped())
                              .toUtf8());
        QString error;
        const QList<TextElement> texts = textsOf(svg, &error);
        QVERIFY2(error.isEmpty(), qPrintable(text));
        QCOMPARE(texts.size(), 1);
        QCOMPARE(asDrawn(texts.first()), text);
    }
}

void TestSvgExport::labelsKeepTheirWidthInTheFaceAViewerPicks()
{
    if (QFontDatabase::families().contains(QStringLiteral("Times New Roman")))
        QSKIP("This machine has Times New Roman: a viewer here never falls back");
    Figure f;
    const QByteArray svg = f.panel.svgText();
    QString error;
    const QList<TextElement> texts = textsOf(svg, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    int serifTexts = 0;
    int indices = 0;
    for (const TextElement &t : texts) {
        const QString drawn = asDrawn(t);
        if (drawn.trimmed().isEmpty())
            continue;
        QString face;
        const double width = viewerWidth(t, &face);
        QVERIFY2(!face.isEmpty(), qPrintable(t.families.join(QStringLiteral(", "))));
        // Every text states the width it was laid out at, and a viewer's face keeps to it.
        QVERIFY2(t.length > 0, qPrintable(drawn));
        QVERIFY2(
            width <= 1.08 * t.length && width >= 0.85 * t.length,
            qPrintable(QStringLiteral("%1 in %2: %3 against %4").arg(drawn, face).arg(width).arg(t.length)));
        serifTexts += t.families.first() == QStringLiteral("Times New Roman") ? 1 : 0;
        for (const Run &run : t.runs)
            indices += run.size < t.size - 0.01 ? 1 : 0;
    }
    // The figure's labels, symbols and numbered names were all looked at.
    QVERIFY(serifTexts >= 10);
    QVERIFY(indices >= 12);
}

void TestSvgExport::outlinesDrawWhatThePngShows()
{
    Figure f;
    const QByteArray svg = f.panel.svgText(Diagram::TextDrawing::Outlines);
    QString error;
    QVERIFY(textsOf(svg, &error).isEmpty());
    QVERIFY(error.isEmpty());
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    double scale = 0;
    const QImage png = f.panel.renderImage(2, &scale);
    QImage rendered(png.size(), QImage::Format_ARGB32);
    rendered.fill(Qt::white);
    QPainter painter(&rendered);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(png.size())));
    painter.end();
    // Text drawn as outlines darkens the pixels that text drawn as glyphs does.
    QVERIFY(darkPixels(png) > 1000);
    QVERIFY2(missedInk(png, rendered) < darkPixels(png) / 100,
             qPrintable(QStringLiteral("%1 of %2").arg(missedInk(png, rendered)).arg(darkPixels(png))));
}

void TestSvgExport::rsvgDrawsEveryLabelAtItsWidth()
{
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (rsvg.isEmpty())
        QSKIP("rsvg-convert is not installed");
    Figure f;
    const QString svg = QString::fromUtf8(f.panel.svgText());
    // Each text alone, drawn by librsvg and by the app's own painter, ink against ink.
    static const QRegularExpression element(QStringLiteral("<text\\b[^>]*>.*?</text>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression position(QStringLiteral("\\bx=\"([-\\d.]+)\" y=\"([-\\d.]+)\""));
    constexpr double zoom = 4;
    int compared = 0;
    for (QRegularExpressionMatchIterator it = element.globalMatch(svg); it.hasNext();) {
        const QString text = it.next().captured(0);
        const QString document
            = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\">%1</svg>").arg(text);
        QString error;
        const QList<TextElement> parsed = textsOf(document.toUtf8(), &error);
        QVERIFY2(error.isEmpty() && parsed.size() == 1, qPrintable(text));
        const TextElement &t = parsed.first();
        const QString drawn = asDrawn(t);
        if (drawn.trimmed().isEmpty() || t.families.first() != QStringLiteral("Times New Roman"))
            continue;
        const QRegularExpressionMatch at = position.match(text);
        QVERIFY(at.hasMatch());
        const double x = at.captured(1).toDouble();
        const double y = at.captured(2).toDouble();
        const double w = t.length * 1.5 + 40;
        const double h = t.size * 3;
        const QString view
            = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                             "viewBox=\"%3 %4 %1 %2\">%5</svg>")
                  .arg(w)
                  .arg(h)
                  .arg(x - 20)
                  .arg(y - 2 * t.size)
                  .arg(text);
        const QImage byRsvg = renderedByRsvg(rsvg, view.toUtf8(), zoom, QString(), &error);
        QVERIFY2(!byRsvg.isNull(), qPrintable(error));
        QImage byApp(byRsvg.size(), QImage::Format_ARGB32);
        byApp.fill(Qt::white);
        QPainter painter(&byApp);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(zoom, zoom);
        painter.setFont(mathFont(t.size, t.italic));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(20, 2 * t.size), drawn);
        painter.end();
        const double ratio = double(inkWidth(byRsvg)) / std::max(1, inkWidth(byApp));
        QVERIFY2(ratio <= 1.08 && ratio >= 0.85, qPrintable(QStringLiteral("%1: %2").arg(drawn).arg(ratio)));
        ++compared;
    }
    QVERIFY(compared >= 20);
}

void TestSvgExport::rsvgDrawsOutlinesAsThePngWithoutTheFaces()
{
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (rsvg.isEmpty())
        QSKIP("rsvg-convert is not installed");
    QTemporaryDir dir;
    const QString fonts = dejaVuOnly(dir);
    QVERIFY(!fonts.isEmpty());
    Figure f;
    double scale = 0;
    const QImage png = f.panel.renderImage(2, &scale);
    QString error;
    const QImage outlines
        = renderedByRsvg(rsvg, f.panel.svgText(Diagram::TextDrawing::Outlines), 2, fonts, &error);
    QVERIFY2(!outlines.isNull(), qPrintable(error));
    // Sizes may differ by the rounding of the drawing's fractional size.
    QVERIFY(std::abs(outlines.width() - png.width()) <= 1 && std::abs(outlines.height() - png.height()) <= 1);
    QVERIFY2(missedInk(png, outlines) < darkPixels(png) / 100,
             qPrintable(QStringLiteral("%1 of %2").arg(missedInk(png, outlines)).arg(darkPixels(png))));
}

TEMBRIX_TEST(TestSvgExport)
#include "tst_svgexport.moc"

#include "DiagramFonts.h"

#include <QFontMetricsF>

#include <cmath>

namespace {

int roundedPixels(double size)
{
    return std::max(1, int(std::lround(size)));
}

} // namespace

QFont pixelFont(double pixelSize)
{
    QFont font;
    font.setPixelSize(roundedPixels(pixelSize));
    return font;
}

QFont mathFont(double pixelSize, bool italic)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(roundedPixels(pixelSize));
    font.setItalic(italic);
    return font;
}

const QFont &symbolFont(const QString &symbol)
{
    static const QFont single = mathFont(18, true);
    static const QFont longer = mathFont(15, false);
    return symbol.size() == 1 ? single : longer;
}

QFont noteFont()
{
    QFont font(QStringLiteral("Helvetica Neue"));
    font.setPixelSize(10);
    font.setItalic(true);
    return font;
}

double textWidth(const QFont &font, const QString &text)
{
    return text.isEmpty() ? 0.0 : QFontMetricsF(font).horizontalAdvance(text);
}

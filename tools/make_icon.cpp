// Draws the application icon: three elements of the canvas wired into a fourth,
// on the dark panel colour. Run once; the PNG is committed.
//   g++ -std=c++20 -fPIC make_icon.cpp $(pkg-config --cflags --libs Qt6Gui) -o make_icon
//   ./make_icon src/app/resources/icon/AppIcon-256.png
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Fills the whole body first, then lays the accent strip over its top 18 units. Leaves the painter
// without a pen.
void element(QPainter &p, const QRectF &box, const QColor &accent)
{
    p.setPen(QPen(QColor(20, 20, 20), 3));
    p.setBrush(QColor(58, 58, 58));
    p.drawRoundedRect(box, 10, 10);
    QPainterPath header;
    header.addRoundedRect(QRectF(box.left(), box.top(), box.width(), 18), 10, 10);
    // Covers the strip's lower half to square its bottom corners: for a box at top 52 the strip
    // spans 52 to 70 and this rectangle 61 to 70.
    header.addRect(QRectF(box.left(), box.top() + 9, box.width(), 9));
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawPath(header.simplified());
}

void wire(QPainter &p, QPointF from, QPointF to, const QColor &colour)
{
    QPainterPath path(from);
    // Control points shifted only sideways make the curve leave and arrive level. From x 92 to
    // 150, dx is 31.9, so they sit at x 123.9 and 118.1.
    const qreal dx = (to.x() - from.x()) * 0.55;
    path.cubicTo(from + QPointF(dx, 0), to - QPointF(dx, 0), to);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(from, 6, 6);
    p.drawEllipse(to, 6, 6);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.png\n");
        return 2;
    }
    QImage image(256, 256, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and those outside the rounded panel are never painted
    // over.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient back(0, 0, 0, 256);
    back.setColorAt(0, QColor(62, 62, 62));
    back.setColorAt(1, QColor(30, 30, 30));
    p.setPen(QPen(QColor(20, 20, 20), 2));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 52, 52);

    // A faint canvas grid.
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    // Gives seven lines each way, at 38, 68 and so on to 218, kept inside the panel by running
    // from 24 to 232.
    for (int i = 38; i < 240; i += 30) {
        p.drawLine(QPointF(i, 24), QPointF(i, 232));
        p.drawLine(QPointF(24, i), QPointF(232, i));
    }

    const QColor source(76, 175, 80), hash(171, 71, 188), cipher(66, 139, 245), display(38, 166, 154);
    // Wires go before the elements, whose bodies then hide the inner half of each end dot: x 92 is
    // the right edge of the left boxes (32 + 60), and 150 the left edge of the third.
    wire(p, {92, 80}, {150, 128}, source);
    wire(p, {92, 176}, {150, 144}, hash);
    element(p, QRectF(32, 52, 60, 56), source);
    element(p, QRectF(32, 148, 60, 56), hash);
    element(p, QRectF(150, 96, 74, 80), cipher);

    // A key on the cipher element.
    p.setPen(QPen(QColor(230, 230, 230), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(172, 142), 10, 10);
    // Starts at 182, the ring's right edge (172 + 10).
    p.drawLine(QPointF(182, 142), QPointF(208, 142));
    p.drawLine(QPointF(200, 142), QPointF(200, 152));
    p.drawLine(QPointF(208, 142), QPointF(208, 150));

    p.setPen(Qt::NoPen);
    p.setBrush(display);
    // Centred on the box's right edge (150 + 74) at mid-height (96 + 40).
    p.drawEllipse(QPointF(224, 136), 7, 7);
    // Painting must finish before the image is saved.
    p.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}

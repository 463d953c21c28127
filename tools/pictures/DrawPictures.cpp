// Draws the starting cover picture (176 x 176 JPEG) and the program's icon (PNG with alpha).
// Usage: clipscope_draw_pictures cover <cover.jpg>
//        clipscope_draw_pictures icon <size> <icon.png>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// The triangle points right and reaches 0.35 of `size` left of the centre, 0.5 right and 0.45 up
// and down. For size 44 at (92, 88) it spans x from 76.6 to 114.
QPainterPath PlayTriangle(QPointF centre, qreal size)
{
    QPainterPath path;
    path.moveTo(centre.x() - size * 0.35, centre.y() - size * 0.45);
    path.lineTo(centre.x() + size * 0.5, centre.y());
    path.lineTo(centre.x() - size * 0.35, centre.y() + size * 0.45);
    path.closeSubpath();
    return path;
}

// Leaves the painter without a pen, and DrawCover relies on that for its circle and triangle to
// have no outline.
void DrawFilmEdge(QPainter& painter, qreal top, int width)
{
    painter.fillRect(QRectF(0, top, width, 18), QColor(24, 28, 40));
    painter.setBrush(QColor(236, 238, 244));
    painter.setPen(Qt::NoPen);
    // At width 176 the holes start at 6, 26 and so on to 166, nine in all, the last ending exactly
    // at the edge.
    for (int x = 6; x < width; x += 20)
        painter.drawRoundedRect(QRectF(x, top + 5, 10, 8), 2, 2);
}

QImage DrawCover()
{
    const int side = 176;
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, side, side);
    sky.setColorAt(0, QColor(64, 156, 255));
    sky.setColorAt(0.55, QColor(142, 96, 230));
    sky.setColorAt(1, QColor(255, 120, 150));
    // A new QImage holds undefined pixels, so this opaque fill must cover all of it before the
    // translucent glow is blended on top.
    painter.fillRect(image.rect(), sky);

    QRadialGradient glow(QPointF(side * 0.7, side * 0.3), side * 0.5);
    glow.setColorAt(0, QColor(255, 255, 255, 120));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(image.rect(), glow);

    DrawFilmEdge(painter, 0, side);
    DrawFilmEdge(painter, side - 18, side);

    const QPointF centre(side / 2.0, side / 2.0);
    painter.setBrush(QColor(255, 255, 255, 210));
    painter.drawEllipse(centre, 40, 40);
    painter.setBrush(QColor(236, 72, 120));
    painter.drawPath(PlayTriangle(centre + QPointF(4, 0), 44));
    return image;
}

QImage DrawIcon(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    // Clears the undefined pixels, so that the corners outside the rounded tile stay transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn on a 32 by 32 grid: at side 64 the scale is 2 and the tile runs
    // from pixel 2 to 62.
    painter.scale(side / 32.0, side / 32.0);

    QLinearGradient tile(0, 0, 32, 32);
    tile.setColorAt(0, QColor(64, 156, 255));
    tile.setColorAt(1, QColor(236, 72, 120));
    painter.setBrush(tile);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    painter.setBrush(Qt::white);
    painter.drawPath(PlayTriangle(QPointF(17.5, 16), 16));
    return image;
}

} // namespace

// Exits with 0 when the picture is saved, 1 when saving fails and 2 for wrong arguments. A size
// that isn't a number becomes 0, which gives a null image that can't be saved, hence 1.
int main(int argumentCount, char** arguments)
{
    const std::string_view what = argumentCount > 1 ? arguments[1] : "";
    if (what == "cover" && argumentCount == 3)
        return DrawCover().save(arguments[2], "JPG", 95) ? 0 : 1;
    if (what == "icon" && argumentCount == 4)
        return DrawIcon(std::atoi(arguments[2])).save(arguments[3], "PNG") ? 0 : 1;
    std::fprintf(stderr, "usage: %s cover <cover.jpg> | icon <size> <icon.png>\n", arguments[0]);
    return 2;
}

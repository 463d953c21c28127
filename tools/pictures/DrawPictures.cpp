// Draws the starting cover picture (176 x 176 JPEG) and the window icon (32 x 32 PNG with alpha).
// Usage: clipscope_draw_pictures <cover.jpg> <icon.png>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

QPainterPath PlayTriangle(QPointF centre, qreal size)
{
    QPainterPath path;
    path.moveTo(centre.x() - size * 0.35, centre.y() - size * 0.45);
    path.lineTo(centre.x() + size * 0.5, centre.y());
    path.lineTo(centre.x() - size * 0.35, centre.y() + size * 0.45);
    path.closeSubpath();
    return path;
}

void DrawFilmEdge(QPainter& painter, qreal top, int width)
{
    painter.fillRect(QRectF(0, top, width, 18), QColor(24, 28, 40));
    painter.setBrush(QColor(236, 238, 244));
    painter.setPen(Qt::NoPen);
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

QImage DrawIcon()
{
    const int side = 32;
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient tile(0, 0, side, side);
    tile.setColorAt(0, QColor(64, 156, 255));
    tile.setColorAt(1, QColor(236, 72, 120));
    painter.setBrush(tile);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, side - 2, side - 2), 7, 7);
    painter.setBrush(Qt::white);
    painter.drawPath(PlayTriangle(QPointF(side / 2.0 + 1.5, side / 2.0), 16));
    return image;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 3) {
        std::fprintf(stderr, "usage: %s <cover.jpg> <icon.png>\n", arguments[0]);
        return 2;
    }
    const bool saved = DrawCover().save(arguments[1], "JPG", 95) && DrawIcon().save(arguments[2], "PNG");
    return saved ? 0 : 1;
}

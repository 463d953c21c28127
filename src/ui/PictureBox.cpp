/*
 * Decodes image bytes once and keeps the full-size pixmap, from which each new picture and each
 * resize makes the scaled copy on show, so repeated resizing loses no detail.
 */
#include "ui/PictureBox.h"

#include <QMouseEvent>

namespace {

QPixmap PixmapOf(const Bytes& bytes)
{
    QPixmap pixmap;
    pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size()));
    return pixmap;
}

} // namespace

PictureBox::PictureBox(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void PictureBox::SetPicture(const Bytes& bytes)
{
    bytes_ = bytes;
    image_ = PixmapOf(bytes_);
    ShowScaled();
}

void PictureBox::OnLeftButtonPressed(std::function<void(int, int, int)> handler)
{
    leftButtonPressed_ = std::move(handler);
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    // The position is in the box's coordinates, so margins around a centred picture count too.
    if (event->button() == Qt::LeftButton && leftButtonPressed_) {
        const QPoint position = event->position().toPoint();
        leftButtonPressed_(position.x(), position.y(), static_cast<int>(event->modifiers()));
    }
    QLabel::mousePressEvent(event);
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    ShowScaled();
}

void PictureBox::ShowScaled()
{
    // Null when the bytes did not decode; otherwise a 400x200 picture in a 100x100 box shows as
    // 100x50.
    if (image_.isNull())
        clear();
    else
        setPixmap(image_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

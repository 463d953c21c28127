#include "ui/QrCodeView.h"

#include <QPainter>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace {

// Version 7 at M holds the service's addresses; smaller ones take this room as well.
constexpr int ExpectedModules = 45;

struct CodeCleanup {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

QImage ModulesOf(const QByteArray& text)
{
    if (text.isEmpty())
        return {};
    const std::unique_ptr<QRcode, CodeCleanup> code(
        QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M));
    if (!code)
        return {};
    const int side = code->width + 2 * QrCodeView::QuietZone;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                image.setPixel(x + QrCodeView::QuietZone, y + QrCodeView::QuietZone, qRgb(0, 0, 0));
    return image;
}

} // namespace

QrCodeView::QrCodeView(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void QrCodeView::SetText(const QByteArray& text)
{
    text_ = text;
    modules_ = ModulesOf(text);
    const int side = std::max(modules_.width(), ExpectedModules + 2 * QuietZone) * ModuleSize;
    setFixedSize(side, side);
    update();
}

QSize QrCodeView::sizeHint() const
{
    const int side = std::max(modules_.width(), ExpectedModules + 2 * QuietZone) * ModuleSize;
    return {side, side};
}

// The modules are scaled by a whole number of device pixels and drawn at the screen's own
// resolution, centred; what is left around them is white, like the quiet zone.
void QrCodeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (modules_.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    const int devicePerModule = std::max(1, static_cast<int>(std::floor(ModuleSize * ratio)));
    QImage scaled
        = modules_.scaled(modules_.size() * devicePerModule, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled.setDevicePixelRatio(ratio);
    const QSizeF logical = QSizeF(scaled.size()) / ratio;
    const QPointF corner((width() - logical.width()) / 2, (height() - logical.height()) / 2);
    // Whole device pixels, so that no module edge falls between two.
    const QPointF snapped(std::round(corner.x() * ratio) / ratio, std::round(corner.y() * ratio) / ratio);
    painter.drawImage(snapped, scaled);
}

#pragma once

#include <QImage>
#include <QWidget>

// A QR code of a text, drawn as a scanner reads it best: black modules on white, error
// correction M, the quiet zone of four modules whole, and each module a whole number of the
// screen's pixels at every scale factor, so that the code stays sharp.
class QrCodeView : public QWidget {
public:
    static constexpr int ModuleSize = 6; // logical pixels, at scale factor 1
    static constexpr int QuietZone = 4; // modules

    explicit QrCodeView(QWidget* parent = nullptr);

    // The code of `text` (UTF-8, encoded as bytes); the empty text shows a white square.
    void SetText(const QByteArray& text);
    const QByteArray& text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One pixel per module, quiet zone included.
    QImage modules_;
    QByteArray text_;
};

#pragma once

#include "core/Text.h"

#include <QLabel>
#include <QPixmap>

#include <functional>

// The picture box: shows an image file's bytes and keeps them exactly as they were given.
class PictureBox : public QLabel {
public:
    explicit PictureBox(QWidget* parent);

    void SetPicture(const Bytes& bytes);
    const Bytes& Picture() const { return bytes_; }
    void OnLeftButtonPressed(std::function<void(int x, int y, int modifiers)> handler);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowScaled();

    Bytes bytes_;
    QPixmap image_;
    std::function<void(int, int, int)> leftButtonPressed_;
};

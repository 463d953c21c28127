#pragma once

#include "platform/Form.h"
#include "platform/NetworkOverrides.h"

#include <QLabel>
#include <QWidget>

#include <map>
#include <optional>
#include <string>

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

// The program's only window, built from its form description.
class MainWindow : public QWidget {
public:
    explicit MainWindow(const WindowForm& form, const NetworkOverrides& overrides = {});

    QWidget* ControlWidget(Control control) const;
    template <class Widget> Widget* ControlAs(Control control) const
    {
        return dynamic_cast<Widget*>(ControlWidget(control));
    }

    void Bind(const WindowEvents& events);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* MakeControl(
        const ControlForm& form, const WindowForm& window, const NetworkOverrides& overrides);
    QWidget* MakePlayer(const WindowForm& window, const NetworkOverrides& overrides);
    // Sizes the client area so that client and frame together have the form's outer size.
    void FitFrameToOuterSize();

    QSize outerSize_;
    std::map<Control, QWidget*> controls_;
    WindowEvents events_;
};

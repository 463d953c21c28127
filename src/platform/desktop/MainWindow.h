#pragma once

#include "platform/Form.h"
#include "platform/NetworkOverrides.h"
#include "platform/desktop/PlayThread.h"

#include <QEventLoop>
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

// The program's only window, built from its form description. A press on 播放 runs the Play
// handler on a thread of its own; meanwhile the window paints and answers the window manager,
// input to it is dropped, and a second press starts nothing. A close during a Play ends the Play
// first and then closes the window.
class MainWindow : public QWidget {
public:
    explicit MainWindow(const WindowForm& form, const NetworkOverrides& overrides = {});
    ~MainWindow() override;

    QWidget* ControlWidget(Control control) const;
    template <class Widget> Widget* ControlAs(Control control) const
    {
        return dynamic_cast<Widget*>(ControlWidget(control));
    }

    void Bind(const WindowEvents& events);

    // What ends a Play under way as soon as it can: given by the Host, called when the window
    // is closed during a Play.
    void SetPlayCanceller(std::function<void()> cancel);
    bool PlayRunning() const;
    // Handles the window's events until the Play under way, if any, has ended.
    void WaitForPlay();
    // Puts `address` in 地址框 and plays it, as typing it and pressing 播放 would.
    void PlayAddress(const QString& address);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* MakeControl(
        const ControlForm& form, const WindowForm& window, const NetworkOverrides& overrides);
    QWidget* MakePlayer(const WindowForm& window, const NetworkOverrides& overrides);
    // Sizes the client area so that client and frame together have the form's outer size.
    void FitFrameToOuterSize();
    void StartPlay();
    void PlayFinished();
    // The player alone on the whole screen, or back at its place in the window.
    void SetPlayerFullScreen(bool fullScreen);

    QSize outerSize_;
    std::map<Control, QWidget*> controls_;
    WindowEvents events_;
    InputGuard inputGuard_ {*this};
    std::function<void()> cancelPlay_;
    bool closeRequested_ = false;
    QRect playerPlace_;
    QRect windowPlace_;
    QEventLoop* waitingForPlay_ = nullptr;
    // Last, so that it goes first: its thread ends before the window's parts go.
    PlayThread play_;
};

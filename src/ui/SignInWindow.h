#pragma once

#include "core/Lanes.h"
#include "core/SigningIn.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class QrCodeView;

// The small dialog "登录" over the main window: the QR code to scan with the service's phone app
// and its state in words, with 获取新二维码 once a code has ended. It runs the sign-in work on the
// account's lane of the work beside the window and is not modal: the main window goes on working.
// Closing it ends the work's waits, and so its polling. When the owner of the work cancels it (the
// window is going), `cancelHost` ends what the work asks of the host as well.
class SignInWindow : public QDialog {
public:
    SignInWindow(QWidget* parent, Lanes& work, std::function<void()> cancelHost);
    ~SignInWindow() override;

    // Shows the dialog, or brings it forward, and runs `task` unless one runs already.
    void Start(SignInTask task);

    // For tests.
    QrCodeView& Code() const { return *code_; }
    QString State() const;
    QString Note() const;
    QPushButton* NewCodeButton() const { return newCode_; }
    // Whether the dialog is about to close by itself (signed in, with nothing more to read).
    bool ClosingByItself() const;

protected:
    void done(int result) override;

private:
    class Port;
    void Run();
    void Show(const SignInView& view);
    void EndRun();

    Lanes& work_;
    std::function<void()> cancelHost_;
    QrCodeView* code_;
    QLabel* state_;
    QLabel* note_;
    QPushButton* newCode_;
    QTimer* closing_;
    SignInTask task_;
    std::shared_ptr<Port> port_; // of the run under way, if any
};

#pragma once

#include <QObject>

class QWidget;

// While it is on, the user's input to `window` (clicks, keys, the wheel, drops) is dropped, so
// that nothing the user does acts on the window while a Play fills it. Windows of their own, the
// message boxes of that work among them, take input as always; the window still paints and can be
// closed.
class InputGuard : public QObject {
public:
    explicit InputGuard(QWidget& window);
    void SetOn(bool on);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QWidget& window_;
    bool on_ = false;
};

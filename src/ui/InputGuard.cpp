/*
 * Sees each event sent to the application's objects ahead of its receiver and, while switched on,
 * swallows the user's input to one window and the widgets inside it.
 */
#include "ui/InputGuard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return false;
    }
}

} // namespace

InputGuard::InputGuard(QWidget& window)
    : window_(window)
{
    qApp->installEventFilter(this);
}

void InputGuard::SetOn(bool on)
{
    on_ = on;
}

bool InputGuard::eventFilter(QObject* receiver, QEvent* event)
{
    // Paints, timers and closes are no user input and pass, even while on.
    if (!on_ || !IsUserInput(event->type()) || !receiver->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(receiver);
    // isAncestorOf stops at window borders, so a message box parented to the window keeps its
    // input.
    return widget == &window_ || window_.isAncestorOf(widget);
}

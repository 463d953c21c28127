#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `inspect` on the next modal window once it is up, so that a test can look at a message
// box or a dialog that the code under test opens and waits on.
inline void WhenModalOpens(std::function<void(QWidget*)> inspect)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, inspect] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            inspect(modal);
        }
    });
    poll->start(10);
}

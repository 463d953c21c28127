#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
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

// Answers the next save dialog as a user would: goes to `folder`, types `name` and confirms.
inline void SaveAsInNextDialog(const QString& folder, const QString& name)
{
    WhenModalOpens([folder, name](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr)
            return;
        dialog->setDirectory(folder);
        if (auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit"))
            nameBox->setText(name);
        static_cast<QDialog*>(dialog)->accept();
    });
}

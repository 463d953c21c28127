#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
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

// While it lives, answers every message box that opens as a user who wants to go on would: Yes
// where the box asks (replacing a file), OK otherwise; the texts of the OK boxes are kept.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer()
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                yes->click();
                return;
            }
            texts << box->text();
            box->button(QMessageBox::Ok)->click();
        });
        poll_.start(10);
    }

    QStringList texts;

private:
    QTimer poll_;
};

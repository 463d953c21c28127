#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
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

// Runs `open`, which opens a popup menu, hands the menu to `read` once it shows and closes it
// again; false when no menu opened.
inline bool ReadMenuOpenedBy(const std::function<void()>& open, const std::function<void(QMenu&)>& read)
{
    bool opened = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        poll.stop();
        opened = true;
        read(*menu);
        menu->close();
    });
    poll.start(10);
    open();
    return QTest::qWaitFor([&opened] { return opened; }, 5'000);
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

#include "ui/SignInWindow.h"

#include "ui/QrCodeView.h"
#include "ui/QtText.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <condition_variable>
#include <mutex>

namespace {

// How long 登录成功 shows before the dialog closes by itself.
constexpr int SignedInShownMilliseconds = 1200;

} // namespace

// The dialog as the work of one run sees it, from the work's thread: what it shows goes to the
// dialog on the window's thread, unless the run has ended; its waits end once it has.
class SignInWindow::Port : public SignInDialog {
public:
    explicit Port(SignInWindow& window)
        : window_(&window)
    {
    }

    void Show(const SignInView& view) override
    {
        const std::lock_guard guard(lock_);
        if (ended_)
            return;
        QMetaObject::invokeMethod(
            window_, [window = window_, view] { window->Show(view); }, Qt::QueuedConnection);
    }

    bool Wait(std::chrono::milliseconds duration) override
    {
        std::unique_lock guard(lock_);
        return !changed_.wait_for(guard, duration, [this] { return ended_; });
    }

    // On the window's thread, before the window goes.
    void End()
    {
        const std::lock_guard guard(lock_);
        ended_ = true;
        changed_.notify_all();
    }

private:
    SignInWindow* window_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool ended_ = false;
};

SignInWindow::SignInWindow(QWidget* parent, Lanes& work, std::function<void()> cancelHost)
    : QDialog(parent)
    , work_(work)
    , cancelHost_(std::move(cancelHost))
    , code_(new QrCodeView(this))
    , state_(new QLabel(this))
    , note_(new QLabel(this))
    , newCode_(new QPushButton(QString::fromUtf8("获取新二维码"), this))
    , closing_(new QTimer(this))
{
    closing_->setSingleShot(true);
    closing_->setInterval(SignedInShownMilliseconds);
    connect(closing_, &QTimer::timeout, this, [this] { close(); });
    setObjectName(QStringLiteral("登录对话框"));
    setWindowTitle(QString::fromUtf8("登录"));
    setModal(false);
    for (QLabel* label : {state_, note_}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    code_->setAccessibleName(QString::fromUtf8("登录二维码"));
    // A screen reader reaches the button even while it is hidden: until a sign-in has started
    // there is nothing for it to run.
    newCode_->setEnabled(false);
    newCode_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(code_, 0, Qt::AlignHCenter);
    layout->addWidget(state_);
    layout->addWidget(note_);
    layout->addWidget(newCode_, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(newCode_, &QPushButton::clicked, this, [this] { Run(); });
}

SignInWindow::~SignInWindow()
{
    EndRun();
}

void SignInWindow::Start(SignInTask task)
{
    show();
    raise();
    activateWindow();
    if (port_)
        return;
    task_ = std::move(task);
    newCode_->setEnabled(true);
    Run();
}

void SignInWindow::Run()
{
    EndRun();
    Show({});
    auto port = std::make_shared<Port>(*this);
    port_ = port;
    work_.StartAccountWork({.run = [run = task_.run, port] { run(*port); },
        .cancel =
            [port, cancelHost = cancelHost_] {
                port->End();
                cancelHost();
            }});
}

void SignInWindow::EndRun()
{
    if (std::shared_ptr<Port> port = std::exchange(port_, nullptr))
        port->End();
}

void SignInWindow::Show(const SignInView& view)
{
    code_->SetText(QByteArray::fromStdString(view.code.bytes));
    code_->setVisible(!view.signedIn);
    state_->setText(QStringFromUtf8(view.state.bytes));
    note_->setText(QStringFromUtf8(view.note.bytes));
    note_->setVisible(!view.note.bytes.empty());
    newCode_->setVisible(view.offersNewCode);
    if (view.signedIn && view.note.bytes.empty())
        closing_->start();
}

void SignInWindow::done(int result)
{
    closing_->stop();
    EndRun();
    QDialog::done(result);
}

bool SignInWindow::ClosingByItself() const
{
    return closing_->isActive();
}

QString SignInWindow::State() const
{
    return state_->text();
}

QString SignInWindow::Note() const
{
    return note_->text();
}

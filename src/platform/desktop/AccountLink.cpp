#include "platform/desktop/AccountLink.h"

#include "platform/desktop/QtText.h"

#include <QMenu>

namespace {

// The service's texts (an account's name) are shown as they are, never as markup.
QString LinkTo(const QString& caption)
{
    return QStringLiteral("<a href=\"#account\">%1</a>").arg(caption.toHtmlEscaped());
}

} // namespace

AccountLink::AccountLink(QWidget* parent)
    : QLabel(parent)
    , menu_(new QMenu(this))
{
    setObjectName(QStringLiteral("登录"));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFocusPolicy(Qt::NoFocus);
    menu_->addAction(QString::fromUtf8("退出登录"), this, [this] {
        if (signOutWanted_)
            signOutWanted_();
    });
    connect(this, &QLabel::linkActivated, this, [this] { Pressed(); });
    Show({});
}

void AccountLink::Show(const AccountView& view)
{
    signedIn_ = !view.name.bytes.empty();
    const QString name = QStringFromUtf8(view.name.bytes);
    const QString caption
        = signedIn_ ? fontMetrics().elidedText(name, Qt::ElideRight, width()) : QString::fromUtf8("登录");
    setText(LinkTo(caption));
    setAccessibleName(signedIn_ ? QString::fromUtf8("账号：") + name : QString::fromUtf8("登录"));
    const QString tooltip = QStringFromUtf8(view.tooltip.bytes);
    setToolTip(tooltip.isEmpty() ? QString() : Qt::convertFromPlainText(tooltip, Qt::WhiteSpaceNormal));
}

void AccountLink::OnSignInWanted(std::function<void()> wanted)
{
    signInWanted_ = std::move(wanted);
}

void AccountLink::OnSignOutWanted(std::function<void()> wanted)
{
    signOutWanted_ = std::move(wanted);
}

void AccountLink::Pressed()
{
    if (signedIn_)
        menu_->popup(mapToGlobal(rect().bottomRight() - QPoint(menu_->sizeHint().width(), -2)));
    else if (signInWanted_)
        signInWanted_();
}

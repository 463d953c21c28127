/*
 * Turns a push button into an underlined link whose text and click depend on whether an account is
 * signed in. Show takes the account's state and PlaceIn the space; both end in Fit, which cuts the
 * caption and sizes the widget, and paintEvent draws that caption. A click goes through Pressed to
 * the menu or to the sign-in handler.
 */
#include "ui/AccountLink.h"

#include "ui/QtText.h"

#include <QMenu>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QTextDocument>

namespace {

// Room either side of the text for the focus frame.
constexpr int Margin = 2;

} // namespace

AccountLink::AccountLink(QWidget* parent)
    : QPushButton(parent)
    , menu_(new QMenu(this))
{
    setObjectName(QStringLiteral("登录"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(true);
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    menu_->addAction(QString::fromUtf8("退出登录"), this, [this] {
        if (signOutWanted_)
            signOutWanted_();
    });
    connect(this, &QPushButton::clicked, this, [this] { Pressed(); });
    // Comes after the font is set, since Fit measures with it, and fills the caption before the
    // first paint.
    Show({});
}

void AccountLink::PlaceIn(const QRect& room)
{
    room_ = room;
    Fit();
}

void AccountLink::Show(const AccountView& view)
{
    signedIn_ = !view.name.bytes.empty();
    name_ = signedIn_ ? QStringFromUtf8(view.name.bytes) : QString::fromUtf8("登录");
    setAccessibleDescription(signedIn_ ? QString::fromUtf8("已登录的账号：") + name_ : QString());
    const QString tooltip = QStringFromUtf8(view.tooltip.bytes);
    // The conversion escapes markup in the text and makes it rich text, which lets a long tooltip
    // wrap.
    setToolTip(tooltip.isEmpty() ? QString() : Qt::convertFromPlainText(tooltip, Qt::WhiteSpaceNormal));
    Fit();
}

// The service's texts (an account's name) are shown as they are: an & in a name is no shortcut.
void AccountLink::Fit()
{
    const int room = room_.isEmpty() ? QWIDGETSIZE_MAX : room_.width() - 2 * Margin;
    caption_ = fontMetrics().elidedText(name_, Qt::ElideRight, room);
    // Button text reads & as a shortcut mark, so "A&B" is set as "A&&B"; `caption_` stays
    // undoubled because paintEvent draws it literally.
    setText(QString(caption_).replace(u'&', QStringLiteral("&&")));
    setAccessibleName(caption_);
    if (room_.isEmpty())
        return;
    const int width = fontMetrics().horizontalAdvance(caption_) + 2 * Margin;
    // QRect::right() is the last column inside, hence the + 1: a room from 100 to 299 and a width
    // of 50 give a left edge of 250.
    setGeometry(room_.right() + 1 - width, room_.top(), width, room_.height());
}

void AccountLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(isDown() ? QPalette::LinkVisited : QPalette::Link));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, caption_);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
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
    // Lines up the menu's right side with the link's, 2 pixels below it.
    if (signedIn_)
        menu_->popup(mapToGlobal(rect().bottomRight() - QPoint(menu_->sizeHint().width(), -2)));
    else if (signInWanted_)
        signInWanted_();
}

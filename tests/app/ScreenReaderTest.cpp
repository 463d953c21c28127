// The window as a screen reader and the keyboard meet it: every context menu reads out its
// entries however often it opens, and the account link is a control that Tab reaches and that
// Enter, Space, a screen reader and a click on its text press.
#include "app/EventRoutes.h"
#include "app/MainWindowForm.h"
#include "support/Modal.h"
#include "ui/MainWindow.h"
#include "ui/MediaPlayer.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The entries of `menu` as a screen reader reads them through the accessibility interface: each
// entry's name, marked where it is disabled, and "(dead)" for one that is no live entry of this
// menu.
QStringList Heard(QMenu& menu)
{
    QStringList heard;
    // This reads through the same accessibility interface a screen reader uses, so an entry counts
    // as heard only if Qt exposes it there. The entries' own QAction texts are not consulted.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&menu);
    for (int index = 0; index < read->childCount(); ++index) {
        QAccessibleInterface* entry = read->child(index);
        // The parent check catches an entry that is still valid but does not lead back to this
        // menu. Such an entry is kept in the list as "(dead)" rather than dropped, so the
        // comparison between showings sees it.
        if (entry == nullptr || !entry->isValid() || entry->parent() != read) {
            heard << "(dead)";
            continue;
        }
        if (entry->role() != QAccessible::Separator)
            heard << entry->text(QAccessible::Name) + (entry->state().disabled ? " (disabled)" : "");
    }
    return heard;
}

// Opens a menu as `open` does, hears it and closes it again; empty when no menu opened.
QStringList HeardWhenOpened(const std::function<void()>& open)
{
    QStringList heard;
    // The lambda fills the list through a reference while the menu is open. If no menu opens, the
    // list stays empty and the expectation fails.
    EXPECT_TRUE(ReadMenuOpenedBy(open, [&heard](QMenu& menu) { heard = Heard(menu); }));
    // The next opening must not meet a popup that is still closing, so this waits up to 5 seconds
    // for it to go.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5'000));
    return heard;
}

// Sends the context menu event straight to the widget, so the caller has to pass the one that
// really receives it, which for a scroll area is its viewport.
void RightClick(QWidget* widget)
{
    const QPoint at(10, 10);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &click);
}

QWidget* FocusAfterTabs(QWidget& window, int tabs)
{
    // Each Tab goes to whatever holds the focus at that moment, so the walk follows the real tab
    // order. Some widget must have the focus before the first Tab.
    for (int tab = 0; tab < tabs; ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return window.focusWidget();
}

// A fresh fixture is built for each test, so every test starts with a new window and a sign-in
// count of 0.
class ScreenReader : public testing::Test {
protected:
    ScreenReader()
        : window(MainWindowForm())
    {
        window.Bind({.signInWanted = [this] { ++signIns; }}, WindowEventRoutes());
        window.show();
        window.activateWindow();
        // Keyboard focus follows the active window, so the tests that send keys depend on this
        // wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Finds the link by its object name, which the tests expect to stay the same when an account
    // name is shown in its place.
    QWidget* Link() const { return window.findChild<QWidget*>(QString::fromUtf8("登录")); }

    MainWindow window;
    int signIns = 0;
};

TEST_F(ScreenReader, EveryContextMenuReadsOutItsEntriesEachTimeItOpens)
{
    // With an account shown, pressing the link is expected to open a menu instead of asking for a
    // sign-in.
    window.ShowAccount({.name = Utf8 {"账号名"}});
    struct Case {
        const char* menu;
        std::function<void()> open;
        QStringList mustHear;
    };
    // The suffix is the one Heard appends, so these strings also require the entries to be
    // disabled.
    const QString save = QString::fromUtf8("保存视频… (disabled)");
    const QString saveAudio = QString::fromUtf8("保存音频… (disabled)");
    const Case cases[] = {
        {"the download box's",
            [this] { RightClick(window.ControlAs<QPlainTextEdit>(Control::下载地址框)->viewport()); },
            {save, saveAudio, QString::fromUtf8("复制音频地址 (disabled)")}},
        {"the player's picture's",
            [this] { RightClick(window.ControlAs<MediaPlayer>(Control::播放器)->childAt(10, 10)); },
            {save, saveAudio}},
        {"the comment list's",
            [this] { RightClick(window.ControlAs<QTreeWidget>(Control::超级列表框1)->viewport()); },
            {QString::fromUtf8("复制评论 (disabled)"), QString::fromUtf8("导出评论… (disabled)"),
                QString::fromUtf8("导出全部评论… (disabled)")}},
        {"the account's", [this] { QMetaObject::invokeMethod(Link(), "click"); },
            {QString::fromUtf8("退出登录")}},
    };
    for (const Case& c : cases) {
        const QStringList first = HeardWhenOpened(c.open);
        for (const QString& entry : c.mustHear)
            EXPECT_TRUE(first.contains(entry)) << c.menu << ": " << first.join(", ").toStdString();
        // Showings 2 and 3 must match the first in entries, order and disabled marks, so entries
        // lost or left dead after the first closing show up here.
        for (int again = 2; again <= 3; ++again)
            EXPECT_EQ(HeardWhenOpened(c.open).join(", ").toStdString(), first.join(", ").toStdString())
                << c.menu << " menu, showing " << again;
        EXPECT_FALSE(first.contains("(dead)")) << c.menu;
    }
}

TEST_F(ScreenReader, TabReachesTheAccountLinkAndEnterSpaceAScreenReaderAndAClickOnItsTextPressIt)
{
    QWidget* link = Link();
    ASSERT_NE(link, nullptr);
    window.ControlWidget(Control::播放)->setFocus();
    // Two Tabs are expected to go from 播放 to the comment list, then to the link.
    EXPECT_EQ(FocusAfterTabs(window, 2), link) << "after 播放 and the comment list";

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(link, key);
    EXPECT_EQ(signIns, 3) << "Enter, Return and Space";

    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(link);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->text(QAccessible::Name), QString::fromUtf8("登录"));
    EXPECT_TRUE(heard->state().focusable);
    QAccessibleActionInterface* actions = heard->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    // The press may take effect after doAction returns, so the count is polled until it goes from
    // 3 to 4.
    EXPECT_TRUE(QTest::qWaitFor([this] { return signIns == 4; }, 2'000)) << "a screen reader's press";

    // Wherever the text shows, a click presses it; beside it, the link is not there.
    const QRect place = link->geometry();
    const int textWidth = link->fontMetrics().horizontalAdvance(QString::fromUtf8("登录"));
    EXPECT_LE(place.width(), textWidth + 8) << "the link is as wide as its text";
    // The end points lie one pixel inside the link's edges. They come from the link's geometry,
    // which is relative to its parent, and are used as window coordinates, so the two must
    // coincide.
    for (const QPoint at : {place.center(), QPoint(place.left() + 1, place.center().y()),
             QPoint(place.right() - 1, place.center().y())}) {
        // Clicking whatever lies on top at that point, not the link directly, makes a widget
        // covering the text fail the test.
        QWidget* under = window.childAt(at);
        ASSERT_NE(under, nullptr);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&window, at));
    }
    // Four presses came before, and the three clicks add one each.
    EXPECT_EQ(signIns, 7) << "clicks at the text's middle and ends";
}

TEST_F(ScreenReader, SignedInTheLinksNameIsWhatItShows)
{
    struct Case {
        const char* name;
        const char* heard; // nullptr: cut short, ending in …
    };
    // The names try an ampersand, which Qt takes as a shortcut mark, then markup, which must be
    // read literally, and a name too long to fit.
    for (const Case& c : {Case {"甲&乙", "甲&乙"}, Case {"<b>名</b>", "<b>名</b>"},
             Case {"一个名字很长很长很长很长很长很长很长的账号", nullptr}}) {
        window.ShowAccount({.name = Utf8 {c.name}});
        QWidget* link = Link();
        const QString name = QAccessible::queryAccessibleInterface(link)->text(QAccessible::Name);
        // A literal ampersand is doubled in the button's text, so "甲&&乙" is turned back into "甲&乙"
        // before it is compared with the spoken name.
        const QString shown = link->property("text").toString().replace("&&", "&");
        EXPECT_EQ(name.toStdString(), shown.toStdString()) << c.name;
        if (c.heard)
            EXPECT_EQ(name.toStdString(), c.heard);
        else
            EXPECT_TRUE(name.endsWith(QString::fromUtf8("…"))) << name.toStdString();
        // However long the name, the link must not reach past the right edge of 封面.
        EXPECT_LE(link->geometry().right(), window.ControlWidget(Control::封面)->geometry().right())
            << c.name;
    }
}

} // namespace

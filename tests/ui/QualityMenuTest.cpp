// The 清晰度 menu on the player's bar and in its picture's menu, and the sound stream's entries
// of the window, as the window shows them and as a screen reader reaches them.
#include "app/EventRoutes.h"
#include "app/MainWindowForm.h"
#include "support/Modal.h"
#include "ui/MainWindow.h"
#include "ui/MediaPlayer.h"
#include "ui/QtPlayer.h"
#include "ui/QtWindow.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The entries of `menu` as a screen reader hears them: each name, marked where it is checked or
// disabled; the sections' separators left out.
QStringList Heard(QMenu& menu)
{
    // The list is read through the accessibility interface and not from the actions, so a name or
    // state that never reaches a screen reader fails the comparison. The menu's children come in
    // menu order, which lets callers compare whole lists.
    QStringList heard;
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&menu);
    for (int index = 0; index < read->childCount(); ++index) {
        QAccessibleInterface* entry = read->child(index);
        if (entry->role() == QAccessible::Separator)
            continue;
        // The marks follow the name in a fixed order, checked before disabled, each after a space:
        // a checked entry reads "AVC (checked)". The expected lists below are spelled the same
        // way.
        heard << entry->text(QAccessible::Name) + (entry->state().checked ? " (checked)" : "")
                + (entry->state().disabled ? " (disabled)" : "");
    }
    return heard;
}

// Presses the entry named `name` as a screen reader does.
void PressEntry(QMenu& menu, const QString& name)
{
    // The name has to be the bare accessible name, without the marks Heard adds, and the first
    // entry that bears it is pressed. A disabled entry is found and pressed like the rest, which
    // is how a test can show that such a press has no effect.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&menu);
    for (int index = 0; index < read->childCount(); ++index)
        if (QAccessibleInterface* entry = read->child(index); entry->text(QAccessible::Name) == name) {
            entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            return;
        }
    // This failure is recorded without leaving the test, so the caller runs on to its own checks
    // with nothing pressed.
    ADD_FAILURE() << "no entry " << name.toStdString();
}

// sendEvent delivers the event directly, so the widget has handled it by the time this returns.
// The widget must not be null, since its position on screen goes into the event.
void RightClick(QWidget* widget)
{
    const QPoint at(10, 10);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &click);
}

// Opens a menu through `open` and copies its entries while it is up. It then waits up to five
// seconds until no popup is active, so that the next opening in the same test doesn't meet a menu
// still on screen.
QStringList HeardWhenOpened(const std::function<void()>& open)
{
    QStringList heard;
    EXPECT_TRUE(ReadMenuOpenedBy(open, [&heard](QMenu& menu) { heard = Heard(menu); }));
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5'000));
    return heard;
}

// The sample most tests show. A quality's third field is the reason it can't be chosen, empty for
// one that plays, so 120 and 112 are the disabled ones. `current` selects the checked entry of
// each section: 80, AVC and 30280. AV1 is left out of `codecs` so that its entry is expected
// disabled.
const QualityMenu SeveralQualities {
    .qualities = {{120, "4K 超清", "需要大会员"}, {112, "1080P 高码率", "需要大会员"}, {80, "1080P 高清", ""},
        {64, "720P 高清", ""}, {32, "480P 清晰", ""}},
    .audio = {{30280, "192K"}, {30232, "132K"}, {30216, "64K"}},
    .codecs = {VideoCodec::Avc, VideoCodec::Hevc},
    .current = {80, VideoCodec::Avc, 30280},
    .currentName = "1080P 高清",
};

// Shows a real window with the player and window adapters on it, and records what the window
// reports. Tests push state in through qtPlayer and qtWindow, act on the widgets, then read
// `chosen` and the two counters. Each test gets a new fixture, so the records start empty.
class QualityMenuTest : public testing::Test {
protected:
    QualityMenuTest()
        : window(MainWindowForm())
        , qtPlayer(window, cancellation)
        , qtWindow(window, cancellation)
        , player(*window.ControlAs<MediaPlayer>(Control::播放器))
    {
        // The handlers do nothing but record in this fixture, so a test sees exactly what the
        // window asked for. They capture `this` and must not be called once the members they write
        // to are gone.
        window.Bind({
                        .qualityChosen = [this](StreamChoice choice) { chosen.push_back(choice); },
                        .copyAudioClicked = [this] { ++audioCopies; },
                        .saveAudioWanted = [this] { ++audioSaves; },
                    },
            WindowEventRoutes());
        // The window has to be on screen before the tests start, because isVisible is false for
        // children of a window that isn't shown.
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Unbinding in the destructor's body comes before the members are destroyed. `chosen` is
    // declared after `window` and so goes first; without this the window could still hold a
    // handler that writes to it.
    ~QualityMenuTest() override { window.Unbind(); }

    // Searches all descendants of the player, at any depth, and gives the first `Part` with that
    // accessible name, or null.
    template <class Part> Part* PartNamed(const QString& name) const
    {
        for (auto* part : player.findChildren<Part*>())
            if (part->accessibleName() == name)
                return part;
        return nullptr;
    }
    QToolButton* QualityButton() const { return PartNamed<QToolButton>(QString::fromUtf8("清晰度")); }
    // This label is found by its description, because the name a screen reader gets for it is the
    // current quality and changes with each menu.
    QLabel* QualityName() const
    {
        for (auto* label : player.findChildren<QLabel*>())
            if (label->accessibleDescription() == QString::fromUtf8("当前清晰度"))
                return label;
        return nullptr;
    }
    // Whatever child lies at this point near the player's top left corner is taken for the
    // picture. childAt gives null where no child lies, and RightClick needs a widget.
    QWidget* Picture() const { return player.childAt(10, 10); }
    // The 清晰度 entry of the picture's menu, whose menu it opens, or nothing.
    QMenu* PictureQualities() const
    {
        // Stays null when the entry is missing or hidden, which is how a test sees that it is not
        // offered. The submenu is read by callers after the picture's menu has closed, so it has
        // to outlive that popup.
        QMenu* found = nullptr;
        ReadMenuOpenedBy([this] { RightClick(Picture()); },
            [&found](QMenu& menu) {
                for (QAction* action : menu.actions())
                    if (action->menu() && action->isVisible()
                        && action->text() == QString::fromUtf8("清晰度"))
                        found = action->menu();
            });
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5'000));
        return found;
    }

    // Members are built in this order: the adapters take `window` and `cancellation` by name in
    // their constructors, and `player` refers to a control that `window` owns, so both must come
    // first.
    Cancellation cancellation;
    MainWindow window;
    QtPlayer qtPlayer;
    QtWindow qtWindow;
    MediaPlayer& player;
    std::vector<StreamChoice> chosen;
    int audioCopies = 0;
    int audioSaves = 0;
};

// What Heard must give for SeveralQualities: qualities, then sounds, then codecs, with no
// separators. A reason is joined to the name in full-width brackets, so "4K 超清" with "需要大会员" reads
// "4K 超清（需要大会员）". AV1 is listed although the sample lacks it, but disabled.
const QStringList SeveralQualitiesHeard {
    QString::fromUtf8("4K 超清（需要大会员） (disabled)"),
    QString::fromUtf8("1080P 高码率（需要大会员） (disabled)"),
    QString::fromUtf8("1080P 高清 (checked)"),
    QString::fromUtf8("720P 高清"),
    QString::fromUtf8("480P 清晰"),
    QString::fromUtf8("192K (checked)"),
    QString::fromUtf8("132K"),
    QString::fromUtf8("64K"),
    QString::fromUtf8("AVC (checked)"),
    QString::fromUtf8("HEVC（文件更小）"),
    QString::fromUtf8("AV1（文件更小） (disabled)"),
};

TEST_F(QualityMenuTest, TheBarAndThePicturesMenuOfferEveryQualityTheSoundsAndTheCodecs)
{
    qtPlayer.ShowQualities(Control::播放器, SeveralQualities);
    ASSERT_NE(QualityButton(), nullptr);
    ASSERT_NE(QualityName(), nullptr);
    EXPECT_TRUE(QualityButton()->isVisible());
    EXPECT_TRUE(QualityName()->isVisible());
    EXPECT_EQ(QualityName()->text(), QString::fromUtf8("1080P 高清"));
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(QualityName());
    EXPECT_EQ(label->text(QAccessible::Name), QString::fromUtf8("1080P 高清"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(QualityButton())->text(QAccessible::Name),
        QString::fromUtf8("清晰度"));
    // The parts' own positions are relative to their parents, so each is mapped to the player's
    // coordinates before it is compared with the player's rectangle.
    const QRect bar = player.rect();
    for (QWidget* part : {static_cast<QWidget*>(QualityButton()), static_cast<QWidget*>(QualityName())})
        EXPECT_TRUE(bar.contains(QRect(part->mapTo(&player, QPoint(0, 0)), part->size())))
            << part->accessibleName().toStdString() << " whole on the bar";

    EXPECT_EQ(HeardWhenOpened([this] { QualityButton()->click(); }), SeveralQualitiesHeard);
    QMenu* fromThePicture = PictureQualities();
    ASSERT_NE(fromThePicture, nullptr);
    EXPECT_EQ(Heard(*fromThePicture), SeveralQualitiesHeard);
    const QList<QAction*> entries = fromThePicture->actions();
    const auto best = std::ranges::find(entries, QString::fromUtf8("4K 超清（需要大会员）"), &QAction::text);
    ASSERT_NE(best, entries.end());
    EXPECT_EQ((*best)->toolTip(), QString::fromUtf8("需要大会员")) << "the reason as the entry's tooltip";
}

// The next video's menu takes the place of the last one's, for a screen reader as on screen, and
// reads the same however often it is opened.
TEST_F(QualityMenuTest, TheNextVideosMenuReplacesTheLastOnesEntriesEveryTimeItIsRead)
{
    qtPlayer.ShowQualities(Control::播放器, SeveralQualities);
    ASSERT_NE(QualityButton(), nullptr);
    EXPECT_EQ(HeardWhenOpened([this] { QualityButton()->click(); }), SeveralQualitiesHeard);
    EXPECT_EQ(HeardWhenOpened([this] { QualityButton()->click(); }), SeveralQualitiesHeard) << "read again";

    // A video with no sound stream: no sound entries are expected, and with AVC alone in `codecs`
    // the other two are disabled, which leaves four entries out of the eleven before.
    const QualityMenu silentVideo {
        .qualities = {{32, "480P 清晰", ""}},
        .audio = {},
        .codecs = {VideoCodec::Avc},
        .current = {32, VideoCodec::Avc, 0},
        .currentName = "480P 清晰",
    };
    qtPlayer.ShowQualities(Control::播放器, silentVideo);
    const QStringList silentHeard {QString::fromUtf8("480P 清晰 (checked)"),
        QString::fromUtf8("AVC (checked)"), QString::fromUtf8("HEVC（文件更小） (disabled)"),
        QString::fromUtf8("AV1（文件更小） (disabled)")};
    for (int reading = 1; reading <= 2; ++reading)
        EXPECT_EQ(HeardWhenOpened([this] { QualityButton()->click(); }), silentHeard)
            << "reading " << reading;
    QMenu* fromThePicture = PictureQualities();
    ASSERT_NE(fromThePicture, nullptr);
    EXPECT_EQ(Heard(*fromThePicture), silentHeard);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(QualityName())->text(QAccessible::Name),
        QString::fromUtf8("480P 清晰"));
}

// Each choice changes its own entry and keeps the rest as they play.
TEST_F(QualityMenuTest, ChoosingAnEntryAsksForWhatPlaysWithThatEntryChanged)
{
    qtPlayer.ShowQualities(Control::播放器, SeveralQualities);
    const struct {
        const char* entry;
        StreamChoice wanted;
    } cases[] = {
        {"720P 高清", {64, VideoCodec::Avc, 30280}},
        {"132K", {80, VideoCodec::Avc, 30232}},
        {"HEVC（文件更小）", {80, VideoCodec::Hevc, 30280}},
    };
    for (const auto& c : cases) {
        chosen.clear();
        // Shown again for each case so that every choice starts from 80, AVC and 30280. "720P 高清"
        // must then give 64 with the other two unchanged, whatever the case before it did.
        qtPlayer.ShowQualities(Control::播放器, SeveralQualities);
        QMenu* menu = QualityButton()->menu();
        PressEntry(*menu, QString::fromUtf8(c.entry));
        // The size is asserted first because front() on an empty vector is undefined.
        ASSERT_EQ(chosen.size(), 1u) << c.entry;
        EXPECT_EQ(chosen.front(), c.wanted) << c.entry;
    }
    chosen.clear();
    PressEntry(*QualityButton()->menu(), QString::fromUtf8("4K 超清（需要大会员）"));
    EXPECT_TRUE(chosen.empty()) << "a quality without a stream cannot be chosen";
}

TEST_F(QualityMenuTest, AMenuWithoutQualitiesHidesTheButtonTheNameAndThePicturesEntry)
{
    EXPECT_FALSE(QualityButton()->isVisible()) << "nothing shown before a video of separate streams";
    qtPlayer.ShowQualities(Control::播放器, SeveralQualities);
    // Finding the entry here first proves that the null at the end comes from the empty menu and
    // not from a search that never matches.
    ASSERT_NE(PictureQualities(), nullptr);
    qtPlayer.ShowQualities(Control::播放器, {});
    EXPECT_FALSE(QualityButton()->isVisible());
    EXPECT_FALSE(QualityName()->isVisible());
    EXPECT_EQ(PictureQualities(), nullptr);
}

TEST_F(QualityMenuTest, TheSoundsEntriesAreEnabledOnlyWhileTheVideoOffersASoundStream)
{
    // A text edit is a scroll area whose viewport receives the mouse's events, so the right click
    // goes there.
    QWidget* box = window.ControlAs<QPlainTextEdit>(Control::下载地址框)->viewport();
    const QString copy = QString::fromUtf8("复制音频地址");
    const QString save = QString::fromUtf8("保存音频…");
    QToolButton* saveButton = PartNamed<QToolButton>(QString::fromUtf8("保存音频"));
    ASSERT_NE(saveButton, nullptr);
    // Both helpers open the menu anew at each call, so every check reads the entries' present
    // state.
    const auto heardInTheBox = [&] { return HeardWhenOpened([&] { RightClick(box); }); };
    const auto heardInThePicture = [&] { return HeardWhenOpened([&] { RightClick(Picture()); }); };

    EXPECT_TRUE(heardInTheBox().contains(copy + " (disabled)"));
    EXPECT_TRUE(heardInTheBox().contains(save + " (disabled)"));
    EXPECT_TRUE(heardInThePicture().contains(save + " (disabled)"));
    EXPECT_FALSE(saveButton->isEnabled());

    qtWindow.OfferAudio(true);
    // contains compares whole strings, so finding the name without " (disabled)" proves that the
    // entry is enabled.
    EXPECT_TRUE(heardInTheBox().contains(copy));
    EXPECT_TRUE(heardInTheBox().contains(save));
    EXPECT_TRUE(heardInThePicture().contains(save));
    EXPECT_TRUE(saveButton->isEnabled());
    const QStringList inTheBox = heardInTheBox();
    EXPECT_EQ(inTheBox.indexOf(save), inTheBox.indexOf(QString::fromUtf8("保存视频… (disabled)")) + 1)
        << "beside 保存视频…: " << inTheBox.join(", ").toStdString();

    // Copying goes through the menu and saving through the bar's button; each counter must end at
    // exactly 1, so neither action may set off the other.
    ReadMenuOpenedBy([&] { RightClick(box); }, [&](QMenu& menu) { PressEntry(menu, copy); });
    saveButton->click();
    EXPECT_EQ(audioCopies, 1);
    EXPECT_EQ(audioSaves, 1);

    qtWindow.OfferAudio(false);
    EXPECT_TRUE(heardInTheBox().contains(copy + " (disabled)"));
    EXPECT_FALSE(saveButton->isEnabled());
}

} // namespace

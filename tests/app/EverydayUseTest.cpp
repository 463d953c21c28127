// What a user expects of the window beyond its form: Enter plays, one warning per gesture, the
// whole of a cut-off text in a tooltip, Tab out of the download box, names in Chinese for
// screen readers that follow what the labels say, and names on the player's bar.
#include "ui/AccountLink.h"
#include "ui/MediaPlayer.h"
#include "support/FakeService.h"
#include "support/Modal.h"
#include "support/RealWindow.h"
#include "support/ServiceTargets.h"

#include <QAccessible>
#include <QDropEvent>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// With CLIPSCOPE_SCREENSHOTS set to a folder (and a real display, under Xvfb), the screen as the
// test sees it is saved there as <name>.png, for the README's pictures.
void SaveScreenshot(const char* name)
{
    const QString folder = qEnvironmentVariable("CLIPSCOPE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(500);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png")) << name;
}

const QString LongDescription = "第一行<b>不是粗体</b>\\n第二行\\n第三行";

QJsonObject Routes()
{
    QString replies;
    for (int floor = 4; floor >= 1; --floor)
        replies += QString(R"(%1{"floor":%2,"content":{"message":"第%2条"},"member":{"uname":"u"}})")
                       .arg(floor == 4 ? "" : ",")
                       .arg(floor);
    return {
        {DetailTarget("7"),
            QJsonObject {{"text",
                R"({"message":"success","data":{"item":{"watched_num":5,
                "video_playurl":"https://media.example/a/very/long/path/to/the/video/file/of/this/clip/1175133.mp4?with=a&long=query&string=that&does=not&fit=at+all+in+the+box",
                "description":")"
                    + LongDescription
                    + R"("},"user":{"name":"一个名字很长很长很长很长很长很长的发布者"}}})"}}},
        {RepliesTarget("7"), QJsonObject {{"text", R"({"data":{"replies":[)" + replies + "]}}"}}},
        {DetailTarget("named"),
            QJsonObject {{"text",
                R"({"message":"success","data":{"item":{"watched_num":12,"upload_time":"2017-08-24 10:00:00",
                "description":"第一行\n第二行"},"user":{"name":"甲&乙"}}})"}}},
        {RepliesTarget("named"), QJsonObject {{"text", R"({"data":{"replies":[]}})"}}},
    };
}

TEST(EverydayUse, EnterInTheAddressBoxPlays)
{
    FakeService service(Routes());
    RealWindow program(service);
    auto* address = program.window->ControlAs<QLineEdit>(Control::地址框);
    address->setText("7");
    address->setFocus();
    QTest::keyClick(address, Qt::Key_Return);
    program.WaitForPlay();
    EXPECT_EQ(program.window->ControlAs<QLabel>(Control::播放量)->text(), QString::fromUtf8("播放量：5"));
}

// A link dragged from a browser or a file manager, as an address or as text, anywhere on the window.
TEST(EverydayUse, ADroppedLinkIsPlayed)
{
    FakeService service(Routes());
    RealWindow program(service);
    auto* address = program.window->ControlAs<QLineEdit>(Control::地址框);
    auto* target = program.window->ControlWidget(Control::地址框);
    for (const bool asUrl : {true, false}) {
        address->setText("something else");
        program.window->ControlAs<QLabel>(Control::播放量)->clear();
        QMimeData data;
        if (asUrl)
            data.setUrls({QUrl(QString::fromStdString(VideoPagePrefix + "7"))});
        else
            data.setText(QString::fromStdString(VideoPagePrefix + "7") + "\r\nsecond line");
        const QPoint at = target->mapTo(program.window, target->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(program.window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(program.window, &drop);
        program.WaitForPlay();
        EXPECT_EQ(address->text(), QString::fromStdString(VideoPagePrefix + "7")) << asUrl;
        EXPECT_EQ(program.window->ControlAs<QLabel>(Control::播放量)->text(), QString::fromUtf8("播放量：5"))
            << asUrl;
    }
    EXPECT_FALSE(target->acceptDrops()) << "the address box leaves drops to the window";
}

TEST(EverydayUse, ShiftDownThreeTimesWarnsOnce)
{
    FakeService service(Routes());
    RealWindow program(service);
    ASSERT_TRUE(program.Play("7").isEmpty());
    auto* list = program.window->ControlAs<QTreeWidget>(Control::超级列表框1);
    ASSERT_EQ(list->topLevelItemCount(), 4);

    const MessageBoxAnswerer answering;
    list->setFocus();
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    for (int press = 0; press < 3; ++press) {
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QTest::qWait(100);
    }
    EXPECT_EQ(list->selectedItems().size(), 4);
    EXPECT_EQ(answering.texts, QStringList {QString::fromUtf8("请只选择一项！")});
}

TEST(EverydayUse, CutOffTextsShowWhole)
{
    FakeService service(Routes());
    RealWindow program(service);
    ASSERT_TRUE(program.Play("7").isEmpty());
    const auto tip = [&](Control label) { return program.window->ControlAs<QLabel>(label)->toolTip(); };
    const auto shown = [](const QString& tooltip) {
        QTextDocument document;
        document.setHtml(tooltip);
        return document.toPlainText().replace(QChar::LineSeparator, u'\n');
    };
    EXPECT_EQ(shown(tip(Control::描述)), QString::fromUtf8("第一行<b>不是粗体</b>\n第二行\n第三行"))
        << "the whole description, as plain text with its line breaks";
    EXPECT_TRUE(tip(Control::发布者).contains(QString::fromUtf8("一个名字很长很长很长很长很长很长的发布者")));
    EXPECT_TRUE(tip(Control::播放量).isEmpty()) << "a caption that fits has no tooltip";
    auto* description = program.window->ControlAs<QLabel>(Control::描述);
    QToolTip::showText(description->mapToGlobal(QPoint(40, 6)), tip(Control::描述), description);
    SaveScreenshot(qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? "window-2x" : "tooltip");
    QToolTip::hideText();

    auto* download = program.window->ControlAs<QPlainTextEdit>(Control::下载地址框);
    EXPECT_TRUE(download->verticalScrollBar()->isVisible()) << "the long address does not fit";
    const QString address = download->toPlainText();
    download->setFocus();
    QTest::keyClick(download, Qt::Key_Tab);
    EXPECT_EQ(download->toPlainText(), address) << "Tab types nothing into the address";
    EXPECT_FALSE(download->hasFocus()) << "Tab moves the focus on";
}

// A double-click on the picture shows the player alone on the whole screen; Esc, or another
// double-click, puts it back at its place in a window of the form's size.
TEST(EverydayUse, ADoubleClickOnThePictureTogglesFullScreen)
{
    FakeService service(Routes());
    RealWindow program(service);
    auto* player = program.window->ControlAs<MediaPlayer>(Control::播放器);
    const QRect place = player->geometry();
    const QSize windowSize = program.window->size();
    const QPoint onPicture(place.width() / 2, place.height() / 3);
    for (const bool leaveWithEscape : {true, false}) {
        QTest::mouseDClick(player, Qt::LeftButton, {}, onPicture);
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.window->isFullScreen(); }, 2'000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return player->geometry() == program.window->rect(); }, 2'000));
        if (leaveWithEscape)
            SaveScreenshot("full-screen");
        if (leaveWithEscape)
            QTest::keyClick(player, Qt::Key_Escape);
        else
            QTest::mouseDClick(player, Qt::LeftButton, {}, onPicture);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !program.window->isFullScreen(); }, 2'000));
        EXPECT_EQ(player->geometry(), place);
        EXPECT_TRUE(QTest::qWaitFor([&] { return program.window->size() == windowSize; }, 2'000));
    }
}

QString HeardName(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Controls without text of their own have a name that says what they are; a label is heard as
// it reads, after a Play too.
TEST(EverydayUse, ScreenReadersHearWhatEachControlIsAndWhatEachLabelSays)
{
    FakeService service(Routes());
    RealWindow program(service);
    struct Case {
        Control control;
        const char* name;
    };
    for (const Case& c : {Case {Control::地址框, "视频页面地址"}, Case {Control::播放, "播放"},
             Case {Control::超级列表框1, "评论列表"}, Case {Control::封面, "视频封面，点击保存"},
             Case {Control::下载地址框, "视频文件地址"}, Case {Control::复制, "复制下载地址"},
             Case {Control::播放器, "视频播放器"}, Case {Control::超级链接框1, "项目主页"}})
        EXPECT_EQ(HeardName(program.window->ControlWidget(c.control)), QString::fromUtf8(c.name)) << c.name;

    const Control labels[] = {
        Control::描述, Control::发布者, Control::上传时间, Control::播放量, Control::标签1, Control::标签2};
    for (const Control label : labels)
        EXPECT_EQ(
            HeardName(program.window->ControlWidget(label)), program.window->ControlAs<QLabel>(label)->text())
            << ControlName(label) << " as the window opens";
    EXPECT_TRUE(program.Play("named").isEmpty());
    EXPECT_EQ(HeardName(program.window->ControlWidget(Control::发布者)), QString::fromUtf8("发布者：甲&乙"));
    for (const Control label : labels)
        EXPECT_EQ(
            HeardName(program.window->ControlWidget(label)), program.window->ControlAs<QLabel>(label)->text())
            << ControlName(label) << " after a Play";
}

TEST(EverydayUse, ThePlayersBarHasChineseNames)
{
    FakeService service(Routes());
    RealWindow program(service);
    QStringList barNames;
    for (QWidget* part : program.window->ControlAs<MediaPlayer>(Control::播放器)->findChildren<QWidget*>())
        if (!part->toolTip().isEmpty())
            barNames << part->toolTip() + "/" + part->accessibleName();
    barNames.sort();
    EXPECT_EQ(barNames,
        (QStringList {QString::fromUtf8("保存视频/保存视频"), QString::fromUtf8("保存音频/保存音频"),
            QString::fromUtf8("停止/停止"), QString::fromUtf8("播放/暂停/播放/暂停"),
            QString::fromUtf8("播放进度/播放进度"), QString::fromUtf8("清晰度/清晰度"),
            QString::fromUtf8("静音/静音"), QString::fromUtf8("音量/音量")}));
}

// What a newcomer sees first: every control, the 登录 link and the player's bar on the window,
// whole, none hidden behind another's edge.
TEST(EverydayUse, TheWindowOpensWithEveryPartWholeOnIt)
{
    FakeService service(Routes());
    RealWindow program(service);
    const QRect window = program.window->rect();
    std::vector<QWidget*> parts {&program.window->Account()};
    for (int control = 0; control < static_cast<int>(Control::通用对话框); ++control)
        parts.push_back(program.window->ControlWidget(static_cast<Control>(control)));
    // The 清晰度 button shows once a video of separate streams plays.
    for (QWidget* part :
        program.window->ControlAs<MediaPlayer>(Control::播放器)->findChildren<QToolButton*>())
        if (part->accessibleName() != QString::fromUtf8("清晰度"))
            parts.push_back(part);
    for (QWidget* part : parts) {
        EXPECT_TRUE(part->isVisible()) << part->objectName().toStdString();
        EXPECT_TRUE(window.contains(QRect(part->mapTo(program.window, QPoint(0, 0)), part->size())))
            << part->objectName().toStdString();
    }
    EXPECT_TRUE(program.window->Account().text().contains(QString::fromUtf8("登录")));
    SaveScreenshot("window");
}

// The window is Chinese whatever the locale (the tests run in C): so are the toolkit's own
// buttons, on screen and to a screen reader, and a box says which program it comes from. The
// old short-video section no longer answers (here, as there, with 404), so that an address of it,
// and any text that is no main-site address, which goes the same way, ends in one general error.
TEST(EverydayUse, AMessageBoxSpeaksTheWindowsLanguage)
{
    FakeService service(Routes());
    RealWindow program(service);
    for (const char* typed : {"https://vc.bilibili.com/video/1175133", "不是地址的文字"}) {
        QString title;
        QString text;
        QString shownButton;
        QString heardButton;
        WhenModalOpens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            ASSERT_NE(ok, nullptr);
            shownButton = ok->text();
            heardButton = HeardName(ok);
            ok->click();
        });
        program.Press(QString::fromUtf8(typed));
        program.WaitForPlay();
        EXPECT_EQ(title, "Clipscope") << typed;
        EXPECT_EQ(text, QString::fromUtf8("未知 / 其他错误！")) << typed;
        EXPECT_EQ(shownButton, QString::fromUtf8("确定")) << typed;
        EXPECT_EQ(heardButton, QString::fromUtf8("确定")) << typed;
    }
}

} // namespace

/*
 * Builds the main window from its form description, shows it, and compares the resulting widgets
 * with expectations written out by hand. The fixture gives each of its tests a fresh window and a
 * lookup by object name; the table of expected controls drives the checks of layout, overlap and
 * fonts. The starting pictures are decoded without any window, and the link test puts a recorder
 * in the browser's place before it clicks.
 */
#include "ui/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/Settings.h"
#include "ui/AccountLink.h"
#include "support/UrlRecorder.h"

#include <QBuffer>
#include <QFileDialog>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

struct Expected {
    const char* name;
    const char* kind; // Qt class
    // Relative to the window's client area, as the controls are its direct children.
    QRect geometry;
    // Null leaves the text unchecked, while "" demands an empty one.
    const char* text;
    bool takesFocus;
};

// The window as it opens, written out from the form in the product's description.
const Expected Controls[] = {
    {"描述", "QLabel", {16, 15, 392, 12}, "描述：", false},
    {"超级链接框1", "QLabel", {418, 13, 89, 16}, nullptr, false},
    {"标签1", "QLabel", {517, 15, 72, 12}, "视频封面：", false},
    {"播放器", "MediaPlayer", {16, 39, 490, 373}, nullptr, true},
    {"封面", "QLabel", {517, 39, 176, 173}, nullptr, false},
    {"发布者", "QLabel", {518, 226, 168, 12}, "发布者：", false},
    {"上传时间", "QLabel", {516, 252, 168, 12}, "上传时间：", false},
    {"播放量", "QLabel", {517, 280, 168, 12}, "播放量：", false},
    {"复制", "QPushButton", {516, 306, 172, 24}, "复制下载地址", true},
    {"下载地址框", "QPlainTextEdit", {516, 340, 173, 72}, "", true},
    {"标签2", "QLabel", {16, 429, 64, 12}, "视频地址：", false},
    {"地址框", "QLineEdit", {80, 422, 520, 28}, "https://vc.bilibili.com/video/1175133", true},
    {"播放", "QPushButton", {608, 422, 80, 28}, "播放", true},
    {"超级列表框1", "QTreeWidget", {16, 460, 672, 193}, nullptr, true},
};

// Reads the text through whichever class the widget has, since QWidget offers no common getter. A
// widget of another class gives an empty string, so its row in the table should hold a null text.
QString TextOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->text();
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(widget))
        return lines->toPlainText();
    return {};
}

class MainWindowTest : public testing::Test {
protected:
    MainWindowTest()
        : window(MainWindowForm())
    {
        // A child counts as visible only once its window is shown, so the isVisible checks depend
        // on this.
        window.show();
    }

    // Null when no direct child has both this name and this class. Names are UTF-8 in the source
    // and must be converted to match the object names.
    template <class Widget = QWidget> Widget* Find(const char* name) const
    {
        // Direct children only, which keeps out the widgets that Qt nests inside a list, a text
        // box or a file dialog.
        return window.findChild<Widget*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
    }

    MainWindow window;
};

TEST_F(MainWindowTest, EveryControlStandsUnderItsNameWithItsPlaceAndStartingContent)
{
    for (const Expected& control : Controls) {
        QWidget* widget = Find(control.name);
        // Ends the test here, as the checks below dereference the widget.
        ASSERT_NE(widget, nullptr) << control.name;
        // Matches by class name along the inheritance chain, so a subclass of the expected Qt
        // class passes as well.
        EXPECT_TRUE(widget->inherits(control.kind)) << control.name << " is a " << control.kind;
        EXPECT_EQ(widget->geometry(), control.geometry) << control.name;
        EXPECT_TRUE(widget->isVisible()) << control.name;
        EXPECT_TRUE(widget->isEnabled()) << control.name;
        EXPECT_EQ(widget->focusPolicy() != Qt::NoFocus, control.takesFocus) << control.name;
        if (control.text) {
            EXPECT_EQ(TextOf(widget), QString::fromUtf8(control.text)) << control.name;
        }
    }
    auto* dialog = Find<QFileDialog>("通用对话框");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    // The table's 14 controls and the file dialog make 15; the account link and the status line
    // make 17. A stray widget added directly to the window fails this even if it has no name.
    EXPECT_EQ(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 15 + 2)
        << "the form's controls, the account link and the comment list's status line";
}

TEST_F(MainWindowTest, TheAccountLinkStandsRightOfTheCoversCaptionOverNoControl)
{
    auto* link = Find<AccountLink>("登录");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isVisible());
    const QRect place = link->geometry();
    const QRect caption = Find("标签1")->geometry();
    const QRect cover = Find("封面")->geometry();
    // QRect::right() is left + width - 1, so the caption at 517 with width 72 ends at 588 and the
    // link may start at 589. By the same rule the cover's right edge is 692.
    EXPECT_GT(place.left(), caption.right()) << "right of 视频封面：";
    EXPECT_LE(place.right(), cover.right()) << "within the window's right column";
    EXPECT_LT(place.bottom(), cover.top()) << "above the cover";
    for (const Expected& control : Controls)
        EXPECT_FALSE(place.intersects(Find(control.name)->geometry())) << control.name;
    EXPECT_EQ(link->Caption(), QString::fromUtf8("登录"));
}

TEST_F(MainWindowTest, WindowOpensAtItsPlaceWithItsSizeAndCannotBeResized)
{
    EXPECT_EQ(window.frameGeometry(), QRect(50, 50, 711, 698)) << "no frame is drawn offscreen";
    // Equal limits are what fix the size.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    const QImage icon = window.windowIcon().pixmap(32, 32).toImage();
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_TRUE(icon.hasAlphaChannel());
}

TEST_F(MainWindowTest, ControlsShareOneFontThatHoldsChinese)
{
    for (const Expected& control : Controls) {
        const QFont font = Find(control.name)->font();
        // family() returns the name that was asked for, whether or not such a font is installed;
        // the substitute and glyph checks below cover what is really drawn.
        EXPECT_EQ(font.family(), QString::fromUtf8("微软雅黑")) << control.name;
        EXPECT_EQ(font.pixelSize(), 12) << control.name;
        EXPECT_EQ(font.weight(), QFont::Normal) << control.name;
        EXPECT_FALSE(font.italic() || font.underline() || font.strikeOut()) << control.name;
    }
    EXPECT_TRUE(QFont::substitutes(QString::fromUtf8("微软雅黑"))
                    .contains("WenQuanYi Micro Hei", Qt::CaseInsensitive));
    // Metrics come from the font Qt resolved, so this fails on a machine where neither the named
    // font nor a substitute has the character.
    const QFontMetrics metrics(window.font());
    EXPECT_TRUE(metrics.inFont(QChar(0x64AD)))
        << "播 needs a Chinese font: " << QFontInfo(window.font()).family().toStdString();
}

TEST_F(MainWindowTest, EditBoxesListAndPictureAreSetUpAsTheFormSays)
{
    auto* address = Find<QLineEdit>("地址框");
    // The mask drops the vertical flags, which would otherwise make the comparison fail.
    EXPECT_EQ(address->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(address->isReadOnly());

    auto* download = Find<QPlainTextEdit>("下载地址框");
    EXPECT_FALSE(download->isReadOnly());
    EXPECT_EQ(download->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(download->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere) << "a long address wraps";
    EXPECT_EQ(download->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded)
        << "a scroll bar once it does not fit";
    // Tab moves on to the next control instead of typing a tab character.
    EXPECT_TRUE(download->tabChangesFocus());
    EXPECT_EQ(download->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(download->palette().color(QPalette::Base), Qt::white);
    EXPECT_EQ(download->palette().color(QPalette::Text), Qt::black);

    auto* list = Find<QTreeWidget>("超级列表框1");
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // Checked before the header texts and widths of columns 0 and 1 are read.
    ASSERT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0), QString::fromUtf8("楼层"));
    EXPECT_EQ(list->headerItem()->text(1), QString::fromUtf8("评论内容"));
    EXPECT_EQ(list->columnWidth(0), 80);
    EXPECT_EQ(list->columnWidth(1), 550);
    EXPECT_EQ(list->header()->defaultAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // Several rows can be selected at once, with Ctrl or Shift.
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);

    auto* cover = Find<QLabel>("封面");
    EXPECT_EQ(cover->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(cover->pixmap().isNull());
}

TEST(StartingPictures, AreAColourJpegOf176PixelsAndAnIconWithAlpha)
{
    const Bytes picture = StartingCoverPicture();
    QByteArray bytes(reinterpret_cast<const char*>(picture.data()), static_cast<qsizetype>(picture.size()));
    // The buffer only points at the byte array, and the reader only at the buffer, so both must
    // outlive the reading.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // Asked before read(), because the format comes back empty once the image has been consumed.
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage image = reader.read();
    EXPECT_EQ(image.size(), QSize(176, 176));
    // True only if at least one pixel has unequal red, green and blue.
    EXPECT_FALSE(image.isGrayscale());

    const Bytes icon = WindowIcon();
    const QImage iconImage = QImage::fromData(icon.data(), static_cast<int>(icon.size()));
    EXPECT_EQ(iconImage.size(), QSize(32, 32));
    EXPECT_TRUE(iconImage.hasAlphaChannel());
    // An alpha channel may still be opaque throughout; a pixel with alpha 0 shows that it is used.
    EXPECT_EQ(iconImage.pixelColor(0, 0).alpha(), 0) << "the corners are transparent";
}

TEST_F(MainWindowTest, HyperlinkOpensItsTargetInTheBrowser)
{
    // Must exist before the click, or the address would go to the desktop's own browser.
    UrlRecorder browser;
    auto* link = Find<QLabel>("超级链接框1");
    // Near the left edge and at half height, (10, 8) in a label 16 high, so that the click lands
    // on the link's text and not on the blank space after it.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, link->height() / 2));
    // Comparing the whole list also proves that one click opens the address just once.
    EXPECT_EQ(browser.opened, QStringList {QString::fromStdString(HomePageUrl())});
}

} // namespace

/*
 * Checks that local text survives the trip through Qt.
 */
#include "ui/QtText.h"

#include <gtest/gtest.h>

namespace {

TEST(QtText, LocalTextCrossesToQtAndBack)
{
    const Text local = "\xB2\xA5\xB7\xC5 ok"; // 播放 ok
    EXPECT_EQ(ToQString(local), QString::fromUtf8("播放 ok"));
    EXPECT_EQ(FromQString(ToQString(local)), local);
    // The emoji has no local form; its two UTF-16 units become two question marks.
    EXPECT_EQ(FromQString(QString::fromUtf8("😀")), "??");
    EXPECT_EQ(QStringFromUtf8("封面"), QString::fromUtf8("封面"));
}

} // namespace

// The choices kept in a real settings file, as the next run of the program reads them.
#include "platform/settings/QtPreferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Each test has its own folder and so starts without a settings file. A new QtPreferences on the
// same path stands for the next run of the program.
class QtPreferencesTest : public testing::Test {
protected:
    std::filesystem::path File() const
    {
        // The folder 设置 does not exist at first, so keeping a choice has to create it, and a name
        // outside ASCII is tried as well.
        return folder.filePath(QStringLiteral("设置/clipscope.ini")).toStdU16String();
    }

    // The settings file as a user or another program left it.
    void WriteFile(const std::string& text) const
    {
        std::filesystem::create_directories(File().parent_path());
        std::ofstream(File(), std::ios::binary) << text;
    }

    QTemporaryDir folder;
};

TEST_F(QtPreferencesTest, NothingKeptReadsAsTheDefaultChoice)
{
    EXPECT_EQ(QtPreferences(File()).KeptStreamChoice(), StreamChoice {});
}

TEST_F(QtPreferencesTest, AChoiceKeptIsReadBackByTheNextRun)
{
    const StreamChoice chosen {.quality = 64, .codec = VideoCodec::Hevc, .audio = Audio132K};
    QtPreferences(File()).KeepStreamChoice(chosen);
    // Shows that the choice went to this file and not to some other store.
    EXPECT_TRUE(std::filesystem::exists(File()));
    EXPECT_EQ(QtPreferences(File()).KeptStreamChoice(), chosen);

    const StreamChoice next {.quality = 116, .codec = VideoCodec::Av1, .audio = AudioHiRes};
    // Kept alive this time: the choice must be readable from the same object, and by a second one
    // before the first is destroyed.
    QtPreferences preferences(File());
    preferences.KeepStreamChoice(next);
    EXPECT_EQ(preferences.KeptStreamChoice(), next);
    EXPECT_EQ(QtPreferences(File()).KeptStreamChoice(), next);
}

TEST_F(QtPreferencesTest, TheDefaultChoiceIsKeptAsWell)
{
    // Another choice is kept first. Otherwise a default that was never written would read the same
    // as one that was.
    QtPreferences(File()).KeepStreamChoice({.quality = 80, .codec = VideoCodec::Hevc, .audio = Audio64K});
    QtPreferences(File()).KeepStreamChoice({});
    EXPECT_EQ(QtPreferences(File()).KeptStreamChoice(), StreamChoice {});
}

// Each value that is not one the choice can have reads as the default's; the others are kept.
TEST_F(QtPreferencesTest, GarbageReadsAsTheDefault)
{
    struct Case {
        const char* file;
        StreamChoice read;
    };
    // In the first case quality=abc reads as 0, while codec 12 and audio 30280 are still taken.
    // The fourth has an audio number too large for 64 bits. Where nothing is usable the whole
    // choice is the default.
    const Case cases[] = {
        {"[streams]\nquality=abc\ncodec=12\naudio=30280\n",
            {.quality = 0, .codec = VideoCodec::Hevc, .audio = Audio192K}},
        {"[streams]\nquality=80\ncodec=99\naudio=30280\n",
            {.quality = 80, .codec = VideoCodec::Avc, .audio = Audio192K}},
        {"[streams]\nquality=80\ncodec=hevc\naudio=-5\n",
            {.quality = 80, .codec = VideoCodec::Avc, .audio = 0}},
        {"[streams]\nquality=-80\ncodec=13\naudio=99999999999999999999\n",
            {.quality = 0, .codec = VideoCodec::Av1, .audio = 0}},
        {"[streams]\nquality=1.5\ncodec=0\naudio=\n", {}},
        {"\xff\xfe garbage ]]][[\n=\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        WriteFile(c.file);
        EXPECT_EQ(QtPreferences(File()).KeptStreamChoice(), c.read) << c.file;
    }
}

TEST_F(QtPreferencesTest, AFileThatCannotBeWrittenLosesTheChoiceQuietly)
{
    // A folder takes the place of the settings file, which stops even root from writing; file
    // permissions would not.
    std::filesystem::create_directories(File());
    QtPreferences preferences(File());
    preferences.KeepStreamChoice({.quality = 64});
    // Asked of the same object, so a choice that could not be written is not remembered in memory
    // either.
    EXPECT_EQ(preferences.KeptStreamChoice(), StreamChoice {});
}

} // namespace

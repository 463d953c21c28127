// The files the features write whole, on the real file system: replaced in one step, and on a
// disk that fills or a folder that takes no new file.
#include "platform/files/DiskFiles.h"
#include "support/SmallFilesystem.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include <sys/resource.h>

namespace {

class DiskFilesTest : public testing::Test {
protected:
    DiskFilesTest()
        : files(cancellation)
    {
    }

    Cancellation cancellation;
    DiskFiles files;
};

TEST_F(DiskFilesTest, FilesAreCreatedOrReplacedWithExactlyTheBytes)
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath(QString::fromUtf8("封面.jpg")).toStdU16String();
    const Bytes first = {0xFF, 0xD8, 0x00, 0x0A, 0x0D, 0x0A};
    const Bytes second = {'x'};

    auto contents = [&path] {
        std::ifstream file(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_EQ(files.WriteFile(path, first), FileFault::None);
    EXPECT_EQ(contents(), first);
    EXPECT_EQ(files.WriteFile(path, second), FileFault::None);
    EXPECT_EQ(contents(), second);

    EXPECT_EQ(files.WriteFile(path / "no-such-folder" / "f", first), FileFault::Other);
}

// Files larger than the process may write fail part way, like a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit saved_ {};
};

TEST_F(DiskFilesTest, AFailedWriteLeavesTheOlderFileWhole)
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("cover.jpg").toStdU16String();
    const Bytes older(1000, 'o');
    ASSERT_EQ(files.WriteFile(path, older), FileFault::None);

    bool written = true;
    {
        const FileSizeLimit limit(4096);
        written = files.WriteFile(path, Bytes(256 * 1024, 'n')) == FileFault::None;
    }
    EXPECT_FALSE(written);
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(file), {}), older);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList {"cover.jpg"})
        << "no half-written file is left";
}

Bytes ContentsOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

QStringList FilesIn(const std::filesystem::path& folder)
{
    return QDir(QString::fromStdU16String(folder.u16string())).entryList(QDir::Files | QDir::Hidden);
}

// Whatever the size of the new picture, and whether the disk has no room at all or room for a
// part of it, a save either writes all of it or fails and leaves the older file as it was.
TEST_F(DiskFilesTest, OnAFullDiskASaveWritesAllOrLeavesTheOlderFileWhole)
{
    struct Case {
        std::size_t room;
        std::size_t size;
        bool fits;
    };
    for (const Case& c :
        {Case {0, 100, false}, Case {0, 10'000, false}, Case {0, 100'000, false}, Case {8192, 10'000, false},
            Case {8192, 100'000, false}, Case {64 * 1024, 100'000, false}, Case {64 * 1024, 10'000, true}}) {
        SmallFilesystem disk(512 * 1024);
        if (!disk.Mounted())
            GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root";
        const std::filesystem::path path = disk.Folder() / "cover.jpg";
        const Bytes older(3000, 'o');
        const Bytes newer(c.size, 'n');
        ASSERT_EQ(files.WriteFile(path, older), FileFault::None);
        disk.FillLeaving(c.room);

        EXPECT_EQ(files.WriteFile(path, newer), c.fits ? FileFault::None : FileFault::DiskFull)
            << c.room << " free, " << c.size;
        EXPECT_EQ(ContentsOf(path), c.fits ? newer : older) << c.room << " free, " << c.size;
        EXPECT_EQ(FilesIn(disk.Folder()), (QStringList {"cover.jpg", "filler"}))
            << "no temporary file is left";
    }
}

// Replacing the file in place could lose it half-way, so a folder that cannot take the new
// file beside the older one fails the save even though the older file could be written.
TEST_F(DiskFilesTest, AFolderWithNoRoomForANewFileFailsTheSave)
{
    SmallFilesystem disk(512 * 1024, 3);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root";
    const std::filesystem::path path = disk.Folder() / "cover.jpg";
    const Bytes older(3000, 'o');
    ASSERT_EQ(files.WriteFile(path, older), FileFault::None);
    std::ofstream(disk.Folder() / "filler") << "takes the last free entry";
    ASSERT_FALSE(std::ofstream(disk.Folder() / "one more")) << "the folder takes no new file";

    EXPECT_NE(files.WriteFile(path, Bytes(100, 'n')), FileFault::None);
    EXPECT_EQ(ContentsOf(path), older);
    EXPECT_EQ(FilesIn(disk.Folder()), (QStringList {"cover.jpg", "filler"}));
}

// What the program keeps in the user's cache folder says which device the service knows it as:
// the folder and every file in it are the user's alone, and a file is read back whole.
TEST_F(DiskFilesTest, CacheFilesAreTheUsersAloneAndReadBackWhole)
{
    QTemporaryDir home;
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", home.path().toUtf8());
    const std::filesystem::path folder = std::filesystem::path(home.path().toStdString()) / "clipscope";
    const Bytes identity = {'{', 0x00, 0xFF, '}'};

    EXPECT_FALSE(files.ReadCacheFile("identity.json").has_value());
    EXPECT_TRUE(files.WriteCacheFile("identity.json", identity));
    EXPECT_EQ(files.ReadCacheFile("identity.json"), identity);
    EXPECT_TRUE(files.WriteCacheFile("identity.json", {'x'}));
    EXPECT_EQ(files.ReadCacheFile("identity.json"), Bytes {'x'});
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(folder).permissions() & perms::all, perms::owner_all);
    EXPECT_EQ(std::filesystem::status(folder / "identity.json").permissions() & perms::all,
        perms::owner_read | perms::owner_write);
    EXPECT_EQ(FilesIn(folder), QStringList {"identity.json"}) << "no temporary file is left";

    if (cacheHome.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", cacheHome);
}

} // namespace

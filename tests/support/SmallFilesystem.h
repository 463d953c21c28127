#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <cstdlib>
#include <sys/mount.h>
#include <unistd.h>

// A small tmpfs of its own for one test, which the test can fill up so that writes fail as they
// do on a full disk. Mounting needs root (as CI runs the tests); elsewhere Mounted() is false
// and the test skips.
class SmallFilesystem {
public:
    // `files`, when given, is how many files and folders it can hold, its own root folder included.
    explicit SmallFilesystem(std::size_t bytes, std::size_t files = 0)
    {
        char folder[] = "/tmp/clipscope-disk-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        folder_ = folder;
        std::string options = "size=" + std::to_string(bytes);
        if (files > 0)
            options += ",nr_inodes=" + std::to_string(files);
        mounted_ = geteuid() == 0 && mount("tmpfs", folder, "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallFilesystem()
    {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove(folder_, ignored);
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::filesystem::path& Folder() const { return folder_; }

    // Takes all free space with a file named "filler", then gives back `room` bytes of it.
    void FillLeaving(std::size_t room)
    {
        const std::filesystem::path filler = folder_ / "filler";
        {
            std::ofstream file(filler, std::ios::binary);
            const std::string block(4096, 'f');
            while (file.write(block.data(), static_cast<std::streamsize>(block.size())) && file.flush()) { }
        }
        const auto size = std::filesystem::file_size(filler);
        std::filesystem::resize_file(filler, size > room ? size - room : 0);
    }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

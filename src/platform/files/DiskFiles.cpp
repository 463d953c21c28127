#include "platform/files/DiskFiles.h"

#include "platform/files/DiskPartFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>

namespace {

QString PathToQString(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

QDir CacheFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/clipscope");
}

} // namespace

// The bytes go to a new file beside the old one, which replaces it only once all of them are
// written. Unbuffered, so that a write the disk refuses fails here: a buffered write would flush
// its last part inside commit(), which then replaces the file all the same. A folder that takes
// no new file fails the save rather than overwrite the file in place.
FileFault DiskFiles::WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    if (cancellation_.Cancelled())
        return {};
    QSaveFile file(PathToQString(path));
    const auto length = static_cast<qint64>(bytes.size());
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        && file.write(reinterpret_cast<const char*>(bytes.data()), length) == length
        && file.error() == QFileDevice::NoError;
    if (written && file.commit())
        return FileFault::None;
    const bool noRoom = file.error() == QFileDevice::ResourceError;
    file.cancelWriting();
    // A write the disk cut short can end as a plain write error: the room left tells.
    const QStorageInfo disk(QFileInfo(PathToQString(path)).absolutePath());
    return noRoom || (QFileInfo(disk.rootPath()).exists() && disk.isValid() && disk.bytesAvailable() < length)
        ? FileFault::DiskFull
        : FileFault::Other;
}

std::optional<Bytes> DiskFiles::ReadCacheFile(const std::string& name)
{
    QFile file(CacheFolder().filePath(QString::fromStdString(name)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return Bytes(content.begin(), content.end());
}

// The folder is the user's alone, and so is every file in it: what the program keeps there says
// which device the service knows it as.
bool DiskFiles::WriteCacheFile(const std::string& name, const Bytes& bytes)
{
    const QDir folder = CacheFolder();
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!folder.mkpath(".") || !QFile::setPermissions(folder.path(), ownerOnly | QFileDevice::ExeOwner))
        return false;
    QSaveFile file(folder.filePath(QString::fromStdString(name)));
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly))
        return false;
    const auto length = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char*>(bytes.data()), length) != length) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

OpenedPart DiskFiles::OpenPartFile(
    const std::filesystem::path& target, const std::function<bool(const std::string& note)>& isOurs)
{
    return OpenDiskPartFile(target, isOurs);
}

void DiskFiles::RemoveFile(const std::filesystem::path& path)
{
    QFile::remove(PathToQString(path));
}

/*
 * Keeps the stream choice as three whole numbers in an INI file and reads them back. Both
 * directions open their own QSettings on `file_` through SettingsIn, so no settings object
 * outlives a call. Reading judges each value by itself: one that fails falls back to its own
 * default while the other two still count.
 */
#include "platform/settings/QtPreferences.h"

#include <QSettings>

#include <optional>

namespace {

const QString QualityKey = QStringLiteral("streams/quality");
const QString CodecKey = QStringLiteral("streams/codec");
const QString AudioKey = QStringLiteral("streams/audio");

// Builds a QSettings just to ask where Qt would put the file; nothing is read from it or written
// to it here.
QString UserSettingsFile()
{
    return QSettings(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("clipscope"), QStringLiteral("clipscope"))
        .fileName();
}

QSettings SettingsIn(const std::filesystem::path& file)
{
    return QSettings(QString::fromStdU16String(file.u16string()), QSettings::IniFormat);
}

// The value kept under `key` when it is a whole number above 0.
std::optional<int> PositiveNumber(const QSettings& settings, const QString& key)
{
    bool read = false;
    const int number = settings.value(key).toInt(&read);
    // "abc" fails the conversion and "-3" converts but is below 1, so both count as not kept.
    if (!read || number <= 0)
        return std::nullopt;
    return number;
}

std::optional<VideoCodec> Codec(const QSettings& settings)
{
    switch (PositiveNumber(settings, CodecKey).value_or(0)) {
    case static_cast<int>(VideoCodec::Avc): return VideoCodec::Avc;
    case static_cast<int>(VideoCodec::Hevc): return VideoCodec::Hevc;
    case static_cast<int>(VideoCodec::Av1): return VideoCodec::Av1;
    default: return std::nullopt;
    }
}

} // namespace

QtPreferences::QtPreferences()
    : QtPreferences(UserSettingsFile().toStdU16String())
{
}

QtPreferences::QtPreferences(std::filesystem::path file)
    : file_(std::move(file))
{
}

StreamChoice QtPreferences::KeptStreamChoice()
{
    const QSettings settings = SettingsIn(file_);
    const StreamChoice defaults;
    return {
        .quality = PositiveNumber(settings, QualityKey).value_or(defaults.quality),
        .codec = Codec(settings).value_or(defaults.codec),
        .audio = PositiveNumber(settings, AudioKey).value_or(defaults.audio),
    };
}

void QtPreferences::KeepStreamChoice(const StreamChoice& choice)
{
    QSettings settings = SettingsIn(file_);
    settings.setValue(QualityKey, choice.quality);
    // The file holds the enumerator's number, so renumbering VideoCodec would change what files
    // already written mean.
    settings.setValue(CodecKey, static_cast<int>(choice.codec));
    settings.setValue(AudioKey, choice.audio);
}

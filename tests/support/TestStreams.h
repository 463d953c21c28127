#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

// Picture and sound streams in the shape that the main site serves them (DASH): fragmented MP4
// with the index (sidx) after the header, then the fragments and nothing after them (no mfra
// trailer), one file per stream. Made with the ffmpeg program once
// per test program, kind and length.

enum class TestPicture { Avc, Hevc, Av1 };
enum class TestSound { Aac, Eac3, Flac };

namespace test_streams {

inline QString Made(const QString& name, const QStringList& arguments)
{
    static QTemporaryDir folder;
    static std::map<QString, QString> made;
    if (const auto found = made.find(name); found != made.end())
        return found->second;
    const QString file = folder.filePath(name);
    QProcess ffmpeg;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SVT_LOG", "1"); // the AV1 encoder's errors only
    ffmpeg.setProcessEnvironment(environment);
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(
        "ffmpeg", QStringList {"-nostdin", "-loglevel", "error", "-y"} + arguments + QStringList {file});
    ffmpeg.waitForFinished(-1);
    return made[name] = file;
}

inline QStringList PictureCodec(TestPicture picture)
{
    switch (picture) {
    case TestPicture::Hevc:
        // tagged as the service tags its HEVC streams
        return {"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hev1"};
    case TestPicture::Av1: return {"-c:v", "libsvtav1", "-preset", "12"};
    case TestPicture::Avc: break;
    }
    return {"-c:v", "libx264"};
}

} // namespace test_streams

// A test picture of `seconds`, with a key frame every second, and no sound.
inline QString TestPictureStream(TestPicture picture, int seconds, const QString& size = "320x180")
{
    const QString duration = QString::number(seconds);
    const QString name
        = QString("picture-%1-%2s-%3.m4s").arg(static_cast<int>(picture)).arg(seconds).arg(size);
    return test_streams::Made(name,
        QStringList {"-f", "lavfi", "-i", "testsrc=duration=" + duration + ":size=" + size + ":rate=25"}
            + test_streams::PictureCodec(picture)
            + QStringList {"-pix_fmt", "yuv420p", "-g", "25", "-movflags", "+dash+global_sidx+skip_trailer",
                "-f", "mp4"});
}

// A test tone of `seconds`, and no picture. E-AC-3 cannot be written fragmented by this ffmpeg, so
// that stream is a plain MP4, which reads the same.
inline QString TestSoundStream(TestSound sound, int seconds)
{
    const QString duration = QString::number(seconds);
    const QString name = QString("sound-%1-%2s.m4s").arg(static_cast<int>(sound)).arg(seconds);
    const QStringList tone = {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + duration};
    switch (sound) {
    case TestSound::Eac3: return test_streams::Made(name, tone + QStringList {"-c:a", "eac3", "-f", "mp4"});
    case TestSound::Flac:
        return test_streams::Made(name,
            tone
                + QStringList {"-c:a", "flac", "-strict", "experimental", "-movflags",
                    "+dash+global_sidx+skip_trailer", "-f", "mp4"});
    case TestSound::Aac: break;
    }
    return test_streams::Made(
        name, tone + QStringList {"-c:a", "aac", "-movflags", "+dash+global_sidx+skip_trailer", "-f", "mp4"});
}

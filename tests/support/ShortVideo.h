#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// An H.264/AAC video of `seconds` with its index at the front, made in `file`.
inline void MakeTestVideo(const QString& file, int seconds)
{
    const QString duration = QString::number(seconds);
    QProcess::execute("ffmpeg",
        {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=" + duration + ":size=320x240:rate=25",
            "-f", "lavfi", "-i", "sine=frequency=440:duration=" + duration, "-c:v", "libx264", "-pix_fmt",
            "yuv420p", "-c:a", "aac", "-movflags", "+faststart", "-shortest", file});
}

// A two-second test video, made once per test program.
inline QString ShortVideo()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath("short.mp4");
        MakeTestVideo(file, 2);
        return file;
    }();
    return path;
}

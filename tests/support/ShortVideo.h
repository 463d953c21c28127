#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A two-second H.264/AAC video with its index at the front, made once per test program.
inline QString ShortVideo()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath("short.mp4");
        QProcess::execute("ffmpeg",
            {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=2:size=320x240:rate=25", "-f",
                "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                "-c:a", "aac", "-movflags", "+faststart", "-shortest", file});
        return file;
    }();
    return path;
}

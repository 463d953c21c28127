#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <map>

// An H.264/AAC test picture and tone of `seconds`, with its index at the front, made once per
// test program and length.
inline QString TestVideo(int seconds)
{
    static QTemporaryDir folder;
    static std::map<int, QString> made;
    if (const auto found = made.find(seconds); found != made.end())
        return found->second;
    const QString file = folder.filePath(QString("video-%1s.mp4").arg(seconds));
    const QString duration = QString::number(seconds);
    QProcess::execute("ffmpeg",
        {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
            "testsrc=duration=" + duration + ":size=320x240:rate=25", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=" + duration, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
            "aac", "-movflags", "+faststart", "-shortest", file});
    return made[seconds] = file;
}

// A two-second test video.
inline QString ShortVideo()
{
    return TestVideo(2);
}

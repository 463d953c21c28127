#pragma once

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryFile>

#include <map>

// A 160 x 90 JPEG of one colour, made once per test program and colour.
inline QString CoverFile(QColor colour)
{
    static std::map<QRgb, QTemporaryFile> made;
    QTemporaryFile& file = made[colour.rgb()];
    if (file.open() && file.size() == 0) {
        QImage cover(160, 90, QImage::Format_RGB32);
        cover.fill(colour);
        cover.save(&file, "JPG");
        file.flush();
    }
    return file.fileName();
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

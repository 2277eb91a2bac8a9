#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads the picture files a dashboard shows without trusting them: only
// regular files (a named pipe or a device would block or never end), the
// format decided by the content rather than the name, and only pictures
// whose decoded size stays bounded. The size is taken from the file's header
// before any pixel is decoded, so that a small file claiming 30,000 x 30,000
// pixels costs nothing.
class PictureReader
{
public:
    // 128 MiB of 32-bit pixels, the toolkit's own default limit for one
    // decoded image, and a side short enough for the painter's coordinates.
    static constexpr qint64 maximumPixels = qint64(32) * 1024 * 1024;
    static constexpr int maximumSide = 16384;

    static bool fitsLimits(const QSize &size);

    // The picture in file, or a null image with the reason in *error. Data
    // the decoder reports as unreadable (a PNG cut short, corrupt chunks) is
    // refused; a JPEG cut short decodes without a failure and shows grey
    // where its data end.
    static QImage read(const QString &file, QString *error = nullptr);
};

/*
 * Loads a picture in stages, so that a bad file is refused before the costlier steps: file kind,
 * format, announced size, decoding, decoded size. Refusals go through failed(), which returns a
 * null image and stores the reason if the caller wants it; on success *error is left as it was.
 */
#include "picturereader.h"

#include <QFileInfo>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace {
QImage failed(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return QImage();
}
} // namespace

bool PictureReader::fitsLimits(const QSize &size)
{
    // Sides and area are limited separately: 16384 x 2048 is exactly 33,554,432 pixels and passes,
    // while 16384 x 4096 has allowed sides but twice the pixels.
    return size.width() > 0 && size.height() > 0 && size.width() <= maximumSide
           && size.height() <= maximumSide && qint64(size.width()) * size.height() <= maximumPixels;
}

QImage PictureReader::read(const QString &file, QString *error)
{
    const QFileInfo info(file);
    if (!info.exists())
        return failed(error, u"No such file: %1"_s.arg(file));
    if (!info.isFile())
        return failed(error, u"Not a regular file: %1"_s.arg(file));

    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return failed(error, u"Not a picture: %1"_s.arg(file));
    // Formats that cannot tell their size up front are checked once decoded;
    // the toolkit's allocation limit bounds what that decoding may take.
    const QSize announced = reader.size();
    if (announced.isValid() && !fitsLimits(announced)) {
        // The file name is substituted last, so that a "%1" in it stays literal.
        return failed(error, u"Picture too large (%1 x %2): %3"_s.arg(announced.width())
                                 .arg(announced.height())
                                 .arg(file));
    }
    QImage image = reader.read();
    if (image.isNull())
        return failed(error, u"Cannot read picture %1: %2"_s.arg(file, reader.errorString()));
    if (!fitsLimits(image.size())) {
        return failed(
            error,
            u"Picture too large (%1 x %2): %3"_s.arg(image.width()).arg(image.height()).arg(file));
    }
    return image;
}

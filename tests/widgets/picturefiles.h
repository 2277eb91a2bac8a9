#pragma once

// Picture files for the image tests, written into a folder: good ones, and
// the kinds a user may drop or a layout may name by mistake or by malice.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>

#include <sys/resource.h>
#include <sys/stat.h>

namespace PictureFiles {

// Left half red, right half blue: where each half lands shows how the
// picture was scaled and placed.
inline QImage twoColourImage(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()),
                     Qt::blue);
    return image;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void appendBigEndian(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

inline void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type) + data;
    appendBigEndian(png, quint32(data.size()));
    png.append(typed);
    appendBigEndian(png, crc32(typed));
}

// A zlib stream of count zero bytes, written directly: one fixed-code
// deflate block of a literal zero and copies of 258 bytes at distance 1,
// so that no buffer of the stream's full length is ever allocated.
inline QByteArray zlibZeros(qint64 count)
{
    QByteArray out("\x78\x01", 2);
    quint32 bits = 0;
    int used = 0;
    auto put = [&](quint32 value, int n) { // least significant bit first
        for (int i = 0; i < n; ++i) {
            bits |= ((value >> i) & 1u) << used;
            if (++used == 8) {
                out.append(char(bits));
                bits = 0;
                used = 0;
            }
        }
    };
    auto code = [&](quint32 value, int n) { // Huffman codes: most significant bit first
        for (int i = n - 1; i >= 0; --i)
            put((value >> i) & 1u, 1);
    };
    put(1, 1);     // final block
    put(1, 2);     // fixed codes
    code(0x30, 8); // literal 0
    qint64 left = count - 1;
    for (; left >= 258; left -= 258) {
        code(0xc5, 8); // length 258
        code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        code(0x30, 8);
    code(0, 7); // end of block
    if (used > 0)
        out.append(char(bits));
    // Adler-32 of zeros: a stays 1, b adds 1 per byte.
    appendBigEndian(out, quint32((count % 65521) << 16) | 1u);
    return out;
}

// A valid one-bit black PNG of the given size, a few hundred kilobytes for
// 30,000 x 30,000 pixels.
inline QByteArray enormousPng(quint32 width, quint32 height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.append("\x01\x00\x00\x00\x00", 5); // 1 bit grey, deflate, no filter, no interlace
    appendChunk(png, "IHDR", header);
    const qint64 rowBytes = 1 + (qint64(width) + 7) / 8;
    appendChunk(png, "IDAT", zlibZeros(rowBytes * height));
    appendChunk(png, "IEND", QByteArray());
    return png;
}

// A BMP header claiming a 24-bit picture of the given size, with no pixels.
inline QByteArray bmpHeaderOnly(qint32 width, qint32 height)
{
    QByteArray bmp("BM", 2);
    auto little = [&bmp](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp.append(char((value >> (8 * i)) & 0xff));
    };
    little(54 + quint32(width) * 3 * quint32(height), 4);
    little(0, 4);
    little(54, 4);
    little(40, 4);
    little(quint32(width), 4);
    little(quint32(height), 4);
    little(1, 2);
    little(24, 2);
    little(0, 4);
    little(0, 4);
    little(2835, 4);
    little(2835, 4);
    little(0, 4);
    little(0, 4);
    return bmp;
}

struct BadFile
{
    QString name;
    QString path;
};

// One file of each kind that must not replace a picture; all named as
// pictures. Empty when a file could not be written.
inline QList<BadFile> writeBadFiles(const QDir &dir)
{
    const QImage noise = [] {
        QImage image(120, 80, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 37) & 255, (y * 59) & 255, (x * y) & 255));
        }
        return image;
    }();
    const QString good = dir.filePath(QStringLiteral("good-for-cutting.png"));
    if (!noise.save(good))
        return {};
    QFile goodFile(good);
    if (!goodFile.open(QIODevice::ReadOnly))
        return {};
    const QByteArray goodBytes = goodFile.readAll();

    QList<BadFile> files{
        {QStringLiteral("not an image"), dir.filePath(QStringLiteral("notes.png"))},
        {QStringLiteral("empty file"), dir.filePath(QStringLiteral("empty.png"))},
        {QStringLiteral("truncated PNG"), dir.filePath(QStringLiteral("cut.png"))},
        {QStringLiteral("30000 x 30000 PNG"), dir.filePath(QStringLiteral("enormous.png"))},
        {QStringLiteral("30000 x 30000 BMP header"), dir.filePath(QStringLiteral("enormous.bmp"))},
        {QStringLiteral("too wide PNG"), dir.filePath(QStringLiteral("wide.png"))},
        {QStringLiteral("folder"), dir.filePath(QStringLiteral("folder.png"))},
        {QStringLiteral("named pipe"), dir.filePath(QStringLiteral("pipe.png"))},
        {QStringLiteral("missing file"), dir.filePath(QStringLiteral("missing.png"))},
    };
    const bool written =
        writeFile(files[0].path, QByteArrayLiteral("speed=12 rpm=800\nnot a picture\n"))
        && writeFile(files[1].path, QByteArray())
        && writeFile(files[2].path, goodBytes.left(goodBytes.size() / 2))
        && writeFile(files[3].path, enormousPng(30000, 30000))
        && writeFile(files[4].path, bmpHeaderOnly(30000, 30000))
        && writeFile(files[5].path, enormousPng(20000, 2))
        && dir.mkdir(QStringLiteral("folder.png"))
        && mkfifo(QFile::encodeName(files[7].path).constData(), 0600) == 0;
    return written ? files : QList<BadFile>();
}

// The largest resident size this process has had so far, in bytes.
inline qint64 peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace PictureFiles

#include "recordingreader.h"

#include "playback/recordingbuilder.h"
#include "playback/recordinglineparser.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 ChunkSize = 1 << 20;

} // namespace

std::optional<Recording> RecordingReader::readFile(const QString &path, const Progress &progress)
{
    // A named pipe would block the open until some writer comes, and a
    // device like /dev/zero never ends: only regular files are recordings.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return read(file, progress);
}

std::optional<Recording> RecordingReader::read(QIODevice &device, const Progress &progress)
{
    RecordingBuilder builder;
    RecordingLineParser parser(builder);
    if (!readLines(device, progress, [&](QByteArrayView line) { parser.parseLine(line); }))
        return std::nullopt;
    return builder.finish();
}

bool RecordingReader::readLines(QIODevice &device, const Progress &progress,
                                const std::function<void(QByteArrayView)> &parse)
{
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
        return false;
    if (!device.isReadable())
        return false;
    const qint64 total = device.isSequential() ? 0 : device.size();

    QByteArray buffer;
    qint64 bytesRead = 0;
    for (;;) {
        const qsizetype kept = buffer.size();
        buffer.resize(kept + ChunkSize);
        const qint64 n = device.read(buffer.data() + kept, ChunkSize);
        if (n < 0)
            return false;
        buffer.resize(kept + n);
        if (n == 0 && !(device.isSequential() && device.waitForReadyRead(30000)))
            break;
        bytesRead += n;

        // The bytes kept from the last chunk hold no line feed: a line
        // longer than a chunk is searched once, not once per chunk.
        const QByteArrayView chunk(buffer);
        qsizetype begin = 0;
        for (qsizetype end, from = kept; (end = chunk.indexOf('\n', from)) >= 0;
             begin = from = end + 1)
            parse(chunk.sliced(begin, end - begin));
        buffer.remove(0, begin); // the start of a line the next chunk ends

        if (progress && !progress(bytesRead, total))
            return false;
    }
    if (!buffer.isEmpty())
        parse(buffer);
    return true;
}

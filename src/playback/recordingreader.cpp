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
    // A file of garbage (a binary picked by mistake) is no recording, though
    // each of its lines gives a frame: it takes one line of text (the
    // recorder writes UTF-8) with a value, a state, an error or a message.
    // Times alone do not count: "\n5\n" turns up in any large binary.
    bool recordingLineSeen = false;
    const auto parse = [&](QByteArrayView line) {
        if (recordingLineSeen) {
            parser.parseLine(line);
            return;
        }
        const qint64 before = builder.payloadCount();
        parser.parseLine(line);
        recordingLineSeen = builder.payloadCount() != before && line.isValidUtf8();
    };
    qint64 skipped = 0;
    if (!readLines(device, progress, parse, &skipped))
        return std::nullopt;
    RecordingBuilder empty;
    RecordingBuilder &result = recordingLineSeen ? builder : empty;
    result.setLongLinesSkipped(skipped);
    return result.finish();
}

bool RecordingReader::readLines(QIODevice &device, const Progress &progress,
                                const std::function<void(QByteArrayView)> &parse,
                                qint64 *longLinesSkipped)
{
    qint64 skipped = 0;
    bool skipping = false; // inside a line already counted as too long
    const auto take = [&](QByteArrayView line) {
        if (skipping)
            skipping = false; // the end of the long line
        else if (line.size() > maxLineLength)
            ++skipped;
        else
            parse(line);
    };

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
            take(chunk.sliced(begin, end - begin));
        buffer.remove(0, begin); // the start of a line the next chunk ends
        if (buffer.size() > maxLineLength) {
            if (!skipping)
                ++skipped;
            skipping = true;
            buffer.clear();
        }

        if (progress && !progress(bytesRead, total))
            return false;
    }
    if (!buffer.isEmpty())
        take(buffer);
    if (longLinesSkipped)
        *longLinesSkipped = skipped;
    return true;
}

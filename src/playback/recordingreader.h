#pragma once

#include "playback/recording.h"

#include <QString>

#include <functional>
#include <optional>

class QIODevice;

// Reads recording files into a Recording, by the reading rules of
// RecordingLineParser: the one reader behind playback, both CSV exports and
// polaxis-cli. The file is read in chunks, never whole, so that reading
// costs no memory beyond the recording itself.
class RecordingReader
{
public:
    // progress(bytesRead, bytesTotal) is called every so often; returning
    // false cancels (result: nullopt). bytesTotal is 0 for a sequential
    // device.
    using Progress = std::function<bool(qint64, qint64)>;

    // Lines longer than this are skipped and counted (Recording::
    // longLinesSkipped), so that a file without line feeds costs no more
    // than this. The recorder writes what the serial framer passes (at most
    // LineFramer::DefaultMaxLineLength), and a value line can come out
    // longer than the device sent it: "a=1e11" is written "a=100000000000".
    static constexpr qsizetype maxLineLength = 4 * 1024 * 1024;

    // Reads the device to its end; opens it read-only first if it is not
    // open. nullopt when it cannot be opened or read, or on cancel. A
    // device without a single line of UTF-8 text that gives a value, a
    // state, an error or a message holds no recording: an empty one.
    static std::optional<Recording> read(QIODevice &device, const Progress &progress = {});
    // nullopt when the file is not a regular file or cannot be opened.
    static std::optional<Recording> readFile(const QString &path, const Progress &progress = {});

    // The lines of the device up to maxLineLength, each handed to `parse`
    // without its line feed; false on a read error or cancel. The reader's
    // own loop, which the benchmarks also run without building a recording.
    static bool readLines(QIODevice &device, const Progress &progress,
                          const std::function<void(QByteArrayView)> &parse,
                          qint64 *longLinesSkipped = nullptr);
};

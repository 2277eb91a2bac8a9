#pragma once

#include "playback/recording.h"

#include <QString>

#include <functional>
#include <optional>

class QIODevice;
class RecordingBuilder;

// Reads recording files into a Recording: the one reader behind playback,
// both CSV exports and polaxis-cli.
//
// Each line is trimmed; empty lines and lines starting with "#" are
// skipped. Every other line is split at runs of white space and gives one
// frame. A leading number (QString::toDouble syntax) is the line's time
// field, else the time is 0 and the payload starts at the first token; a
// time field of nan or infinity also gives the time 0. A
// payload starting with the token "RAW" is a message: the remaining tokens
// joined with single blanks (an empty text adds none). Otherwise each token
// key=value is taken on its own: ST_<group>=<state> is a state, ERR=<id> an
// error, any other key a signal whose value must be a number; tokens
// without "=", starting with "=", or with an empty group, state or error id
// are ignored.
class RecordingReader
{
public:
    // progress(bytesRead, bytesTotal) is called every so often; returning
    // false cancels (result: nullopt). bytesTotal is 0 for a sequential
    // device.
    using Progress = std::function<bool(qint64, qint64)>;

    // Reads the device to its end; opens it read-only first if it is not
    // open. nullopt when it cannot be opened or read, or on cancel. A
    // device without usable lines gives an empty recording.
    static std::optional<Recording> read(QIODevice &device, const Progress &progress = {});
    // nullopt when the file cannot be opened.
    static std::optional<Recording> readFile(const QString &path, const Progress &progress = {});

    // One line of a recording (without its line feed) added to `builder`,
    // by the rules above.
    static void readLine(const QString &line, RecordingBuilder &builder);
};

#pragma once

#include <QStringList>

#include <functional>

class QIODevice;
class Recording;
class SignalDefinitions;

// Writes a recording's values as a table headed "time" and the chosen
// signals. Rows follow the recorded lines, or a fixed rate where each cell
// holds the value last seen (rateHz); units are raw unless mappings apply.
class SignalsCsvExport
{
public:
    struct Options
    {
        QStringList signalNames; // the columns, in this order
        double rateHz = 0.0;     // rows per second; 0 or less: one row per recorded line
        bool applyMappings = false;
        // Labels and mappings for applyMappings; without them titles and
        // values stay raw.
        const SignalDefinitions *definitions = nullptr;
    };

    // Told how many rows are written out of about how many (one per
    // recorded line, or per sample time); returning false cancels.
    using Progress = std::function<bool(int done, int total)>;

    // Resampled tables above this many rows are refused unless the user
    // asks for them: a recording with times 0 and 1e15 s would otherwise
    // write for ever at 1 Hz.
    static constexpr qint64 defaultMaxRows = 10'000'000;

    // How many data rows the table gets, known before the first is written:
    // one per recorded line, or one per sample time from the first frame's
    // time to the latest (the sample times add up rounding, so that count
    // may be one off).
    static qint64 rowCount(const Recording &recording, const Options &options);

    // The header cells after "time": the signal name, or with mappings on
    // the signal's label (its name when it has none) followed by "(mapped)".
    static QStringList columnTitles(const Options &options);

    // Writes the header and the rows. False when a write failed or the
    // export was cancelled; the device then holds an incomplete table.
    static bool write(const Recording &recording, const Options &options, QIODevice &device,
                      const Progress &progress = {});
};

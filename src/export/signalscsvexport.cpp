#include "signalscsvexport.h"

#include "export/csvwriter.h"
#include "playback/recording.h"
#include "signals/signaldefinitions.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool mappingsApply(const SignalsCsvExport::Options &options)
{
    return options.applyMappings && options.definitions;
}

// One value column: the signal's carried values, walked forward once.
struct Column
{
    RecordingValueCursor cursor;
    bool mapped = false;
    double scale = 1.0;
    double offset = 0.0;

    double valueAt(int frame)
    {
        double value = 0.0;
        if (!cursor.valueAt(frame, &value))
            return std::numeric_limits<double>::quiet_NaN();
        return mapped ? value * scale + offset : value;
    }
};

std::vector<Column> makeColumns(const Recording &recording,
                                const SignalsCsvExport::Options &options)
{
    std::vector<Column> columns;
    columns.reserve(options.signalNames.size());
    for (const QString &name : options.signalNames) {
        Column column{RecordingValueCursor(recording, recording.signalIndex(name))};
        if (mappingsApply(options)) {
            const std::optional<SignalInfo> info = options.definitions->signalInfo(name);
            const std::optional<SignalMapping> mapping =
                info ? options.definitions->signalMapping(info->mapping) : std::nullopt;
            if (mapping) {
                column.mapped = true;
                column.scale = mapping->scale;
                column.offset = mapping->offset;
            }
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

// Row writing with the checks every few thousand rows: a failed write
// stops the export as a cancel does.
class RowSink
{
public:
    RowSink(CsvWriter &writer, std::vector<Column> &columns, int total,
            const SignalsCsvExport::Progress &progress)
        : m_writer(writer)
        , m_columns(columns)
        , m_total(total)
        , m_progress(progress)
    {}

    // A row at time seconds holding the values carried at frame (-1: none).
    bool writeRow(double seconds, int frame)
    {
        m_writer.appendTime(seconds);
        for (Column &column : m_columns) {
            m_writer.append(',');
            m_writer.appendNumber(frame < 0 ? std::numeric_limits<double>::quiet_NaN()
                                            : column.valueAt(frame));
        }
        m_writer.endRow();
        ++m_rows;
        if (!m_writer.checkpointDue())
            return true;
        return !m_writer.hasFailed()
               && (!m_progress || m_progress(int(qMin<qint64>(m_rows, m_total)), m_total));
    }

private:
    CsvWriter &m_writer;
    std::vector<Column> &m_columns;
    int m_total;
    const SignalsCsvExport::Progress &m_progress;
    qint64 m_rows = 0;
};

bool writeNativeRows(const Recording &recording, RowSink &sink)
{
    const int frames = recording.frameCount();
    for (int frame = 0; frame < frames; ++frame) {
        if (!sink.writeRow(recording.timeSec(frame), frame))
            return false;
    }
    return true;
}

bool writeResampledRows(const Recording &recording, double rateHz, RowSink &sink)
{
    const int frames = recording.frameCount();
    if (frames == 0)
        return true;
    const double step = 1.0 / rateHz;
    double sampleTime = recording.timeSec(0);
    int next = 0; // the first frame not yet taken in
    for (;;) {
        while (next < frames && sampleTime >= recording.timeSec(next))
            ++next;
        // Far enough from zero, adding the step no longer moves the sample
        // time (1e17 s at 1 Hz): the rows would never reach the remaining
        // frames, so this row takes them all in and ends the table.
        if (next < frames && !(sampleTime + step > sampleTime))
            next = frames;
        if (!sink.writeRow(sampleTime, next - 1))
            return false;
        if (next == frames)
            return true;
        // Repeated addition, not first + n * step: the sample times carry
        // the rounding of every step, as the table always has.
        sampleTime += step;
    }
}

} // namespace

qint64 SignalsCsvExport::rowCount(const Recording &recording, const Options &options)
{
    if (options.rateHz <= 0.0 || recording.isEmpty())
        return recording.frameCount();
    double latest = recording.timeSec(0);
    for (int frame = 1; frame < recording.frameCount(); ++frame)
        latest = qMax(latest, recording.timeSec(frame));
    const double rows = std::floor((latest - recording.timeSec(0)) * options.rateHz) + 1;
    // Beyond 2^62 rows the count no longer matters, only that it is huge.
    return rows < 0x1p62 ? qint64(rows) : qint64(1) << 62;
}

QStringList SignalsCsvExport::columnTitles(const Options &options)
{
    if (!mappingsApply(options))
        return options.signalNames;
    QStringList titles;
    titles.reserve(options.signalNames.size());
    for (const QString &name : options.signalNames) {
        titles << options.definitions->signalLabel(name) + u"(mapped)"_s;
    }
    return titles;
}

bool SignalsCsvExport::write(const Recording &recording, const Options &options, QIODevice &device,
                             const Progress &progress)
{
    CsvWriter writer(device);
    writer.append(QByteArrayLiteral("time"));
    for (const QString &title : columnTitles(options)) {
        writer.append(',');
        writer.appendCell(title);
    }
    writer.endRow();

    std::vector<Column> columns = makeColumns(recording, options);
    const bool resampled = options.rateHz > 0.0;
    // Progress counts rows, since a long table may come from two frames far
    // apart.
    const qint64 rows = rowCount(recording, options);
    RowSink sink(writer, columns, int(qMin<qint64>(rows, std::numeric_limits<int>::max())),
                 progress);
    const bool complete = resampled ? writeResampledRows(recording, options.rateHz, sink)
                                    : writeNativeRows(recording, sink);
    return complete && writer.finish();
}

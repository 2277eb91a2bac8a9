// Reads arbitrary bytes as a recording file through the real reader and
// exports it as both CSV tables: the signals natively (raw, and in
// physical units with labels that hold commas), resampled at a rate that
// keeps the table small, and the events with and without definitions.
// Every table must read back with a plain RFC 4180 reader as exactly the
// rows and cells that the recording, parsed the plain way, calls for.
#include "fuzzdefinitions.h"
#include "fuzzsupport.h"
#include "plainrecording.h"

#include "export/eventscsvexport.h"
#include "export/signalscsvexport.h"
#include "playback/recording.h"
#include "playback/recordingreader.h"
#include "protocol/numbertext.h"
#include "signals/signaldefinitions.h"

#include <QBuffer>

#include <algorithm>

#include <limits>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// More rows than this per table and the resampled export is skipped at
// that rate: a recording spanning years at 1000 Hz is no crash, only slow.
constexpr int MaxResampledRows = 1000;

std::unique_ptr<SignalDefinitions> definitions;

struct Cell
{
    QString text;
    bool quoted = false;
};
using Row = QList<Cell>;

// RFC 4180 records ending in a line feed; nullopt for anything else (a
// quote inside an unquoted field, text after a closing quote, an open
// quote at the end, a last record without its line feed).
std::optional<QList<Row>> parseCsv(const QByteArray &bytes)
{
    QList<Row> rows;
    Row row;
    QByteArray field;
    bool quoted = false;
    qsizetype i = 0;
    const auto endField = [&] {
        row.append({QString::fromUtf8(field), quoted});
        field.clear();
        quoted = false;
    };
    while (i < bytes.size()) {
        if (field.isEmpty() && !quoted && bytes[i] == '"') {
            quoted = true;
            for (++i;; ++i) {
                if (i == bytes.size())
                    return std::nullopt;
                if (bytes[i] == '"') {
                    if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                        field.append('"');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(bytes[i]);
            }
            if (i == bytes.size() || (bytes[i] != ',' && bytes[i] != '\n'))
                return std::nullopt;
            continue;
        }
        const char c = bytes[i++];
        if (c == ',') {
            endField();
        } else if (c == '\n') {
            endField();
            rows.append(row);
            row.clear();
        } else if (c == '"' || quoted) {
            return std::nullopt;
        } else {
            field.append(c);
        }
    }
    if (!field.isEmpty() || quoted || !row.isEmpty())
        return std::nullopt;
    return rows;
}

QList<Row> parsedTable(const QByteArray &bytes)
{
    std::optional<QList<Row>> rows = parseCsv(bytes);
    check(rows.has_value());
    return *rows;
}

void checkPlainCell(const Cell &cell, const QByteArray &expected)
{
    check(!cell.quoted && cell.text == QString::fromLatin1(expected));
}

// The header cell of a signal, as SignalsCsvExport titles it.
void checkTitle(const Cell &cell, const QString &name, bool mapped)
{
    QString title = name;
    if (mapped) {
        const std::optional<SignalInfo> info = definitions->signalInfo(name);
        title = (info && !info->label.isEmpty() ? info->label : name) + u"(mapped)"_s;
    }
    check(cell.text == title);
    const bool needsQuotes = title.contains(u',') || title.contains(u'"') || title.contains(u'\n')
                             || title.contains(u'\r');
    check(cell.quoted == needsQuotes);
}

double cellValue(const QMap<QString, double> &values, const QString &name, bool mapped)
{
    const auto it = values.constFind(name);
    if (it == values.cend())
        return std::numeric_limits<double>::quiet_NaN();
    if (mapped) {
        const std::optional<SignalInfo> info = definitions->signalInfo(name);
        if (const std::optional<SignalMapping> mapping =
                info ? definitions->signalMapping(info->mapping) : std::nullopt)
            return *it * mapping->scale + mapping->offset;
    }
    return *it;
}

// The rows of a signals table: their times and the snapshot each holds.
struct ExpectedRow
{
    double time;
    QMap<QString, double> values;
};

QList<QMap<QString, double>> snapshots(const PlainRecording &plain)
{
    QList<QMap<QString, double>> result;
    QMap<QString, double> carried;
    for (const PlainFrame &frame : plain.frames) {
        for (const auto &[name, value] : frame.assignments)
            carried.insert(name, value);
        result.append(carried);
    }
    return result;
}

QList<ExpectedRow> nativeRows(const PlainRecording &plain)
{
    QList<ExpectedRow> rows;
    const QList<QMap<QString, double>> values = snapshots(plain);
    for (qsizetype f = 0; f < plain.frames.size(); ++f)
        rows.append({plain.frames[f].time, values[f]});
    return rows;
}

// Sample-and-hold from the first frame's time, one row per step added up,
// until a sample time reaches the last frame in file order; a step too
// small to move the sample time takes every remaining frame at once.
// nullopt beyond MaxResampledRows rows.
std::optional<QList<ExpectedRow>> resampledRows(const PlainRecording &plain, double rateHz)
{
    QList<ExpectedRow> rows;
    const QList<QMap<QString, double>> values = snapshots(plain);
    const qsizetype frames = plain.frames.size();
    if (frames == 0)
        return rows;
    const double step = 1.0 / rateHz;
    double t = plain.frames[0].time;
    qsizetype taken = 0;
    for (;;) {
        while (taken < frames && t >= plain.frames[taken].time)
            ++taken;
        if (taken < frames && t + step == t)
            taken = frames;
        rows.append({t, taken > 0 ? values[taken - 1] : QMap<QString, double>()});
        if (taken == frames)
            return rows;
        if (rows.size() >= MaxResampledRows)
            return std::nullopt;
        t += step;
    }
}

void checkSignalsTable(const Recording &recording, const SignalsCsvExport::Options &options,
                       const QList<ExpectedRow> &expected)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    check(SignalsCsvExport::write(recording, options, buffer));
    const QList<Row> rows = parsedTable(buffer.data());

    const bool mapped = options.applyMappings && options.definitions;
    check(rows.size() == expected.size() + 1);
    for (const Row &row : rows)
        check(row.size() == options.signalNames.size() + 1);
    checkPlainCell(rows[0][0], "time");
    for (qsizetype c = 0; c < options.signalNames.size(); ++c)
        checkTitle(rows[0][c + 1], options.signalNames[c], mapped);
    for (qsizetype r = 0; r < expected.size(); ++r) {
        const Row &row = rows[r + 1];
        checkPlainCell(row[0], NumberText::referenceTime(expected[r].time));
        for (qsizetype c = 0; c < options.signalNames.size(); ++c)
            checkPlainCell(row[c + 1], NumberText::referenceValue(cellValue(
                                           expected[r].values, options.signalNames[c], mapped)));
    }
}

void checkEventsTable(const Recording &recording, const PlainRecording &plain,
                      const SignalDefinitions *defs)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    check(EventsCsvExport::write(recording, defs, buffer));
    const QList<Row> rows = parsedTable(buffer.data());
    check(rows.size() == plain.eventCount() + 1);
    const QStringList header{u"time"_s, u"type"_s, u"key"_s, u"value"_s, u"display"_s};
    check(rows[0].size() == header.size());
    for (qsizetype c = 0; c < header.size(); ++c)
        checkPlainCell(rows[0][c], header[c].toLatin1());

    qsizetype r = 1;
    // Quoted cells hold the text; an unquoted one is empty.
    const auto expectRow = [&](double time, const char *type, const QString *key,
                               const QString *value, const QString *display) {
        const Row &row = rows[r++];
        check(row.size() == 5);
        checkPlainCell(row[0], NumberText::referenceTime(time));
        checkPlainCell(row[1], type);
        const QString *cells[] = {key, value, display};
        for (int c = 0; c < 3; ++c) {
            if (cells[c])
                check(row[c + 2].quoted && row[c + 2].text == *cells[c]);
            else
                checkPlainCell(row[c + 2], "");
        }
    };
    for (const PlainFrame &frame : plain.frames) {
        for (const auto &[group, state] : frame.states) {
            const std::optional<StateInfo> info =
                defs ? defs->stateInfo(group, state) : std::nullopt;
            const QString display = info && !info->label.isEmpty() ? info->label : state;
            expectRow(frame.time, "STATE", &group, &state, &display);
        }
        for (const QString &error : frame.errors) {
            const std::optional<ErrorInfo> info = defs ? defs->errorInfo(error) : std::nullopt;
            const QString display = info && !info->text.isEmpty() ? info->text : error;
            expectRow(frame.time, "ERROR", &error, nullptr, &display);
        }
        for (const QString &message : frame.messages)
            expectRow(frame.time, "MESSAGE", nullptr, &message, nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    definitions = fuzzDefinitions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<Recording> recording =
        RecordingReader::readFile(writeInputFile(data, size, ".rec"));
    check(recording.has_value());
    const PlainRecording plain = PlainRecording::fromBytes(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    // Every signal, and one the recording never holds (nan in every row).
    SignalsCsvExport::Options options;
    options.signalNames = recording->signalNames();
    options.signalNames.append(u"never, \"sent\""_s);
    const QList<ExpectedRow> native = nativeRows(plain);
    checkSignalsTable(*recording, options, native);

    options.applyMappings = true;
    checkSignalsTable(*recording, options, native); // no definitions: raw
    options.definitions = definitions.get();
    std::reverse(options.signalNames.begin(), options.signalNames.end());
    checkSignalsTable(*recording, options, native);

    for (const double rate : {1000.0, 3.0, 0.01}) {
        if (const std::optional<QList<ExpectedRow>> rows = resampledRows(plain, rate)) {
            options.rateHz = rate;
            checkSignalsTable(*recording, options, *rows);
            break;
        }
    }

    checkEventsTable(*recording, plain, nullptr);
    checkEventsTable(*recording, plain, definitions.get());
    return 0;
}

// Reads arbitrary bytes as a recording file through the real reader and
// holds the Recording to the same lines parsed the plain way: frame times,
// carried values, events and their order, the time searches and the value
// cursors. Then the recording is written back through the real
// RecordingWriter, one line per event, and read again: that must give the
// frames the writer promises (times relative to the first line, values
// with 12 digits), and writing and reading that once more must change
// nothing.
#include "fuzzsupport.h"
#include "plainrecording.h"

#include "playback/recording.h"
#include "playback/recordingreader.h"
#include "playback/recordingwriter.h"
#include "protocol/lineclassifier.h"
#include "protocol/numbertext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Above this many signal x frame cells the snapshots are compared at a few
// frames only, so that one input costs milliseconds, not seconds.
constexpr qint64 FullCheckCells = 200000;

QTemporaryDir *recordingsDir = nullptr;

bool checkedFrame(qint64 cells, int frame, int frames)
{
    if (cells <= FullCheckCells)
        return true;
    const int stride = std::max(1, frames / 16);
    return frame % stride == 0 || frame == frames - 1;
}

// The recording against the plain frames, field by field.
void checkRecording(const Recording &recording, const PlainRecording &plain)
{
    const int frames = recording.frameCount();
    check(frames == plain.frames.size());
    check(sameNumber(recording.maxTimestamp(), plain.maxTimestamp()));

    bool neverDecrease = true;
    for (int f = 0; f < frames; ++f) {
        check(std::isfinite(recording.timeSec(f)));
        check(sameNumber(recording.timeSec(f), plain.frames[f].time));
        if (f > 0 && recording.timeSec(f) < recording.timeSec(f - 1))
            neverDecrease = false;
    }
    check(recording.timesNeverDecrease() == neverDecrease);

    const QStringList names = plain.signalNames();
    check(recording.signalNames() == names);
    for (int s = 0; s < names.size(); ++s)
        check(recording.signalIndex(names[s]) == s);
    check(recording.signalIndex(names.join(u'\1') + u'\1') == -1);

    // Values: the snapshot carried through the plain frames.
    const qint64 cells = qint64(names.size()) * frames;
    std::vector<RecordingValueCursor> cursors;
    if (cells <= FullCheckCells) {
        for (int s = 0; s < names.size(); ++s)
            cursors.emplace_back(recording, s);
    }
    QMap<QString, double> carried;
    for (int f = 0; f < frames; ++f) {
        for (const auto &[name, value] : plain.frames[f].assignments)
            carried.insert(name, value);
        // What the line set, each name's last value on the line.
        for (const auto &[name, value] : plain.frames[f].assignments) {
            double stored = 0.0;
            check(recording.valueAt(recording.signalIndex(name), f, &stored));
            check(sameNumber(stored, carried.value(name)));
        }
        if (checkedFrame(cells, f, frames)) {
            check(sameValues(recording.values(f), carried));
            const PlaybackFrame frame = recording.frame(f);
            check(sameNumber(frame.timeSec, plain.frames[f].time));
            check(sameValues(frame.values, carried));
            check(frame.states == plain.frames[f].states);
            check(frame.errors == plain.frames[f].errors);
            check(frame.messages == plain.frames[f].messages);
        }
        for (int s = 0; s < int(cursors.size()); ++s) {
            double value = 0.0;
            const bool known = cursors[s].valueAt(f, &value);
            check(known == carried.contains(names[s]));
            check(!known || sameNumber(value, carried.value(names[s])));
        }
    }
    double ignored = 0.0;
    check(!recording.valueAt(-1, 0, &ignored) && !recording.valueAt(names.size(), 0, &ignored));
    check(!recording.valueAt(0, frames, &ignored));

    // Events: ordered by frame; states, then errors, then messages.
    check(recording.eventCount() == plain.eventCount());
    int index = 0;
    for (int f = 0; f < frames; ++f) {
        const PlainFrame &frame = plain.frames[f];
        check(recording.firstEventOfFrame(f) == index);
        check(recording.states(f) == frame.states);
        check(recording.errors(f) == frame.errors);
        check(recording.messages(f) == frame.messages);
        const auto expect = [&](Recording::Event::Kind kind, const QString &key,
                                const QString &stateId) {
            const Recording::Event event = recording.event(index++);
            check(event.frame == f && event.kind == kind && event.key == key
                  && event.stateId == stateId);
        };
        for (const auto &[group, state] : frame.states)
            expect(Recording::Event::State, group, state);
        for (const QString &error : frame.errors)
            expect(Recording::Event::Error, error, QString());
        for (const QString &message : frame.messages)
            expect(Recording::Event::Message, message, QString());
    }
    check(recording.firstEventOfFrame(frames) == index);

    // Time searches against a scan, at every checked frame's time and
    // beyond either end.
    const auto scan = [&](double t) {
        int f = 0;
        while (f < frames && recording.timeSec(f) < t)
            ++f;
        return f;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    check(recording.firstFrameAtOrAfter(-infinity) == scan(-infinity));
    check(recording.firstFrameAtOrAfter(infinity) == scan(infinity));
    for (int f = 0; f < frames; ++f) {
        if (!checkedFrame(cells, f, frames))
            continue;
        const double t = recording.timeSec(f);
        for (const double probe : {t, std::nextafter(t, infinity), std::nextafter(t, -infinity)})
            check(recording.firstFrameAtOrAfter(probe) == scan(probe));
    }
}

// What a line of the file gives back for a number the writer formatted.
double rereadValue(const QByteArray &text)
{
    const std::optional<double> number = LineClassifier::toNumber(text);
    check(number.has_value());
    return *number;
}

// A time field that does not give a finite number reads as 0.
double rereadTime(const QByteArray &text)
{
    const double time = rereadValue(text);
    return std::isfinite(time) ? time : 0.0;
}

// The recording written by the writer, one line per event: the values a
// frame changes (as they read back), then its states, errors and messages.
// Returns the file's bytes and, in *expected, the frames they must read as.
QByteArray rewrite(const Recording &recording, PlainRecording *expected)
{
    RecordingWriter writer;
    const QDateTime start(QDate(2025, 3, 17), QTime(14, 25, 30));
    check(writer.open(recordingsDir->path(), recordingsDir->filePath(QStringLiteral("none.def")),
                      start));

    double origin = 0.0;
    bool originSet = false;
    const auto line = [&](double t) -> PlainFrame & {
        if (!originSet) {
            origin = t;
            originSet = true;
        }
        expected->frames.append(
            {rereadTime(NumberText::referenceTime(t - origin)), true, {}, {}, {}, {}});
        return expected->frames.last();
    };

    QMap<QString, double> written; // as the file gives the values back
    for (int f = 0; f < recording.frameCount(); ++f) {
        const double t = recording.timeSec(f);
        QMap<QString, double> changed;
        const QMap<QString, double> values = recording.values(f);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const double value = rereadValue(NumberText::referenceValue(it.value()));
            const auto old = written.constFind(it.key());
            if (old == written.cend() || !sameNumber(*old, value)) {
                changed.insert(it.key(), it.value());
                written.insert(it.key(), value);
            }
        }
        if (!changed.isEmpty()) {
            writer.writeValues(t, changed);
            PlainFrame &frame = line(t);
            for (auto it = changed.cbegin(); it != changed.cend(); ++it)
                frame.assignments.append({it.key(), written.value(it.key())});
        }
        for (const auto &[group, state] : recording.states(f)) {
            writer.writeState(t, group, state);
            line(t).states.append({group, state});
        }
        for (const QString &error : recording.errors(f)) {
            writer.writeError(t, error);
            line(t).errors.append(error);
        }
        for (const QString &message : recording.messages(f)) {
            writer.writeMessage(t, message);
            line(t).messages.append(message);
        }
    }
    writer.close();
    QFile file(writer.fileName());
    check(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.remove();
    QFile::remove(writer.definitionsCopyFileName());
    return bytes;
}

std::optional<Recording> readBytes(const QByteArray &bytes)
{
    const QString path = writeInputFile(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                        size_t(bytes.size()), ".rec");
    return RecordingReader::readFile(path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_recording";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // the writer's flush timer needs one
    static QTemporaryDir dir;
    check(dir.isValid());
    recordingsDir = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<Recording> recording = readBytes(bytes);
    check(recording.has_value());
    checkRecording(*recording, PlainRecording::fromBytes(bytes));

    PlainRecording expected;
    const std::optional<Recording> reread = readBytes(rewrite(*recording, &expected));
    check(reread.has_value());
    checkRecording(*reread, expected);

    // Written once more, it reads back as the writer promises again. (Not
    // always as the first time: a time of -0.0000001 is written
    // "-0.000000" and reads back as -0.0, which is then written "0.000000".)
    PlainRecording again;
    const std::optional<Recording> third = readBytes(rewrite(*reread, &again));
    check(third.has_value());
    checkRecording(*third, again);
    return 0;
}

#pragma once

// A recording kept the plain way, for the recording and export targets to
// hold the real reader and Recording to: every line of the file goes
// through RecordingLineParser::parseText (the rules applied with QString
// and a regular expression), and each frame keeps what its line set, as
// lists. Snapshots are carried forward by walking the frames.

#include "fuzzsupport.h"

#include "playback/recordinglineparser.h"
#include "playback/recordinglinesink.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstring>

inline bool sameNumber(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct PlainFrame
{
    double time = 0.0;
    bool countsTowardsMaximum = true;
    QList<QPair<QString, double>> assignments; // in line order
    QList<QPair<QString, QString>> states;
    QStringList errors;
    QStringList messages;
};

class PlainRecording : public RecordingLineSink
{
public:
    // Splits at line feeds only, as the reader does; the last line needs none.
    // Without a single valid UTF-8 line that sets a value or holds an event
    // the bytes are no recording: no frames at all.
    static PlainRecording fromBytes(const QByteArray &bytes)
    {
        PlainRecording plain;
        bool recording = false;
        for (const QByteArray &line : bytes.split('\n')) {
            const qsizetype frames = plain.frames.size();
            RecordingLineParser::parseText(QString::fromUtf8(line), plain);
            if (plain.frames.size() > frames && QByteArrayView(line).isValidUtf8()) {
                const PlainFrame &frame = plain.frames.constLast();
                recording = recording || !frame.assignments.isEmpty() || !frame.states.isEmpty()
                            || !frame.errors.isEmpty() || !frame.messages.isEmpty();
            }
        }
        if (!recording)
            plain.frames.clear();
        return plain;
    }

    QList<PlainFrame> frames;

    void addFrame(double timeSec, bool countsTowardsMaximum) override
    {
        frames.append({timeSec, countsTowardsMaximum, {}, {}, {}, {}});
    }
    void setValue(const QString &name, double value) override
    {
        frames.last().assignments.append({name, value});
    }
    void addState(const QString &groupId, const QString &stateId) override
    {
        frames.last().states.append({groupId, stateId});
    }
    void addError(const QString &errorId) override { frames.last().errors.append(errorId); }
    void addMessage(const QString &text) override { frames.last().messages.append(text); }

    double maxTimestamp() const
    {
        double latest = 0.0;
        for (const PlainFrame &frame : frames) {
            if (frame.countsTowardsMaximum)
                latest = qMax(latest, frame.time);
        }
        return latest;
    }

    // Every name that is ever set, ascending.
    QStringList signalNames() const
    {
        QMap<QString, bool> names;
        for (const PlainFrame &frame : frames) {
            for (const auto &assignment : frame.assignments)
                names.insert(assignment.first, true);
        }
        return names.keys();
    }

    qsizetype eventCount() const
    {
        qsizetype count = 0;
        for (const PlainFrame &frame : frames)
            count += frame.states.size() + frame.errors.size() + frame.messages.size();
        return count;
    }
};

// Two value maps with the same names and the same bits for every value
// (QMap's own comparison takes nan for unequal to itself).
inline bool sameValues(const QMap<QString, double> &a, const QMap<QString, double> &b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.cbegin(), j = b.cbegin(); i != a.cend(); ++i, ++j) {
        if (i.key() != j.key() || !sameNumber(i.value(), j.value()))
            return false;
    }
    return true;
}

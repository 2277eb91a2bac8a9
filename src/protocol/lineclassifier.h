#pragma once

#include "protocol/nametable.h"

#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QVarLengthArray>

#include <optional>

class LineSink;
class QElapsedTimer;

// Classifies device lines into time stamp, raw line, states, errors, one
// value frame and one message, and hands the events to a LineSink.
//
// A line is split at white space. A leading finite number is the line's
// time stamp ("nan" and "inf" are words there); otherwise the line gets the
// default time stamp: the seconds on the clock
// (millisecond resolution), or 0 without a clock. Then ST_<group>=<state>
// is a state, ERR=<id> an error, <name>=<number> a value (a repeated name
// keeps the last value), a token without "=" or starting with "=" is free
// text, and everything else is dropped.
//
// Lines of 7-bit text (what devices send) are classified straight from the
// bytes, with names shared through a NameTable; other lines are decoded as
// UTF-8 first and go through classifyText(), which defines the behaviour
// both paths share.
class LineClassifier
{
public:
    explicit LineClassifier(LineSink *sink);

    // The clock of the default time stamps, or null for 0. Not owned.
    void setClock(const QElapsedTimer *clock) { m_clock = clock; }

    // One framed line: the bytes before its line feed.
    void classifyLine(QByteArrayView line);

    // The classification of a decoded and trimmed line, written the plain
    // way: regular-expression split and QString conversions.
    static void classifyText(const QString &text, double defaultTimestamp, LineSink &sink);

    // The number a value token carries, converted exactly as
    // QString::toDouble does (locale-independent, the whole text must be a
    // number) but without building a QString in the usual cases.
    static std::optional<double> toNumber(QByteArrayView ascii);

private:
    double defaultTimestamp() const;
    void emitValues(double timestamp);

    struct Entry
    {
        QByteArrayView key;
        double value;
    };

    LineSink *m_sink;
    const QElapsedTimer *m_clock = nullptr;
    NameTable m_names;
    QMap<QString, double> m_frame; // reused while no receiver keeps a copy
    // The value tokens of the line that built m_frame, in token order: their
    // names (concatenated; m_slotKeyEnds marks where each ends) and where in
    // m_frame each value lives. Valid while m_frame is not replaced.
    QByteArray m_slotKeys;
    QVarLengthArray<qsizetype, 32> m_slotKeyEnds;
    QVarLengthArray<double *, 32> m_slots;
    QVarLengthArray<Entry, 32> m_entries; // value tokens of the current line, in token order
    QVarLengthArray<QByteArrayView, 16> m_words;
    QByteArray m_joinedWords;
    QString m_raw;     // reused for the raw text while no receiver keeps it
    QString m_message; // likewise for the free text
};

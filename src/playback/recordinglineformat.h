#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringView>

// The lines of a recording file, as bytes. Every line is a time field (the
// recording time in fixed notation with six decimals, as
// QString::number(t, 'f', 6) writes it) followed by one payload, and ends
// with a line feed:
//
//   value line    " name=value" per signal, in ascending name order, each
//                 value as QString::number(v, 'g', 12) writes it
//   state line    " ST_<group>=<state>"
//   error line    " ERR=<id>"
//   message line  " RAW <text>"
//
// Names, ids and texts are written as given, UTF-8 encoded, except that a
// carriage return or line feed inside one becomes a blank: one event is
// always exactly one line of the file.
//
// The functions format into the caller's buffer without a QString per
// number or per line, since the recorder formats every line the device
// sends; the tests hold them to lines built the plain way
// (tests/common/recordinglinereference.h).
class RecordingLineFormat
{
public:
    static void appendValues(QByteArray &out, double time, const QMap<QString, double> &values);
    static void appendState(QByteArray &out, double time, const QString &groupId,
                            const QString &stateId);
    static void appendError(QByteArray &out, double time, const QString &errorId);
    static void appendMessage(QByteArray &out, double time, const QString &text);

private:
    // A UTF-16 code unit takes at most three bytes in UTF-8.
    static constexpr int MaxUtf8PerUnit = 3;

    // Write into room the caller has made and return the end.
    static char *writeText(char *out, QStringView text);
    static void appendText(QByteArray &out, QStringView text);
};

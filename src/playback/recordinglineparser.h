#pragma once

#include "protocol/nametable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class RecordingLineSink;

// The reading rules of recording lines. A line is trimmed; an empty line
// or one starting with "#" is skipped. Any other line is split at runs of
// white space and gives one frame. A leading number (QString::toDouble
// syntax) is the time field; without one the frame is timed 0 and every
// token belongs to the payload. A time field of nan or infinity counts as 0,
// since such a time would hold every later frame back for ever. A payload
// whose first token is "RAW" is a message: the remaining tokens joined with
// single blanks (an empty text adds none). Otherwise each token key=value
// counts on its own: ST_<group>=<state> is a state, ERR=<id> an error, any
// other key a signal whose value must be a number; tokens without "=",
// starting with "=", or with an empty group, state or error id are
// ignored. A message line without a time field does not count towards the
// recording's maximum time.
//
// parseLine() is the reader's fast path for lines of 7-bit text (what
// recordings hold): it works on the bytes, converts numbers without a
// QString, and shares the QString of every repeated name. parseText()
// applies the rules the plain way (QString, regular-expression split,
// QString::toDouble); other lines take it, and the tests hold the fast path
// to it.
class RecordingLineParser
{
public:
    explicit RecordingLineParser(RecordingLineSink &sink);

    // One line of the file, without its line feed, as UTF-8.
    void parseLine(QByteArrayView line);

    static void parseText(const QString &line, RecordingLineSink &sink);

private:
    // The name of a key=value token from the bytes of its key: first by
    // comparison with the key at the same position on the previous lines
    // (lines name the same signals in the same order), then the table.
    const QString &keyName(qsizetype position, QByteArrayView key);

    struct Key
    {
        QByteArray bytes;
        QString name;
    };

    RecordingLineSink &m_sink;
    NameTable m_names;
    QList<Key> m_keys;    // by position on the line
    QString m_uncached;   // the name of a key at a later position
    QByteArray m_message; // reused for the joined words of a message line
};

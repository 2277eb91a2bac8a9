#pragma once

#include <QMap>
#include <QString>

// Receives the events of one device line, in the order the line produces
// them: rawLine first, then every state and error in token order, then at
// most one value frame, then at most one message. All events of a line carry
// the same time stamp.
//
// The references are only valid during the call; receivers copy what they
// keep (copying the value frame is cheap: it is implicitly shared).
class LineSink
{
public:
    virtual ~LineSink() = default;

    virtual void rawLine(double timestamp, const QString &raw) = 0;
    virtual void state(double timestamp, const QString &groupId, const QString &stateId) = 0;
    virtual void error(double timestamp, const QString &errorId) = 0;
    virtual void values(double timestamp, const QMap<QString, double> &values) = 0;
    virtual void message(double timestamp, const QString &text) = 0;
};

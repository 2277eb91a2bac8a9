#pragma once

#include <QString>

// Receives what the lines of a recording hold, line by line: addFrame()
// for every line that is not skipped, then that line's values, states,
// errors and message in line order. References are only valid during the
// call.
class RecordingLineSink
{
public:
    virtual ~RecordingLineSink() = default;

    // `countsTowardsMaximum` is false for a message line without a time
    // field, whose time does not raise the recording's maximum.
    virtual void addFrame(double timeSec, bool countsTowardsMaximum) = 0;
    virtual void setValue(const QString &name, double value) = 0;
    virtual void addState(const QString &groupId, const QString &stateId) = 0;
    virtual void addError(const QString &errorId) = 0;
    virtual void addMessage(const QString &text) = 0;
};

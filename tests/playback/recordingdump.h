#pragma once

#include "playback/recording.h"

#include <QStringList>

// A recording as one line of text per frame, for comparing with expected
// results: the time, the carried values as name=value, then the frame's
// states as [group=state], errors as !id and messages in quotes, e.g.
//   1.5 a=1 b=2 [motor=RUN] !E12 "boot complete"
inline QString dumpFrame(const Recording &recording, int frame)
{
    QStringList parts{QString::number(recording.timeSec(frame))};
    const QMap<QString, double> values = recording.values(frame);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        parts.append(it.key() + u'=' + QString::number(it.value()));
    for (const auto &[group, state] : recording.states(frame))
        parts.append(u'[' + group + u'=' + state + u']');
    for (const QString &error : recording.errors(frame))
        parts.append(u'!' + error);
    for (const QString &message : recording.messages(frame))
        parts.append(u'"' + message + u'"');
    return parts.join(u' ');
}

inline QStringList dumpRecording(const Recording &recording)
{
    QStringList frames;
    for (int frame = 0; frame < recording.frameCount(); ++frame)
        frames.append(dumpFrame(recording, frame));
    return frames;
}

/*
 * Turns a recording's events into CSV text in one pass. Each event becomes five cells appended to
 * a CsvWriter, which buffers them and also sets the pace at which the loop looks for a failed
 * write or a cancel.
 */
#include "eventscsvexport.h"

#include "export/csvwriter.h"
#include "playback/recording.h"
#include "protocol/numbertext.h"
#include "signals/signaldefinitions.h"

namespace {} // namespace

bool EventsCsvExport::write(const Recording &recording, const SignalDefinitions *definitions,
                            QIODevice &device, const Progress &progress)
{
    CsvWriter writer(device);
    writer.append(QByteArrayLiteral("time,type,key,value,display"));
    // Written before the walk, so a recording without events still yields the header row.
    writer.endRow();

    // One walk over the recording's events in order, which is frame order
    // and within a frame states, errors, messages.
    const int events = recording.eventCount();
    const int frames = recording.frameCount();
    int timeFrame = -1;
    QByteArray time;
    for (int index = 0; index < events; ++index) {
        const Recording::Event event = recording.event(index);
        // Events of one frame share the formatted time. The start value -1 matches no frame, so
        // the first event always formats it.
        if (event.frame != timeFrame) {
            timeFrame = event.frame;
            time.resize(0);
            NumberText::appendTime(time, recording.timeSec(event.frame));
        }
        writer.append(time);
        switch (event.kind) {
        case Recording::Event::State:
            writer.append(QByteArrayLiteral(",STATE,"));
            writer.appendQuoted(event.key);
            writer.append(',');
            writer.appendQuoted(event.stateId);
            writer.append(',');
            writer.appendQuoted(definitions ? definitions->stateLabel(event.key, event.stateId)
                                            : event.stateId);
            break;
        case Recording::Event::Error:
            writer.append(QByteArrayLiteral(",ERROR,"));
            writer.appendQuoted(event.key);
            // An error has no value, so that cell stays empty: 0.250000,ERROR,"E1",,"text". A
            // message fills only the value cell, and its trailing comma keeps the fifth.
            writer.append(QByteArrayLiteral(",,"));
            writer.appendQuoted(definitions ? definitions->errorText(event.key) : event.key);
            break;
        case Recording::Event::Message:
            writer.append(QByteArrayLiteral(",MESSAGE,,"));
            writer.appendQuoted(event.key);
            writer.append(',');
            break;
        }
        writer.endRow();
        // Frames count from 0, hence the + 1. A table under 64 KiB never reports progress.
        if (writer.checkpointDue()
            && (writer.hasFailed() || (progress && !progress(event.frame + 1, frames))))
            return false;
    }
    return writer.finish();
}

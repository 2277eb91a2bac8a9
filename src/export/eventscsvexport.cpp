#include "eventscsvexport.h"

#include "export/csvwriter.h"
#include "playback/recording.h"
#include "signals/signaldefinitions.h"

namespace {

// Progress is reported, and cancelling noticed, after this many lines.
constexpr int progressFrames = 4096;

QString stateText(const SignalDefinitions *definitions, const QString &groupId,
                  const QString &stateId)
{
    const std::optional<StateInfo> info =
        definitions ? definitions->stateInfo(groupId, stateId) : std::nullopt;
    return info && !info->label.isEmpty() ? info->label : stateId;
}

QString errorText(const SignalDefinitions *definitions, const QString &errorId)
{
    const std::optional<ErrorInfo> info =
        definitions ? definitions->errorInfo(errorId) : std::nullopt;
    return info && !info->text.isEmpty() ? info->text : errorId;
}

} // namespace

bool EventsCsvExport::write(const Recording &recording, const SignalDefinitions *definitions,
                            QIODevice &device, const Progress &progress)
{
    CsvWriter writer(device);
    writer.append(QByteArrayLiteral("time,type,key,value,display"));
    writer.endRow();

    const int frames = recording.frameCount();
    for (int frame = 0; frame < frames; ++frame) {
        const double time = recording.timeSec(frame);
        for (const auto &[groupId, stateId] : recording.states(frame)) {
            writer.appendTime(time);
            writer.append(QByteArrayLiteral(",STATE,"));
            writer.appendQuoted(groupId);
            writer.append(',');
            writer.appendQuoted(stateId);
            writer.append(',');
            writer.appendQuoted(stateText(definitions, groupId, stateId));
            writer.endRow();
        }
        for (const QString &errorId : recording.errors(frame)) {
            writer.appendTime(time);
            writer.append(QByteArrayLiteral(",ERROR,"));
            writer.appendQuoted(errorId);
            writer.append(QByteArrayLiteral(",,"));
            writer.appendQuoted(errorText(definitions, errorId));
            writer.endRow();
        }
        for (const QString &message : recording.messages(frame)) {
            writer.appendTime(time);
            writer.append(QByteArrayLiteral(",MESSAGE,,"));
            writer.appendQuoted(message);
            writer.append(',');
            writer.endRow();
        }
        if ((frame + 1) % progressFrames == 0
            && (writer.hasFailed() || (progress && !progress(frame + 1, frames))))
            return false;
    }
    return writer.finish();
}

/*
 * Finds the definitions copy that belongs to a recording and parses it, reporting each outcome for
 * a few seconds in the status bar.
 */
#include "recordingdefinitions.h"

#include "signals/signaldefinitions.h"

#include <QFileInfo>
#include <QStatusBar>

using namespace Qt::StringLiterals;

QString recordingDefinitionsPath(const QString &recordingPath)
{
    // The base name is cut at the last dot only: data/run.1.csv gives data/run.1.signals.h.
    const QFileInfo info(recordingPath);
    return info.path() + u'/' + info.completeBaseName() + u".signals.h"_s;
}

std::unique_ptr<SignalDefinitions> readRecordingDefinitions(const QString &recordingPath,
                                                            QStatusBar *statusBar)
{
    const QString path = recordingDefinitionsPath(recordingPath);
    if (!QFileInfo::exists(path)) {
        statusBar->showMessage(u"No recording definitions found; using current definitions."_s,
                               5000);
        return nullptr;
    }
    auto definitions = std::make_unique<SignalDefinitions>(path);
    if (!definitions->parse()) {
        statusBar->showMessage(
            u"Failed to parse recording definitions; using current definitions."_s, 5000);
        // The half-read definitions are destroyed here, so a caller gets either a fully parsed
        // object, which it then owns, or nullptr.
        return nullptr;
    }
    statusBar->showMessage(u"Using recording\u2019s signal definitions."_s, 4000);
    return definitions;
}

#pragma once

#include <QString>

#include <memory>

class QStatusBar;
class SignalDefinitions;

// The definitions saved beside a recording: <base>.signals.h in its folder.
QString recordingDefinitionsPath(const QString &recordingPath);

// Parses the recording's definitions copy and says in the status bar which
// definitions playback will use; nullptr when the copy is missing or cannot
// be read, and the project's definitions stay in force.
std::unique_ptr<SignalDefinitions> readRecordingDefinitions(const QString &recordingPath,
                                                            QStatusBar *statusBar);

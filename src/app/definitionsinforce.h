#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QStatusBar;
class SignalDefinitions;

// Decides which definitions interpret incoming and replayed data: the
// project's, or the copy kept beside a recording while "Use recording’s
// definitions" is checked and that copy reads. The router, the exports and
// the playback engine's state groups all ask current(), so nobody holds a
// pointer that a new project file or a Design session would leave stale.
class DefinitionsInForce : public QObject
{
    Q_OBJECT

public:
    // Which definitions a choice ends in is said on statusBar (may be null).
    explicit DefinitionsInForce(QStatusBar *statusBar = nullptr, QObject *parent = nullptr);
    ~DefinitionsInForce() override;

    // The recording's copy while it is in force, else the project's
    // definitions; null while neither is loaded. Valid until changed().
    const SignalDefinitions *current() const;
    bool usesRecordingCopy() const { return m_recordingCopy != nullptr; }

    // Drops the recording's copy: the project's definitions are in force.
    void useProject();
    // The choice for the recording at recordingPath: with useCopy, its copy
    // when that reads (the status bar says which way it went); otherwise,
    // or when it does not read, the project's definitions.
    void chooseFor(const QString &recordingPath, bool useCopy);

signals:
    // current() may point elsewhere now.
    void changed();

private:
    std::unique_ptr<SignalDefinitions> readCopy(const QString &recordingPath) const;
    void showStatus(const QString &text, int timeoutMs) const;

    QStatusBar *m_statusBar;
    std::unique_ptr<SignalDefinitions> m_recordingCopy;
};

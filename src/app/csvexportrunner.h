#pragma once

#include <QString>

#include <functional>

class QIODevice;
class QWidget;
class Recording;
class SignalDefinitions;

// The window's side of the signals and events CSV exports: the choices,
// the save dialogs, a progress dialog for long exports and every message.
// The tables themselves are written by the core library's exports.
class CsvExportRunner
{
public:
    // What an export needs from the window, asked for each time one starts.
    struct Hooks
    {
        // The window's ensurePlaybackLoaded: loads the selected recording
        // when none is loaded yet; false when there is nothing to export.
        std::function<bool()> ensurePlaybackLoaded;
        // The loaded recording, asked for once ensurePlaybackLoaded is true.
        std::function<const Recording *()> recording;
        // The definitions in force (may be null). Asked after loading,
        // which may change them.
        std::function<const SignalDefinitions *()> definitions;
        std::function<void(const QString &text, int timeoutMs)> showStatus;
    };

    CsvExportRunner(QWidget *window, Hooks hooks);

    // The toolbar's "Signals" and "Events" actions. True when a file was
    // written; every other outcome has been told to the user, or was the
    // user's own cancel.
    bool exportSignals(const QString &projectDir);
    bool exportEvents(const QString &projectDir);

    // How long an export runs before its progress dialog shows.
    void setProgressDelay(int milliseconds) { m_progressDelayMs = milliseconds; }

private:
    using Progress = std::function<bool(int done, int total)>;
    using TableWriter = std::function<bool(QIODevice &device, const Progress &progress)>;

    const Recording *loadedRecording(const QString &title);
    QString chooseFile(const QString &projectDir, const QString &fileName);
    // Writes the file with a progress dialog for long exports; then the
    // status bar shows doneMessage (%1: the file name), or a warning under
    // title tells why no file was saved.
    bool save(const QString &title, const QString &path, const QString &doneMessage,
              const TableWriter &write);

    QWidget *m_window;
    Hooks m_hooks;
    int m_progressDelayMs = 500;
};

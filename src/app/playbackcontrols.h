#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class ClickableLabel;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;
class QTimer;
class QToolBar;
class QWidget;
class SignalPlaybackEngine;
class TrendPlotClock;

// The window's playback controls and what they do to the engine: the speed
// box, the "Use recording’s definitions" box, the recording's file label
// and chooser, and the position slider with its time label. While the
// slider is held the engine stands still and seeks at most every 100 ms;
// on release it seeks once more and plays on if the window is playing.
class PlaybackControls : public QObject
{
    Q_OBJECT

public:
    static constexpr int sliderMaxSteps = 1000;
    // History a seek outside playback re-sends, so that the held plots can
    // zoom out or pan back this far before the position.
    static constexpr double reachBackSeconds = 60.0;
    // Beyond this many frames in that span a seek re-sends only the plots'
    // own window: a minute of a dense recording would hold the window for
    // seconds on every slider release.
    static constexpr int reachBackMaxFrames = 200000;

    PlaybackControls(SignalPlaybackEngine *engine, TrendPlotClock *plotClock, QWidget *window);

    // "Speed:" and the speed box, on the Export toolbar after Play.
    void addSpeedTo(QToolBar *toolbar);
    // The definitions box, last on the Export toolbar.
    void addDefinitionsBoxTo(QToolBar *toolbar);
    // The file label, the slider and the time label: the I/O toolbar.
    void addPositionTo(QToolBar *toolbar);

    QString playbackFile() const { return m_playbackFile; }
    void setPlaybackFile(const QString &path);
    // The file label shows the file name of the selected recording.
    void updatePlaybackFileDisplay();
    bool useRecordingDefinitions() const;

    // The file chooser for a recording in projectDir/recordings. Returns
    // true when a recording was chosen and loaded.
    bool selectPlaybackFile(const QString &projectDir);
    // Selects and loads the recording at path, as choosing it would; false
    // after the warning when it cannot be read.
    bool openRecording(const QString &path);
    // Reads the selected recording into the engine, with a progress dialog
    // that can cancel when reading takes a while. The engine keeps its
    // position. A recording already loaded and unchanged on disk is kept.
    bool loadPlaybackFile();

    // The history the engine's seeks re-send, kept between 0.1 s and
    // reachBackSeconds.
    void setHistoryWindow(double seconds);
    // How much history a seek re-sends, in seconds (see TrendPlotClock).
    double historyWindowSeconds() const;

    // Whether the window is in Play mode, so a released slider plays on.
    void setPlaying(bool playing) { m_windowPlaying = playing; }

    QSlider *positionSlider() const { return m_positionSlider; }

    // Shows the recording at seconds on every widget, as releasing the
    // slider there does (the slider follows; playing goes on from there).
    void seekTo(double seconds);

signals:
    // The definitions box was toggled: the window applies the recording's
    // definitions or the project's.
    void definitionsChoiceChanged();
    // A recording was chosen in the file chooser and loaded; the window
    // applies the selection rule for its definitions.
    void recordingSelected();
    // The user asked to choose a recording (the file label was clicked).
    void selectRequested();
    // A seek (not one of a drag) is about to re-send the history before a
    // new position; then, after every seek, the widgets show the recording
    // there.
    void seeking();
    void seeked();
    // What reading the recording left out, for the status bar.
    void readingNotice(const QString &text);

private:
    void onSliderPressed();
    void onSliderMoved(int value);
    void onSliderAction();
    void onSliderReleased();
    void onSliderValueChanged(int value);
    void dragSeek();
    double targetSeconds(int sliderValue) const;

    SignalPlaybackEngine *m_engine;
    TrendPlotClock *m_plotClock;
    QWidget *m_window;
    QString m_playbackFile; // path of the selected recording; empty when none
    QString m_loadedFile;   // the file the engine holds, and when it was read
    QDateTime m_loadedModified;
    qint64 m_loadedSize = -1;
    bool m_windowPlaying = false;

    QDoubleSpinBox *m_speedBox;
    QCheckBox *m_useRecordingDefinitionsBox;
    ClickableLabel *m_fileLabel;
    QSlider *m_positionSlider;
    QLabel *m_timeLabel;
    QTimer *m_seekTimer; // paces seeks while the slider is held
    bool m_sliderDragging = false;
    int m_pendingSliderValue = -1;     // -1 while no slider drag is pending
    double m_lastHistoryWindow = -1.0; // history window last given to the engine
};

#pragma once

#include <QObject>
#include <QString>

class ClickableLabel;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;
class QTimer;
class QToolBar;

// The window's playback controls: the speed box, the "Use recording’s
// definitions" box, the recording's file label, the position slider with its
// time label, and the timer that paces seeks while the slider is dragged.
class PlaybackControls : public QObject
{
    Q_OBJECT

public:
    static constexpr int sliderMaxSteps = 1000;

    explicit PlaybackControls(QObject *parent);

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

    ClickableLabel *fileLabel() const { return m_fileLabel; }
    QSlider *positionSlider() const { return m_positionSlider; }
    QDoubleSpinBox *speedBox() const { return m_speedBox; }

private:
    QString m_playbackFile; // path of the selected recording; empty when none
    QDoubleSpinBox *m_speedBox;
    QCheckBox *m_useRecordingDefinitionsBox;
    ClickableLabel *m_fileLabel;
    QSlider *m_positionSlider;
    QLabel *m_timeLabel;
    QTimer *m_seekTimer;
};

/*
 * Turns the playback widgets into calls on the playback engine and the plot clock, and reads
 * recording files into the engine. Opening a recording stores its path first and then loads
 * whatever path is stored, so the path, the loaded file's stamp and the engine's content have to
 * change together. Holding the slider starts a timer that seeks repeatedly to the latest pending
 * position, and letting go runs one full seek. The engine reports its own position back to the
 * slider, whose value change updates the time label without starting a seek of its own.
 */
#include "playbackcontrols.h"

#include "clickablelabel.h"
#include "toolbarstyle.h"
#include "trendplotclock.h"

#include "playback/recordingbuilder.h"
#include "playback/recordingreader.h"
#include "playback/signalplaybackengine.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSlider>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// A load that takes longer than this shows a progress dialog.
constexpr int progressDelayMs = 500;
} // namespace

PlaybackControls::PlaybackControls(SignalPlaybackEngine *engine, TrendPlotClock *plotClock,
                                   QWidget *window)
    : QObject(window)
    , m_engine(engine)
    , m_plotClock(plotClock)
    , m_window(window)
    , m_speedBox(new QDoubleSpinBox)
    , m_useRecordingDefinitionsBox(new QCheckBox(u"Use recording\u2019s definitions"_s))
    , m_fileLabel(new ClickableLabel(u"No file selected"_s))
    , m_positionSlider(new QSlider(Qt::Horizontal))
    , m_timeLabel(new QLabel(u"0.0"_s))
    , m_seekTimer(new QTimer(this))
{
    m_speedBox->setRange(0.01, 100);
    m_speedBox->setSingleStep(0.1);
    m_speedBox->setDecimals(2);
    m_speedBox->setValue(1);
    m_useRecordingDefinitionsBox->setToolTip(
        u"If checked, playback uses the signal definitions saved with the recording (if available)."_s);
    m_fileLabel->setCursor(Qt::PointingHandCursor);
    m_positionSlider->setRange(0, sliderMaxSteps);
    m_positionSlider->setMinimumWidth(300);
    m_positionSlider->setMaximumWidth(500);
    // Single shot, because dragSeek starts it again after its seek is done. A seek slower than the
    // interval then delays the next one instead of letting timeouts pile up.
    m_seekTimer->setSingleShot(true);

    // The engine must scale its reported positions to the same number of steps as the slider's
    // range, since they go to setValue unconverted.
    m_engine->attachSlider(sliderMaxSteps);
    connect(m_engine, &SignalPlaybackEngine::sliderPositionChanged, m_positionSlider,
            &QSlider::setValue);
    connect(m_speedBox, &QDoubleSpinBox::valueChanged, m_engine,
            &SignalPlaybackEngine::setPlaybackRate);
    connect(m_fileLabel, &ClickableLabel::clicked, this, &PlaybackControls::selectRequested);
    connect(m_useRecordingDefinitionsBox, &QCheckBox::toggled, this,
            &PlaybackControls::definitionsChoiceChanged);
    connect(m_positionSlider, &QSlider::sliderPressed, this, &PlaybackControls::onSliderPressed);
    connect(m_positionSlider, &QSlider::sliderMoved, this, &PlaybackControls::onSliderMoved);
    connect(m_positionSlider, &QSlider::actionTriggered, this, &PlaybackControls::onSliderAction);
    connect(m_positionSlider, &QSlider::sliderReleased, this, &PlaybackControls::onSliderReleased);
    connect(m_positionSlider, &QSlider::valueChanged, this,
            &PlaybackControls::onSliderValueChanged);
    connect(m_seekTimer, &QTimer::timeout, this, &PlaybackControls::dragSeek);
}

// The widgets are created without a parent, and the toolbar takes ownership when they are added.
// Each of the three add methods is therefore meant to run once per object.
void PlaybackControls::addSpeedTo(QToolBar *toolbar)
{
    toolbar->addWidget(new QLabel(u"Speed:"_s));
    toolbar->addWidget(m_speedBox);
}

void PlaybackControls::addDefinitionsBoxTo(QToolBar *toolbar)
{
    toolbar->addWidget(m_useRecordingDefinitionsBox);
}

void PlaybackControls::addPositionTo(QToolBar *toolbar)
{
    toolbar->addWidget(toolbarSpacer(20));
    toolbar->addWidget(m_fileLabel);
    toolbar->addWidget(toolbarSpacer(20));
    toolbar->addWidget(m_positionSlider);
    toolbar->addWidget(toolbarSpacer(20));
    toolbar->addWidget(m_timeLabel);
}

void PlaybackControls::setPlaybackFile(const QString &path)
{
    m_playbackFile = path;
    updatePlaybackFileDisplay();
}

void PlaybackControls::updatePlaybackFileDisplay()
{
    // An empty path gives an empty file name, which is what brings back the placeholder text.
    const QString name = QFileInfo(m_playbackFile).fileName();
    m_fileLabel->setText(name.isEmpty() ? u"No file selected"_s : name);
    m_fileLabel->setToolTip(m_playbackFile);
}

bool PlaybackControls::useRecordingDefinitions() const
{
    return m_useRecordingDefinitionsBox->isChecked();
}

bool PlaybackControls::selectPlaybackFile(const QString &projectDir)
{
    // A cancelled dialog returns an empty path, which skips the load, keeps the selected file and
    // makes the method return false.
    const QString path = QFileDialog::getOpenFileName(
        m_window, u"Open Recording"_s, projectDir + u"/recordings"_s, u"Recordings (*.rec)"_s);
    if (!path.isEmpty() && !openRecording(path))
        return false;
    m_plotClock->clearDataMarkers();
    return !path.isEmpty();
}

bool PlaybackControls::openRecording(const QString &path)
{
    // The path is set before loading because loadPlaybackFile reads the stored member. After a
    // failed load it stays selected, and recordingSelected is not emitted.
    setPlaybackFile(path);
    if (!loadPlaybackFile()) {
        QMessageBox::warning(m_window, u"Error"_s, u"Failed to load playback file"_s);
        return false;
    }
    emit recordingSelected();
    return true;
}

bool PlaybackControls::loadPlaybackFile()
{
    const QFileInfo info(m_playbackFile);
    // Reading a large recording takes seconds; one that is already loaded
    // and unchanged on disk is kept, with the engine's position.
    if (!m_loadedFile.isEmpty() && info.absoluteFilePath() == m_loadedFile && info.exists()
        && info.size() == m_loadedSize && info.lastModified() == m_loadedModified
        && m_engine->recording().frameCount() > 0)
        return true;

    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> progress;
    QElapsedTimer sincePump;
    sincePump.start();
    // Called by the reader as it goes; returning false asks it to stop. Work is done at most about
    // every 30 ms, so that pumping events does not slow down the reading itself.
    const auto onProgress = [&](qint64 done, qint64 total) {
        if (sincePump.elapsed() < 30)
            return true;
        sincePump.restart();
        if (!progress && clock.elapsed() > progressDelayMs) {
            progress = std::make_unique<QProgressDialog>(u"Loading %1\u2026"_s.arg(info.fileName()),
                                                         u"Cancel"_s, 0, 1000, m_window);
            progress->setWindowTitle(u"Open Recording"_s);
            progress->setWindowModality(Qt::WindowModal);
            // The delay has already been waited out by the clock above, so the dialog must not add
            // its own.
            progress->setMinimumDuration(0);
        }
        if (progress) {
            // Scaled to the dialog's 0 to 1000 range: 3 MB done of 12 MB gives 250. A total of
            // zero shows 0 instead of dividing by it.
            progress->setValue(total > 0 ? int(1000 * done / total) : 0);
            if (progress->wasCanceled())
                return false;
        }
        // Live data keeps arriving and the window keeps painting while a
        // long recording is read.
        QApplication::processEvents();
        return true;
    };
    std::optional<Recording> recording = RecordingReader::readFile(m_playbackFile, onProgress);
    // Forgotten before the result is checked, so that after a failure the next call reads the file
    // again rather than taking it for loaded.
    m_loadedFile.clear();
    if (!recording || recording->isEmpty()) {
        m_engine->setRecording(Recording());
        return false;
    }
    QStringList leftOut;
    if (recording->longLinesSkipped() > 0)
        leftOut << u"%L1 lines longer than %2 MiB skipped"_s.arg(recording->longLinesSkipped())
                       .arg(RecordingReader::maxLineLength / (1024 * 1024));
    if (recording->droppedForNewNames() > 0)
        leftOut << u"%L1 values and events of names beyond the first %L2 left out"_s
                       .arg(recording->droppedForNewNames())
                       .arg(RecordingBuilder::maxNames);
    if (!leftOut.isEmpty())
        emit readingNotice(u"%1: %2."_s.arg(info.fileName(), leftOut.join(u"; "_s)));
    m_engine->setRecording(*recording);
    // These three values are what the check at the top compares on the next call; they are set
    // only once the engine holds the recording.
    m_loadedFile = info.absoluteFilePath();
    m_loadedSize = info.size();
    m_loadedModified = info.lastModified();
    return true;
}

void PlaybackControls::setHistoryWindow(double seconds)
{
    // A window of 0.02 s becomes 0.1 s, and one of 90 s becomes 60 s.
    m_engine->setHistoryWindow(std::clamp(seconds, 0.1, reachBackSeconds));
}

double PlaybackControls::historyWindowSeconds() const
{
    return m_plotClock->historyWindowSeconds();
}

double PlaybackControls::targetSeconds(int sliderValue) const
{
    // With a last timestamp of 120 s, slider value 250 gives 30 s, and one step is 0.12 s.
    return m_engine->maxTimestamp() * sliderValue / sliderMaxSteps;
}

void PlaybackControls::onSliderValueChanged(int value)
{
    m_timeLabel->setText(QString::number(targetSeconds(value), 'f', 3));
}

void PlaybackControls::onSliderPressed()
{
    // Only the engine stops here. m_windowPlaying keeps its value, and seekTo uses it on release
    // to decide whether to play on.
    if (m_engine->isPlaying())
        m_engine->stop();
    m_sliderDragging = true;
    // Starting from the current value lets a press without any movement seek to where the slider
    // already stands.
    m_pendingSliderValue = m_positionSlider->value();
    m_plotClock->holdRepaints();
    if (!m_seekTimer->isActive())
        m_seekTimer->start(100);
}

void PlaybackControls::onSliderMoved(int value)
{
    if (m_sliderDragging)
        m_pendingSliderValue = value;
}

void PlaybackControls::onSliderAction()
{
    // The action is reported before the slider's value follows it: the
    // position is where the slider now stands. Its old value would make
    // every seek lag a step behind the hand, the last one included.
    if (m_sliderDragging)
        m_pendingSliderValue = m_positionSlider->sliderPosition();
}

void PlaybackControls::dragSeek()
{
    if (!m_sliderDragging || m_pendingSliderValue < 0)
        return;
    const double window = historyWindowSeconds();
    // The window is passed on only when it changed by more than 0.1 s. The value -1 left by seekTo
    // makes the first seek of a drag always pass it on, replacing the longer history seekTo may
    // have set.
    if (std::abs(window - m_lastHistoryWindow) > 0.1) {
        setHistoryWindow(window);
        m_lastHistoryWindow = window;
    }
    const double target = targetSeconds(m_pendingSliderValue);
    m_engine->seek(target);
    m_plotClock->moveTo(target);
    // Plots held from an earlier seek follow the drag.
    emit seeked();
    // Checked again because handlers run during the seek may have ended the drag.
    if (m_sliderDragging)
        m_seekTimer->start(100);
}

void PlaybackControls::onSliderReleased()
{
    m_sliderDragging = false;
    // Stopped before the final seek, so that no drag seek comes after it. That last seek also
    // covers movement since the latest timeout.
    m_seekTimer->stop();
    const int value = m_pendingSliderValue >= 0 ? m_pendingSliderValue : m_positionSlider->value();
    seekTo(targetSeconds(value));
}

void PlaybackControls::seekTo(double seconds)
{
    // As while the slider is held: the history re-sent by the seek lands on
    // the recording's clock and is drawn once.
    if (m_engine->isPlaying())
        m_engine->stop();
    m_plotClock->holdRepaints();
    emit seeking();
    // Outside playback the plots then hold still, and their views may reach
    // back into the recording: the seek re-sends as much history as the
    // engine keeps, not only a window's worth.
    double history = historyWindowSeconds();
    // For a seek to 100 s, the frames from 40 s up to 100 s are counted. At 1000 frames a second
    // that is 60,000, so 60 s are re-sent; at 5000 it is 300,000, over the limit, and the plots'
    // own window stays. Near the beginning the span is cut off at 0.
    if (!m_windowPlaying) {
        const Recording &recording = m_engine->recording();
        const int frames =
            recording.firstFrameAtOrAfter(seconds)
            - recording.firstFrameAtOrAfter(std::max(seconds - reachBackSeconds, 0.0));
        if (frames <= reachBackMaxFrames)
            history = std::max(history, reachBackSeconds);
    }
    setHistoryWindow(history);
    // A drag that follows sets its own window again.
    m_lastHistoryWindow = -1.0;
    // The history window must be set before this call, which re-sends that much. Repaints are
    // released only once the clock stands at the new position, and seeked follows when both agree.
    m_engine->seek(seconds);
    m_plotClock->moveTo(seconds);
    m_plotClock->releaseRepaints();
    emit seeked();
    // Decided by the window's mode, not by whether the engine was running on entry: after a drag
    // it has been stopped since the press.
    if (m_windowPlaying)
        m_engine->start();
}

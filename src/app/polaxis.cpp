#include "polaxis.h"

#include "connectioncontrols.h"
#include "csvexportrunner.h"
#include "dashboardpicture.h"
#include "dashboardrouter.h"
#include "definitionsinforce.h"
#include "definitionsproblems.h"
#include "framepacer.h"
#include "helpbox.h"
#include "layoutcontroller.h"
#include "maintoolbars.h"
#include "playbackcontrols.h"
#include "projectsession.h"
#include "recorder.h"
#include "trendplotclock.h"
#include "widgetpalette.h"
#include "windowlog.h"
#include "windowtitle.h"

#include "canvas/canvaseditor.h"
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "playback/signalplaybackengine.h"
#include "serial/serialmanager.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"
#include "widgets/dashboardwidget.h"
#include "widgets/plots/trendplotwidget.h"
#include "widgets/plots/xyplotwidget.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

// The level leaves the qCDebug lines of this category silent unless a logging rule turns them on.
Q_LOGGING_CATEGORY(lcWindow, "polaxis.window", QtInfoMsg)

namespace {

// There is no default label, so a compiler can warn when a new mode is missing here.
QString modeText(Polaxis::Mode mode)
{
    switch (mode) {
    case Polaxis::Design:
        return u"Design Mode"_s;
    case Polaxis::Record:
        return u"Recording..."_s;
    case Polaxis::Play:
        return u"Playing..."_s;
    case Polaxis::Pause:
        return u"Pause..."_s;
    case Polaxis::Idle:
        break;
    }
    return u"Idle"_s;
}

} // namespace

Polaxis::Polaxis(QWidget *parent)
    : QMainWindow(parent)
    , m_title(std::make_unique<WindowTitle>(this))
{
    new FramePacer(this);
    m_definitions = new DefinitionsInForce(statusBar(), this);
    m_scene = new DesignScene(this);
    m_router = std::make_unique<DashboardRouter>(m_scene, m_definitions);
    m_serial = new SerialManager(this);
    m_engine = new SignalPlaybackEngine(this);
    m_project = new ProjectSession(this, statusBar());
    m_connection = new ConnectionControls(m_serial, statusBar(), this);
    m_plotClock = new TrendPlotClock(m_scene, this);
    m_playback = new PlaybackControls(m_engine, m_plotClock, this);
    m_recorder = new Recorder(m_connection, m_plotClock, this, statusBar());
    m_toolbars = new MainToolbars(this, m_connection, m_playback);
    // The mode stays in view when a passing message replaces it.
    m_modeLabel = new QLabel;
    m_modeLabel->setObjectName(u"modeLabel"_s);
    m_definitionsProblems = new DefinitionsProblems;
    statusBar()->addPermanentWidget(m_definitionsProblems);
    m_frozenLabel = new QLabel(u"Frozen"_s);
    m_frozenLabel->setObjectName(u"frozenLabel"_s);
    m_frozenLabel->hide();
    statusBar()->addPermanentWidget(m_modeLabel);
    statusBar()->addPermanentWidget(m_frozenLabel);
    buildCentralArea();
    m_toolbars->addEditActions(m_editor->actions());
    addAction(m_editor->selectAllAction());
    connectActions();
    connectSerial();
    connectPlayback();

    setMode(Idle);
    m_paletteList->setEnabled(false);
    m_layouts->markSaved();
    updateTitle();
    openAtDefaultSize();
}

Polaxis::~Polaxis()
{
    // The editor's history empties as it goes, after the layouts are gone.
    disconnect(m_editor->undoStack(), nullptr, this, nullptr);
    QCoreApplication::instance()->removeEventFilter(this);
}

void Polaxis::openAtDefaultSize()
{
    // The toolkit would open the window at two thirds of the screen, too
    // narrow for the toolbar rows on common screens; this shows them whole
    // where the screen has room, frame included. A layout may change it.
    const QRect available = screen()->availableGeometry();
    resize(std::min(defaultWidth, available.width() * 9 / 10),
           std::min(defaultHeight, available.height() * 9 / 10));
}

void Polaxis::buildCentralArea()
{
    auto *central = new QWidget;
    auto *row = new QHBoxLayout(central);
    m_paletteList = new WidgetPalette;
    row->addWidget(m_paletteList);

    auto *column = new QVBoxLayout;
    m_view = new QGraphicsView;
    DashboardPicture::setUpView(m_view, m_scene);
    column->addWidget(m_view);
    row->addLayout(column);
    setCentralWidget(central);
    m_scene->setSceneRect(0, 0, m_view->viewport()->width(), m_view->viewport()->height());
    m_layouts = std::make_unique<LayoutController>(this, m_scene);
    m_editor = new CanvasEditor(m_scene, m_view, this);
    m_exports = std::make_unique<CsvExportRunner>(
        this, CsvExportRunner::Hooks{[this] { return ensurePlaybackLoaded(); },
                                     [this] { return &m_engine->recording(); },
                                     [this] { return m_definitions->current(); },
                                     [this](const QString &text, int timeoutMs) {
                                         statusBar()->showMessage(text, timeoutMs);
                                     }});

    connect(m_paletteList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { m_editor->addWidget(item->text()); });
}

void Polaxis::connectActions()
{
    connect(m_toolbars->designAction, &QAction::triggered, this, &Polaxis::designButton);
    connect(m_toolbars->saveLayoutAction, &QAction::triggered, this, &Polaxis::saveButton);
    connect(m_toolbars->loadLayoutAction, &QAction::triggered, this, &Polaxis::loadButton);
    connect(m_toolbars->recordAction, &QAction::triggered, this, &Polaxis::recordButton);
    connect(m_toolbars->stopAction, &QAction::triggered, this, &Polaxis::stopButton);
    connect(m_toolbars->playAction, &QAction::triggered, this, &Polaxis::playButton);
    connect(m_toolbars->signalsAction, &QAction::triggered, this, &Polaxis::exportButton);
    connect(m_toolbars->eventsAction, &QAction::triggered, this, &Polaxis::exportEventsButton);
    connect(m_toolbars->savePictureAction, &QAction::triggered, this, &Polaxis::savePicture);
    connect(m_toolbars->freezeAction, &QAction::toggled, this, [this] { applyPlotHold(); });
    // Space on the canvas, where it types nothing: outside design mode only,
    // so that it never reaches a widget being edited.
    m_freezeKey = new QShortcut(QKeySequence(Qt::Key_Space), m_view);
    m_freezeKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_freezeKey, &QShortcut::activated, m_toolbars->freezeAction, &QAction::toggle);
    // Escape on the canvas undoes what the view tools did: the plots return
    // to their configured views.
    m_escapeKey = new QShortcut(QKeySequence(Qt::Key_Escape), m_view);
    m_escapeKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_escapeKey, &QShortcut::activated, this, [this] {
        m_scene->forEachWidget<XYPlotWidget>([](XYPlotWidget *plot) { plot->resetView(); });
        m_scene->forEachWidget<TrendPlotWidget>([](TrendPlotWidget *plot) { plot->escapeView(); });
    });

    // Keys that work anywhere in the window.
    auto *quit = new QAction(u"Quit"_s, this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    auto *help = new QAction(u"Help"_s, this);
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, &Polaxis::showHelp);
    auto *save = new QAction(u"Save"_s, this);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(save, &QAction::triggered, this, &Polaxis::saveToCurrentFile);
    auto *saveAs = new QAction(u"Save Layout As\u2026"_s, this);
    saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(saveAs, &QAction::triggered, this, &Polaxis::saveButton);
    addActions({quit, help, save, saveAs});

    connect(m_project, &ProjectSession::titleSubjectChanged, this,
            [this](const QString &path) { m_title->setSubject(path); });
    connect(m_editor->undoStack(), &QUndoStack::indexChanged, this, &Polaxis::updateTitle);
    // Some changes bypass the editor's history (a trend plot's markers, in
    // any mode); all come from the user's hand.
    QCoreApplication::instance()->installEventFilter(this);

    connect(m_project, &ProjectSession::definitionsLoaded, this, &Polaxis::onDefinitionsLoaded);
    // Seeks re-send the latest state of every group the definitions in
    // force declare.
    connect(m_definitions, &DefinitionsInForce::changed, this, [this] {
        const SignalDefinitions *definitions = m_definitions->current();
        m_engine->setStateGroups(definitions ? definitions->stateGroupIds() : QStringList());
    });
    connect(m_project, &ProjectSession::closeRequested, this,
            [this] { QTimer::singleShot(0, this, &QWidget::close); });
}

void Polaxis::connectSerial()
{
    connectSource(m_serial);
    // A network source is connected once, when it is made; the serial
    // manager stays connected for the window's life.
    connect(m_connection, &ConnectionControls::sourceChanged, this, [this](LineSource *source) {
        if (source != m_serial)
            connectSource(source);
    });
}

LineSource *Polaxis::source() const
{
    return m_connection->source();
}

void Polaxis::connectSource(LineSource *source)
{
    connect(source, &LineSource::lineParsed, this, &Polaxis::onLineParsed);
    connect(source, &LineSource::stateParsed, this, &Polaxis::onStateParsed);
    connect(source, &LineSource::errorParsed, this, &Polaxis::onErrorParsed);
    connect(source, &LineSource::unrecognizedParsed, this, &Polaxis::onMessageParsed);
}

void Polaxis::connectPlayback()
{
    // A replayed frame reaches the plots with only what its line sent, at
    // its recording time, and every other widget with the full snapshot.
    connect(m_engine, &SignalPlaybackEngine::signalValuesUpdated, this,
            [this](const QMap<QString, double> &values) {
                // Playing, each tick shows its latest values. After a seek
                // this is its position, where the history it held back ends:
                // shown at that frame's time, paused too, where no tick
                // would show it.
                if (m_engine->isPlaying())
                    return;
                if (m_snapshotPending) {
                    showPendingSnapshot();
                    return;
                }
                if (isReplaying())
                    return;
                rememberValues(values);
                m_router->routeSnapshot(values);
            });
    connect(m_engine, &SignalPlaybackEngine::lineValuesAt, this, &Polaxis::onPlaybackValuesAt);
    connect(m_engine, &SignalPlaybackEngine::stateEvent, this, &Polaxis::onPlaybackStateEvent);
    connect(m_engine, &SignalPlaybackEngine::errorEvent, this, &Polaxis::onPlaybackErrorEvent);
    connect(m_engine, &SignalPlaybackEngine::errorReset, this, &Polaxis::onPlaybackErrorReset);
    connect(m_engine, &SignalPlaybackEngine::messageEvent, this, &Polaxis::onPlaybackMessageEvent);
    connect(m_engine, &SignalPlaybackEngine::messageReset, this, &Polaxis::onPlaybackMessageReset);
    connect(m_engine, &SignalPlaybackEngine::playbackFinished, this, [this] { setMode(Idle); });
    connect(m_engine, &SignalPlaybackEngine::dataReset, this, &Polaxis::resetPlots);
    // While playing, widgets other than the plots show only the latest
    // values of each tick: a fast replay emits thousands of frames a tick,
    // and drawing every one of them on a gauge shows nothing more. The
    // history a seek re-sends is the same: only its last frame is shown.
    connect(m_engine, &SignalPlaybackEngine::signalValuesUpdatedAt, this,
            [this](double timeSec, const QMap<QString, double> &values) {
                if (m_engine->isPlaying() || m_engine->isResendingHistory()) {
                    m_snapshotPending = true;
                    return;
                }
                rememberValues(values);
                m_router->routeSnapshot(values, timeSec);
            });
    connect(m_engine, &SignalPlaybackEngine::playbackTimeAdvanced, this, [this](double tSec) {
        showPendingSnapshot();
        m_plotClock->moveTo(tSec);
    });

    connect(m_playback, &PlaybackControls::selectRequested, this, &Polaxis::selectPlaybackFile);
    // Held before the seek re-sends its history, so that the plots keep
    // more of it than their windows; held again at the new position after.
    connect(m_playback, &PlaybackControls::seeking, this, [this] {
        m_heldBySeek = m_mode == Idle;
        applyPlotHold();
    });
    connect(m_playback, &PlaybackControls::seeked, this, [this] { applyPlotHold(true); });
    connect(m_playback, &PlaybackControls::readingNotice, this,
            [this](const QString &text) { statusBar()->showMessage(text, 5000); });
    connect(m_playback, &PlaybackControls::recordingSelected, this, &Polaxis::onRecordingSelected);
    connect(m_playback, &PlaybackControls::definitionsChoiceChanged, this,
            [this] { applyRecordingDefinitions(m_playback->playbackFile()); });
    connect(m_recorder, &Recorder::recordingFailed, this, &Polaxis::onRecordingFailed);
}

void Polaxis::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The check covers a resize that arrives before the view and the scene exist.
    if (m_view && m_scene)
        m_scene->setSceneRect(0, 0, m_view->viewport()->width(), m_view->viewport()->height());
}

// ---- project -----------------------------------------------------------------

bool Polaxis::hasDefinitionsFile(const QString &dir)
{
    return ProjectSession::hasDefinitionsFile(dir);
}

bool Polaxis::applyProjectFolder(const QString &dir)
{
    return m_project->applyProjectFolder(dir);
}

bool Polaxis::loadSignalDefinitions(const QString &path)
{
    return m_project->loadSignalDefinitions(path);
}

void Polaxis::createProjectSubfolders()
{
    m_project->createProjectSubfolders();
}

bool Polaxis::chooseProjectFolder()
{
    return m_project->chooseProjectFolder();
}

bool Polaxis::restoreProjectFolder()
{
    return m_project->restoreProjectFolder();
}

QString Polaxis::projectDir() const
{
    return m_project->projectDir();
}

void Polaxis::onDefinitionsLoaded(const QString &absolutePath)
{
    // A recording's copy that was in force gives way to the new project's.
    m_definitions->useProject();
    m_definitionsProblems->showProblems(*projectDefinitions());
    repaintDashboardWidgets();
    emit signalsDefChanged(absolutePath);
}

const SignalDefinitions *Polaxis::activeDefinitions() const
{
    return m_definitions->current();
}

void Polaxis::repaintDashboardWidgets()
{
    m_scene->forEachWidget<DashboardWidget>([](DashboardWidget *widget) { widget->update(); });
}

// ---- serial port and live routing ----------------------------------------------

void Polaxis::connectTo(const QString &portName, int baudRate)
{
    m_connection->connectTo(portName, baudRate);
}

void Polaxis::setMqttFiles(const QString &passwordFile, const QString &caFile)
{
    m_connection->setMqttFiles(passwordFile, caFile);
}

void Polaxis::onLineParsed(double timestamp, const QMap<QString, double> &values)
{
    // Values from the port are neither shown nor recorded while a
    // recording is replayed.
    if (isReplaying())
        return;
    rememberValues(values);
    routeLiveValues(values);
    m_recorder->writeValues(timestamp, values);
}

// The widgets get the label that belongs to the ids, while the recording stores the ids alone. A
// replay looks the label up again in onPlaybackStateEvent().
void Polaxis::onStateParsed(double timestamp, const QString &groupId, const QString &stateId)
{
    routeState(groupId, stateId, m_router->stateLabel(groupId, stateId));
    m_recorder->writeState(timestamp, groupId, stateId);
}

void Polaxis::onErrorParsed(double timestamp, const QString &errorId)
{
    m_recorder->writeError(timestamp, errorId);
    m_router->routeError(timestamp, errorId);
}

void Polaxis::onMessageParsed(double timestamp, const QString &text)
{
    m_router->routeMessage(timestamp, text);
    m_recorder->writeMessage(timestamp, text);
}

// Keeps the last value per name, for applyRecordingDefinitions() to route again. A name seen
// before is updated whatever the count; the bound concerns new names that the project does not
// declare. It limits this memory alone: the caller still routes a value that is dropped here.
void Polaxis::rememberValues(const QMap<QString, double> &values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        auto known = m_lastValues.find(it.key());
        if (known != m_lastValues.end()) {
            *known = it.value();
            continue;
        }
        // A device on the wrong baud rate, or one that invents names, must
        // not fill the memory: declared signals are always remembered,
        // others only up to a bound.
        const SignalDefinitions *defs = projectDefinitions();
        // Without project definitions each new name counts as undeclared.
        if (!defs || !defs->signalInfo(it.key())) {
            // The count is compared before it is raised: with a bound of 100, the hundredth
            // undeclared name finds 99 and is stored, and the next one finds 100 and is dropped.
            if (m_undeclaredNames >= maxUndeclaredNames) {
                // The flag keeps the message from appearing again for each further name.
                if (!m_droppingNames) {
                    m_droppingNames = true;
                    statusBar()->showMessage(
                        u"More than %1 undeclared signal names: further new ones are dropped."_s
                            .arg(maxUndeclaredNames),
                        5000);
                }
                continue;
            }
            ++m_undeclaredNames;
        }
        m_lastValues.insert(it.key(), it.value());
    }
}

// For values without a time of their own; they are dropped during a replay, which routes its own.
// routeValueAt() carries a time and has no such check.
void Polaxis::routeValue(const QString &name, double raw)
{
    if (isReplaying())
        return;
    m_router->routeValue(name, raw);
}

void Polaxis::routeValueAt(const QString &name, double raw, double tSec)
{
    m_router->routeValue(name, raw, tSec);
}

void Polaxis::routeState(const QString &groupId, const QString &stateId, const QString &label)
{
    m_router->routeState(groupId, stateId, label);
}

// ---- modes ----------------------------------------------------------------------

void Polaxis::designButton()
{
    // The button works as a switch: pressed in Design mode, it leads back to Idle.
    setMode(m_mode == Design ? Idle : Design);
}

void Polaxis::recordButton()
{
    // Pressed while recording, this asks for the mode the window is in already: the recording goes
    // on, and setMode() puts the button back to its pressed look.
    setMode(Record);
}

void Polaxis::stopButton()
{
    // Stopping a replay takes two presses. The first goes from Play to Pause, which stops the
    // engine without resetting it; the second goes to Idle, which resets it. From the other modes
    // one press leads to Idle.
    setMode(m_mode == Play ? Pause : Idle);
    updateStopAction();
}

void Polaxis::playButton()
{
    setMode(Play);
}

void Polaxis::setMode(Mode target)
{
    if (target == m_mode) {
        showModeStatus(m_mode);
        updateStopAction();
        return;
    }
    // A recording that cannot start leaves the window in the mode it is in.
    if (target == Record && !startRecording()) {
        showModeStatus(m_mode);
        updateStopAction();
        return;
    }
    switch (m_mode) {
    case Design:
        endDesignMode();
        break;
    case Record:
        stopRecording();
        qCDebug(lcWindow) << "Record mode ended";
        break;
    case Play:
        qCDebug(lcWindow) << "Play mode ended";
        m_engine->stop();
        break;
    case Pause:
    case Idle:
        break;
    }
    switch (target) {
    case Design:
        qCDebug(lcWindow) << "Design mode started";
        m_paletteList->setEnabled(true);
        m_editor->applyDesignMode(true);
        m_definitions->useProject();
        m_mode = Design;
        break;
    case Record:
        beginRecordMode();
        m_mode = Record;
        break;
    case Play:
        beginPlayMode(m_mode == Pause);
        m_mode = Play;
        break;
    case Idle:
        qCDebug(lcWindow) << "Idle mode started";
        m_engine->reset();
        resetPlots();
        m_plotClock->useWallClock();
        m_mode = Idle;
        break;
    case Pause:
        m_mode = Pause;
        break;
    }
    m_playback->setPlaying(m_mode == Play);
    m_heldBySeek = false;
    applyPlotHold();
    showModeStatus(m_mode);
    updateStopAction();
}

bool Polaxis::plotsHeld() const
{
    // Design mode takes the mouse and the keys for editing the canvas.
    return m_mode != Design
           && (m_toolbars->freezeAction->isChecked() || m_mode == Pause || m_heldBySeek);
}

void Polaxis::applyPlotHold(bool moved)
{
    // Design mode keeps its keys, and its plots are never held.
    m_freezeKey->setEnabled(m_mode != Design);
    m_escapeKey->setEnabled(m_mode != Design);
    m_frozenLabel->setVisible(m_toolbars->freezeAction->isChecked() && m_mode != Design);
    // After a seek the plots hold again, at the moment now shown.
    const bool held = plotsHeld();
    m_scene->forEachWidget<XYPlotWidget>([=](XYPlotWidget *plot) {
        if (held != plot->isFrozen() || (held && moved))
            plot->setFrozen(held);
    });
    m_scene->forEachWidget<TrendPlotWidget>([=](TrendPlotWidget *plot) {
        if (held != plot->isHeld() || (held && moved))
            plot->setHeld(held);
    });
}

void Polaxis::showModeStatus(Mode m)
{
    statusBar()->showMessage(modeText(m));
    m_modeLabel->setText(modeText(m));
}

void Polaxis::updateStopAction()
{
    m_toolbars->updateStopAction(m_mode == Play);
    // A checkable action checks itself when pressed, whether or not its
    // mode then starts.
    m_toolbars->showMode(m_mode == Design, m_mode == Record, m_mode == Play);
}

void Polaxis::endDesignMode()
{
    qCDebug(lcWindow) << "Design mode ended";
    m_paletteList->setEnabled(false);
    m_editor->applyDesignMode(false);
    m_plotClock->useWallClock();
}

void Polaxis::beginRecordMode()
{
    qCDebug(lcWindow) << "Record mode started";
    m_plotClock->useWallClock();
    m_router->clearErrors();
}

void Polaxis::beginPlayMode(bool resuming)
{
    qCDebug(lcWindow) << "Play mode started";
    const QString file = m_playback->playbackFile();
    if (file.isEmpty()) {
        QMessageBox::warning(this, u"No File"_s, u"No playback file selected."_s);
        return;
    }
    applyRecordingDefinitions(file);
    // A recording that vanished or became unreadable since it was chosen
    // says so; the empty engine then ends playback at its first tick.
    if (!m_playback->loadPlaybackFile())
        QMessageBox::warning(this, u"Error"_s, u"Failed to load playback file"_s);
    const int slider = m_playback->positionSlider()->value();
    qCDebug(lcWindow) << "Slider: " << slider
                      << " SLIDER_MAX_STEPS: " << PlaybackControls::sliderMaxSteps;
    if (slider == PlaybackControls::sliderMaxSteps) {
        qCDebug(lcWindow) << "Reset start time";
        m_engine->reset();
        resuming = false;
    }
    // From here live values are ignored and the seek below shows the
    // recording only. Play after Pause goes on with what the dashboard shows.
    m_mode = Play;
    if (!resuming)
        startReplay();
    m_engine->start();
}

void Polaxis::startReplay()
{
    // Whatever the dashboard showed before (live data, an earlier replay)
    // gives way to the recording: the plots start empty on its clock, and a
    // seek to where playback starts rebuilds consoles, state indicators and
    // plot history as playing up to there would have left them.
    const double at = m_engine->playTime();
    m_plotClock->startReplayAt(at);
    m_playback->setHistoryWindow(historyWindowSeconds());
    m_engine->seek(at);
    m_plotClock->moveTo(at);
}

void Polaxis::resetPlots()
{
    m_plotClock->clearHistory();
    const QList<DashboardItem *> items = m_scene->dashboardItems();
    for (DashboardItem *item : items) {
        if (auto *xy = qobject_cast<XYPlotWidget *>(item->dashboardWidget()))
            xy->resetPoints();
    }
}

// ---- recording and playback -----------------------------------------------------

bool Polaxis::startRecording()
{
    return m_recorder->startRecording(projectDir());
}

void Polaxis::stopRecording()
{
    const QString path = m_recorder->stopRecording();
    // An empty path means that there is no new recording to select, and the earlier selection
    // stays. Otherwise the new file is selected and loaded, with the engine reset for a replay.
    if (path.isEmpty())
        return;
    m_playback->setPlaybackFile(path);
    applyRecordingDefinitions(path);
    m_playback->loadPlaybackFile();
    m_engine->reset();
}

void Polaxis::onRecordingFailed(const QString &message)
{
    QMessageBox::warning(this, u"Record"_s, message);
    // Checked after the box is closed, as events are handled while it is open and the mode may
    // have changed meanwhile. It also covers a failure reported before Record mode was entered.
    // Leaving Record ends the recording through stopRecording().
    if (m_mode == Record)
        setMode(Idle);
}

QString Polaxis::playbackFile() const
{
    return m_playback->playbackFile();
}

void Polaxis::selectPlaybackFile()
{
    // The result is not needed: after a successful load, recordingSelected leads to
    // onRecordingSelected().
    m_playback->selectPlaybackFile(projectDir());
}

bool Polaxis::openRecording(const QString &path)
{
    return m_playback->openRecording(path);
}

void Polaxis::onRecordingSelected()
{
    // A new selection is interpreted as chosen; the values already shown
    // keep the mappings they were shown with until the next apply.
    m_definitions->chooseFor(m_playback->playbackFile(), m_playback->useRecordingDefinitions());
}

void Polaxis::updatePlaybackFileDisplay()
{
    m_playback->updatePlaybackFileDisplay();
}

void Polaxis::applyRecordingDefinitions(const QString &path)
{
    m_definitions->chooseFor(path, m_playback->useRecordingDefinitions());
    if (isReplaying())
        return;
    // Shown again under the new mappings, on the wall clock.
    routeLiveValues(QMap<QString, double>(m_lastValues));
}

void Polaxis::routeLiveValues(const QMap<QString, double> &values)
{
    // Plots that show a recording's moment (after a seek in Idle) would
    // draw a value on the wall clock at the wrong time: only the other
    // widgets take it.
    if (m_plotClock->onRecordingClock())
        m_router->routeSnapshot(values);
    else
        m_router->routeValues(values);
}

// Used by the exports, which can run without a replay before them. A recording the engine holds
// already is taken as it is, and its position is left alone. Otherwise the selected file is loaded
// and the engine reset. False means that no file is selected, that it could not be read, or that
// it has no frames.
bool Polaxis::ensurePlaybackLoaded()
{
    if (m_engine->recording().frameCount() > 0)
        return true;
    const QString file = m_playback->playbackFile();
    if (file.isEmpty())
        return false;
    applyRecordingDefinitions(file);
    if (!m_playback->loadPlaybackFile())
        return false;
    m_engine->reset();
    updatePlaybackFileDisplay();
    return m_engine->recording().frameCount() > 0;
}

double Polaxis::historyWindowSeconds() const
{
    return m_playback->historyWindowSeconds();
}

void Polaxis::showPendingSnapshot()
{
    if (!m_snapshotPending)
        return;
    m_snapshotPending = false;
    const Recording &recording = m_engine->recording();
    const int frame = m_engine->lastEmittedFrame();
    const QMap<QString, double> values = recording.values(frame);
    rememberValues(values);
    m_router->routeSnapshot(values, recording.timeSec(frame));
}

void Polaxis::onPlaybackValuesAt(double timeSec, const QMap<QString, double> &values)
{
    m_router->routeLineValues(values, timeSec);
}

// States are routed without a time, so the timestamp is not used. Errors and messages do carry
// theirs to the router.
void Polaxis::onPlaybackStateEvent(double ts, const QString &group, const QString &state)
{
    Q_UNUSED(ts);
    routeState(group, state, m_router->stateLabel(group, state));
}

void Polaxis::onPlaybackErrorEvent(double ts, const QString &errId)
{
    m_router->routeError(ts, errId);
}

void Polaxis::onPlaybackErrorReset()
{
    m_router->clearErrors();
}

void Polaxis::onPlaybackMessageEvent(double ts, const QString &text)
{
    m_router->routeMessage(ts, text);
}

void Polaxis::onPlaybackMessageReset()
{
    m_router->clearMessages();
}

// ---- layouts and exports --------------------------------------------------------

void Polaxis::saveLayout()
{
    m_layouts->saveLayout(projectDir());
    updateTitle();
}

void Polaxis::saveToCurrentFile()
{
    m_layouts->save(projectDir());
    updateTitle();
}

void Polaxis::loadLayout()
{
    if (m_layouts->loadLayout(projectDir()))
        m_editor->clearHistory();
    updateTitle();
}

bool Polaxis::loadLayoutFile(const QString &path)
{
    const bool loaded = m_layouts->loadLayoutFile(path);
    if (loaded)
        m_editor->clearHistory();
    updateTitle();
    return loaded;
}

bool Polaxis::eventFilter(QObject *watched, QEvent *event)
{
    // After a key or button is let go the title looks again, once however
    // many objects the release passes through.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease)
        && !m_titleCheckPending) {
        m_titleCheckPending = true;
        QTimer::singleShot(0, this, [this] {
            m_titleCheckPending = false;
            updateTitle();
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void Polaxis::updateTitle()
{
    m_title->setLayoutFile(m_layouts->currentFile());
    m_title->setModified(m_layouts->isModified());
}

void Polaxis::showHelp()
{
    HelpBox::showFor(this);
}

void Polaxis::savePicture()
{
    const QString project = projectDir();
    const QString folder = project + u"/exports"_s;
    if (project.isEmpty() || !QDir().mkpath(folder)) {
        QMessageBox::warning(this, u"Save Picture"_s,
                             u"There is no exports folder to save the picture in."_s);
        return;
    }
    const auto format = m_toolbars->svgPictureAction->isChecked() ? DashboardPicture::Format::Svg
                                                                  : DashboardPicture::Format::Png;
    const QString path = DashboardPicture::freePath(folder, QDateTime::currentDateTime(), format);
    if (!DashboardPicture::write(m_view, path, format)) {
        QMessageBox::warning(this, u"Save Picture"_s,
                             u"Could not write %1."_s.arg(QDir::toNativeSeparators(path)));
        return;
    }
    statusBar()->showMessage(u"Picture saved to %1"_s.arg(QDir::toNativeSeparators(path)), 5000);
}

void Polaxis::seekTo(double seconds)
{
    if (ensurePlaybackLoaded())
        m_playback->seekTo(seconds);
}

void Polaxis::closeEvent(QCloseEvent *event)
{
    const bool closing = m_layouts->confirmClose(projectDir());
    updateTitle();
    if (!closing) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void Polaxis::saveButton()
{
    saveLayout();
    qCDebug(lcWindow) << "Layout saved";
}

void Polaxis::loadButton()
{
    loadLayout();
    qCDebug(lcWindow) << "Layout loaded";
}

// The runner fetches the recording through the hooks set in buildCentralArea(), so a selected file
// that is not loaded yet can be read at this point.
void Polaxis::exportButton()
{
    m_exports->exportSignals(projectDir());
}

void Polaxis::exportEventsButton()
{
    m_exports->exportEvents(projectDir());
}

#pragma once

#include <QMainWindow>
#include <QMap>
#include <QString>

#include <memory>

class CanvasEditor;
class ConnectionControls;
class CsvExportRunner;
class DashboardRouter;
class DefinitionsInForce;
class DefinitionsProblems;
class DesignScene;
class LayoutController;
class MainToolbars;
class PlaybackControls;
class ProjectSession;
class QGraphicsView;
class QLabel;
class QListWidget;
class QShortcut;
class LineSource;
class Recorder;
class SerialManager;
class SignalDefinitions;
class SignalPlaybackEngine;
class TrendPlotClock;
class WindowTitle;

// The dashboard's main window. It owns the long-lived pieces (serial port,
// canvas, router, toolbars and the controls on them, project session,
// layouts, recorder, playback engine), connects them, and runs the operating modes that decide what
// the canvas and the incoming data do. The work itself lives in those
// pieces; the window's operations of the same names forward to them.
class Polaxis : public QMainWindow
{
    Q_OBJECT

public:
    enum Mode { Design = 0, Record = 1, Play = 2, Pause = 3, Idle = 4 };
    Q_ENUM(Mode)

    explicit Polaxis(QWidget *parent = nullptr);
    ~Polaxis() override;

    // Whether dir holds a dashboard_signals.def; false for an empty path.
    static bool hasDefinitionsFile(const QString &dir);

    bool applyProjectFolder(const QString &dir);
    bool loadSignalDefinitions(const QString &path);
    void createProjectSubfolders();
    // False when the user cancelled the choice; the window then closes.
    bool chooseProjectFolder();
    bool restoreProjectFolder();

    // Selects the port (a name or a device path) and rate and connects, as
    // a click on Connect would; a rate of 0 keeps the current one.
    void connectTo(const QString &portName, int baudRate);
    // Where broker connections take their password and authority from
    // (see ConnectionControls::setMqttFiles).
    void setMqttFiles(const QString &passwordFile, const QString &caFile);
    // Loads a layout file without asking; false after its warning.
    bool loadLayoutFile(const QString &path);
    // Ctrl+S: to the file the dashboard was loaded from or last saved to,
    // without asking; asks only while it has none. saveLayout() always asks.
    void saveToCurrentFile();

    void setMode(Mode target);
    Mode mode() const { return m_mode; }

    // Deliver one raw value, mapped with the definitions in force. routeValue
    // uses the wall clock and does nothing during playback; routeValueAt
    // uses the given time in every mode.
    void routeValue(const QString &name, double raw);
    void routeValueAt(const QString &name, double raw, double tSec);
    void routeState(const QString &groupId, const QString &stateId, const QString &label);

    // Recording (see Recorder): the window's operations of these names.
    bool startRecording();
    void stopRecording();

    // Which definitions interpret the recording at path: the copy saved
    // beside it when "Use recording’s definitions" is checked and it reads,
    // else the project's. Values seen so far are shown again under them.
    void applyRecordingDefinitions(const QString &path);
    // The selected recording is in the engine (loading it if needed).
    bool ensurePlaybackLoaded();
    // Selects the recording at path for playback without asking, as the
    // file chooser would; false after the warning when it cannot be read.
    bool openRecording(const QString &path);
    double historyWindowSeconds() const;

    QString projectDir() const;
    // The definitions that interpret incoming and replayed data now.
    const SignalDefinitions *activeDefinitions() const;
    DesignScene *designScene() const { return m_scene; }
    QGraphicsView *canvasView() const { return m_view; }
    // Shows the selected recording at seconds, as a slider release there does.
    void seekTo(double seconds);
    // Whether the plots' views stand still: Freeze is checked, playback is
    // paused, or a seek outside playback shows one moment of the recording.
    bool plotsHeld() const;
    CanvasEditor *canvasEditor() const { return m_editor; }
    SerialManager *serial() const { return m_serial; }
    // What live lines come from now: the serial manager or a network source.
    LineSource *source() const;
    SignalPlaybackEngine *playbackEngine() const { return m_engine; }
    QString playbackFile() const;
    QMap<QString, double> latestValues() const { return m_lastValues; }
    // How many names the device may invent besides the declared signals
    // before further new names are no longer remembered.
    static constexpr int maxUndeclaredNames = 4096;
    // The size the window opens with until a layout sets one, where the
    // screen has room; wide enough for every toolbar control.
    static constexpr int defaultWidth = 1280;
    static constexpr int defaultHeight = 800;

signals:
    void signalsDefChanged(const QString &defPath);

public slots:
    void saveLayout();
    void loadLayout();
    void designButton();
    void recordButton();
    void stopButton();
    void playButton();
    void saveButton();
    void loadButton();
    void exportButton();
    void exportEventsButton();
    // The gestures and keys of the dashboard, with its version (F1).
    void showHelp();
    // Writes the dashboard as shown to the project's exports folder.
    void savePicture();
    void selectPlaybackFile();
    void updatePlaybackFileDisplay();
    // The values a replayed frame's own line sent, for the plots.
    void onPlaybackValuesAt(double timeSec, const QMap<QString, double> &values);
    void onPlaybackStateEvent(double ts, const QString &group, const QString &state);
    void onPlaybackErrorEvent(double ts, const QString &errId);
    void onPlaybackErrorReset();
    void onPlaybackMessageEvent(double ts, const QString &text);
    void onPlaybackMessageReset();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Offers to save a dashboard changed since it was last loaded or saved.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openAtDefaultSize();
    void buildCentralArea();
    void connectActions();
    void connectSerial();
    void connectSource(LineSource *source);
    void connectPlayback();
    void onRecordingFailed(const QString &message);
    void onRecordingSelected();
    void rememberValues(const QMap<QString, double> &values);
    void showPendingSnapshot();
    void routeLiveValues(const QMap<QString, double> &values);

    void onDefinitionsLoaded(const QString &absolutePath);

    void onLineParsed(double timestamp, const QMap<QString, double> &values);
    void onStateParsed(double timestamp, const QString &groupId, const QString &stateId);
    void onErrorParsed(double timestamp, const QString &errorId);
    void onMessageParsed(double timestamp, const QString &text);
    bool isReplaying() const { return m_mode == Play || m_mode == Pause; }

    void showModeStatus(Mode m);
    void updateStopAction();
    void endDesignMode();
    void beginRecordMode();
    void beginPlayMode(bool resuming);
    void resetPlots();
    void startReplay();
    void repaintDashboardWidgets();
    // The title follows the layout file and whether the dashboard changed.
    void updateTitle();
    // Holds or releases every plot's view as plotsHeld() says; moved: the
    // widgets show another moment, which held views stop at instead.
    void applyPlotHold(bool moved = false);

    Mode m_mode = Idle;
    DefinitionsInForce *m_definitions = nullptr;
    DesignScene *m_scene = nullptr;
    QGraphicsView *m_view = nullptr;
    QListWidget *m_paletteList = nullptr;
    CanvasEditor *m_editor = nullptr; // selection, keys, clipboard and undo on the canvas
    std::unique_ptr<DashboardRouter> m_router;
    std::unique_ptr<LayoutController> m_layouts;
    std::unique_ptr<WindowTitle> m_title;
    bool m_titleCheckPending = false; // updateTitle() is queued
    std::unique_ptr<CsvExportRunner> m_exports;
    SerialManager *m_serial = nullptr;
    ProjectSession *m_project = nullptr;
    ConnectionControls *m_connection = nullptr;
    PlaybackControls *m_playback = nullptr;
    MainToolbars *m_toolbars = nullptr;
    QLabel *m_modeLabel = nullptr; // permanent: the mode, beside passing messages
    DefinitionsProblems *m_definitionsProblems = nullptr; // lines that declared nothing
    QLabel *m_frozenLabel = nullptr;                      // beside the mode while Freeze is checked
    QShortcut *m_freezeKey = nullptr;                     // Space on the canvas: Freeze
    QShortcut *m_escapeKey = nullptr; // Escape on the canvas: undo the view tools
    bool m_heldBySeek = false;        // a seek outside playback shows one moment
    Recorder *m_recorder = nullptr;
    SignalPlaybackEngine *m_engine = nullptr;
    TrendPlotClock *m_plotClock = nullptr; // which clock the trend plots show

    QMap<QString, double> m_lastValues; // latest raw value of every signal seen
    bool m_snapshotPending = false;     // a tick's latest values are not shown yet
    int m_undeclaredNames = 0;          // of m_lastValues, those not declared
    bool m_droppingNames = false;       // the user was told names are dropped
};

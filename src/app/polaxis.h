#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>

#include <memory>

class ClickableLabel;
class DashboardRouter;
class DashboardWidget;
class DesignScene;
class PortComboBox;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsView;
class QLabel;
class QListWidget;
class QSlider;
class QStyle;
class QTimer;
class QToolBar;
class QToolButton;
class SerialManager;
class SignalDefinitions;

// The dashboard's main window: three toolbar rows, the widget palette, the
// canvas and the status bar. It settles the project folder at start-up,
// owns the serial port and the definitions in force, runs the operating
// modes and routes what the device sends to the widgets.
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
    void chooseProjectFolder();
    void restoreProjectFolder();

    // Selects the port (a name or a device path) and rate and connects, as
    // a click on Connect would; a rate of 0 keeps the current one.
    void connectTo(const QString &portName, int baudRate);
    // Loads a layout file without asking; false after its warning.
    bool loadLayoutFile(const QString &path);

    void setMode(Mode target);
    Mode mode() const { return m_mode; }

    // Deliver one raw value, mapped with the definitions in force. routeValue
    // uses the wall clock and does nothing during playback; routeValueAt
    // uses the given time in every mode.
    void routeValue(const QString &name, double raw);
    void routeValueAt(const QString &name, double raw, double tSec);
    void routeState(const QString &groupId, const QString &stateId, const QString &label);

    QString projectDir() const { return m_projectDir; }
    SignalDefinitions *activeDefinitions() const { return m_activeDefinitions; }
    DesignScene *designScene() const { return scene; }
    SerialManager *serial() const { return serialManager; }
    QMap<QString, double> latestValues() const { return lastValues; }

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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolBar *addStyledToolbar(const QString &title, const QString &objectName);
    void buildControlsToolbar();
    void buildSerialControls(QToolBar *toolbar);
    void buildExportToolbar();
    void buildIoToolbar();
    void buildCentralArea();

    void connectClicked();
    void onSerialError(const QString &message);
    // The button offers Connect again and the line-rate read-out clears.
    void onPortClosed();
    void updateLineRate();

    void onLineParsed(double timestamp, const QMap<QString, double> &values);
    void onStateParsed(double timestamp, const QString &groupId, const QString &stateId);
    void onErrorParsed(double timestamp, const QString &errorId);
    void onMessageParsed(double timestamp, const QString &text);
    void deliverValue(const QList<DashboardWidget *> &targets, const QString &name, double raw,
                      double tSec);

    void showModeStatus(Mode m);
    void updateStopAction();
    void endDesignMode();
    bool beginRecordMode();
    void beginPlayMode();
    void resetPlots();
    void useOwnClockOnTrendPlots();
    void repaintDashboardWidgets();

    void closeSoon();

    Mode m_mode = Idle;
    DesignScene *scene = nullptr;
    QGraphicsView *view = nullptr;
    QListWidget *paletteList = nullptr;
    std::unique_ptr<DashboardRouter> router;

    SerialManager *serialManager = nullptr;
    PortComboBox *portCombo = nullptr;
    QComboBox *baudCombo = nullptr;
    QToolButton *connectButton = nullptr;
    QLabel *lineRateLabel = nullptr; // permanent status read-out while a port is open
    QTimer *lineRateTimer = nullptr;
    qint64 lastLineCount = 0;

    QString playbackFile;
    ClickableLabel *fileLabel = nullptr;
    QLabel *timeLabel = nullptr;
    QSlider *positionSlider = nullptr;
    QDoubleSpinBox *speedBox = nullptr;
    QCheckBox *useRecordingDefinitionsBox = nullptr;
    QTimer *seekTimer = nullptr;

    QMap<QString, double> lastValues; // latest raw value of every signal seen
    QString m_projectDir;
    // Interprets incoming and replayed data: the project's definitions, or a
    // recording's own while one is replayed with them.
    SignalDefinitions *m_activeDefinitions = nullptr;
    std::unique_ptr<SignalDefinitions> recordingDefinitions;

    QStyle *toolbarStyle = nullptr;
    QToolBar *controlsToolbar = nullptr;
    QToolBar *exportToolbar = nullptr;
    QToolBar *ioToolbar = nullptr;
    QAction *designAction = nullptr;
    QAction *saveLayoutAction = nullptr;
    QAction *loadLayoutAction = nullptr;
    QAction *recordAction = nullptr;
    QAction *stopAction = nullptr;
    QAction *playAction = nullptr;
    QAction *signalsAction = nullptr;
    QAction *eventsAction = nullptr;
    QIcon stopIcon;
    QIcon pauseIcon;
};

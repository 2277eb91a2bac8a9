#include "polaxis.h"

#include "clickablelabel.h"
#include "dashboardrouter.h"
#include "framepacer.h"
#include "portcombobox.h"
#include "projectintrodialog.h"
#include "toolbarstyle.h"

#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "canvas/layoutcontroller.h"
#include "serial/serialmanager.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"
#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetfactory.h"
#include "widgets/plots/trendplotwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QResizeEvent>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcWindow, "polaxis.window", QtInfoMsg)

namespace {

const QString definitionsFileName = u"dashboard_signals.def"_s;
const QString titlePattern = u"Polaxis \u2014 %1"_s;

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

QWidget *spacer(int width)
{
    auto *w = new QWidget;
    w->setFixedWidth(width);
    return w;
}

double wallClockSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

Polaxis::Polaxis(QWidget *parent)
    : QMainWindow(parent)
{
    new FramePacer(this);
    toolbarStyle = QStyleFactory::create(u"Fusion"_s);
    if (toolbarStyle)
        toolbarStyle->setParent(this);

    controlsToolbar = addStyledToolbar(u"Controls"_s, u"tb_controls"_s);
    addToolBarBreak();
    exportToolbar = addStyledToolbar(u"Export"_s, u"tb_export"_s);
    addToolBarBreak();
    ioToolbar = addStyledToolbar(u"I/O"_s, u"tb_io"_s);
    for (QToolBar *toolbar : {controlsToolbar, exportToolbar, ioToolbar})
        styleToolbar(toolbar, 24, 9, 10);

    buildControlsToolbar();
    buildExportToolbar();
    buildIoToolbar();
    buildCentralArea();

    setMode(Idle);
    paletteList->setEnabled(false);
    m_activeDefinitions = projectDefinitions();
}

Polaxis::~Polaxis()
{
    // The toolbars use the style object, which as an earlier child of the
    // window would otherwise be destroyed before them.
    delete ioToolbar;
    delete exportToolbar;
    delete controlsToolbar;
}

QToolBar *Polaxis::addStyledToolbar(const QString &title, const QString &objectName)
{
    auto *toolbar = new QToolBar(title, this);
    toolbar->setObjectName(objectName);
    toolbar->setAllowedAreas(Qt::TopToolBarArea);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(32, 32));
    if (toolbarStyle)
        toolbar->setStyle(toolbarStyle);
    QPalette palette = toolbar->palette();
    palette.setColor(QPalette::All, QPalette::Window, QColor(u"#eeeeee"_s));
    toolbar->setPalette(palette);
    toolbar->setAutoFillBackground(true);
    addToolBar(Qt::TopToolBarArea, toolbar);
    return toolbar;
}

void Polaxis::buildControlsToolbar()
{
    QToolBar *tb = controlsToolbar;
    tb->addWidget(spacer(10));
    designAction =
        tb->addAction(QIcon(u":/icons/design.png"_s), u"Design"_s, this, &Polaxis::designButton);
    saveLayoutAction =
        tb->addAction(QIcon(u":/icons/save.png"_s), u"Save Layout"_s, this, &Polaxis::saveButton);
    loadLayoutAction =
        tb->addAction(QIcon(u":/icons/load.png"_s), u"Load Layout"_s, this, &Polaxis::loadButton);
    tb->addSeparator();

    buildSerialControls(tb);

    tb->addSeparator();
    auto *stretch = new QWidget;
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tb->addWidget(stretch);
    tb->addWidget(spacer(10));
}

void Polaxis::buildSerialControls(QToolBar *tb)
{
    serialManager = new SerialManager(this);

    tb->addWidget(new QLabel(u" Port: "_s));
    portCombo = new PortComboBox;
    portCombo->setMinimumWidth(140);
    tb->addWidget(portCombo);

    tb->addWidget(new QLabel(u" Baud: "_s));
    baudCombo = new QComboBox;
    for (int rate : {115200, 57600, 38400, 19200, 9600})
        baudCombo->addItem(QString::number(rate), rate);
    baudCombo->setEditable(true);
    baudCombo->setInsertPolicy(QComboBox::NoInsert);
    baudCombo->setCurrentText(u"115200"_s);
    tb->addWidget(baudCombo);

    connectButton = new QToolButton;
    connectButton->setText(u"Connect"_s);
    connectButton->setIcon(QIcon(u":/icons/connect.png"_s));
    connectButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connectButton->setAutoRaise(true);
    connectButton->setFocusPolicy(Qt::NoFocus);
    connectButton->setIconSize(tb->iconSize());
    tb->addWidget(connectButton);
    connect(connectButton, &QToolButton::clicked, this, &Polaxis::connectClicked);

    connect(serialManager, &SerialManager::portsChanged, portCombo, &PortComboBox::setPorts);
    connect(portCombo, &PortComboBox::aboutToShowPopup, serialManager,
            &SerialManager::refreshPorts);
    connect(serialManager, &SerialManager::lineParsed, this, &Polaxis::onLineParsed);
    connect(serialManager, &SerialManager::stateParsed, this, &Polaxis::onStateParsed);
    connect(serialManager, &SerialManager::errorParsed, this, &Polaxis::onErrorParsed);
    connect(serialManager, &SerialManager::unrecognizedParsed, this, &Polaxis::onMessageParsed);
    connect(serialManager, &SerialManager::errorOccurred, this, &Polaxis::onSerialError);
    connect(serialManager, &SerialManager::portClosed, this, &Polaxis::onPortClosed);
    serialManager->refreshPorts();

    lineRateLabel = new QLabel;
    lineRateLabel->setObjectName(u"lineRateLabel"_s);
    statusBar()->addPermanentWidget(lineRateLabel);
    lineRateTimer = new QTimer(this);
    lineRateTimer->setInterval(1000);
    connect(lineRateTimer, &QTimer::timeout, this, &Polaxis::updateLineRate);
}

void Polaxis::buildExportToolbar()
{
    QToolBar *tb = exportToolbar;
    tb->addWidget(spacer(10));
    // Recording and playback are not wired yet: their actions are in place
    // and do nothing.
    recordAction = tb->addAction(QIcon(u":/icons/record.png"_s), u"Record"_s);
    stopIcon = QIcon(u":/icons/stop.png"_s);
    pauseIcon = QIcon(u":/icons/pause.png"_s);
    stopAction = tb->addAction(stopIcon, u"Stop"_s, this, &Polaxis::stopButton);
    playAction = tb->addAction(QIcon(u":/icons/play.png"_s), u"Play"_s, this, &Polaxis::playButton);
    tb->addWidget(new QLabel(u"Speed:"_s));
    speedBox = new QDoubleSpinBox;
    speedBox->setRange(0.01, 100);
    speedBox->setSingleStep(0.1);
    speedBox->setDecimals(2);
    speedBox->setValue(1);
    tb->addWidget(speedBox);
    tb->addSeparator();

    auto *exports = new QWidget;
    auto *row = new QHBoxLayout(exports);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    exports->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    const QIcon exportIcon(u":/icons/export.png"_s);
    signalsAction = new QAction(exportIcon, u"Signals"_s, this);
    eventsAction = new QAction(exportIcon, u"Events"_s, this);
    for (QAction *action : {signalsAction, eventsAction}) {
        auto *button = new QToolButton(exports);
        button->setDefaultAction(action);
        button->setIconSize(tb->iconSize());
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(button);
    }
    tb->addWidget(exports);
    tb->addSeparator();

    useRecordingDefinitionsBox = new QCheckBox(u"Use recording\u2019s definitions"_s);
    useRecordingDefinitionsBox->setToolTip(
        u"If checked, playback uses the signal definitions saved with the recording (if available)."_s);
    tb->addWidget(useRecordingDefinitionsBox);
}

void Polaxis::buildIoToolbar()
{
    QToolBar *tb = ioToolbar;
    tb->addWidget(spacer(20));
    fileLabel = new ClickableLabel(u"No file selected"_s);
    fileLabel->setCursor(Qt::PointingHandCursor);
    tb->addWidget(fileLabel);
    tb->addWidget(spacer(20));
    positionSlider = new QSlider(Qt::Horizontal);
    positionSlider->setRange(0, 1000);
    positionSlider->setMinimumWidth(300);
    positionSlider->setMaximumWidth(500);
    tb->addWidget(positionSlider);
    tb->addWidget(spacer(20));
    timeLabel = new QLabel(u"0.0"_s);
    tb->addWidget(timeLabel);
    seekTimer = new QTimer(this);
    seekTimer->setSingleShot(true);
}

void Polaxis::buildCentralArea()
{
    auto *central = new QWidget;
    auto *row = new QHBoxLayout(central);
    paletteList = new QListWidget;
    paletteList->setFixedWidth(160);
    paletteList->setIconSize(QSize(32, 32));
    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    factory.registerBuiltInTypes();
    const QStringList types = factory.typeNames();
    for (const QString &type : types)
        paletteList->addItem(new QListWidgetItem(factory.iconFor(type), type));
    row->addWidget(paletteList);

    auto *column = new QVBoxLayout;
    scene = new DesignScene(this);
    view = new QGraphicsView(scene);
    view->setRenderHint(QPainter::Antialiasing);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(view);
    row->addLayout(column);
    setCentralWidget(central);
    scene->setSceneRect(0, 0, view->viewport()->width(), view->viewport()->height());
    router = std::make_unique<DashboardRouter>(scene);

    connect(paletteList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { scene->addWidgetFromPalette(item->text()); });
}

void Polaxis::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (view && scene)
        scene->setSceneRect(0, 0, view->viewport()->width(), view->viewport()->height());
}

// ---- project -----------------------------------------------------------------

bool Polaxis::hasDefinitionsFile(const QString &dir)
{
    if (dir.isEmpty())
        return false;
    return QFileInfo::exists(QDir(dir).filePath(definitionsFileName));
}

bool Polaxis::applyProjectFolder(const QString &dir)
{
    if (!hasDefinitionsFile(dir))
        return false;
    m_projectDir = QDir(dir).absolutePath();
    QSettings(u"YourCompany"_s, u"Polaxis"_s).setValue(u"projectDir"_s, m_projectDir);
    createProjectSubfolders();
    if (!loadSignalDefinitions(QDir(m_projectDir).filePath(definitionsFileName)))
        return false;
    statusBar()->showMessage(u"Project: %1"_s.arg(m_projectDir), 3000);
    setWindowTitle(titlePattern.arg(m_projectDir));
    return true;
}

bool Polaxis::loadSignalDefinitions(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        QMessageBox::warning(this, u"Signals Definition"_s,
                             u"Cannot find signals file:\n%1"_s.arg(path));
        return false;
    }
    auto definitions = std::make_unique<SignalDefinitions>(path);
    if (!definitions->parse()) {
        QMessageBox::warning(this, u"Signals Definition"_s, u"Failed to load:\n%1"_s.arg(path));
        return false;
    }
    SignalDefinitions *previous = m_activeDefinitions;
    m_activeDefinitions = definitions.get();
    // Installing destroys the previous project definitions; recording
    // definitions that were active are dropped with them.
    installProjectDefinitions(std::move(definitions));
    if (previous && previous == recordingDefinitions.get())
        recordingDefinitions.reset();

    repaintDashboardWidgets();
    const QString absolutePath = info.absoluteFilePath();
    setWindowTitle(titlePattern.arg(absolutePath));
    emit signalsDefChanged(absolutePath);
    return true;
}

void Polaxis::createProjectSubfolders()
{
    // An empty projectDir is the working directory, as QDir treats it.
    QDir dir(m_projectDir);
    for (const QString &name : {u"recordings"_s, u"layouts"_s, u"exports"_s})
        dir.mkpath(name);
}

void Polaxis::chooseProjectFolder()
{
    // Loops until the user picks a folder with a definitions file or cancels.
    for (;;) {
        ProjectIntroDialog intro(this);
        if (intro.exec() != QDialog::Accepted) {
            closeSoon();
            return;
        }
        const QString start =
            !m_projectDir.isEmpty()
                ? m_projectDir
                : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString chosen = QFileDialog::getExistingDirectory(
            this, u"Select Project Folder (contains dashboard_signals.def)"_s, start,
            QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty()) {
            closeSoon();
            return;
        }
        if (!hasDefinitionsFile(chosen)) {
            QMessageBox::warning(this, u"Invalid Project"_s,
                                 u"Selected folder does not contain dashboard_signals.def"_s);
            continue;
        }
        if (applyProjectFolder(chosen))
            QSettings(u"Zentrova"_s, u"Polaxis"_s).setValue(u"projectDir"_s, chosen);
        return;
    }
}

void Polaxis::restoreProjectFolder()
{
    QSettings(u"Zentrova"_s, u"Polaxis"_s).remove(u"projectDir"_s);
    chooseProjectFolder();
}

void Polaxis::closeSoon()
{
    QTimer::singleShot(0, this, &QWidget::close);
}

void Polaxis::repaintDashboardWidgets()
{
    if (scene)
        scene->forEachWidget<DashboardWidget>([](DashboardWidget *widget) { widget->update(); });
}

// ---- serial port --------------------------------------------------------------

void Polaxis::connectTo(const QString &portName, int baudRate)
{
    portCombo->setCurrentText(portName);
    if (baudRate > 0)
        baudCombo->setCurrentText(QString::number(baudRate));
    if (serialManager->isOpen())
        serialManager->close();
    connectClicked();
}

void Polaxis::connectClicked()
{
    qCDebug(lcWindow) << "Connect clicked";
    if (serialManager->isOpen()) {
        serialManager->close();
        onPortClosed();
        return;
    }
    SerialSettings settings;
    settings.portName = portCombo->currentText();
    // A typed rate is taken as written when it is a positive whole number.
    bool ok = false;
    const int typed = baudCombo->currentText().trimmed().toInt(&ok);
    settings.baudRate = ok && typed > 0 ? typed : baudCombo->currentData().toInt();
    qCDebug(lcWindow) << settings.portName;
    qCDebug(lcWindow) << settings.baudRate;
    if (serialManager->open(settings)) {
        connectButton->setText(u"Disconnect"_s);
        lastLineCount = serialManager->linesReceived();
        lineRateLabel->setText(u"0 lines/s"_s);
        lineRateTimer->start();
    } else {
        qCDebug(lcWindow) << "Not open";
    }
}

void Polaxis::onSerialError(const QString &message)
{
    statusBar()->showMessage(u"Serial: %1"_s.arg(message), 5000);
}

void Polaxis::onPortClosed()
{
    connectButton->setText(u"Connect"_s);
    lineRateTimer->stop();
    lineRateLabel->clear();
}

void Polaxis::updateLineRate()
{
    const qint64 lines = serialManager->linesReceived();
    QString text = u"%1 lines/s"_s.arg(lines - lastLineCount);
    lastLineCount = lines;
    if (const qint64 dropped = serialManager->droppedBytes())
        text += u", %1 bytes dropped"_s.arg(dropped);
    lineRateLabel->setText(text);
}

// ---- live routing -------------------------------------------------------------

void Polaxis::onLineParsed(double timestamp, const QMap<QString, double> &values)
{
    Q_UNUSED(timestamp);
    if (m_mode == Play || m_mode == Pause)
        return;
    const QList<DashboardWidget *> targets = router->valueTargets();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        lastValues.insert(it.key(), it.value());
        deliverValue(targets, it.key(), it.value(), wallClockSeconds());
    }
}

void Polaxis::onStateParsed(double timestamp, const QString &groupId, const QString &stateId)
{
    Q_UNUSED(timestamp);
    QString label = stateId;
    if (m_activeDefinitions) {
        if (const auto info = m_activeDefinitions->stateInfo(groupId, stateId))
            label = info->label;
    }
    routeState(groupId, stateId, label);
}

void Polaxis::onErrorParsed(double timestamp, const QString &errorId)
{
    QString text = errorId;
    if (m_activeDefinitions) {
        const auto info = m_activeDefinitions->errorInfo(errorId);
        if (info && !info->text.isEmpty())
            text = info->text;
    }
    router->deliverError(timestamp, errorId, text);
}

void Polaxis::onMessageParsed(double timestamp, const QString &text)
{
    router->deliverMessage(timestamp, text);
}

void Polaxis::routeValue(const QString &name, double raw)
{
    if (!scene || m_mode == Play || m_mode == Pause)
        return;
    deliverValue(router->valueTargets(), name, raw, wallClockSeconds());
}

void Polaxis::routeValueAt(const QString &name, double raw, double tSec)
{
    if (!scene)
        return;
    deliverValue(router->valueTargets(), name, raw, tSec);
}

void Polaxis::deliverValue(const QList<DashboardWidget *> &targets, const QString &name, double raw,
                           double tSec)
{
    const SignalDefinitions *defs =
        m_activeDefinitions ? m_activeDefinitions : projectDefinitions();
    const double value = defs ? defs->toPhysical(name, raw) : raw;
    DashboardRouter::deliverValue(targets, name, value, tSec);
}

void Polaxis::routeState(const QString &groupId, const QString &stateId, const QString &label)
{
    QString shown = label;
    if (shown.isEmpty() && m_activeDefinitions) {
        if (const auto info = m_activeDefinitions->stateInfo(groupId, stateId))
            shown = info->label;
    }
    router->deliverState(groupId, stateId, shown);
}

// ---- modes ----------------------------------------------------------------------

void Polaxis::designButton()
{
    setMode(m_mode == Design ? Idle : Design);
}

void Polaxis::recordButton()
{
    setMode(Record);
}

void Polaxis::stopButton()
{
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
        return;
    }
    switch (m_mode) {
    case Design:
        endDesignMode();
        break;
    case Record:
        qCDebug(lcWindow) << "Record mode ended";
        break;
    case Play:
        qCDebug(lcWindow) << "Play mode ended";
        break;
    case Pause:
    case Idle:
        break;
    }
    switch (target) {
    case Design:
        qCDebug(lcWindow) << "Design mode started";
        paletteList->setEnabled(true);
        scene->applyDesignMode(true);
        recordingDefinitions.reset();
        m_activeDefinitions = projectDefinitions();
        m_mode = Design;
        break;
    case Record:
        if (beginRecordMode())
            m_mode = Record;
        break;
    case Play:
        beginPlayMode();
        m_mode = Play;
        break;
    case Idle:
        qCDebug(lcWindow) << "Idle mode started";
        resetPlots();
        useOwnClockOnTrendPlots();
        m_mode = Idle;
        break;
    case Pause:
        m_mode = Pause;
        break;
    }
    showModeStatus(m_mode);
    updateStopAction();
}

void Polaxis::showModeStatus(Mode m)
{
    statusBar()->showMessage(modeText(m));
}

void Polaxis::updateStopAction()
{
    if (m_mode == Play) {
        stopAction->setIcon(pauseIcon);
        stopAction->setText(u"Pause"_s);
        stopAction->setToolTip(u"Pause playback"_s);
    } else {
        stopAction->setIcon(stopIcon);
        stopAction->setText(u"Stop"_s);
        stopAction->setToolTip(u"Stop"_s);
    }
    playAction->setEnabled(m_mode != Play);
}

void Polaxis::endDesignMode()
{
    qCDebug(lcWindow) << "Design mode ended";
    paletteList->setEnabled(false);
    scene->applyDesignMode(false);
    useOwnClockOnTrendPlots();
}

bool Polaxis::beginRecordMode()
{
    // Recording to a file is not available yet, so Record mode never starts.
    return false;
}

void Polaxis::beginPlayMode()
{
    if (playbackFile.isEmpty())
        QMessageBox::warning(this, u"No File"_s, u"No playback file selected."_s);
}

void Polaxis::resetPlots()
{
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        if (item->parentItem())
            continue;
        if (item->type() != DashboardItem::Type) {
            qCWarning(lcWindow) << "No DashboardItem";
            continue;
        }
        if (auto *plot = qobject_cast<TrendPlotWidget *>(
                static_cast<DashboardItem *>(item)->dashboardWidget()))
            plot->clearData();
    }
}

void Polaxis::useOwnClockOnTrendPlots()
{
    scene->forEachWidget<TrendPlotWidget>(
        [](TrendPlotWidget *plot) { plot->setExternalClock(false); });
}

// ---- layouts and exports --------------------------------------------------------

void Polaxis::saveLayout()
{
    LayoutController::saveLayout(this, scene, m_projectDir);
}

void Polaxis::loadLayout()
{
    LayoutController::loadLayout(this, scene, m_projectDir);
}

bool Polaxis::loadLayoutFile(const QString &path)
{
    return LayoutController::loadLayoutFile(this, scene, path);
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

void Polaxis::exportButton() {}

void Polaxis::exportEventsButton() {}

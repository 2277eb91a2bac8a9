#include "polaxis.h"

#include "connectioncontrols.h"
#include "dashboardrouter.h"
#include "framepacer.h"
#include "layoutcontroller.h"
#include "maintoolbars.h"
#include "playbackcontrols.h"
#include "projectsession.h"
#include "windowlog.h"

#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "serial/serialmanager.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"
#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetfactory.h"
#include "widgets/plots/trendplotwidget.h"

#include <QAction>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcWindow, "polaxis.window", QtInfoMsg)

namespace {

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
{
    new FramePacer(this);
    m_serial = new SerialManager(this);
    m_project = new ProjectSession(this, statusBar());
    m_connection = new ConnectionControls(m_serial, statusBar(), this);
    m_playback = new PlaybackControls(this);
    m_toolbars = new MainToolbars(this, m_connection, m_playback);
    buildCentralArea();
    connectActions();
    connectSerial();

    setMode(Idle);
    m_paletteList->setEnabled(false);
    setActiveDefinitions(projectDefinitions());
}

Polaxis::~Polaxis() = default;

void Polaxis::buildCentralArea()
{
    auto *central = new QWidget;
    auto *row = new QHBoxLayout(central);
    m_paletteList = new QListWidget;
    m_paletteList->setFixedWidth(160);
    m_paletteList->setIconSize(QSize(32, 32));
    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    factory.registerBuiltInTypes();
    const QStringList types = factory.typeNames();
    for (const QString &type : types)
        m_paletteList->addItem(new QListWidgetItem(factory.iconFor(type), type));
    row->addWidget(m_paletteList);

    auto *column = new QVBoxLayout;
    m_scene = new DesignScene(this);
    m_view = new QGraphicsView(m_scene);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_view);
    row->addLayout(column);
    setCentralWidget(central);
    m_scene->setSceneRect(0, 0, m_view->viewport()->width(), m_view->viewport()->height());
    m_router = std::make_unique<DashboardRouter>(m_scene);
    m_layouts = std::make_unique<LayoutController>(this, m_scene);

    connect(m_paletteList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { m_scene->addWidgetFromPalette(item->text()); });
}

void Polaxis::connectActions()
{
    connect(m_toolbars->designAction, &QAction::triggered, this, &Polaxis::designButton);
    connect(m_toolbars->saveLayoutAction, &QAction::triggered, this, &Polaxis::saveButton);
    connect(m_toolbars->loadLayoutAction, &QAction::triggered, this, &Polaxis::loadButton);
    // Recording, playback and the exports are not wired yet: Record and the
    // two export actions do nothing.
    connect(m_toolbars->stopAction, &QAction::triggered, this, &Polaxis::stopButton);
    connect(m_toolbars->playAction, &QAction::triggered, this, &Polaxis::playButton);

    connect(m_project, &ProjectSession::definitionsLoaded, this, &Polaxis::onDefinitionsLoaded);
    connect(m_project, &ProjectSession::closeRequested, this,
            [this] { QTimer::singleShot(0, this, &QWidget::close); });
}

void Polaxis::connectSerial()
{
    connect(m_serial, &SerialManager::lineParsed, this, &Polaxis::onLineParsed);
    connect(m_serial, &SerialManager::stateParsed, this, &Polaxis::onStateParsed);
    connect(m_serial, &SerialManager::errorParsed, this, &Polaxis::onErrorParsed);
    connect(m_serial, &SerialManager::unrecognizedParsed, this, &Polaxis::onMessageParsed);
}

void Polaxis::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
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

void Polaxis::chooseProjectFolder()
{
    m_project->chooseProjectFolder();
}

void Polaxis::restoreProjectFolder()
{
    m_project->restoreProjectFolder();
}

QString Polaxis::projectDir() const
{
    return m_project->projectDir();
}

void Polaxis::onDefinitionsLoaded(SignalDefinitions *definitions, const QString &absolutePath)
{
    // The previous project definitions are gone; recording definitions that
    // were active give way to the new project's.
    m_recordingDefinitions.reset();
    setActiveDefinitions(definitions);
    repaintDashboardWidgets();
    emit signalsDefChanged(absolutePath);
}

void Polaxis::setActiveDefinitions(SignalDefinitions *definitions)
{
    m_activeDefinitions = definitions;
    m_router->setActiveDefinitions(definitions);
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

void Polaxis::onLineParsed(double timestamp, const QMap<QString, double> &values)
{
    Q_UNUSED(timestamp);
    if (isReplaying())
        return;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        m_lastValues.insert(it.key(), it.value());
    m_router->routeValues(values);
}

void Polaxis::onStateParsed(double timestamp, const QString &groupId, const QString &stateId)
{
    Q_UNUSED(timestamp);
    routeState(groupId, stateId, m_router->stateLabel(groupId, stateId));
}

void Polaxis::onErrorParsed(double timestamp, const QString &errorId)
{
    m_router->routeError(timestamp, errorId);
}

void Polaxis::onMessageParsed(double timestamp, const QString &text)
{
    m_router->routeMessage(timestamp, text);
}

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
        m_paletteList->setEnabled(true);
        m_scene->applyDesignMode(true);
        m_recordingDefinitions.reset();
        setActiveDefinitions(projectDefinitions());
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
    m_toolbars->updateStopAction(m_mode == Play);
}

void Polaxis::endDesignMode()
{
    qCDebug(lcWindow) << "Design mode ended";
    m_paletteList->setEnabled(false);
    m_scene->applyDesignMode(false);
    useOwnClockOnTrendPlots();
}

bool Polaxis::beginRecordMode()
{
    // Recording to a file is not available yet, so Record mode never starts.
    return false;
}

void Polaxis::beginPlayMode()
{
    if (m_playback->playbackFile().isEmpty())
        QMessageBox::warning(this, u"No File"_s, u"No playback file selected."_s);
}

void Polaxis::resetPlots()
{
    const QList<DashboardItem *> items = m_scene->dashboardItems();
    for (DashboardItem *item : items) {
        if (auto *plot = qobject_cast<TrendPlotWidget *>(item->dashboardWidget()))
            plot->clearData();
    }
}

void Polaxis::useOwnClockOnTrendPlots()
{
    m_scene->forEachWidget<TrendPlotWidget>(
        [](TrendPlotWidget *plot) { plot->setExternalClock(false); });
}

// ---- layouts and exports --------------------------------------------------------

void Polaxis::saveLayout()
{
    m_layouts->saveLayout(projectDir());
}

void Polaxis::loadLayout()
{
    m_layouts->loadLayout(projectDir());
}

bool Polaxis::loadLayoutFile(const QString &path)
{
    return m_layouts->loadLayoutFile(path);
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

#include "maintoolbars.h"

#include "connectioncontrols.h"
#include "playbackcontrols.h"
#include "toolbarstyle.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// Builds a tip such as "Save Layout (Ctrl+S)", with several shortcuts separated by commas. The tip
// is a snapshot: a shortcut or text changed later does not reach it.
void nameShortcutsInToolTip(QAction *action)
{
    QStringList keys;
    const QList<QKeySequence> shortcuts = action->shortcuts();
    for (const QKeySequence &key : shortcuts)
        keys.append(key.toString(QKeySequence::NativeText));
    action->setToolTip(u"%1 (%2)"_s.arg(action->text(), keys.join(u", "_s)));
}
} // namespace

MainToolbars::MainToolbars(QMainWindow *window, ConnectionControls *connection,
                           PlaybackControls *playback)
    : QObject(window)
    , m_window(window)
    , m_stopIcon(u":/icons/stop.png"_s)
    , m_pauseIcon(u":/icons/pause.png"_s)
{
    // create() returns null when the style is not available, and the toolbars then keep the style
    // they have. setStyle() takes no ownership, so the style gets this object as its parent.
    m_style = QStyleFactory::create(u"Fusion"_s);
    if (m_style)
        m_style->setParent(this);

    m_controls = addStyledToolbar(u"Controls"_s, u"tb_controls"_s);
    // The break starts a new row; without it the next toolbar would be placed beside this one.
    window->addToolBarBreak();
    m_export = addStyledToolbar(u"Export"_s, u"tb_export"_s);
    window->addToolBarBreak();
    m_io = addStyledToolbar(u"I/O"_s, u"tb_io"_s);
    for (QToolBar *toolbar : {m_controls, m_export, m_io})
        styleToolbar(toolbar, 24, 9, 10);

    fillControls(connection);
    fillExport(playback);
    playback->addPositionTo(m_io);
}

// The toolbars are children of the window. Deleting them here also takes them off its list of
// children, so the window does not delete them a second time.
MainToolbars::~MainToolbars()
{
    // The toolbars use the style object, which is destroyed with this.
    delete m_io;
    delete m_export;
    delete m_controls;
}

QToolBar *MainToolbars::addStyledToolbar(const QString &title, const QString &objectName)
{
    auto *toolbar = new QToolBar(title, m_window);
    // saveState() and restoreState() find toolbars by object name, and
    // layout files carry that state.
    toolbar->setObjectName(objectName);
    toolbar->setAllowedAreas(Qt::TopToolBarArea);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(32, 32));
    if (m_style)
        toolbar->setStyle(m_style);
    QPalette palette = toolbar->palette();
    palette.setColor(QPalette::All, QPalette::Window, QColor(u"#eeeeee"_s));
    toolbar->setPalette(palette);
    toolbar->setAutoFillBackground(true);
    m_window->addToolBar(Qt::TopToolBarArea, toolbar);
    return toolbar;
}

void MainToolbars::fillControls(ConnectionControls *connection)
{
    QToolBar *tb = m_controls;
    tb->addWidget(toolbarSpacer(10));
    designAction = tb->addAction(QIcon(u":/icons/design.png"_s), u"Design"_s);
    saveLayoutAction = tb->addAction(QIcon(u":/icons/save.png"_s), u"Save Layout"_s);
    loadLayoutAction = tb->addAction(QIcon(u":/icons/load.png"_s), u"Load Layout"_s);
    designAction->setCheckable(true);
    loadLayoutAction->setShortcut(QKeySequence::Open);
    nameShortcutsInToolTip(loadLayoutAction);
    // The button always asks, as Ctrl+Shift+S does; Ctrl+S asks only while
    // the dashboard has no file (both keys are the window's).
    saveLayoutAction->setToolTip(
        u"Save Layout As\u2026 (Ctrl+Shift+S); Ctrl+S saves to the current file"_s);
    m_afterLayouts = tb->addSeparator();

    connection->addTo(tb);

    tb->addSeparator();
    auto *stretch = new QWidget;
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tb->addWidget(stretch);
    tb->addWidget(toolbarSpacer(10));
}

void MainToolbars::fillExport(PlaybackControls *playback)
{
    QToolBar *tb = m_export;
    tb->addWidget(toolbarSpacer(10));
    recordAction = tb->addAction(QIcon(u":/icons/record.png"_s), u"Record"_s);
    stopAction = tb->addAction(m_stopIcon, u"Stop"_s);
    playAction = tb->addAction(QIcon(u":/icons/play.png"_s), u"Play"_s);
    recordAction->setCheckable(true);
    playAction->setCheckable(true);
    freezeAction = tb->addAction(u"Freeze"_s);
    freezeAction->setCheckable(true);
    freezeAction->setToolTip(
        u"Freeze the plots' views; data keeps arriving and recording goes on (Space on the "
        "canvas)"_s);
    playback->addSpeedTo(tb);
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
    addPictureButton(tb);
    tb->addSeparator();
    playback->addDefinitionsBoxTo(tb);
}

void MainToolbars::addPictureButton(QToolBar *toolbar)
{
    savePictureAction = new QAction(u"Save Picture"_s, this);
    savePictureAction->setToolTip(
        u"Save the dashboard as a picture in the project's exports folder"_s);
    auto *formats = new QMenu(toolbar);
    auto *group = new QActionGroup(formats);
    QAction *png = formats->addAction(u"PNG"_s);
    svgPictureAction = formats->addAction(u"SVG"_s);
    for (QAction *format : {png, svgPictureAction}) {
        format->setCheckable(true);
        group->addAction(format);
    }
    png->setChecked(true);
    auto *button = new QToolButton(toolbar);
    button->setDefaultAction(savePictureAction);
    button->setMenu(formats);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setAutoRaise(true);
    toolbar->addWidget(button);
}

// Needs the separator made by fillControls(), in front of which the actions are inserted in the
// order given.
void MainToolbars::addEditActions(const QList<QAction *> &actions)
{
    for (QAction *action : actions)
        nameShortcutsInToolTip(action);
    m_controls->insertActions(m_afterLayouts, actions);
    m_controls->insertSeparator(m_afterLayouts);
}

// One action serves as both Stop and Pause, so its connection stays as it is and the window
// decides from its mode what a press does.
void MainToolbars::updateStopAction(bool playing)
{
    if (playing) {
        stopAction->setIcon(m_pauseIcon);
        stopAction->setText(u"Pause"_s);
        stopAction->setToolTip(u"Pause playback"_s);
    } else {
        stopAction->setIcon(m_stopIcon);
        stopAction->setText(u"Stop"_s);
        stopAction->setToolTip(u"Stop"_s);
    }
    playAction->setEnabled(!playing);
}

// setChecked() does not emit triggered(), the signal the window connects, so showing a mode here
// does not request one.
void MainToolbars::showMode(bool design, bool record, bool play)
{
    designAction->setChecked(design);
    recordAction->setChecked(record);
    playAction->setChecked(play);
}

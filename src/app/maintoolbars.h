#pragma once

#include <QIcon>
#include <QObject>

class ConnectionControls;
class PlaybackControls;
class QAction;
class QMainWindow;
class QStyle;
class QToolBar;

// The window's three toolbar rows, "Controls", "Export" and "I/O", drawn in
// the Fusion style, with the window's actions and the controls of the
// serial connection and of playback placed on them. The window connects
// the actions.
class MainToolbars : public QObject
{
    Q_OBJECT

public:
    MainToolbars(QMainWindow *window, ConnectionControls *connection, PlaybackControls *playback);
    ~MainToolbars() override;

    QAction *designAction = nullptr;
    QAction *saveLayoutAction = nullptr;
    QAction *loadLayoutAction = nullptr;
    QAction *recordAction = nullptr;
    QAction *stopAction = nullptr;
    QAction *playAction = nullptr;
    QAction *signalsAction = nullptr;
    QAction *eventsAction = nullptr;
    // Checkable: the plots' views stand still while checked.
    QAction *freezeAction = nullptr;
    // Writes the dashboard as a picture in the format checked in its menu.
    QAction *savePictureAction = nullptr;
    QAction *svgPictureAction = nullptr; // checked: SVG, else PNG

    // The canvas's editing actions, after Load Layout, each tool tip naming
    // the shortcuts.
    void addEditActions(const QList<QAction *> &actions);
    // Stop reads Pause while playing; Play is disabled then.
    void updateStopAction(bool playing);
    // Design, Record and Play look pressed while their mode is on.
    void showMode(bool design, bool record, bool play);

private:
    QToolBar *addStyledToolbar(const QString &title, const QString &objectName);
    void fillControls(ConnectionControls *connection);
    void fillExport(PlaybackControls *playback);
    // "Save Picture", with its menu of formats.
    void addPictureButton(QToolBar *toolbar);

    QMainWindow *m_window;
    QStyle *m_style = nullptr;
    QAction *m_afterLayouts = nullptr; // the separator behind Load Layout
    QToolBar *m_controls = nullptr;
    QToolBar *m_export = nullptr;
    QToolBar *m_io = nullptr;
    QIcon m_stopIcon;
    QIcon m_pauseIcon;
};

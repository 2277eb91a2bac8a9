#pragma once

#include <QObject>
#include <QString>

class QStatusBar;
class QWidget;

// The project folder of a session: settles it from the options or through
// the welcome dialog and the folder chooser, creates its sub-folders and
// loads its dashboard_signals.def as the project's definitions.
class ProjectSession : public QObject
{
    Q_OBJECT

public:
    ProjectSession(QWidget *window, QStatusBar *statusBar);

    // Whether dir holds a dashboard_signals.def; false for an empty path.
    static bool hasDefinitionsFile(const QString &dir);

    QString projectDir() const { return m_projectDir; }

    bool applyProjectFolder(const QString &dir);
    bool loadSignalDefinitions(const QString &path);
    void createProjectSubfolders();
    // Both return false when the user cancelled the choice, which closes
    // the window.
    bool chooseProjectFolder();
    bool restoreProjectFolder();

signals:
    // New project definitions are installed; the previous ones are gone.
    void definitionsLoaded(const QString &absolutePath);
    // What the window's title names the project by: its folder, or the
    // definitions file loaded last.
    void titleSubjectChanged(const QString &path);
    // The user cancelled the project choice: the window closes.
    void closeRequested();

private:
    // Asks for an empty or new folder and makes the template project in
    // it; the folder, or empty after a cancel or a warning.
    QString createNewProject();

    QWidget *m_window;
    QStatusBar *m_statusBar;
    QString m_projectDir;
};

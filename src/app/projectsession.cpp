#include "projectsession.h"

#include "projectintrodialog.h"

#include "signals/projectdefinitions.h"
#include "signals/projecttemplate.h"
#include "signals/signaldefinitions.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The project folder is written under the key "projectDir" to two per-user
// settings stores, as the dashboard has always written it, for whatever
// reads them outside the dashboard; the dashboard itself never reopens a
// folder from either:
// - appliedOrganisation: every folder applied, before its definitions load;
// - chosenOrganisation: a folder picked in the chooser, once applied; it is
//   cleared when the dashboard starts without options, so it only ever names
//   a folder chosen in the running session.
const QString appliedOrganisation = u"YourCompany"_s;
const QString chosenOrganisation = u"Zentrova"_s;
const QString applicationName = u"Polaxis"_s;
const QString projectDirKey = u"projectDir"_s;

} // namespace

ProjectSession::ProjectSession(QWidget *window, QStatusBar *statusBar)
    : QObject(window)
    , m_window(window)
    , m_statusBar(statusBar)
{}

bool ProjectSession::hasDefinitionsFile(const QString &dir)
{
    if (dir.isEmpty())
        return false;
    return QFileInfo::exists(QDir(dir).filePath(ProjectTemplate::definitionsFileName()));
}

bool ProjectSession::applyProjectFolder(const QString &dir)
{
    if (!hasDefinitionsFile(dir))
        return false;
    m_projectDir = QDir(dir).absolutePath();
    // Widgets keep files they show (pictures) relative to it.
    setProjectFolder(m_projectDir);
    QSettings(appliedOrganisation, applicationName).setValue(projectDirKey, m_projectDir);
    createProjectSubfolders();
    if (!loadSignalDefinitions(QDir(m_projectDir).filePath(ProjectTemplate::definitionsFileName())))
        return false;
    m_statusBar->showMessage(u"Project: %1"_s.arg(m_projectDir), 3000);
    emit titleSubjectChanged(m_projectDir);
    return true;
}

bool ProjectSession::loadSignalDefinitions(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        QMessageBox::warning(m_window, u"Signals Definition"_s,
                             u"Cannot find signals file:\n%1"_s.arg(path));
        return false;
    }
    auto definitions = std::make_unique<SignalDefinitions>(path);
    if (!definitions->parse()) {
        QMessageBox::warning(m_window, u"Signals Definition"_s, u"Failed to load:\n%1"_s.arg(path));
        return false;
    }
    installProjectDefinitions(std::move(definitions));
    const QString absolutePath = info.absoluteFilePath();
    emit titleSubjectChanged(absolutePath);
    emit definitionsLoaded(absolutePath);
    return true;
}

void ProjectSession::createProjectSubfolders()
{
    // An empty projectDir is the working directory, as QDir treats it.
    QDir dir(m_projectDir);
    for (const QString &name : ProjectTemplate::subfolderNames())
        dir.mkpath(name);
}

bool ProjectSession::chooseProjectFolder()
{
    // Loops until the user picks a folder with a definitions file or cancels.
    for (;;) {
        ProjectIntroDialog intro(m_window);
        const int choice = intro.exec();
        if (choice == ProjectIntroDialog::NewProject) {
            const QString dir = createNewProject();
            if (dir.isEmpty())
                continue;
            if (applyProjectFolder(dir))
                QSettings(chosenOrganisation, applicationName).setValue(projectDirKey, dir);
            return true;
        }
        if (choice != QDialog::Accepted) {
            emit closeRequested();
            return false;
        }
        const QString start =
            !m_projectDir.isEmpty()
                ? m_projectDir
                : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString chosen = QFileDialog::getExistingDirectory(
            m_window, u"Select Project Folder (contains dashboard_signals.def)"_s, start,
            QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty()) {
            emit closeRequested();
            return false;
        }
        if (!hasDefinitionsFile(chosen)) {
            QMessageBox::warning(m_window, u"Invalid Project"_s,
                                 u"Selected folder does not contain dashboard_signals.def"_s);
            continue;
        }
        if (applyProjectFolder(chosen))
            QSettings(chosenOrganisation, applicationName).setValue(projectDirKey, chosen);
        return true;
    }
}

QString ProjectSession::createNewProject()
{
    const QString start = !m_projectDir.isEmpty()
                              ? m_projectDir
                              : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString dir = QFileDialog::getExistingDirectory(
        m_window, u"New Project Folder (empty or new)"_s, start, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return {};
    // An empty folder only: picking the home folder by mistake must not
    // scatter a project's folders among the user's files.
    if (!QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        QMessageBox::warning(m_window, u"New Project"_s,
                             u"Choose an empty folder or make a new one; this one is not "
                             "empty:\n%1"_s.arg(dir));
        return {};
    }
    QString error;
    if (!ProjectTemplate::create(dir, &error)) {
        QMessageBox::warning(m_window, u"New Project"_s, error);
        return {};
    }
    return dir;
}

bool ProjectSession::restoreProjectFolder()
{
    QSettings(chosenOrganisation, applicationName).remove(projectDirKey);
    return chooseProjectFolder();
}

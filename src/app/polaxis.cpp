#include "polaxis.h"

#include "projectintrodialog.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
const QString definitionsFileName = u"dashboard_signals.def"_s;
const QString titlePattern = u"Polaxis \u2014 %1"_s;
} // namespace

Polaxis::Polaxis(QWidget *parent)
    : QMainWindow(parent)
{
    m_activeDefinitions = projectDefinitions();
}

Polaxis::~Polaxis() = default;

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
    if (previous && previous == m_recordingDefinitions.get())
        m_recordingDefinitions.reset();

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
        const QString start = !m_projectDir.isEmpty()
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

#include "layoutcontroller.h"

#include "canvas/designscene.h"
#include "canvas/scenelayout.h"
#include "layout/layoutfile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {
const QString fileFilter = u"Layouts (*.json)"_s;

QString layoutsFolder(const QString &projectDir)
{
    return projectDir + u"/layouts"_s;
}
} // namespace

LayoutController::LayoutController(QMainWindow *window, DesignScene *scene)
    : m_window(window)
    , m_scene(scene)
{}

bool LayoutController::saveLayout(const QString &projectDir)
{
    LayoutDocument document;
    document.items = SceneLayout::capture(m_scene);

    const QString folder = layoutsFolder(projectDir);
    QDir().mkpath(folder);
    const QString proposed = m_currentFile.isEmpty() ? folder + u"/layout.json"_s : m_currentFile;
    QFileDialog dialog(m_window, u"Save Layout"_s, proposed, fileFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Load Layout lists only ".json" files: a bare name gets the suffix.
    dialog.setDefaultSuffix(u"json"_s);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    return write(dialog.selectedFiles().constFirst(), document);
}

bool LayoutController::save(const QString &projectDir)
{
    if (m_currentFile.isEmpty())
        return saveLayout(projectDir);
    LayoutDocument document;
    document.items = SceneLayout::capture(m_scene);
    return write(m_currentFile, document);
}

bool LayoutController::write(const QString &path, const LayoutDocument &base)
{
    LayoutDocument document = base;
    document.windowGeometry = m_window->saveGeometry();
    document.windowState = m_window->saveState(0);
    document.isMaximized = m_window->isMaximized();
    document.isFullScreen = m_window->isFullScreen();
    if (!LayoutFile::write(path, document)) {
        QMessageBox::warning(m_window, u"Error"_s, u"Could not save layout."_s);
        return false;
    }
    m_currentFile = QFileInfo(path).absoluteFilePath();
    markSaved();
    return true;
}

bool LayoutController::confirmClose(const QString &projectDir)
{
    if (fingerprint() == m_saved)
        return true;
    const auto answer = QMessageBox::question(
        m_window, u"Save Layout"_s, u"The dashboard layout has changed. Save it before closing?"_s,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return save(projectDir);
    return answer == QMessageBox::Discard;
}

bool LayoutController::loadLayout(const QString &projectDir)
{
    const QString path = QFileDialog::getOpenFileName(m_window, u"Load Layout"_s,
                                                      layoutsFolder(projectDir), fileFilter);
    if (path.isEmpty())
        return false;
    return loadLayoutFile(path);
}

QByteArray LayoutController::fingerprint() const
{
    QJsonArray items;
    // Without renumbering the stacking order: looking must not change it.
    // What counts is the order, not the z-values: undo and redo put back
    // values a save has since renumbered.
    QList<LayoutItemRecord> records = SceneLayout::records(m_scene);
    for (qsizetype i = 0; i < records.size(); ++i) {
        records[i].z = double(records.size() - 1 - i);
        items.append(LayoutFile::itemToJson(records[i]));
    }
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

bool LayoutController::loadLayoutFile(const QString &path)
{
    LayoutDocument document;
    QString problem;
    switch (LayoutFile::read(path, &document, &problem)) {
    case LayoutFile::ReadStatus::CannotOpen:
        QMessageBox::warning(m_window, u"Error"_s, u"Could not load layout."_s);
        return false;
    case LayoutFile::ReadStatus::InvalidFormat: {
        // The same message as ever, with the file and where it broke below.
        QMessageBox box(QMessageBox::Warning, u"Error"_s, u"Invalid layout format."_s,
                        QMessageBox::Ok, m_window);
        box.setInformativeText(u"%1: %2"_s.arg(QFileInfo(path).fileName(), problem));
        box.exec();
        return false;
    }
    case LayoutFile::ReadStatus::Ok:
        break;
    }

    SceneLayout::apply(m_scene, document.items);
    // A stored geometry restored onto a window that is maximised or full
    // screen resizes its content to the stored normal size inside the filled
    // frame, leaving a black band. When the layout fills the window anyway,
    // the window keeps its geometry.
    const bool filled = m_window->isMaximized() || m_window->isFullScreen();
    const bool fills = document.isMaximized || document.isFullScreen;
    if (!document.windowGeometry.isEmpty() && !(filled && fills))
        m_window->restoreGeometry(document.windowGeometry);
    if (!document.windowState.isEmpty())
        m_window->restoreState(document.windowState, 0);
    if (document.isFullScreen)
        m_window->showFullScreen();
    else if (document.isMaximized)
        m_window->showMaximized();
    m_currentFile = QFileInfo(path).absoluteFilePath();
    markSaved();
    return true;
}

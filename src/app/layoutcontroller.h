#pragma once

#include <QString>

class DesignScene;
struct LayoutDocument;
class QMainWindow;

// The window's side of layout files: asks for the file in the project's
// layouts folder, saves or restores the dashboard together with the
// window's geometry and toolbar state, and reports failures.
class LayoutController
{
public:
    LayoutController(QMainWindow *window, DesignScene *scene);

    // Always asks for the file, proposing the current one, or layout.json
    // in the layouts folder while there is none. A failed write leaves any
    // existing file as it was and says so. True when the layout was written.
    bool saveLayout(const QString &projectDir);
    // Writes to the current file without asking; asks as saveLayout() does
    // only while the dashboard has no file yet.
    bool save(const QString &projectDir);
    // The file the dashboard was loaded from or last saved to; empty when
    // none.
    QString currentFile() const { return m_currentFile; }
    // Changed since it was last saved or loaded.
    bool isModified() const { return fingerprint() != m_saved; }
    // New items take the scene's design mode, which the window keeps in
    // step with its own. True when a layout was loaded.
    bool loadLayout(const QString &projectDir);

    // The dashboard as a layout file would hold it, without the window's
    // state: equal fingerprints mean nothing was changed in between.
    QByteArray fingerprint() const;
    // The dashboard as it is now counts as saved; a save or a load does this.
    void markSaved() { m_saved = fingerprint(); }
    // Before the window closes: a dashboard changed since it was last saved
    // or loaded is offered for saving. False when the window must stay open
    // (the user cancelled, or the save did not happen). Its Save is save().
    bool confirmClose(const QString &projectDir);
    // Loads the named file as loadLayout does after its dialog; false (after
    // the warning) when the file cannot be read or is not a layout.
    bool loadLayoutFile(const QString &path);

private:
    bool write(const QString &path, const LayoutDocument &base);

    QMainWindow *m_window;
    DesignScene *m_scene;
    QByteArray m_saved; // fingerprint of the dashboard last saved or loaded
    QString m_currentFile;
};

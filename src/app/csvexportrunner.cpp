/*
 * Runs a CSV export from the user's choices to the finished file. Both entry points follow one
 * path: get a loaded, non-empty recording, let the user choose a file, then hand save() a callback
 * that writes the table. Signals add a choice of columns and rate before the file dialog, and a
 * question when resampling would give very many rows. A step that is declined or fails ends the
 * export with false. The recording and definitions are borrowed through the hooks and not kept
 * between exports.
 */
#include "csvexportrunner.h"

#include "app/exportcsvdialog.h"
#include "export/csvfile.h"
#include "export/eventscsvexport.h"
#include "export/signalscsvexport.h"
#include "playback/recording.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace {

const QString signalsTitle = u"Export CSV"_s;
const QString eventsTitle = u"Export Events CSV"_s;
constexpr int statusTimeoutMs = 4000;

} // namespace

CsvExportRunner::CsvExportRunner(QWidget *window, Hooks hooks)
    : m_window(window)
    , m_hooks(std::move(hooks))
{}

bool CsvExportRunner::exportSignals(const QString &projectDir)
{
    const Recording *recording = loadedRecording(signalsTitle);
    if (!recording)
        return false;

    ExportCsvDialog dialog(recording->signalNames(), m_window);
    // Accepted, it holds at least one signal.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    SignalsCsvExport::Options options;
    options.signalNames = dialog.selectedSignals();
    options.rateHz = dialog.sampleRate();
    options.applyMappings = dialog.applyMappings();
    // Times far apart resample into more rows than any disk holds.
    const qint64 rows = SignalsCsvExport::rowCount(*recording, options);
    // Only a resampled export can trigger the question: with a rate of 0 the row count is not
    // checked. No is the default button, so pressing Enter does not start a huge export.
    if (options.rateHz > 0 && rows > SignalsCsvExport::defaultMaxRows
        && QMessageBox::question(
               m_window, signalsTitle,
               u"At %1 Hz the table will have %L2 rows. Export them all?"_s.arg(options.rateHz)
                   .arg(rows),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    const QString path = chooseFile(projectDir, u"signals.csv"_s);
    if (path.isEmpty())
        return false;
    // Fetched last because the dialogs above run event loops, during which the definitions in
    // force may change.
    options.definitions = m_hooks.definitions();
    // The callback holds recording and options by reference, which works because save() runs it
    // before returning.
    return save(signalsTitle, path, u"CSV exported \u2192 %1"_s,
                [&](QIODevice &device, const Progress &progress) {
                    return SignalsCsvExport::write(*recording, options, device, progress);
                });
}

bool CsvExportRunner::exportEvents(const QString &projectDir)
{
    const Recording *recording = loadedRecording(eventsTitle);
    if (!recording)
        return false;
    const QString path = chooseFile(projectDir, u"events.csv"_s);
    if (path.isEmpty())
        return false;

    const SignalDefinitions *definitions = m_hooks.definitions();
    return save(eventsTitle, path, u"Events CSV exported \u2192 %1"_s,
                [&](QIODevice &device, const Progress &progress) {
                    return EventsCsvExport::write(*recording, definitions, device, progress);
                });
}

const Recording *CsvExportRunner::loadedRecording(const QString &title)
{
    // The recording is asked for only after loading succeeded; null and empty recordings share one
    // message, so callers need only test for null.
    const Recording *recording = m_hooks.ensurePlaybackLoaded() ? m_hooks.recording() : nullptr;
    if (recording && !recording->isEmpty())
        return recording;
    QMessageBox::information(m_window, title, u"No playback data loaded."_s);
    return nullptr;
}

QString CsvExportRunner::chooseFile(const QString &projectDir, const QString &fileName)
{
    const QDir project(projectDir);
    // Made before the dialog opens, so that the suggested path can lie in it.
    project.mkpath(u"exports"_s);
    return QFileDialog::getSaveFileName(
        m_window, u"Export CSV"_s, project.filePath(u"exports/"_s + fileName), u"CSV (*.csv)"_s);
}

bool CsvExportRunner::save(const QString &title, const QString &path, const QString &doneMessage,
                           const TableWriter &write)
{
    QProgressDialog progressDialog(u"Writing %1\u2026"_s.arg(QFileInfo(path).fileName()),
                                   u"Cancel"_s, 0, 1, m_window);
    progressDialog.setWindowTitle(title);
    progressDialog.setWindowModality(Qt::WindowModal);
    progressDialog.setMinimumDuration(m_progressDelayMs);
    progressDialog.setAutoClose(false);
    // Without auto-close and auto-reset, reaching the maximum does not end the dialog while the
    // file is still being finished.
    progressDialog.setAutoReset(false);
    progressDialog.setValue(0);
    // Setting the value of a window-modal dialog also processes events, which is how a click on
    // Cancel gets noticed during the write. The false returned then tells the exporter to stop.
    const Progress progress = [&progressDialog](int done, int total) {
        progressDialog.setMaximum(total);
        progressDialog.setValue(done);
        return !progressDialog.wasCanceled();
    };

    QString error;
    if (CsvFile::save(
            path, [&](QIODevice &device) { return write(device, progress); }, &error)) {
        m_hooks.showStatus(doneMessage.arg(QFileInfo(path).fileName()), statusTimeoutMs);
        return true;
    }
    // Hidden first so that the warning does not appear over a progress dialog; a cancelled export
    // ends without one.
    progressDialog.hide();
    if (!progressDialog.wasCanceled())
        QMessageBox::warning(m_window, title, error);
    return false;
}

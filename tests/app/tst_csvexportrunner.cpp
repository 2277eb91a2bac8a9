/*
 * Tests CSV export from the choices dialog to the bytes of the written file. The runner works
 * through modal dialogs that block its call, so a test first queues a handler on the ModalDriver
 * for each dialog it expects, then calls exportSignals or exportEvents, and finally waits until
 * the driver is done. Hooks give the runner the test's own recording, definitions, load result and
 * status line. The handlers write what they saw into local variables, which the test compares
 * after the export has returned.
 */
#include "app/csvexportrunner.h"
#include "app/exportcsvdialog.h"
#include "common/filesizelimit.h"
#include "common/modaldriver.h"
#include "common/pendingevents.h"
#include "common/testfiles.h"
#include "export/exportcases.h"
#include "playback/recordingbuilder.h"
#include "playback/recordingreader.h"
#include "signals/signaldefinitions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The caller owns the result, which lets a test swap the definitions in force by moving a pointer.
std::unique_ptr<SignalDefinitions> definitionsOf(const QString &folder)
{
    auto definitions =
        std::make_unique<SignalDefinitions>(exportFixture(folder, u"dashboard_signals.def"_s));
    definitions->parse();
    return definitions;
}

// Sends a real mouse click, so the list's own selection behaviour is tested. Item rectangles are
// in viewport coordinates, which is why the viewport receives the click. The list has to be shown,
// and the text must match exactly one item. A failed check here leaves only this helper; the
// calling test goes on, though it is marked as failed.
void clickItem(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
    QVERIFY(items.size() == 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(items.first()).center());
}

// The choices a user makes in the export dialog.
struct Choices
{
    QStringList clicks; // list items, in click order
    // The defaults stand for the native rate, raw values and OK, so a test can give the clicks
    // alone.
    double rate = 0.0;
    bool mapped = false;
    bool cancel = false;
};

std::function<void(ExportCsvDialog *)> choose(const Choices &choices)
{
    // Captures a copy: the handler runs later, from inside the export, when the caller's temporary
    // is gone.
    return [choices](ExportCsvDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        for (const QString &text : choices.clicks)
            clickItem(list, text);
        dialog->findChild<QDoubleSpinBox *>()->setValue(choices.rate);
        dialog->findChild<QCheckBox *>()->setChecked(choices.mapped);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        // Comes last because the click ends the dialog, or opens a warning and returns once that
        // is closed.
        buttons->button(choices.cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok)->click();
    };
}

// What the save dialog proposed, and the file chosen in it (empty: Cancel).
struct SaveDialog
{
    QString title;
    QString proposed;
    QStringList filters;
};

// The handler keeps the pointer to seen, so that object has to live until the driver is done.
std::function<void(QFileDialog *)> saveAs(const QString &path, SaveDialog *seen)
{
    return [path, seen](QFileDialog *dialog) {
        seen->title = dialog->windowTitle();
        // Read before chooseFile changes the selection; value(0) gives an empty string if nothing
        // is proposed.
        seen->proposed = dialog->selectedFiles().value(0);
        seen->filters = dialog->nameFilters();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Accepting an existing file opens the overwrite question inside accept(), which does not
        // return until it is answered. The answer therefore has to be arranged beforehand.
        if (QFile::exists(path)) {
            whenShown<QMessageBox>([](QMessageBox *box) {
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            });
        }
        chooseFile(dialog, path);
        // accept() is protected in QFileDialog but public in QDialog. The cast makes it callable,
        // and the virtual call still reaches the file dialog's version.
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, as Save does
    };
}

struct Message
{
    QString title;
    QString text;
    // NoIcon differs from both icons the tests expect, so a message that never appeared cannot
    // match.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

std::function<void(QMessageBox *)> acknowledge(Message *message)
{
    return [message](QMessageBox *box) {
        // Everything is copied before the click on OK closes the box.
        message->title = box->windowTitle();
        message->text = box->text();
        message->icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    };
}

} // namespace

// One object serves every test function and data row. init() rebuilds its state before each of
// them, and a test then replaces the members it needs different before it starts the export.
class TestCsvExportRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dialogControls();
    void dialogSelection_data();
    void dialogSelection();
    void nothingSelectedReturnsToTheDialog();
    void signalsAsChosen_data();
    void signalsAsChosen();
    void eventsUseDefinitionsOfTheLoad();
    void endsWithMessage_data();
    void endsWithMessage();
    void cancelledSilently_data();
    void cancelledSilently();
    void failedWriteKeepsOldFile();
    void progressCancelLeavesNoFile();
    void hugeResampledTableAsksFirst_data();
    void hugeResampledTableAsksFirst();

private:
    CsvExportRunner::Hooks hooks();
    bool waitForDriver();

    // Shared by the whole run; each data row works in its own folder below it.
    QTemporaryDir m_root;
    QString m_project;
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<ModalDriver> m_driver;
    std::unique_ptr<CsvExportRunner> m_runner;
    // What the load hook reports; false stands for a load that did not succeed.
    bool m_loads = true;
    Recording m_recording;
    std::unique_ptr<SignalDefinitions> m_definitions;
    // Definitions the next load installs in place of m_definitions, as
    // the window's recording definitions do.
    std::unique_ptr<SignalDefinitions> m_definitionsOnLoad;
    // Each status message with its timeout, in the order received.
    QStringList m_status;
};

void TestCsvExportRunner::initTestCase()
{
    // Points the standard paths at test locations, so the user's own settings and data stay
    // untouched.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_root.isValid());
}

void TestCsvExportRunner::init()
{
    // Names the folder after function and row: "3 Hz" of signalsAsChosen gives
    // "signalsAsChosen-3-Hz", and a test without data ends in a bare "-". Every row thus starts
    // without files from another one.
    m_project = m_root.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u'-'
                                + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    QVERIFY(QDir().mkpath(m_project));
    m_window = std::make_unique<QMainWindow>();
    m_window->resize(600, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_driver = std::make_unique<ModalDriver>();
    // The hooks read the members when they are called, so the runner can be created before the
    // recording and definitions are set, and a test may still replace them afterwards.
    m_runner = std::make_unique<CsvExportRunner>(m_window.get(), hooks());
    m_loads = true;
    m_recording = *RecordingReader::readFile(exportFixture(u"mapped"_s, u"recording.rec"_s));
    m_definitions = definitionsOf(u"mapped"_s);
    // A test that stopped before its load would otherwise pass its definitions on to the next one.
    m_definitionsOnLoad.reset();
    m_status.clear();
}

void TestCsvExportRunner::cleanup()
{
    // The runner was given a plain pointer to the window, so it goes before the window does.
    m_runner.reset();
    m_driver.reset();
    m_window.reset();
}

CsvExportRunner::Hooks TestCsvExportRunner::hooks()
{
    // The hooks are given by position: load, recording, definitions, status message.
    return {[this] {
                // The move destroys the definitions in force so far, so a pointer fetched before
                // the load is dangling afterwards. It also empties the source, and a second load
                // changes nothing.
                if (m_definitionsOnLoad)
                    m_definitions = std::move(m_definitionsOnLoad);
                return m_loads;
            },
            [this] { return &m_recording; }, [this] { return m_definitions.get(); },
            [this](const QString &text, int timeoutMs) {
                // Joins text and timeout, so one comparison covers both.
                m_status << u"%1 (%2 ms)"_s.arg(text).arg(timeoutMs);
            }};
}

bool TestCsvExportRunner::waitForDriver()
{
    // Keeps processing events and returns as soon as the driver is done. After 5 seconds it gives
    // false, so a dialog that never came fails the test instead of hanging it.
    return QTest::qWaitFor([this] { return m_driver->done(); }, 5000);
}

// Tests the dialog alone, without runner or driver: it is shown with show(), which does not block,
// and operated directly.
void TestCsvExportRunner::dialogControls()
{
    ExportCsvDialog dialog({u"b"_s, u"a"_s, u"c"_s});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), u"Export CSV"_s);
    QStringList labels;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(labels,
             (QStringList{u"Select signals to export:"_s, u"Sample rate (Hz, 0 = native):"_s}));

    auto *list = dialog.findChild<QListWidget *>();
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), u"b"_s); // as offered, not sorted
    QVERIFY(dialog.selectedSignals().isEmpty());
    // Each click toggles one item and leaves the others.
    clickItem(list, u"c"_s);
    // b is clicked twice and ends up off again, which leaves c and a.
    clickItem(list, u"b"_s);
    clickItem(list, u"a"_s);
    clickItem(list, u"b"_s);
    QCOMPARE(dialog.selectedSignals().size(), 2);
    QVERIFY(dialog.selectedSignals().contains(u"c"_s));
    QVERIFY(dialog.selectedSignals().contains(u"a"_s));

    auto *rate = dialog.findChild<QDoubleSpinBox *>();
    QCOMPARE(dialog.sampleRate(), 0.0);
    QCOMPARE(rate->decimals(), 2);
    // The spin box corrects what it is given: -5 becomes the minimum 0, 2000 the maximum 1000, and
    // 12.345 is rounded to two decimals as 12.35.
    rate->setValue(-5);
    QCOMPARE(dialog.sampleRate(), 0.0);
    rate->setValue(2000);
    QCOMPARE(dialog.sampleRate(), 1000.0);
    rate->setValue(12.345);
    QCOMPARE(dialog.sampleRate(), 12.35);

    auto *mapped = dialog.findChild<QCheckBox *>();
    QCOMPARE(mapped->text(), u"Apply mappings (physical units)"_s);
    QVERIFY(!dialog.applyMappings());
    mapped->click();
    QVERIFY(dialog.applyMappings());

    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    buttons->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Cancel has closed the dialog, so it is shown again for OK; the result then has to change
    // from Rejected to Accepted.
    dialog.show();
    buttons->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Plain clicks toggle, Shift+click adds the span from the last plain click,
// a further Shift+click moves its end; the buttons select all or none.
// Steps: a row number clicks it, "+n" Shift+clicks row n, "all", "none".
void TestCsvExportRunner::dialogSelection_data()
{
    QTest::addColumn<QStringList>("steps");
    // Given in sorted order, because the test sorts what the dialog reports before comparing.
    QTest::addColumn<QStringList>("selected");

    QTest::newRow("span down") << QStringList{u"1"_s, u"+4"_s}
                               << QStringList{u"s1"_s, u"s2"_s, u"s3"_s, u"s4"_s};
    QTest::newRow("span up") << QStringList{u"4"_s, u"+1"_s}
                             << QStringList{u"s1"_s, u"s2"_s, u"s3"_s, u"s4"_s};
    // The span starts at row 2, the last plain click. Row 0 keeps its own selection, and row 1
    // between them stays off.
    QTest::newRow("span added to toggles")
        << QStringList{u"0"_s, u"2"_s, u"+4"_s} << QStringList{u"s0"_s, u"s2"_s, u"s3"_s, u"s4"_s};
    // The start stays at row 1 while the end moves from 4 to 2, so s3 and s4 are dropped again.
    QTest::newRow("span end moved")
        << QStringList{u"1"_s, u"+4"_s, u"+2"_s} << QStringList{u"s1"_s, u"s2"_s};
    // A plain click toggles here too: it takes s2 out of the full selection and leaves the rest.
    QTest::newRow("all, then one off") << QStringList{u"all"_s, u"2"_s}
                                       << QStringList{u"s0"_s, u"s1"_s, u"s3"_s, u"s4"_s, u"s5"_s};
    QTest::newRow("none") << QStringList{u"1"_s, u"3"_s, u"none"_s} << QStringList{};
}

void TestCsvExportRunner::dialogSelection()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, selected);
    ExportCsvDialog dialog({u"s0"_s, u"s1"_s, u"s2"_s, u"s3"_s, u"s4"_s, u"s5"_s});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *list = dialog.findChild<QListWidget *>();
    QPushButton *all = nullptr;
    QPushButton *none = nullptr;
    // Found by their text, since the search also returns the buttons of the dialog's button box.
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == u"Select All"_s)
            all = button;
        else if (button->text() == u"Select None"_s)
            none = button;
    }
    QVERIFY(all && none);
    for (const QString &step : std::as_const(steps)) {
        if (step == u"all"_s || step == u"none"_s) {
            QTest::mouseClick(step == u"all"_s ? all : none, Qt::LeftButton);
            continue;
        }
        // "+4" becomes a Shift+click on row 4, "2" a plain click on row 2.
        const bool shift = step.startsWith(u'+');
        const int row = step.mid(shift ? 1 : 0).toInt();
        QTest::mouseClick(list->viewport(), Qt::LeftButton,
                          shift ? Qt::ShiftModifier : Qt::KeyboardModifiers(),
                          list->visualItemRect(list->item(row)).center());
    }
    QStringList got = dialog.selectedSignals();
    // Only the set of names matters here; with single digits, alphabetical order is also row
    // order.
    got.sort();
    QCOMPARE(got, selected);
}

// OK with nothing selected warns and goes back to the dialog with the rate
// and mapping kept; a choice then goes on to the file.
void TestCsvExportRunner::nothingSelectedReturnsToTheDialog()
{
    Message message;
    bool kept = false;
    SaveDialog saveDialog;
    m_driver->expect<ExportCsvDialog>([&message, &kept](ExportCsvDialog *dialog) {
        // The warning runs inside the click on OK.
        whenShown<QMessageBox>(acknowledge(&message));
        // With no clicks, OK is pressed on an empty selection. The call returns after the warning
        // has been acknowledged, so the next line sees the dialog as the user would find it.
        choose({{}, 5.0, true})(dialog);
        kept = dialog->isVisible() && dialog->sampleRate() == 5.0 && dialog->applyMappings();
        // The same open dialog is completed without setting rate and mapping again.
        clickItem(dialog->findChild<QListWidget *>(), u"x"_s);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    // The empty path cancels the save dialog, so the export returns false although the choices
    // were accepted.
    m_driver->expect<QFileDialog>(saveAs(QString(), &saveDialog));
    QVERIFY(!m_runner->exportSignals(m_project));
    QVERIFY(waitForDriver());
    QCOMPARE(message.title, u"Export CSV"_s);
    QCOMPARE(message.text, u"No signals selected."_s);
    QCOMPARE(int(message.icon), int(QMessageBox::Warning));
    QVERIFY(kept);
    // Filled in by the save dialog's handler, which shows that the second OK led on to the file.
    QCOMPARE(saveDialog.title, u"Export CSV"_s);
}

void TestCsvExportRunner::signalsAsChosen_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("mapped");
    // Whether the definitions hook returns definitions or null.
    QTest::addColumn<bool>("definitions");
    QTest::addColumn<QString>("expected");

    // The items are clicked in another order than the alphabet's, and the row has its own expected
    // file.
    QTest::newRow("b before a") << u"three-frames"_s << QStringList{u"b"_s, u"a"_s} << 0.0 << false
                                << false << u"b-before-a.csv"_s;
    QTest::newRow("3 Hz") << u"three-frames"_s << QStringList{u"a"_s, u"b"_s} << 3.0 << false
                          << false << u"3hz.csv"_s;
    QTest::newRow("mapped at 4 Hz") << u"mapped"_s << QStringList{u"front"_s, u"coolant"_s} << 4.0
                                    << true << true << u"mapped-4hz.csv"_s;
    // Mappings are ticked but there are no definitions to take them from, and the expected file is
    // raw.csv. Two of the names contain a comma or a double quote, which CSV has to quote.
    QTest::newRow("mapped without definitions")
        << u"mapped"_s
        << QStringList{u"a,b"_s, u"coolant"_s, u"front"_s, u"q\"x"_s, u"speed"_s, u"x"_s} << 0.0
        << true << false << u"raw.csv"_s;
}

void TestCsvExportRunner::signalsAsChosen()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, clicks);
    QFETCH(double, rate);
    QFETCH(bool, mapped);
    QFETCH(bool, definitions);
    QFETCH(QString, expected);

    m_recording = *RecordingReader::readFile(exportFixture(folder, u"recording.rec"_s));
    // Replaces what init() installed; the hook hands the runner a null pointer in rows without
    // definitions.
    m_definitions = definitions ? definitionsOf(folder) : nullptr;
    const QString path = m_project + u"/exports/signals.csv"_s;
    SaveDialog saveDialog;
    m_driver->expect<ExportCsvDialog>(choose({clicks, rate, mapped}));
    m_driver->expect<QFileDialog>(saveAs(path, &saveDialog));
    QVERIFY(m_runner->exportSignals(m_project));
    QVERIFY(waitForDriver());

    // Compares whole files byte for byte, so separators, number format and line ends count as
    // well.
    QCOMPARE(fileBytes(path), fileBytes(exportFixture(folder, expected)));
    QCOMPARE(saveDialog.title, u"Export CSV"_s);
    QCOMPARE(saveDialog.proposed, QDir(m_project).filePath(u"exports/signals.csv"_s));
    QCOMPARE(saveDialog.filters, QStringList{u"CSV (*.csv)"_s});
    QCOMPARE(m_status, QStringList{u"CSV exported \u2192 signals.csv (4000 ms)"_s});
    // A short export shows no progress dialog.
    QCOMPARE(m_driver->seen(), (QStringList{u"ExportCsvDialog"_s, u"QFileDialog"_s}));
}

void TestCsvExportRunner::eventsUseDefinitionsOfTheLoad()
{
    // Loading applies the recording's own definitions: the display texts
    // come from those, not from the definitions in force before.
    m_recording = *RecordingReader::readFile(exportFixture(u"hand-made"_s, u"recording.rec"_s));
    m_definitions = definitionsOf(u"recorded-run"_s);
    // Put in force by the load hook during the export. A runner that used the definitions from
    // before the load would write the texts of the other folder.
    m_definitionsOnLoad = definitionsOf(u"hand-made"_s);
    const QString path = m_project + u"/exports/events.csv"_s;
    SaveDialog saveDialog;
    // The event export has no choices dialog, so the save dialog is the first one expected.
    m_driver->expect<QFileDialog>(saveAs(path, &saveDialog));
    QVERIFY(m_runner->exportEvents(m_project));
    QVERIFY(waitForDriver());

    QCOMPARE(fileBytes(path), fileBytes(exportFixture(u"hand-made"_s, u"events.csv"_s)));
    QCOMPARE(saveDialog.title, u"Export CSV"_s);
    QCOMPARE(saveDialog.proposed, QDir(m_project).filePath(u"exports/events.csv"_s));
    QCOMPARE(saveDialog.filters, QStringList{u"CSV (*.csv)"_s});
    QCOMPARE(m_status, QStringList{u"Events CSV exported \u2192 events.csv (4000 ms)"_s});
}

void TestCsvExportRunner::endsWithMessage_data()
{
    QTest::addColumn<bool>("events");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");

    // Held as int because a data row has to be given the exact type of its column.
    const int information = QMessageBox::Information;
    const int warning = QMessageBox::Warning;
    QTest::newRow("signals, nothing loaded") << false << u"nothing loaded"_s << u"Export CSV"_s
                                             << u"No playback data loaded."_s << information;
    // Here the load succeeds and the recording exists but holds nothing; the user gets the same
    // message as without a load.
    QTest::newRow("signals, empty recording") << false << u"empty recording"_s << u"Export CSV"_s
                                              << u"No playback data loaded."_s << information;
    // Messages of the event export carry a title of their own, while its save dialog is titled
    // "Export CSV" like the one for signals.
    QTest::newRow("events, nothing loaded") << true << u"nothing loaded"_s << u"Export Events CSV"_s
                                            << u"No playback data loaded."_s << information;
    QTest::newRow("signals, cannot open") << false << u"cannot open"_s << u"Export CSV"_s
                                          << u"Could not open file for writing."_s << warning;
    QTest::newRow("events, cannot open") << true << u"cannot open"_s << u"Export Events CSV"_s
                                         << u"Could not open file for writing."_s << warning;
}

void TestCsvExportRunner::endsWithMessage()
{
    QFETCH(bool, events);
    QFETCH(QString, failure);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, icon);

    m_loads = failure != u"nothing loaded";
    if (failure == u"empty recording")
        m_recording = Recording();
    // A folder that is not there (even root cannot write into it).
    const QString unopenable = m_project + u"/exports/missing/signals.csv"_s;
    SaveDialog saveDialog;
    Message message;
    // The other rows fail before any choice is offered, so the message is the only dialog queued
    // for them.
    if (failure == u"cannot open") {
        if (!events)
            m_driver->expect<ExportCsvDialog>(choose({{u"x"_s}}));
        m_driver->expect<QFileDialog>(saveAs(unopenable, &saveDialog));
    }
    m_driver->expect<QMessageBox>(acknowledge(&message));

    QVERIFY(!(events ? m_runner->exportEvents(m_project) : m_runner->exportSignals(m_project)));
    QVERIFY(waitForDriver());
    QCOMPARE(message.title, title);
    QCOMPARE(message.text, text);
    QCOMPARE(int(message.icon), icon);
    QVERIFY(m_status.isEmpty());
    // A folder that does not exist also lists no files, so this holds whether or not the export
    // created it.
    QCOMPARE(QDir(m_project + u"/exports"_s).entryList(QDir::Files), QStringList());
}

void TestCsvExportRunner::cancelledSilently_data()
{
    QTest::addColumn<bool>("events");
    QTest::addColumn<bool>("cancelChoices");

    // There is no such row for events, which have no choices to cancel.
    QTest::newRow("signals, choices cancelled") << false << true;
    QTest::newRow("signals, save cancelled") << false << false;
    QTest::newRow("events, save cancelled") << true << false;
}

void TestCsvExportRunner::cancelledSilently()
{
    QFETCH(bool, events);
    QFETCH(bool, cancelChoices);

    SaveDialog saveDialog;
    if (!events)
        m_driver->expect<ExportCsvDialog>(choose({{u"x"_s}, 0.0, false, cancelChoices}));
    // Cancelling the choices has to end the export, so no save dialog is queued for that row.
    if (!cancelChoices)
        m_driver->expect<QFileDialog>(saveAs(QString(), &saveDialog));
    QVERIFY(!(events ? m_runner->exportEvents(m_project) : m_runner->exportSignals(m_project)));
    QVERIFY(waitForDriver());
    // Nothing more shows: no message, no file, no status.
    QVERIFY(runPendingEvents());
    QVERIFY(!shownModalWidget());
    QVERIFY(m_status.isEmpty());
    QCOMPARE(QDir(m_project + u"/exports"_s).entryList(QDir::Files), QStringList());
}

void TestCsvExportRunner::failedWriteKeepsOldFile()
{
    // A table larger than the disk has room for.
    RecordingBuilder builder;
    // Even at four bytes a row (digit, comma, digit, line end) 20,000 rows make 80,000 bytes, more
    // than the 65,536 allowed below.
    for (int f = 0; f < 20000; ++f) {
        builder.addFrame(f * 0.001);
        builder.setValue(u"x"_s, f);
    }
    m_recording = builder.finish();
    QDir().mkpath(m_project + u"/exports"_s);
    const QString path = m_project + u"/exports/signals.csv"_s;
    // The file exists before the export, so saveAs also confirms the overwrite question.
    writeFileBytes(path, "an earlier export\n");

    SaveDialog saveDialog;
    Message message;
    m_driver->expect<ExportCsvDialog>(choose({{u"x"_s}}));
    m_driver->expect<QFileDialog>(saveAs(path, &saveDialog));
    m_driver->expect<QMessageBox>(acknowledge(&message));
    // Starts as true, so the check after the block depends on what the export returned.
    bool saved = true;
    {
        // Lives only for this block, so that the export runs under the limit and the checks on its
        // result come after it.
        FileSizeLimit fullDisk(64 * 1024);
        // Without a working limit the export would simply succeed and the test would prove
        // nothing.
        QVERIFY(fullDisk.isActive());
        saved = m_runner->exportSignals(m_project);
    }
    QVERIFY(!saved);
    QVERIFY(waitForDriver());
    QCOMPARE(message.title, u"Export CSV"_s);
    // Only the start is compared; the reason that follows the path is left open.
    QVERIFY2(message.text.startsWith(u"Could not write %1: "_s.arg(QDir::toNativeSeparators(path))),
             qPrintable(message.text));
    QCOMPARE(int(message.icon), int(QMessageBox::Warning));
    QVERIFY(m_status.isEmpty());
    // The failed export must leave the earlier content whole, not cut short or emptied.
    QCOMPARE(fileBytes(path), "an earlier export\n"_ba);
    // The old file has to be the only one listed, with no partial file beside it.
    QCOMPARE(QDir(m_project + u"/exports"_s).entryList(QDir::Files), QStringList{u"signals.csv"_s});
}

void TestCsvExportRunner::progressCancelLeavesNoFile()
{
    // Nine thousand seconds at 1000 Hz: nine million rows, far longer than
    // the click on Cancel takes.
    RecordingBuilder builder;
    builder.addFrame(0.0);
    builder.setValue(u"x"_s, 1);
    // Two frames are enough, because resampling fills the time between them. The total stays below
    // ten million rows, so the question about huge tables does not come first.
    builder.addFrame(9000.0);
    builder.setValue(u"x"_s, 2);
    m_recording = builder.finish();
    // Lets the progress dialog appear without the usual wait.
    m_runner->setProgressDelay(0);
    const QString path = m_project + u"/exports/signals.csv"_s;

    SaveDialog saveDialog;
    QString progressTitle;
    m_driver->expect<ExportCsvDialog>(choose({{u"x"_s}, 1000.0}));
    m_driver->expect<QFileDialog>(saveAs(path, &saveDialog));
    m_driver->expect<QProgressDialog>([&progressTitle](QProgressDialog *dialog) {
        progressTitle = dialog->windowTitle();
        // Cancels from inside the running export, which then has to stop and return false.
        dialog->cancel();
    });
    QVERIFY(!m_runner->exportSignals(m_project));
    QVERIFY(waitForDriver());
    QCOMPARE(progressTitle, u"Export CSV"_s);
    QVERIFY(runPendingEvents());
    QVERIFY(!shownModalWidget()); // no message after a cancel
    QVERIFY(m_status.isEmpty());
    QCOMPARE(QDir(m_project + u"/exports"_s).entryList(QDir::Files), QStringList());
}

void TestCsvExportRunner::hugeResampledTableAsksFirst_data()
{
    QTest::addColumn<double>("lastTime");
    QTest::addColumn<bool>("asked");

    // Both ends count: 10,000 s at 1000 Hz is 10,000,000 steps and one row more. The row below has
    // 9,999,990 steps, so 9,999,991 rows.
    QTest::newRow("10,000,001 rows") << 10000.0 << true;
    QTest::newRow("just under ten million rows") << 9999.99 << false;
}

// Times far apart would fill the disk at a modest rate: above ten million
// rows the export asks first, and No ends it before the file is chosen.
void TestCsvExportRunner::hugeResampledTableAsksFirst()
{
    QFETCH(double, lastTime);
    QFETCH(bool, asked);

    RecordingBuilder builder;
    builder.addFrame(0.0);
    builder.setValue(u"x"_s, 1);
    builder.addFrame(lastTime);
    builder.setValue(u"x"_s, 2);
    m_recording = builder.finish();

    QString question;
    SaveDialog saveDialog;
    m_driver->expect<ExportCsvDialog>(choose({{u"x"_s}, 1000.0}));
    // Both branches end with false: No stops the first, and the cancelled save dialog stops the
    // second before millions of rows are written. What tells them apart is which dialog the driver
    // was told to expect.
    if (asked) {
        m_driver->expect<QMessageBox>([&question](QMessageBox *box) {
            // Title and text are joined so that one comparison checks both, including the
            // separators in the row count.
            question = box->windowTitle() + u": "_s + box->text();
            box->button(QMessageBox::No)->click();
        });
    } else {
        m_driver->expect<QFileDialog>(saveAs(QString(), &saveDialog));
    }
    QVERIFY(!m_runner->exportSignals(m_project));
    QVERIFY(waitForDriver());
    if (asked)
        QCOMPARE(question, u"Export CSV: At 1000 Hz the table will have 10,000,001 rows. Export "
                           "them all?"_s);
    QVERIFY(runPendingEvents());
    QVERIFY(!shownModalWidget());
    QCOMPARE(QDir(m_project + u"/exports"_s).entryList(QDir::Files), QStringList());
}

// Supplies a main() with the QApplication that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCsvExportRunner)
#include "tst_csvexportrunner.moc"

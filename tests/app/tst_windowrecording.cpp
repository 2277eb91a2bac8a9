// Recording through the real window: a device on a pseudo-terminal, the
// Record and Stop buttons, and the file that comes out.
#include "app/polaxis.h"
#include "common/filesizelimit.h"
#include "common/modaldriver.h"
#include "common/ptypair.h"
#include "serial/serialmanager.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Used twice: as the project's definitions and as the exact text expected beside a recording.
// Signals such as temp, x and n are not defined here and are recorded all the same.
const char definitionsText[] = "DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW)\n"
                               "DASHBOARD_STATE_GROUP(motor, \"Motor\")\n"
                               "DASHBOARD_STATE(motor, RUN, \"Running\")\n";

// A file that cannot be opened reads as empty, so a missing recording shows up as a failed
// comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists recordings only, not the definitions copies beside them. A missing folder gives an empty
// list, so check the size or the mode before taking the first entry.
QStringList recordingsIn(const QString &project)
{
    return QDir(project + u"/recordings"_s).entryList({u"*.rec"_s}, QDir::Files, QDir::Name);
}

// Answers the next message box with OK and keeps its title and text.
void acknowledge(ModalDriver &driver, QString *title, QString *text)
{
    // Captures the pointers by value because this function returns before the box opens. The
    // strings they point to must live until the driver is done.
    driver.expect<QMessageBox>([=](QMessageBox *box) {
        *title = box->windowTitle();
        *text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

// Each test plays the device on one end of a pseudo-terminal while the window reads the other. The
// usual path is openWindow, Record, feed, Stop, and then a look at the files in the project. feed
// is what keeps the steps in order: it returns only after the lines have arrived, so a Stop that
// follows cannot cut them off.
class TestWindowRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void recordsWhatTheDeviceSends_data();
    void recordsWhatTheDeviceSends();
    void failedStartKeepsTheMode_data();
    void failedStartKeepsTheMode();
    void sameSecondNeverOverwrites();
    void fullDiskStopsTheRecording();
    void valuesAreNotRecordedDuringPlayback();

private:
    // Opens the window on a fresh project, connected to the terminal.
    void openWindow(Polaxis &window, PtyPair &pty);
    // Writes lines and waits until the window has parsed them all.
    void feed(Polaxis &window, PtyPair &pty, const QByteArray &lines, int events);

    QTemporaryDir m_root;
    QString m_project;
    int m_run = 0;
};

void TestWindowRecording::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestWindowRecording::init()
{
    m_project = m_root.filePath(u"project%1"_s.arg(++m_run));
    QDir().mkpath(m_project);
    QFile def(m_project + u"/dashboard_signals.def"_s);
    // If this fails, Qt Test skips the test function. The recordings folder is not made here, so
    // starting a recording has to create it.
    QVERIFY(def.open(QIODevice::WriteOnly));
    def.write(definitionsText);
}

// A failed check in this helper marks the test as failed but returns only to the caller, which
// carries on.
void TestWindowRecording::openWindow(Polaxis &window, PtyPair &pty)
{
    QVERIFY(pty.isValid());
    QVERIFY(window.applyProjectFolder(m_project));
    window.connectTo(pty.devicePath(), 0);
    QVERIFY(window.serial()->isOpen());
}

void TestWindowRecording::feed(Polaxis &window, PtyPair &pty, const QByteArray &lines, int count)
{
    // A new spy for each call, made before the write, so it counts these lines and no earlier
    // ones.
    QSignalSpy raw(window.serial(), &SerialManager::rawLineReceived);
    QVERIFY(pty.write(lines));
    // The count is of device lines, not of recorded ones: a single line that yields five records
    // still counts as 1.
    QTRY_COMPARE(raw.size(), count);
}

void TestWindowRecording::recordsWhatTheDeviceSends_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QByteArray>("recording");

    // Times are counted from the first line and written with six decimals: 10.10023 becomes
    // 0.100230. Values are sorted by name, so temp before rpm comes out as rpm before temp.
    QTest::newRow("frames, a state, an error and words")
        << QByteArray("10.0 temp=21.5 rpm=1500\n"
                      "10.049812 ST_motor=RUN\n"
                      "10.10023 rpm=1512 temp=21.5\n"
                      "10.150004 ERR=E12\n"
                      "10.200117 boot complete ready\n"
                      "10.250502 rpm=1530 temp=21.6\n")
        << QByteArray("0.000000 rpm=1500 temp=21.5\n"
                      "0.049812 ST_motor=RUN\n"
                      "0.100230 rpm=1512 temp=21.5\n"
                      "0.150004 ERR=E12\n"
                      "0.200117 RAW boot complete ready\n"
                      "0.250502 rpm=1530 temp=21.6\n");
    // States and errors in token order, then the values, then the words.
    QTest::newRow("several events from one line")
        << QByteArray("5 rpm=1 ST_motor=RUN hello ERR=E1 ST_motor=STOP x=2 world\n")
        << QByteArray("0.000000 ST_motor=RUN\n"
                      "0.000000 ERR=E1\n"
                      "0.000000 ST_motor=STOP\n"
                      "0.000000 rpm=1 x=2\n"
                      "0.000000 RAW hello world\n");
    // The first event sets the origin even when it carries no values: 3.75 minus 2.5 is 1.25.
    QTest::newRow("time origin from a state change")
        << QByteArray("2.5 ST_motor=RUN\n3.75 rpm=7\n")
        << QByteArray("0.000000 ST_motor=RUN\n1.250000 rpm=7\n");
    // The origin stays at the first line and nothing is clamped or reordered: -2 minus 1 gives -3.
    QTest::newRow("device times that fall and go negative")
        << QByteArray("1.0 a=1\n0.5 a=2\n-2 a=3\n")
        << QByteArray("0.000000 a=1\n-0.500000 a=2\n-3.000000 a=3\n");
    // Values keep twelve significant digits, so 123456789012345 becomes 1.23456789012e+14.
    QTest::newRow("values that need exponents")
        << QByteArray("0 tiny=0.00001 huge=123456789012345 third=0.333333333333333\n")
        << QByteArray("0.000000 huge=1.23456789012e+14 third=0.333333333333 tiny=1e-05\n");
}

void TestWindowRecording::recordsWhatTheDeviceSends()
{
    QFETCH(QByteArray, device);
    QFETCH(QByteArray, recording);
    PtyPair pty;
    Polaxis window;
    openWindow(window, pty);

    window.recordButton();
    QCOMPARE(window.mode(), Polaxis::Record);
    // The file exists as soon as recording starts, before the device has sent a line.
    const QStringList files = recordingsIn(m_project);
    QCOMPARE(files.size(), 1);
    QVERIFY(QRegularExpression(u"^log_\\d{8}_\\d{6}\\.rec$"_s).match(files.first()).hasMatch());
    QCOMPARE(window.statusBar()->currentMessage(), u"Recording..."_s);
    auto *readout = window.findChild<QLabel *>(u"recordingReadout"_s);
    // The last digit of the seconds is left open, so a slow start of up to nine seconds still
    // matches.
    QVERIFY(readout->text().startsWith(u"Recording \u2192 %1 \u00b7 00:00:0"_s.arg(files.first())));

    feed(window, pty, device, int(device.count('\n')));
    window.stopButton();
    QCOMPARE(window.mode(), Polaxis::Idle);
    QVERIFY(readout->isHidden());

    const QString path = m_project + u"/recordings/"_s + files.first();
    QCOMPARE(readAll(path), recording);
    // The project's definitions, byte for byte, beside it.
    QCOMPARE(readAll(path.chopped(4) + u".signals.h"_s), QByteArray(definitionsText));
    // The new recording is the one to replay.
    QCOMPARE(window.playbackFile(), path);
}

void TestWindowRecording::failedStartKeepsTheMode_data()
{
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The two failures come at different stages: without a port, recording cannot begin; with one,
    // it fails only when the file is opened.
    QTest::newRow("no port") << false << u"Serial"_s << u"Open a serial port before recording."_s;
    QTest::newRow("folder not writable")
        << true << u"Record"_s << u"Could not open file for writing."_s;
}

void TestWindowRecording::failedStartKeepsTheMode()
{
    QFETCH(bool, portOpen);
    QFETCH(QString, title);
    QFETCH(QString, text);
    PtyPair pty;
    Polaxis window;
    if (portOpen) {
        openWindow(window, pty);
        // A file where the recordings folder should be: nothing can be
        // created in it.
        QDir(m_project).rmdir(u"recordings"_s);
        QFile blocker(m_project + u"/recordings"_s);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(window.applyProjectFolder(m_project));
    }
    // Starting from Design makes a lost mode visible, since a failed start that fell back to Idle
    // would differ.
    window.designButton();
    QCOMPARE(window.mode(), Polaxis::Design);

    ModalDriver driver;
    QString shownTitle, shownText;
    // Set up before the button is pressed, because the message box holds recordButton until it is
    // answered.
    acknowledge(driver, &shownTitle, &shownText);
    window.recordButton();
    QVERIFY(driver.done());
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownText, text);
    // Still designing, with everything that goes with it.
    QCOMPARE(window.mode(), Polaxis::Design);
    QCOMPARE(window.statusBar()->currentMessage(), u"Design Mode"_s);
    QVERIFY(window.findChild<QListWidget *>()->isEnabled());
}

void TestWindowRecording::sameSecondNeverOverwrites()
{
    PtyPair pty;
    Polaxis window;
    openWindow(window, pty);
    QSet<QString> seen;
    // Three recordings in quick succession: at least two share a second.
    for (int i = 0; i < 3; ++i) {
        window.recordButton();
        feed(window, pty, QByteArray::number(i) + " n=" + QByteArray::number(i) + "\n", 1);
        window.stopButton();
        // A set keeps equal paths once, so three entries prove that no name was used twice.
        seen.insert(window.playbackFile());
    }
    QCOMPARE(seen.size(), 3);
    QCOMPARE(recordingsIn(m_project).size(), 3);
    for (const QString &path : std::as_const(seen)) {
        const QByteArray content = readAll(path);
        // Every recording has its own origin: the third device line has time 2 and is still
        // written as 0.000000. An overwritten or shared file would break the counts above.
        QVERIFY2(content.startsWith("0.000000 n="), content.constData());
        QVERIFY(QFile::exists(path.chopped(4) + u".signals.h"_s));
    }
}

void TestWindowRecording::fullDiskStopsTheRecording()
{
    PtyPair pty;
    Polaxis window;
    openWindow(window, pty);
    window.recordButton();
    QCOMPARE(window.mode(), Polaxis::Record);
    const QString path = m_project + u"/recordings/"_s + recordingsIn(m_project).first();

    ModalDriver driver;
    QString title, text;
    // The box opens while lines are still being fed, so its answer has to be ready beforehand.
    acknowledge(driver, &title, &text);
    {
        // Room for a few lines only, as on a disk that fills up.
        FileSizeLimit limit(200);
        QVERIFY(limit.isActive());
        QByteArray lines;
        for (int i = 0; i < 50; ++i)
            lines += QByteArray::number(i) + " rpm=" + QByteArray::number(1000 + i) + "\n";
        // All 50 lines must still arrive, so a recording that breaks off does not stop the reading
        // of the port. In full they would take about 940 bytes.
        feed(window, pty, lines, 50);
        // The warning can come after the last line, so this waits for it while the limit is still
        // in force.
        QTRY_VERIFY(driver.done());
    }
    QCOMPARE(title, u"Record"_s);
    QVERIFY2(text.contains(QFileInfo(path).fileName()), qPrintable(text));
    QCOMPARE(window.mode(), Polaxis::Idle);

    // Whole lines only, every one of them as sent.
    const QByteArray written = readAll(path);
    QVERIFY(!written.isEmpty());
    QVERIFY(written.endsWith('\n'));
    const QList<QByteArray> lines = written.trimmed().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QCOMPARE(lines.at(i),
                 QByteArray::number(i) + ".000000 rpm=" + QByteArray::number(1000 + i));
    }
}

void TestWindowRecording::valuesAreNotRecordedDuringPlayback()
{
    PtyPair pty;
    Polaxis window;
    openWindow(window, pty);
    window.recordButton();
    // The live run leaves a at 3, so seeing 1 later proves that it came from the replay. The gap
    // of 100 s keeps the second frame from arriving during the test.
    feed(window, pty, "0 a=1\n100 a=3\n", 2);
    window.stopButton();

    // While a recording is replayed, or paused, values from the port are
    // dropped; the replayed ones are what the dashboard holds.
    window.playButton();
    QCOMPARE(window.mode(), Polaxis::Play);
    QTRY_COMPARE(window.latestValues().value(u"a"_s), 1.0);
    feed(window, pty, "2 a=2\n", 1);
    // feed has waited for the line to arrive, so an unchanged a means that it was dropped, not
    // that it is late.
    QCOMPARE(window.latestValues().value(u"a"_s), 1.0);
    window.stopButton();
    QCOMPARE(window.mode(), Polaxis::Pause);
    feed(window, pty, "3 a=2\n", 1);
    QCOMPARE(window.latestValues().value(u"a"_s), 1.0);
    // A second stop ends the pause; from Idle on, values from the port reach the dashboard again.
    window.stopButton();
    QCOMPARE(window.mode(), Polaxis::Idle);
    feed(window, pty, "4 a=2\n", 1);
    QCOMPARE(window.latestValues().value(u"a"_s), 2.0);
}

// Supplies main with a QApplication, which the window needs; the moc include belongs to the class
// declared above.
QTEST_MAIN(TestWindowRecording)
#include "tst_windowrecording.moc"

// Playback through the real window: a recording chosen, played, paused,
// scrubbed and interpreted with its own definitions, reaching the widgets.
#include "app/exportcsvdialog.h"
#include "app/playbackcontrols.h"
#include "app/polaxis.h"
#include "app/startup.h"
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "capturingwidget.h"
#include "common/clirun.h"
#include "common/modaldriver.h"
#include "common/ptypair.h"
#include "playback/signalplaybackengine.h"
#include "plots/trendhistory.h"
#include "serial/serialmanager.h"
#include "widgets/errorconsolewidget.h"
#include "widgets/messagesconsolewidget.h"
#include "widgets/plots/trendplotwidget.h"
#include "widgets/plots/xyplotwidget.h"
#include "widgets/stateindicatorwidget.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsView>
#include <QJsonArray>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The project every test starts from. TENTH has the factor 0.1, so a raw b of 10 is shown as 1.0.
// E2 and E9, which tests also send, are not declared here, and the error console then repeats the
// id as the text, as in "E2 : E2". A change to these lines changes the expected texts and values
// all through the tests.
const char projectDefinitions[] = "DASHBOARD_MAPPING(TENTH, 0, 0.1)\n"
                                  "DASHBOARD_SIGNAL(a, \"Alpha\", RAW)\n"
                                  "DASHBOARD_SIGNAL(b, \"Beta\", TENTH)\n"
                                  "DASHBOARD_STATE_GROUP(motor, \"Motor\")\n"
                                  "DASHBOARD_STATE(motor, RUN, \"Running\")\n"
                                  "DASHBOARD_ERROR(E1, 1, \"Too hot\")\n";

// Replaces the whole content of the file. The folder must exist already, since QFile makes none. A
// failure ends the whole program through qFatal: a QVERIFY here would only leave this helper and
// let the test go on without its file. The file is closed on return, so the content is there for
// the next reader.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

// Wraps the widget in an item at its default place and size and hands back the same pointer with
// its own type, so a test can go on asking it. The scene owns the item from then on. Tests that
// need the item itself, to size it or to map points, build it by hand instead.
template<typename W>
W *place(Polaxis &window, W *widget)
{
    window.designScene()->addItem(new DashboardItem(widget));
    return widget;
}

// An empty console gives an empty text, which compares equal to QString().
QString consoleText(ConsoleWidget *console)
{
    return console->lines().join(u'\n');
}

// A ramp of a, one step every 100 ms for 2 s, with a state, an error or a
// message line between each two steps: lines that send no value of a.
QByteArray rampWithEvents()
{
    QByteArray lines;
    const char *events[] = {"ST_motor=RUN", "ERR=E1", "RAW note"};
    // Makes 21 value lines and 20 event lines, 41 frames in all. Frame 2i sends a=i at i * 0.1 s
    // and frame 2i+1 is an event 0.05 s later, so an even frame number means a value.
    // rampSamples() counts on that.
    for (int i = 0; i <= 20; ++i) {
        // Six fixed decimals keep rounding noise of i * 0.1 out of the recording.
        lines += QByteArray::number(i * 0.1, 'f', 6) + " a=" + QByteArray::number(i) + '\n';
        // No event follows the last value, so the recording ends with a=20 at 2.0 s.
        if (i < 20)
            lines += QByteArray::number(i * 0.1 + 0.05, 'f', 6) + ' ' + events[i % 3] + '\n';
    }
    return lines;
}

// What a plot of a should hold once the engine has played the frames of
// rampWithEvents() before `played`: one sample per line that sent a (every
// second line), at that line's time.
QList<QPair<qint64, double>> rampSamples(const Recording &recording, int played)
{
    QList<QPair<qint64, double>> samples;
    // `played` is the index of the next frame, so that frame is left out. With played = 31 the
    // loop takes frames 0, 2, ... 30: 16 samples, the last one 15 at 1.5 s. With played = 30 it
    // stops at frame 28, which is 15 samples.
    for (int frame = 0; frame < played; frame += 2)
        samples.append({TrendHistory::truncToMs(recording.timeSec(frame) * 1000.0), frame / 2});
    return samples;
}

// Copies the samples out, so later playback can't change a list already taken. A plot with no
// buffer for a gives the same empty list as one whose buffer is empty.
QList<QPair<qint64, double>> plotSamples(const TrendPlotWidget *plot)
{
    QList<QPair<qint64, double>> samples;
    if (const TrendHistory::Buffer *buffer = plot->history().buffer(u"a"_s)) {
        for (const TrendHistory::Sample &sample : *buffer)
            samples.append({sample.tMs, sample.value});
    }
    return samples;
}

// Plays at four times the speed until the engine has passed `frames`
// frames, then pauses.
void playAndPause(Polaxis &window, int frames)
{
    // The speed box is the first QDoubleSpinBox found in the window, so another one placed before
    // it would be set in its stead.
    window.findChild<QDoubleSpinBox *>()->setValue(4);
    window.playButton();
    // One tick may pass several frames, so the index can end above `frames`; callers read
    // currentIndex() afterwards and don't assume the number they asked for. `frames` must stay
    // well below the frame count, because at the end of a recording the index goes back to 0. For
    // 30 of the ramp's 41 frames, 0.55 s of recording is left, about 140 ms at this speed. On a
    // timeout the macro leaves this helper before the pause.
    QTRY_VERIFY_WITH_TIMEOUT(window.playbackEngine()->currentIndex() >= frames, 10000);
    // The first stop during Play pauses. Going on to Idle, which rewinds, takes a second one.
    window.stopButton();
}

// Holds the slider, moves it and lets go, as a mouse drag does.
void drag(QSlider *slider, int to)
{
    // Pressing and releasing matter as much as the move: they make the slider send sliderPressed
    // and sliderReleased, which a plain setValue() would not. Positions run from 0 to 1000 over
    // the length of the recording, so 500 in a 10 s recording is 5.0 s.
    slider->setSliderDown(true);
    slider->setSliderPosition(to);
    slider->setSliderDown(false);
}

} // namespace

// Qt Test runs each private slot as a test and pairs it by name with the slot ending in _data,
// wherever the two are declared. init() runs before each row of such a table as well, so rows
// share no project folder. Tests share only m_root and the counter; each makes its own window.
class TestWindowPlayback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void playsToTheEndAndRewinds();
    void pauseAndResumeKeepThePosition();
    void playFromTheEndStartsOver();
    void dragInIdleShowsThatMoment();
    void seekRightAfterChoosingResetsGroupsNotYetSet();
    void dragDuringPlaybackResumesFromTheRelease();
    void speedBoxSetsTheRate();
    void recordingDefinitions_data();
    void recordingDefinitions();
    void chooserSelectsWithoutRewinding();
    void vanishedRecordingIsReported();
    void playOptionSelectsTheRecording();
    void recordedRunReplaysExactly();
    void exportsMatchTheCommandLine();
    void markersOnTheReplayedDashboard();
    void everyPlayDrawsTheRecording_data();
    void everyPlayDrawsTheRecording();
    void replayStartsClean_data();
    void xyPointsPairEachLine_data();
    void xyPointsPairEachLine();
    void hoverReadOutGoesWithThePointer_data();
    void hoverReadOutGoesWithThePointer();
    void replayStartsClean();
    void seekInPauseShowsThatMoment();
    void seekReachesBackUnlessDense_data();
    void seekReachesBackUnlessDense();

private:
    QString recording(const QString &name, const QByteArray &lines);

    QTemporaryDir m_root;
    QString m_project;
    int m_run = 0;
};

void TestWindowPlayback::initTestCase()
{
    // Must come before the first window is made, so that what it looks up through QStandardPaths
    // lies in Qt's test folders and not in the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestWindowPlayback::init()
{
    // A new folder for each test and each data row: project1, project2 and so on. In one folder,
    // recordingDefinitions() would trip over itself, since one row makes a directory at the very
    // path where the next writes a file.
    m_project = m_root.filePath(u"project%1"_s.arg(++m_run));
    // Makes the project folder on the way to recordings, so the definitions can be written next.
    QDir().mkpath(m_project + u"/recordings"_s);
    writeFile(m_project + u"/dashboard_signals.def"_s, projectDefinitions);
}

// Each line is a time in seconds followed by what was sent at that time. Using a name twice in one
// test overwrites the first file.
QString TestWindowPlayback::recording(const QString &name, const QByteArray &lines)
{
    const QString path = m_project + u"/recordings/"_s + name;
    writeFile(path, lines);
    return path;
}

void TestWindowPlayback::playsToTheEndAndRewinds()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *values = place(window, new CapturingWidget({u"a"_s}));
    auto *messages = place(window, new MessagesConsoleWidget);
    auto *errors = place(window, new ErrorConsoleWidget);
    auto *motor = place(window, new StateIndicatorWidget);
    motor->setGroupId(u"motor"_s);
    QVERIFY(window.openRecording(recording(u"short.rec"_s,
                                           "0.000000 a=1\n0.100000 ST_motor=RUN\n0.150000 ERR=E1\n"
                                           "0.200000 RAW hello there\n0.300000 a=2\n")));

    // The spy stands before Play, and the wait after it turns the event loop that drives the
    // ticks, so the signal can't slip past unseen.
    QSignalSpy finished(window.playbackEngine(), &SignalPlaybackEngine::playbackFinished);
    window.playButton();
    QCOMPARE(window.mode(), Polaxis::Play);
    QVERIFY(finished.wait(10000));
    QCOMPARE(window.mode(), Polaxis::Idle);

    // The widget got the latest values of every tick through the router,
    // each at its frame's recording time, ending with the last frame (a
    // start sends the first frame's values at once).
    const QList<double> frameTimes{0.0, 0.1, 0.15, 0.2, 0.3};
    QList<double> times;
    for (const CapturingWidget::Call &call : std::as_const(values->calls)) {
        // An exact comparison of doubles on purpose: the time must reach the widget unchanged from
        // the recording, not as the clock time of the tick. A tick that passes several frames
        // sends only the latest values, so not every frame time has to turn up.
        QVERIFY(frameTimes.contains(call.tSec));
        QVERIFY(times.isEmpty() || call.tSec >= times.last());
        times << call.tSec;
    }
    QCOMPARE(times.first(), 0.0);
    QCOMPARE(times.last(), 0.3);
    QCOMPARE(values->calls.last().value, 2.0);
    // Events are not thinned out as values are: the line at 0.2 s must be there even if one tick
    // passed it along with others.
    QCOMPARE(consoleText(messages), u"[0.200s] hello there"_s);
    QCOMPARE(consoleText(errors), u"[0.150s] E1 : Too hot"_s);
    QCOMPARE(motor->stateDisplay(), u"Running"_s);
    // The index is back at 0 while the consoles, the indicator and the last value above still show
    // the end of the run: rewinding at the end doesn't clear them.
    QCOMPARE(window.playbackEngine()->currentIndex(), 0);
}

void TestWindowPlayback::pauseAndResumeKeepThePosition()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *values = place(window, new CapturingWidget({u"a"_s}));
    // After two quick frames the third is a minute away, so the index stands at 2 through pausing
    // and resuming, however slow the machine.
    QVERIFY(window.openRecording(recording(u"long.rec"_s, "0 a=1\n0.05 a=2\n60 a=3\n")));
    window.playButton();
    QTRY_COMPARE(window.playbackEngine()->currentIndex(), 2);
    window.stopButton();
    QCOMPARE(window.mode(), Polaxis::Pause);
    QVERIFY(!window.playbackEngine()->isPlaying());
    const double paused = window.playbackEngine()->playTime();
    QCOMPARE(values->calls.last().value, 2.0);

    window.playButton();
    QCOMPARE(window.mode(), Polaxis::Play);
    QVERIFY(window.playbackEngine()->isPlaying());
    QCOMPARE(window.playbackEngine()->currentIndex(), 2);
    // Resuming goes on from the paused time; a restart would give a time near 0.
    QVERIFY(window.playbackEngine()->playTime() >= paused);
    // The first stop pauses again, the second leaves for Idle and rewinds.
    window.stopButton();
    window.stopButton();
    QCOMPARE(window.mode(), Polaxis::Idle);
    QCOMPARE(window.playbackEngine()->currentIndex(), 0);
}

void TestWindowPlayback::playFromTheEndStartsOver()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    QVERIFY(window.openRecording(recording(u"r.rec"_s, "0 a=1\n30 a=2\n")));
    auto *slider = window.findChild<QSlider *>();
    drag(slider, slider->maximum());
    // A seek plays the frames before its position and not the one exactly on it. At 30 s frame 0
    // has been played and frame 1 is still the next.
    QCOMPARE(window.playbackEngine()->currentIndex(), 1);
    window.playButton();
    QVERIFY(window.playbackEngine()->isPlaying());
    // No event loop turn lies between Play and these checks, so no timer tick has moved the
    // playback on and the start can be compared exactly.
    QCOMPARE(window.playbackEngine()->playTime(), 0.0);
    QCOMPARE(slider->value(), 0);
}

void TestWindowPlayback::dragInIdleShowsThatMoment()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *values = place(window, new CapturingWidget({u"a"_s, u"b"_s}));
    auto *errors = place(window, new ErrorConsoleWidget);
    auto *motor = place(window, new StateIndicatorWidget);
    motor->setGroupId(u"motor"_s);
    QVERIFY(window.openRecording(recording(
        u"r.rec"_s, "0 a=1 b=10\n2 ERR=E1\n4 ST_motor=RUN\n5 a=5\n8 ERR=E2\n10 a=9 b=90\n")));

    auto *slider = window.findChild<QSlider *>();
    // Drops what opening the recording may have sent, so the values checked below come from the
    // drag.
    values->calls.clear();
    drag(slider, 500); // 5.0 s: the frames before it are the dashboard's state
    QCOMPARE(window.mode(), Polaxis::Idle);
    // The frame with a=5 lies exactly at 5.0 s and so is not yet played; the value from 0 s still
    // holds.
    QCOMPARE(window.latestValues().value(u"a"_s), 1.0);
    // b is mapped with the project's definitions: 10 raw is 1.0.
    bool sawB = false;
    // Each call for b overwrites the result, so the last one decides: that is the value the widget
    // is left showing.
    for (const CapturingWidget::Call &call : std::as_const(values->calls)) {
        if (call.name == u"b")
            sawB = qFuzzyCompare(call.value, 1.0);
    }
    QVERIFY(sawB);
    QCOMPARE(consoleText(errors), u"[2.000s] E1 : Too hot"_s);
    QCOMPARE(motor->stateDisplay(), u"Running"_s);

    // At the end the dashboard shows the frames before the last one, as at
    // any other position.
    drag(slider, 1000);
    QCOMPARE(window.latestValues().value(u"a"_s), 5.0);
    // E1 stands there once although both drags covered it: a seek rebuilds the console from the
    // start of the recording and does not append to it.
    QCOMPARE(consoleText(errors), u"[2.000s] E1 : Too hot\n[8.000s] E2 : E2"_s);
}

void TestWindowPlayback::dragDuringPlaybackResumesFromTheRelease()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    // Frames 50 s apart leave none due while the test runs, so the index changes only through
    // seeks.
    QVERIFY(window.openRecording(recording(u"r.rec"_s, "0 a=1\n50 a=2\n100 a=3\n")));
    window.playButton();
    SignalPlaybackEngine *engine = window.playbackEngine();
    QVERIFY(engine->isPlaying());

    auto *slider = window.findChild<QSlider *>();
    // Each seek sends dataReset, so the spy counts the seeks.
    QSignalSpy seeks(engine, &SignalPlaybackEngine::dataReset);
    slider->setSliderDown(true);
    // Held: the engine stands still and seeks on a 100 ms pace, not per move.
    QVERIFY(!engine->isPlaying());
    // Eleven moves, from 100 to 600 in steps of 50. One seek per move would make the count 11,
    // which the check below rules out.
    for (int v = 100; v <= 600; v += 50)
        slider->setSliderPosition(v);
    // Turns the event loop with the slider still held, so this first seek is made by the pace and
    // not by the release.
    QTRY_VERIFY(seeks.size() >= 1);
    QVERIFY(seeks.size() < 11);
    slider->setSliderDown(false);
    QCOMPARE(window.mode(), Polaxis::Play);
    QVERIFY(engine->isPlaying());
    // 600 of 1000 in a 100 s recording is 60 s, and playback is already running again, hence no
    // exact comparison. The frames at 0 and 50 s lie before that, so frame 2 is the next.
    QVERIFY(engine->playTime() >= 60.0);
    QCOMPARE(engine->currentIndex(), 2);
}

void TestWindowPlayback::speedBoxSetsTheRate()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    QVERIFY(window.openRecording(recording(u"r.rec"_s, "0 a=1\n100 a=2\n")));
    window.playButton();
    // Set after Play has begun: the new rate must reach the running engine without a restart.
    window.findChild<QDoubleSpinBox *>()->setValue(2.5);
    QCOMPARE(window.playbackEngine()->playbackRate(), 2.5);
}

void TestWindowPlayback::recordingDefinitions_data()
{
    QTest::addColumn<QString>("copy"); // "none", "directory" or the copy's text
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("shownB");
    QTest::newRow("no copy beside the recording")
        << u"none"_s << u"No recording definitions found; using current definitions."_s << 1.0;
    // A directory at the path of the copy exists but can't be read as a file, whatever rights the
    // test runs with.
    QTest::newRow("a copy that cannot be read")
        << u"directory"_s << u"Failed to parse recording definitions; using current definitions."_s
        << 1.0;
    // The copy's factor of 0.5 makes a raw 10 into 5.0, where the project's TENTH would give 1.0,
    // so the value shows whose definitions were used.
    QTest::newRow("a copy with its own mapping")
        << u"DASHBOARD_MAPPING(HALF, 0, 0.5)\nDASHBOARD_SIGNAL(b, \"Beta\", HALF)\n"_s
        << u"Using recording\u2019s signal definitions."_s << 5.0;
}

void TestWindowPlayback::recordingDefinitions()
{
    QFETCH(QString, copy);
    QFETCH(QString, status);
    QFETCH(double, shownB);
    const QString path = recording(u"r.rec"_s, "0 b=10\n100 b=20\n");
    // The copy is looked for beside the recording, under its base name: r.signals.h for r.rec.
    const QString copyPath = m_project + u"/recordings/r.signals.h"_s;
    if (copy == u"directory")
        QDir().mkpath(copyPath);
    else if (copy != u"none")
        writeFile(copyPath, copy.toUtf8());

    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *values = place(window, new CapturingWidget({u"b"_s}));
    QVERIFY(window.openRecording(path));
    // The first check box in the window switches to the recording's definitions. Ticking it with a
    // recording already open must look for the copy at once, as the status message shows.
    window.findChild<QCheckBox *>()->setChecked(true);
    QCOMPARE(window.statusBar()->currentMessage(), status);
    window.playButton();
    // The second frame is 100 s away, so whatever has arrived by now is b=10.
    QTRY_VERIFY(!values->calls.isEmpty());
    QCOMPARE(values->calls.last().value, shownB);
    // Definitions stay in force even where the copy is absent or can't be read.
    QCOMPARE(window.activeDefinitions() != nullptr, true);
}

void TestWindowPlayback::chooserSelectsWithoutRewinding()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    const QString first = recording(u"first.rec"_s, "0 a=1\n10 a=2\n");
    const QString second = recording(u"second.rec"_s, "0 a=5\n10 a=6\n");
    QVERIFY(window.openRecording(first));
    drag(window.findChild<QSlider *>(), 500);

    ModalDriver driver;
    QString title;
    // Set up before the chooser opens, because selectPlaybackFile() doesn't return until its
    // dialog is closed. The dialog has to be answered from inside that call.
    driver.expect<QFileDialog>([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        chooseFile(dialog, second);
        // QFileDialog::accept() is protected, but QDialog::accept() is public and virtual, so the
        // call through the base class still runs the file dialog's own version.
        static_cast<QDialog *>(dialog)->accept(); // as OK does
    });
    window.selectPlaybackFile();
    QVERIFY(driver.done());
    QCOMPARE(title, u"Open Recording"_s);
    QCOMPARE(window.playbackFile(), second);
    // The drag to 5 s had left the index at 1. It stays there, while the next line shows that the
    // engine already holds the frames of the new file.
    QCOMPARE(window.playbackEngine()->currentIndex(), 1);
    QCOMPARE(window.playbackEngine()->recording().values(0).value(u"a"_s), 5.0);

    // Something that is not a recording keeps nothing loaded and says so.
    driver.expect<QFileDialog>([&](QFileDialog *dialog) {
        chooseFile(dialog, m_project + u"/recordings/only-comments.rec"_s);
        static_cast<QDialog *>(dialog)->accept(); // as OK does
    });
    // Written after the handler was set up but in time, as the handler runs only inside
    // selectPlaybackFile(). The comment line and the blank line give no frame at all.
    writeFile(m_project + u"/recordings/only-comments.rec"_s, "# nothing\n\n");
    QString warning;
    // A second expectation for the same call: first the file dialog, then the warning that follows
    // its answer.
    driver.expect<QMessageBox>([&](QMessageBox *box) {
        warning = box->windowTitle() + u'|' + box->text();
        box->button(QMessageBox::Ok)->click();
    });
    window.selectPlaybackFile();
    QVERIFY(driver.done());
    QCOMPARE(warning, u"Error|Failed to load playback file"_s);
}

void TestWindowPlayback::vanishedRecordingIsReported()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    const QString path = recording(u"gone.rec"_s, "0 a=1\n10 a=2\n");
    QVERIFY(window.openRecording(path));
    // The recording was opened without trouble, so the warning below can only come from Play going
    // back to the file.
    QVERIFY(QFile::remove(path));

    ModalDriver driver;
    QString warning;
    driver.expect<QMessageBox>([&](QMessageBox *box) {
        warning = box->windowTitle() + u'|' + box->text();
        box->button(QMessageBox::Ok)->click();
    });
    QSignalSpy finished(window.playbackEngine(), &SignalPlaybackEngine::playbackFinished);
    window.playButton();
    QVERIFY(driver.done());
    QCOMPARE(warning, u"Error|Failed to load playback file"_s);
    // The engine still reports an end after the failed load, and the window is then in Idle and
    // not stuck in Play.
    QVERIFY(finished.wait(10000));
    QCOMPARE(window.mode(), Polaxis::Idle);
}

void TestWindowPlayback::playOptionSelectsTheRecording()
{
    const QString path = recording(u"run.rec"_s, "0 a=1\n1 a=2\n");
    Polaxis window;
    StartupOptions options;
    options.project = m_project;
    options.play = path;
    // The project has to be settled before the session is applied, as the recording is interpreted
    // with its definitions.
    QVERIFY(settleProject(window, options));
    applyStartupSession(window, options);
    QCOMPARE(window.playbackFile(), path);
    QCOMPARE(window.playbackEngine()->recording().frameCount(), 2);
    // The option loads the recording and leaves starting it to the user.
    QCOMPARE(window.mode(), Polaxis::Idle);
}

void TestWindowPlayback::recordedRunReplaysExactly()
{
    // A pair of pseudo terminals stands in for the device: the window opens one end by its path
    // and the test writes to the other. Declared before the window, it is destroyed after it, so
    // the device outlasts the connection.
    PtyPair pty;
    QVERIFY(pty.isValid());
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *messages = place(window, new MessagesConsoleWidget);
    auto *errors = place(window, new ErrorConsoleWidget);
    auto *values = place(window, new CapturingWidget({u"a"_s, u"b"_s}));
    window.connectTo(pty.devicePath(), 0);
    window.recordButton();
    QCOMPARE(window.mode(), Polaxis::Record);
    QSignalSpy raw(window.serial(), &SerialManager::rawLineReceived);
    QVERIFY(pty.write("100 a=1 b=10\n100.05 ERR=E1\n100.1 starting up\n100.15 a=2\n"));
    // All four lines must have come in before the stop, or the recording would end short of a=2.
    QTRY_COMPARE(raw.size(), 4);
    window.stopButton();
    // The live run has filled all three widgets. Emptied here, they hold only what the replay
    // sends.
    values->calls.clear();
    messages->clearLines();
    errors->clearLines();

    QSignalSpy finished(window.playbackEngine(), &SignalPlaybackEngine::playbackFinished);
    // Play takes the run just recorded, with no file chosen in between.
    window.playButton();
    QVERIFY(finished.wait(10000));
    // Recorded times count from the first line: the device's 100.1 becomes 0.100, and the error at
    // 100.05 becomes 0.050.
    QCOMPARE(consoleText(messages), u"[0.100s] starting up"_s);
    QCOMPARE(consoleText(errors), u"[0.050s] E1 : Too hot"_s);
    QList<QPair<QString, double>> seen;
    for (const CapturingWidget::Call &call : std::as_const(values->calls)) {
        // A small range instead of 0.15 itself, because subtracting 100 from 100.15 leaves a
        // rounding error.
        if (call.tSec >= 0.149 && call.tSec <= 0.151)
            seen.append({call.name, call.value});
    }
    // The last frame: a changed, b carried and mapped (10 raw is 1.0).
    QCOMPARE(seen, (QList<QPair<QString, double>>{{u"a"_s, 2.0}, {u"b"_s, 1.0}}));
}

void TestWindowPlayback::exportsMatchTheCommandLine()
{
    // The message holds quotes and a comma, the characters a CSV field has to be quoted for.
    const QString path = recording(
        u"run.rec"_s, "0 a=1 b=10\n0.25 ST_motor=RUN\n0.5 ERR=E1 b=25\n0.75 RAW say \"hi\", all\n"
                      "1 a=3\n");
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    QVERIFY(window.openRecording(path));
    const QString signalsFile = m_project + u"/exports/window-signals.csv"_s;
    const QString eventsFile = m_project + u"/exports/window-events.csv"_s;

    ModalDriver driver;
    driver.expect<ExportCsvDialog>([](ExportCsvDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        // b is selected before a, and the header checked at the end has Beta first. The command
        // line below names them in the same order, b,a.
        list->findItems(u"b"_s, Qt::MatchExactly).first()->setSelected(true);
        list->findItems(u"a"_s, Qt::MatchExactly).first()->setSelected(true);
        // The rate of 3 and the ticked box match --rate 3 and --mapped below; changed on one side
        // only, the files would differ.
        dialog->findChild<QDoubleSpinBox *>()->setValue(3);
        dialog->findChild<QCheckBox *>()->setChecked(true);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    const auto saveAs = [](const QString &file) {
        // The path is captured by value, since the handler runs long after saveAs() has returned.
        return [file](QFileDialog *dialog) {
            chooseFile(dialog, file);
            static_cast<QDialog *>(dialog)->accept(); // as Save does
        };
    };
    // The export button shows two dialogs in one call, the options and then the file name, so both
    // answers must be waiting before it is pressed.
    driver.expect<QFileDialog>(saveAs(signalsFile));
    window.exportButton();
    QVERIFY(driver.done());
    QCOMPARE(window.statusBar()->currentMessage(), u"CSV exported \u2192 window-signals.csv"_s);
    driver.expect<QFileDialog>(saveAs(eventsFile));
    window.exportEventsButton();
    QVERIFY(driver.done());

    QFile windowSignals(signalsFile), windowEvents(eventsFile);
    QVERIFY(windowSignals.open(QIODevice::ReadOnly));
    QVERIFY(windowEvents.open(QIODevice::ReadOnly));
    const QString definitions = m_project + u"/dashboard_signals.def"_s;
    const CliRun cliSignals =
        runCli({u"export"_s, u"signals"_s, path, u"--signals"_s, u"b,a"_s, u"--rate"_s, u"3"_s,
                u"--mapped"_s, u"--defs"_s, definitions});
    const CliRun cliEvents = runCli({u"export"_s, u"events"_s, path, u"--defs"_s, definitions});
    QCOMPARE(cliSignals.status, 0);
    QCOMPARE(cliEvents.status, 0);
    const QByteArray shown = windowSignals.readAll();
    QCOMPARE(shown, cliSignals.out);
    QCOMPARE(windowEvents.readAll(), cliEvents.out);
    // Checks against fixed text too, since two equal files could both be wrong. In the first row
    // the raw b of 10 is mapped to 1, and a is 1 unmapped.
    QVERIFY2(shown.startsWith("time,Beta(mapped),Alpha(mapped)\n0.000000,1,1\n"),
             shown.constData());
}

// During playback an Alt+Left on a trend plot pins a marker to the
// recording's time; choosing another recording drops such markers and
// keeps those placed on the screen.
void TestWindowPlayback::markersOnTheReplayedDashboard()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *plot = new TrendPlotWidget;
    plot->setSignalNames({u"a"_s});
    // One marker tied to the screen, at half the width, is there from the start. It has to outlast
    // the change of recording.
    plot->loadConfig(
        {{u"markers"_s, QJsonArray{QJsonObject{{u"kind"_s, u"screen"_s}, {u"xFrac"_s, 0.5}}}}});
    auto *item = new DashboardItem(plot);
    window.designScene()->addItem(item);
    item->setSize({400, 300});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.openRecording(recording(u"first.rec"_s, "0 a=1\n4 a=2\n8 a=3\n")));
    drag(window.findChild<QSlider *>(), 500);
    QVERIFY(plot->externalClock());
    // 500 of 1000 in an 8 s recording is 4 s, and the plot's "now" follows that and not the wall
    // clock.
    QCOMPARE(plot->nowMs(), qint64(4000));

    auto *view = window.findChild<QGraphicsView *>();
    const QRect area = plot->plotRect();
    // The right edge of the plot area is its "now", so a marker placed there must get the time
    // 4000 ms. The point goes from plot to scene to view coordinates, because the click is sent to
    // the view.
    const QPoint at =
        view->mapFromScene(item->mapToScene(QPointF(area.right(), area.center().y())));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::AltModifier, at);
    QCOMPARE(plot->config().markers.size(), 2);
    QCOMPARE(plot->config().markers[1].kind, int(TrendPlotWidget::Marker::Data));
    QCOMPARE(plot->config().markers[1].tMs, qint64(4000));

    ModalDriver driver;
    driver.expect<QFileDialog>([&](QFileDialog *dialog) {
        chooseFile(dialog, recording(u"second.rec"_s, "0 a=5\n10 a=6\n"));
        static_cast<QDialog *>(dialog)->accept(); // as OK does
    });
    window.selectPlaybackFile();
    QVERIFY(driver.done());
    QCOMPARE(plot->config().markers.size(), 1);
    QCOMPARE(plot->config().markers[0].kind, int(TrendPlotWidget::Marker::Screen));
}

// Whatever the plot showed before (live values on the wall clock, an
// earlier replay), every Play draws exactly the recorded samples on the
// recording's clock, in both styles, with or without a device streaming.
void TestWindowPlayback::everyPlayDrawsTheRecording_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("step");
    // Two styles times five starting points make ten rows.
    for (const bool step : {false, true}) {
        const char *style = step ? "step" : "linear";
        for (const char *before :
             {"nothing", "live values", "device streaming", "replay ended", "replay stopped"}) {
            QTest::addRow("%s, %s", before, style) << QString::fromLatin1(before) << step;
        }
    }
}

void TestWindowPlayback::everyPlayDrawsTheRecording()
{
    QFETCH(QString, before);
    QFETCH(bool, step);
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *plot = new TrendPlotWidget;
    plot->setSignalNames({u"a"_s});
    plot->loadConfig({{u"sampleAndHold"_s, step}});
    window.designScene()->addItem(new DashboardItem(plot));
    QVERIFY(window.openRecording(recording(u"ramp.rec"_s, rampWithEvents())));

    PtyPair pty;
    // Declared after the pty it writes to, so it is destroyed first and can't fire into a pty
    // already gone.
    QTimer streaming;
    if (before == u"live values" || before == u"device streaming") {
        QVERIFY(pty.isValid());
        window.connectTo(pty.devicePath(), 0);
        QSignalSpy raw(window.serial(), &SerialManager::rawLineReceived);
        // 500, 501 and the 777 of the stream lie far outside the ramp's 0 to 20, so a single live
        // sample left in the plot shows up in the final comparison.
        QVERIFY(pty.write("a=500\nERR=E1\na=501\n"));
        QTRY_COMPARE(raw.size(), 3);
        // Makes sure the plot really had live values to get rid of; without them the row would
        // prove nothing.
        QVERIFY(!plotSamples(plot).isEmpty());
        if (before == u"device streaming") {
            // Writes every 10 ms whenever the event loop turns, so live values keep arriving all
            // through the replay below.
            connect(&streaming, &QTimer::timeout, &window, [&pty] { pty.write("a=777\n"); });
            streaming.start(10);
        }
    } else if (before == u"replay ended") {
        QSignalSpy finished(window.playbackEngine(), &SignalPlaybackEngine::playbackFinished);
        window.findChild<QDoubleSpinBox *>()->setValue(4);
        window.playButton();
        QVERIFY(finished.wait(10000));
    } else if (before == u"replay stopped") {
        playAndPause(window, 20);
        window.stopButton();
        QCOMPARE(window.mode(), Polaxis::Idle);
    }

    playAndPause(window, 30);
    QCOMPARE(window.mode(), Polaxis::Pause);
    const SignalPlaybackEngine *engine = window.playbackEngine();
    QVERIFY(plot->externalClock());
    QCOMPARE(plot->nowMs(), TrendHistory::truncToMs(engine->playTime() * 1000.0));
    // Compares whole lists, so a missing, doubled or foreign sample fails. The expected list is
    // built from the index the engine stopped at, so it doesn't matter which tick the pause fell
    // on.
    QCOMPARE(plotSamples(plot), rampSamples(engine->recording(), engine->currentIndex()));
}

// A replay starting or starting over shows in the consoles and state
// indicators what playing up to its start leaves there: no live events from
// before, no earlier replay's events once more. Live events during Play and
// Pause still show.
void TestWindowPlayback::replayStartsClean_data()
{
    // Counts all plays, the one checked included: 3 means two full runs and then the one looked
    // at.
    QTest::addColumn<int>("replays");
    QTest::addColumn<int>("from"); // slider position dragged to before Play
    QTest::newRow("first play after live events") << 1 << 0;
    QTest::newRow("third play") << 3 << 0;
    // 550 of 1000 in a 2 s recording is 1.1 s: past E1, the first message and RUN, but before E2
    // at 1.2 s.
    QTest::newRow("play from the middle") << 1 << 550;
}

void TestWindowPlayback::replayStartsClean()
{
    QFETCH(int, replays);
    QFETCH(int, from);
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *messages = place(window, new MessagesConsoleWidget);
    auto *errors = place(window, new ErrorConsoleWidget);
    auto *motor = place(window, new StateIndicatorWidget);
    motor->setGroupId(u"motor"_s);
    QVERIFY(window.openRecording(
        recording(u"r.rec"_s, "0 a=1\n0.2 ERR=E1\n0.4 RAW first words\n1 ST_motor=RUN\n1.2 ERR=E2\n"
                              "1.6 RAW second words\n2 a=2\n")));

    PtyPair pty;
    QVERIFY(pty.isValid());
    window.connectTo(pty.devicePath(), 0);
    QSignalSpy raw(window.serial(), &SerialManager::rawLineReceived);
    // Puts something live into all three widgets, so a Play that clears nothing is noticed.
    QVERIFY(pty.write("5 ST_motor=RUN ERR=E9\n6 live words\n"));
    QTRY_COMPARE(raw.size(), 2);
    QCOMPARE(motor->stateDisplay(), u"Running"_s);

    window.findChild<QDoubleSpinBox *>()->setValue(4);
    for (int run = 1; run < replays; ++run) {
        QSignalSpy finished(window.playbackEngine(), &SignalPlaybackEngine::playbackFinished);
        window.playButton();
        QVERIFY(finished.wait(10000));
    }
    if (from > 0)
        drag(window.findChild<QSlider *>(), from);

    // Paused where the first error and message have played, the state not.
    window.playButton();
    if (from == 0) {
        // Checked before the event loop turns again. The first frame sends only a value, so all
        // three must be empty at this point.
        QCOMPARE(consoleText(errors), QString());
        QCOMPARE(consoleText(messages), QString());
        QCOMPARE(motor->stateDisplay(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(window.playbackEngine()->currentIndex() >= 3, 10000);
        window.stopButton();
        // Frames 0 to 2 have played and the next lies at 1 s. From 0.4 s that is 0.6 s of
        // recording, 150 ms at four times the speed, which is the time the stop above has.
        QCOMPARE(window.playbackEngine()->currentIndex(), 3);
        QCOMPARE(consoleText(errors), u"[0.200s] E1 : Too hot"_s);
        QCOMPARE(consoleText(messages), u"[0.400s] first words"_s);
        QCOMPARE(motor->stateDisplay(), QString());
    } else {
        // Play from the middle must show what lies before 1.1 s, each event once, although the
        // drag had already brought it there.
        QCOMPARE(consoleText(errors), u"[0.200s] E1 : Too hot"_s);
        QCOMPARE(consoleText(messages), u"[0.400s] first words"_s);
        QCOMPARE(motor->stateDisplay(), u"Running"_s);
        window.stopButton();
    }
    QCOMPARE(window.mode(), Polaxis::Pause);

    // Live events while paused are shown as they come.
    QVERIFY(pty.write("7 ERR=E9\n"));
    QTRY_COMPARE(raw.size(), 3);
    // The line has the device's own time, 7 s, and follows the replayed ones without replacing
    // them.
    QVERIFY(consoleText(errors).endsWith(u"\n[7.000s] E9 : E9"_s));
}

// The X/Y plot pairs the X and the Y of one line, takes nothing from lines
// that send no value, and a new replay never pairs with the last one's.
void TestWindowPlayback::xyPointsPairEachLine_data()
{
    QTest::addColumn<int>("replays");
    QTest::newRow("first play") << 1;
    QTest::newRow("second play") << 2;
}

void TestWindowPlayback::xyPointsPairEachLine()
{
    QFETCH(int, replays);
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *xy = place(window, new XYPlotWidget);
    xy->loadConfig({{u"xSignal"_s, u"a"_s}, {u"ySignal"_s, u"c"_s}});
    QByteArray lines;
    for (int i = 0; i <= 20; ++i) {
        lines += QByteArray::number(i * 0.1, 'f', 6) + " a=" + QByteArray::number(i)
                 + " c=" + QByteArray::number(10 * i) + '\n';
        lines += QByteArray::number(i * 0.1 + 0.05, 'f', 6) + " ERR=E1\n";
    }
    QVERIFY(window.openRecording(recording(u"xy.rec"_s, lines)));
    window.findChild<QDoubleSpinBox *>()->setValue(4);
    for (int run = 1; run < replays; ++run) {
        QSignalSpy finished(window.playbackEngine(), &SignalPlaybackEngine::playbackFinished);
        window.playButton();
        QVERIFY(finished.wait(10000));
    }

    playAndPause(window, 30);
    // Value lines are the even frames, so the count is half the index rounded up: 15 for an index
    // of 30, 16 for 31. Points kept from an earlier replay would make the plot hold more.
    const int valueLines = (window.playbackEngine()->currentIndex() + 1) / 2;
    const XYPoints &points = xy->points();
    QCOMPARE(points.size(), valueLines);
    for (qsizetype i = 0; i < points.size(); ++i)
        QCOMPARE(points.at(i), QPointF(i, 10 * i));
}

namespace {
// How many pixels of the columns around x are the dark grey of the hover
// cursor (antialiased, it covers two columns).
int hoverPixels(const QImage &image, int x)
{
    int count = 0;
    for (int column = x - 1; column <= x; ++column) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(column, y);
            // Adds one for a pixel with equal channels between 61 and 169, which leaves out black,
            // white and colours. The tests later expect exactly 0, so nothing else of such a grey
            // may fall into these two columns.
            count += c.red() == c.green() && c.green() == c.blue() && c.red() > 60 && c.red() < 170;
        }
    }
    return count;
}

// The plot as the screen shows it in the window, not as it would paint now.
QImage plotOnScreen(QWidget &window, QGraphicsView *view, DashboardItem *item,
                    TrendPlotWidget *plot)
{
    // Takes the item's corner through scene and view into window coordinates, because grabWindow()
    // measures its offset from the window's own corner.
    const QPoint corner =
        view->viewport()->mapTo(&window, view->mapFromScene(item->mapToScene(QPointF(0, 0))));
    return window.screen()
        ->grabWindow(window.winId(), corner.x(), corner.y(), plot->width(), plot->height())
        .toImage();
}
} // namespace

// The read-out under the pointer leaves the plot with it, wherever the
// pointer goes: elsewhere on the canvas, or out of the canvas view.
void TestWindowPlayback::hoverReadOutGoesWithThePointer_data()
{
    QTest::addColumn<QString>("to");
    // The short words pick the branch in the test. "out" has none of its own: it takes the last
    // else, which moves the pointer to the slider, outside the view.
    QTest::newRow("canvas") << u"canvas"_s;
    QTest::newRow("out of the view") << u"out"_s;
    QTest::newRow("plot margin") << u"margin"_s;
    QTest::newRow("dragged out with a button held") << u"drag"_s;
    QTest::newRow("into the next plot") << u"next"_s;
    QTest::newRow("design mode") << u"design"_s;
    QTest::newRow("playing") << u"play"_s;
}

void TestWindowPlayback::hoverReadOutGoesWithThePointer()
{
    QFETCH(QString, to);
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *plot = new TrendPlotWidget;
    plot->setSignalNames({u"a"_s});
    auto *item = new DashboardItem(plot);
    window.designScene()->addItem(item);
    item->setSize({400, 300});
    auto *next = new TrendPlotWidget;
    next->setSignalNames({u"a"_s});
    auto *nextItem = new DashboardItem(next);
    window.designScene()->addItem(nextItem);
    // The first plot is 400 wide, so a gap of 5 pixels is left between the two.
    nextItem->setPos(item->pos() + QPointF(405, 0));
    nextItem->setSize({300, 300});
    window.resize(1000, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.openRecording(recording(u"r.rec"_s, "0 a=1\n4 a=2\n8 a=3\n")));
    drag(window.findChild<QSlider *>(), 500);

    auto *view = window.findChild<QGraphicsView *>();
    const QRect area = plot->plotRect();
    const QPoint inPlot(area.center().x(), area.center().y());
    // Takes points in the first plot's coordinates, also beyond its edges: x = 420 lies 15 pixels
    // inside the second plot.
    const auto onView = [&](QPoint p) { return view->mapFromScene(item->mapToScene(QPointF(p))); };
    // Starts below both plots, so the next move really enters the first one.
    QTest::mouseMove(view->viewport(), onView(QPoint(700, 500)));
    QTest::mouseMove(view->viewport(), onView(inPlot));
    const auto shown = [&] {
        return hoverPixels(plotOnScreen(window, view, item, plot), inPlot.x());
    };
    // First that the plot would paint the cursor, then that the screen shows it. Without both, the
    // zeros at the end could come from a cursor that never appeared.
    QTRY_VERIFY(hoverPixels(plot->grab().toImage(), inPlot.x()) > 10);
    QTRY_VERIFY(shown() > 10);

    if (to == u"canvas")
        QTest::mouseMove(view->viewport(), onView(QPoint(600, 100)));
    else if (to == u"margin")
        QTest::mouseMove(view->viewport(), onView(QPoint(2, 2)));
    else if (to == u"drag") {
        // The button is pressed in the plot and let go outside it, so the pointer leaves during a
        // drag; the last move comes with no button held.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onView(inPlot));
        QTest::mouseMove(view->viewport(), onView(QPoint(600, 100)));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onView(QPoint(600, 100)));
        QTest::mouseMove(view->viewport(), onView(QPoint(650, 120)));
    } else if (to == u"next") {
        QTest::mouseMove(view->viewport(), onView(QPoint(420, inPlot.y())));
    } else if (to == u"design") {
        // The mode changes while the pointer is still over the plot, and only then does it move
        // away.
        window.designButton();
        QTest::mouseMove(view->viewport(), onView(QPoint(600, 100)));
    } else if (to == u"play") {
        window.playButton();
        QTest::mouseMove(view->viewport(), onView(QPoint(600, 100)));
    } else
        QTest::mouseMove(window.findChild<QSlider *>());
    QTRY_COMPARE(hoverPixels(plot->grab().toImage(), inPlot.x()), 0);
    // The plot may be clean when painted afresh while the window still shows the old picture, so
    // the screen is checked too.
    QTRY_COMPARE(shown(), 0);
}

void TestWindowPlayback::seekRightAfterChoosingResetsGroupsNotYetSet()
{
    // A seek re-sends every group the definitions in force declare, from
    // the moment they are in force, not only once a recording was played:
    // a group without a state yet at the new position shows none.
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *motor = place(window, new StateIndicatorWidget);
    motor->setGroupId(u"motor"_s);
    // Gives the indicator a state to lose, without a device. On a fresh indicator the last check
    // would pass even if the seek sent nothing.
    window.routeState(u"motor"_s, u"RUN"_s, u"Running"_s);
    QCOMPARE(motor->stateId(), u"RUN"_s);
    QVERIFY(window.openRecording(recording(u"r.rec"_s, "0 a=1\n10 ST_motor=RUN\n20 a=2\n")));
    drag(window.findChild<QSlider *>(), 100); // 2 s, before the recorded state
    QCOMPARE(motor->stateId(), QString());
}

// Paused, no tick follows a seek: the widgets other than the plots must show
// the new moment's values at once, not only once playback goes on.
void TestWindowPlayback::seekInPauseShowsThatMoment()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *values = place(window, new CapturingWidget({u"a"_s}));
    QVERIFY(window.openRecording(
        recording(u"r.rec"_s, "0 a=1\n0.1 a=2\n5 a=5\n6 a=6\n10 a=9\n20 a=20\n")));
    // After the second frame the next is 4.9 s away, over a second even at this speed, so the
    // pause comes in time.
    playAndPause(window, 2);
    QCOMPARE(window.mode(), Polaxis::Pause);
    values->calls.clear();
    drag(window.findChild<QSlider *>(), 350); // 7.0 s
    QCOMPARE(window.mode(), Polaxis::Pause);
    // The last frame before 7.0 s is the one at 6 s.
    QCOMPARE(window.latestValues().value(u"a"_s), 6.0);
    QVERIFY(!values->calls.isEmpty());
    QCOMPARE(values->calls.last().value, 6.0);
}

// A seek outside playback re-sends a minute of history for the held plots to
// reach back into, unless that minute holds more frames than a slider
// release may route: then only the plots' own window, as during playback.
void TestWindowPlayback::seekReachesBackUnlessDense_data()
{
    QTest::addColumn<int>("linesPerSecond");
    QTest::addColumn<double>("history");
    QTest::newRow("sparse") << 100 << PlaybackControls::reachBackSeconds;
    // Sixty seconds at this rate hold almost 30000 frames more than the limit, while the sparse
    // row has 6000. The row follows the constant if that changes.
    QTest::newRow("dense") << (PlaybackControls::reachBackMaxFrames / 60 + 500) << 10.0;
}

void TestWindowPlayback::seekReachesBackUnlessDense()
{
    QFETCH(int, linesPerSecond);
    QFETCH(double, history);
    QByteArray lines;
    // Seventy seconds of lines, so that the seek to 69 s has a full minute before it.
    for (int i = 0; i < 70 * linesPerSecond; ++i)
        lines += QByteArray::number(double(i) / linesPerSecond, 'f', 6) + " a=1\n";
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    // The plot is needed: its own window is the 10 s expected in the dense row.
    place(window, new TrendPlotWidget);
    QVERIFY(window.openRecording(recording(u"r.rec"_s, lines)));
    window.seekTo(69.0);
    QCOMPARE(window.playbackEngine()->historyWindow(), history);
}

// Makes the QApplication the widgets need and runs the slots. As the class with Q_OBJECT stands in
// a .cpp file, its generated code has to be included below it.
QTEST_MAIN(TestWindowPlayback)
#include "tst_windowplayback.moc"

// A run of polaxis-sim recorded through the real window and replayed: at a
// paused moment of the replay, the trend plot, the X/Y plot, the consoles and
// the state indicator show what the live dashboard showed at that moment of
// the run. The live dashboard is captured every few milliseconds while it
// records; the replay is compared with the capture nearest to where it
// paused. Replays at 1x and 4x, first and second, with the device still
// streaming and with it gone.
#include "app/polaxis.h"
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "playback/signalplaybackengine.h"
#include "serial/serialmanager.h"
#include "widgets/errorconsolewidget.h"
#include "widgets/messagesconsolewidget.h"
#include "widgets/plots/trendplotwidget.h"
#include "widgets/plots/xyplotwidget.h"
#include "widgets/stateindicatorwidget.h"

#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// What the dashboard showed at one moment.
struct Shot
{
    qint64 wallMs = 0;
    QImage trend;
    QList<QPointF> xy;
    QStringList errors;
    QStringList messages;
    QString state;
};

template<typename W>
W *place(Polaxis &window, W *widget, QPointF at, QSizeF size)
{
    auto *item = new DashboardItem(widget);
    window.designScene()->addItem(item);
    item->setPos(at);
    item->setSize(size);
    return widget;
}

// Console lines without their time: live ones carry the device's time, the
// replayed ones recording seconds.
QStringList untimed(const QStringList &lines)
{
    QStringList texts;
    for (const QString &line : lines)
        texts.append(line.section(u"] "_s, 1));
    return texts;
}

// Console lines whose time is at most seconds.
QStringList upTo(const QStringList &lines, double seconds)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (line.mid(1, line.indexOf(u's') - 1).toDouble() <= seconds + 1e-6)
            kept.append(line);
    }
    return kept;
}

QList<QPointF> pointsOf(const XYPoints &points)
{
    QList<QPointF> list;
    for (qsizetype i = 0; i < points.size(); ++i)
        list.append(points.at(i));
    return list;
}

// Pixels of a, above row `bottom`, that b holds neither at the same place nor
// up to two columns to either side: a curve drawn a column or two later,
// because live samples are stamped on arrival and replayed ones at the
// device's time, still matches.
int unmatched(const QImage &a, const QImage &b, int bottom)
{
    int count = 0;
    for (int y = 0; y < std::min({a.height(), b.height(), bottom}); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            bool found = false;
            for (int dx = -2; dx <= 2 && !found; ++dx) {
                const int bx = x + dx;
                found = bx >= 0 && bx < b.width() && b.pixel(bx, y) == p;
            }
            count += !found;
        }
    }
    return count;
}

} // namespace

class TestReplayMatchesLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void replayShowsWhatTheRunShowed_data();
    void replayShowsWhatTheRunShowed();
};

void TestReplayMatchesLive::replayShowsWhatTheRunShowed_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("replays");
    QTest::addColumn<bool>("device");
    QTest::newRow("1x, first replay, device streaming") << 1.0 << 1 << true;
    QTest::newRow("4x, second replay, device streaming") << 4.0 << 2 << true;
    QTest::newRow("4x, first replay, no device") << 4.0 << 1 << false;
    QTest::newRow("1x, second replay, no device") << 1.0 << 2 << false;
}

void TestReplayMatchesLive::replayShowsWhatTheRunShowed()
{
    QFETCH(double, speed);
    QFETCH(int, replays);
    QFETCH(bool, device);

    QTemporaryDir dir;
    const QString project = dir.filePath(u"demo"_s);
    QDir().mkpath(project);
    const QString defs = project + u"/dashboard_signals.def"_s;
    QVERIFY(QFile::copy(
        QStringLiteral(POLAXIS_SOURCE_DIR) + u"/examples/demo/dashboard_signals.def"_s, defs));

    Polaxis window;
    QVERIFY(window.applyProjectFolder(project));
    auto *trend = place(window, new TrendPlotWidget, {0, 0}, {420, 240});
    trend->setSignalNames({u"rpm"_s, u"coolant"_s, u"throttle"_s});
    // A window shorter than the recorded run, so that what it shows lies
    // within the recording; an axis band wide enough for every label, so
    // that the labels of earlier values (the live plot saw more) do not
    // leave it wider in one plot than in the other.
    // A fixed value range: the autoscaled one depends on which sample lies
    // just before the window's start, which a few milliseconds of arrival
    // time decide.
    trend->loadConfig({{u"timeWindowMs"_s, 4000},
                       {u"leftAxis"_s, 80},
                       {u"autoscale"_s, false},
                       {u"yMin"_s, -200},
                       {u"yMax"_s, 7000}});
    auto *xy = place(window, new XYPlotWidget, {430, 0}, {300, 240});
    xy->loadConfig({{u"xSignal"_s, u"rpm"_s}, {u"ySignal"_s, u"torque"_s}});
    auto *errors = place(window, new ErrorConsoleWidget, {0, 250}, {360, 200});
    auto *messages = place(window, new MessagesConsoleWidget, {370, 250}, {360, 200});
    auto *engineState = place(window, new StateIndicatorWidget, {740, 0}, {180, 80});
    engineState->setGroupId(u"ENGINE"_s);
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QProcess sim;
    sim.start(QStringLiteral(POLAXIS_SIM), {u"--defs"_s, defs, u"--rate"_s, u"40"_s, u"--pty"_s,
                                            u"--timestamps"_s, u"--seed"_s, u"3"_s});
    QVERIFY(sim.waitForStarted(5000) && sim.waitForReadyRead(5000));
    window.connectTo(QString::fromLocal8Bit(sim.readLine().trimmed()), 0);
    QVERIFY(window.serial()->isOpen());
    QSignalSpy lines(window.serial(), &SerialManager::rawLineReceived);
    QTRY_VERIFY_WITH_TIMEOUT(lines.size() >= 10, 10000);

    // Recording times count from the first line recorded; the live plots
    // stamp values on arrival, which is when that line arrived.
    qint64 firstLineMs = -1;
    const QMetaObject::Connection first =
        connect(window.serial(), &SerialManager::rawLineReceived, this, [&] {
            if (firstLineMs < 0)
                firstLineMs = QDateTime::currentMSecsSinceEpoch();
        });
    window.recordButton();
    QCOMPARE(window.mode(), Polaxis::Record);
    QList<Shot> shots;
    QTimer capture;
    connect(&capture, &QTimer::timeout, this, [&] {
        if (firstLineMs < 0)
            return;
        Shot shot;
        shot.wallMs = QDateTime::currentMSecsSinceEpoch();
        shot.trend = trend->grab().toImage();
        shot.xy = pointsOf(xy->points());
        shot.errors = errors->lines();
        shot.messages = messages->lines();
        shot.state = engineState->stateDisplay();
        shots.append(shot);
    });
    capture.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(
        firstLineMs > 0 && QDateTime::currentMSecsSinceEpoch() - firstLineMs >= 5000, 15000);
    capture.stop();
    disconnect(first);
    window.stopButton();
    QCOMPARE(window.mode(), Polaxis::Idle);
    if (!device) {
        sim.kill();
        sim.waitForFinished(5000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.serial()->isOpen(), 10000);
    }

    window.findChild<QDoubleSpinBox *>()->setValue(speed);
    SignalPlaybackEngine *engine = window.playbackEngine();
    for (int run = 1; run < replays; ++run) {
        QSignalSpy finished(engine, &SignalPlaybackEngine::playbackFinished);
        window.playButton();
        QVERIFY(finished.wait(20000));
    }
    window.playButton();
    QTRY_VERIFY_WITH_TIMEOUT(engine->playTime() >= 4.5, 20000);
    window.stopButton();
    QCOMPARE(window.mode(), Polaxis::Pause);
    const double paused = engine->playTime();

    const Shot *live = nullptr;
    for (const Shot &shot : std::as_const(shots)) {
        const double at = (shot.wallMs - firstLineMs) / 1000.0;
        if (!live
            || std::abs(at - paused) < std::abs((live->wallMs - firstLineMs) / 1000.0 - paused))
            live = &shot;
    }
    QVERIFY(live);
    QVERIFY2(std::abs((live->wallMs - firstLineMs) / 1000.0 - paused) <= 0.01,
             qPrintable(u"no capture near %1 s"_s.arg(paused)));

    // The plot's pixels, above its time labels.
    const QImage replayed = trend->grab().toImage();
    const int labels = trend->plotRect().bottom() + 3;
    const int area = replayed.width() * labels;
    const int missing = unmatched(live->trend, replayed, labels);
    const int extra = unmatched(replayed, live->trend, labels);
    QVERIFY2(missing * 200 <= area && extra * 200 <= area,
             qPrintable(u"%1 and %2 of %3 pixels differ"_s.arg(missing).arg(extra).arg(area)));

    // The X/Y points of the run, paired line by line: the replay's points
    // are the last of the live ones (which began before the recording),
    // allowing for the few lines that arrived in another 20 ms slot than
    // their recorded time falls in.
    const QList<QPointF> points = pointsOf(xy->points());
    QVERIFY(!points.isEmpty() && points.size() <= live->xy.size());
    const QList<QPointF> liveTail = live->xy.mid(live->xy.size() - points.size());
    int differ = 0;
    for (qsizetype i = 0; i < points.size(); ++i)
        differ += !liveTail.contains(points[i]);
    QVERIFY2(differ * 20 <= points.size(),
             qPrintable(u"%1 of %2 points differ"_s.arg(differ).arg(points.size())));

    // The consoles: the replayed lines (a device still streaming adds its own
    // lines, with its own times) are those of the run up to that moment.
    // Lines within a few milliseconds of it may have reached the live
    // console just before or just after the capture.
    const double at = (live->wallMs - firstLineMs) / 1000.0;
    const double sureUntil = std::min(at, paused) - 0.02;
    const auto compareLines = [&](const QStringList &shown, const QStringList &liveLines) {
        const QStringList sure = untimed(upTo(shown, sureUntil));
        const qsizetype open = upTo(shown, paused).size() - sure.size() + 1;
        const QStringList live = untimed(liveLines);
        // The live console may hold lines from before the recording: the
        // run's lines are its last ones.
        qsizetype from = live.size() - sure.size();
        while (from >= 0 && live.mid(from, sure.size()) != sure)
            --from;
        return from >= 0 && live.size() - from - sure.size() <= open;
    };
    QVERIFY2(compareLines(errors->lines(), live->errors), qPrintable(errors->lines().join(u'|')));
    QVERIFY2(compareLines(messages->lines(), live->messages),
             qPrintable(messages->lines().join(u'|')));
    bool stateNearby = false;
    const Recording &recording = engine->recording();
    for (int i = 0; i < recording.eventCount(); ++i) {
        const Recording::Event event = recording.event(i);
        const double t = recording.timeSec(event.frame);
        stateNearby |= event.kind == Recording::Event::State && t > sureUntil
                       && t <= std::max(at, paused) + 0.02;
    }
    if (!device && !stateNearby)
        QCOMPARE(engineState->stateDisplay(), live->state);

    if (device) {
        sim.kill();
        sim.waitForFinished(5000);
    }
}

QTEST_MAIN(TestReplayMatchesLive)
#include "tst_replaymatcheslive.moc"

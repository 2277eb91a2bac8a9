// Investigating a run in the real window on a real X server: freezing the
// plots while a device streams, zooming and panning them with the wheel,
// reading two cursors, and pictures of the dashboard from the window and
// from polaxis-cli snapshot.
#include "app/dashboardpicture.h"
#include "app/polaxis.h"
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "common/canvasfixture.h"
#include "common/clirun.h"
#include "common/ptypair.h"
#include "common/testfiles.h"
#include "playback/signalplaybackengine.h"
#include "plots/trendscale.h"
#include "serial/serialmanager.h"
#include "widgets/digitaldisplaywidget.h"
#include "widgets/plots/trendplotwidget.h"
#include "widgets/plots/xyplotwidget.h"

#include <QElapsedTimer>
#include <QTimer>

#include <QDir>
#include <QDirIterator>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The tool button the window shows for the toolbar action of that text.
QToolButton *toolButton(Polaxis &window, const QString &text)
{
    const QList<QToolButton *> buttons = window.findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        if (button->defaultAction() && button->defaultAction()->text() == text
            && button->isVisible())
            return button;
    }
    return nullptr;
}

void copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

template<typename W>
DashboardItem *itemOf(Polaxis &window)
{
    const QList<DashboardItem *> items = window.designScene()->dashboardItems();
    for (DashboardItem *item : items) {
        if (qobject_cast<W *>(item->dashboardWidget()))
            return item;
    }
    return nullptr;
}

} // namespace

class TestInvestigate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void snapshotEqualsTheWindowAfterASeek();
    void savePictureWritesPngAndSvg();
    void xyPlotZoomsAndPansWhileFrozen();
    void freezeWhileADeviceStreams();
    void trendPlotZoomsAndPansAboutThePointer();
    void cursorsReadARampExactly();

private:
    // The demo project, its layout loaded and its recording chosen, shown.
    void openDemo();
    TrendPlotWidget *heldRampPlot(DashboardItem **item);

    QTemporaryDir m_root;
    QString m_project;
    std::unique_ptr<Polaxis> m_window;
    int m_run = 0;
};

void TestInvestigate::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestInvestigate::init()
{
    m_project = m_root.filePath(u"demo%1"_s.arg(++m_run));
    copyFolder(QStringLiteral(POLAXIS_SOURCE_DIR) + u"/examples/demo"_s, m_project);
}

void TestInvestigate::cleanup()
{
    m_window.reset();
}

void TestInvestigate::openDemo()
{
    m_window = std::make_unique<Polaxis>();
    QVERIFY(m_window->applyProjectFolder(m_project));
    QVERIFY(m_window->loadLayoutFile(m_project + u"/layouts/demo.json"_s));
    QVERIFY(m_window->openRecording(m_project + u"/recordings/demo-run.rec"_s));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// The command line draws what the window shows after the same seek, pixel
// for pixel: same widgets, values, histories, consoles and fonts.
void TestInvestigate::snapshotEqualsTheWindowAfterASeek()
{
    openDemo();
    QSlider *slider = m_window->findChild<QSlider *>();
    QVERIFY(slider);
    // A real drag of the handle to about two thirds of the recording.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderHandle, slider);
    const QPoint to(slider->width() * 2 / 3, handle.center().y());
    QSignalSpy reset(m_window->playbackEngine(), &SignalPlaybackEngine::dataReset);
    QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
    QTest::mouseMove(slider, (handle.center() + to) / 2);
    QTest::mouseMove(slider, to);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    QVERIFY(reset.count() > 0);
    QVERIFY(slider->value() > 400);
    const double at = m_window->playbackEngine()->maxTimestamp() * slider->value() / 1000.0;

    QGraphicsView *view = m_window->canvasView();
    const QSize size = view->viewport()->size();
    const QString out = m_root.filePath(u"snapshot%1.png"_s.arg(m_run));
    const CliRun run =
        runCli({u"snapshot"_s, u"--project"_s, m_project, u"--layout"_s,
                m_project + u"/layouts/demo.json"_s, u"--play"_s,
                m_project + u"/recordings/demo-run.rec"_s, u"--at"_s, QString::number(at, 'g', 17),
                u"--size"_s, u"%1x%2"_s.arg(size.width()).arg(size.height()), u"-o"_s, out});
    QVERIFY2(run.status == 0, run.err.constData());
    const QImage snapshot = QImage(out).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(snapshot.size(), size);
    // The window finishes its repaints on the next turns of the event loop.
    QTRY_COMPARE(DashboardPicture::grab(view).convertToFormat(QImage::Format_RGB32), snapshot);
    // And that is what the screen shows in the window's place.
    const QPoint corner = view->viewport()->mapTo(m_window.get(), QPoint(0, 0));
    const auto screen = [&] {
        return m_window->screen()
            ->grabWindow(m_window->winId(), corner.x(), corner.y(), size.width(), size.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    QTRY_COMPARE(screen(), snapshot);

    // Held after the seek, a trend plot's view reaches back into the
    // recording beyond its window: the seek re-sent a minute of history.
    DashboardItem *item = itemOf<TrendPlotWidget>(*m_window);
    auto *plot = static_cast<TrendPlotWidget *>(item->dashboardWidget());
    QVERIFY(plot->isHeld());
    const QString first = plot->signalBaseNames().first();
    QVERIFY(plot->history().buffer(first)->front().tMs < at * 1000 - plot->timeWindowMs() - 1000);
    ViewGestures gestures(view);
    for (int i = 0; i < 5; ++i)
        gestures.wheel(item, QPointF(plot->plotRect().center()), -120);
    QVERIFY(plot->viewTools().viewSpanMs(plot->timeWindowMs()) > plot->timeWindowMs());
}

void TestInvestigate::savePictureWritesPngAndSvg()
{
    openDemo();
    QToolButton *save = toolButton(*m_window, u"Save Picture"_s);
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(4, save->height() / 2));
    const QDir exports(m_project + u"/exports"_s);
    QStringList pictures = exports.entryList({u"dashboard_*.png"_s}, QDir::Files);
    QCOMPARE(pictures.size(), 1);
    const QString png = exports.filePath(pictures.first());
    QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32),
             DashboardPicture::grab(m_window->canvasView()).convertToFormat(QImage::Format_RGB32));
    QVERIFY2(m_window->statusBar()->currentMessage().contains(QDir::toNativeSeparators(png)),
             qPrintable(m_window->statusBar()->currentMessage()));

    // A second one within the same second gets a name of its own; SVG when
    // chosen in the button's menu.
    const QList<QAction *> formats = save->menu()->actions();
    QCOMPARE(formats.size(), 2);
    formats.at(1)->trigger();
    QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(4, save->height() / 2));
    pictures = exports.entryList({u"dashboard_*.svg"_s}, QDir::Files);
    QCOMPARE(pictures.size(), 1);
    QSvgRenderer svg(exports.filePath(pictures.first()));
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBox(), QRect(QPoint(0, 0), m_window->canvasView()->viewport()->size()));
}

void TestInvestigate::xyPlotZoomsAndPansWhileFrozen()
{
    openDemo();
    m_window->seekTo(20.0);
    DashboardItem *item = itemOf<XYPlotWidget>(*m_window);
    QVERIFY(item);
    auto *plot = static_cast<XYPlotWidget *>(item->dashboardWidget());
    QTRY_VERIFY(plot->points().size() > 10);
    ViewGestures gestures(m_window->canvasView());
    // Live, the wheel is not the plot's.
    m_window->setMode(Polaxis::Play);
    QVERIFY(!plot->isFrozen());
    const XYScale live = plot->scale();
    const QPointF centre = plot->plotRect().center();
    gestures.wheel(item, centre, 120);
    QCOMPARE(plot->scale().xRange(), live.xRange());

    QTest::mouseClick(toolButton(*m_window, u"Freeze"_s), Qt::LeftButton);
    QVERIFY(plot->isFrozen());
    QVERIFY(m_window->findChild<QLabel *>(u"frozenLabel"_s)->isVisible());
    const qint64 bucket = plot->points().lastBucketMs();
    const XYScale before = plot->scale();
    // The points arriving meanwhile change nothing shown.
    QTRY_VERIFY(plot->points().lastBucketMs() != bucket);
    QCOMPARE(plot->scale().xRange(), before.xRange());

    const XYScale::Range x = before.xRange();
    const double share = (centre.x() - before.plot().left()) / (before.plot().width() - 1);
    const double anchor = x.lo + share * (x.hi - x.lo);
    gestures.wheel(item, centre, 120);
    const XYScale::Range zoomed = plot->scale().xRange();
    QVERIFY(qFuzzyCompare(zoomed.hi - zoomed.lo, 0.8 * (x.hi - x.lo)));
    QVERIFY2(
        qFuzzyCompare(anchor - zoomed.lo, share * (zoomed.hi - zoomed.lo)),
        qPrintable(
            u"%1 %2 %3 %4 %5 %6"_s.arg(x.lo).arg(x.hi).arg(zoomed.lo).arg(zoomed.hi).arg(share).arg(
                anchor)));
    QCOMPARE(plot->scale().yRange(), before.yRange());

    // Ctrl zooms Y; Shift pans X by a tenth, not beyond what the points span.
    gestures.wheel(item, centre, 120, Qt::ControlModifier);
    QVERIFY(plot->scale().yRange().hi - plot->scale().yRange().lo
            < before.yRange().hi - before.yRange().lo);
    gestures.wheel(item, centre, 120, Qt::ShiftModifier);
    QVERIFY(qFuzzyCompare(plot->scale().xRange().lo,
                          std::max(x.lo, zoomed.lo - 0.1 * (zoomed.hi - zoomed.lo))));
    for (int i = 0; i < 50; ++i)
        gestures.wheel(item, centre, 120, Qt::ShiftModifier);
    QCOMPARE(plot->scale().xRange().lo, x.lo);
    // Escape on the canvas undoes the zoom; the plot stays frozen.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    gestures.click(item, {}, centre);
    QTRY_VERIFY(m_window->canvasView()->hasFocus());
    gestures.key(Qt::Key_Escape);
    QVERIFY(!plot->isZoomed());
    QCOMPARE(plot->scale().xRange(), before.xRange());
    gestures.wheel(item, centre, 120);
    QVERIFY(plot->isZoomed());

    // Unfreezing shows the live ring at the configured ranges again.
    QTest::mouseClick(toolButton(*m_window, u"Freeze"_s), Qt::LeftButton);
    QVERIFY(!plot->isFrozen());
    QVERIFY(!plot->isZoomed());
    // Space on the canvas does what the button does, outside design mode.
    gestures.key(Qt::Key_Space);
    QVERIFY(plot->isFrozen());
    QVERIFY(toolButton(*m_window, u"Freeze"_s)->isChecked());
    m_window->setMode(Polaxis::Design);
    QVERIFY(!plot->isFrozen());
    gestures.key(Qt::Key_Space);
    QVERIFY(toolButton(*m_window, u"Freeze"_s)->isChecked());
}

// A device streams a ramp while the window records: Freeze stops the
// plot's picture, not the display, the recording or the plot's gathering.
void TestInvestigate::freezeWhileADeviceStreams()
{
    const QString project = m_root.filePath(u"stream%1"_s.arg(m_run));
    QDir().mkpath(project);
    writeFileBytes(project + u"/dashboard_signals.def"_s, "DASHBOARD_SIGNAL(v, \"Ramp\", RAW)\n");
    m_window = std::make_unique<Polaxis>();
    QVERIFY(m_window->applyProjectFolder(project));
    auto *plot = new TrendPlotWidget;
    plot->setSignalNames({u"v"_s});
    auto *display = new DigitalDisplayWidget;
    display->setSignalNames({u"v"_s});
    for (QWidget *widget : {static_cast<QWidget *>(plot), static_cast<QWidget *>(display)}) {
        auto *item = new DashboardItem(static_cast<DashboardWidget *>(widget));
        m_window->designScene()->addItem(item);
        item->setPos(widget == plot ? 10 : 450, 10);
        item->setSize(QSizeF(400, 250));
    }
    m_window->resize(1300, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    PtyPair pty;
    QVERIFY(pty.isValid());
    m_window->connectTo(pty.devicePath(), 0);
    QVERIFY(m_window->serial()->isOpen());
    QTest::mouseClick(toolButton(*m_window, u"Record"_s), Qt::LeftButton);
    QCOMPARE(m_window->mode(), Polaxis::Record);

    int sent = 0;
    QTimer device;
    connect(&device, &QTimer::timeout, this,
            [&] { pty.write(u"v=%1\n"_s.arg(++sent).toLatin1()); });
    device.start(20);
    QTRY_VERIFY(plot->history().buffer(u"v"_s) && plot->history().buffer(u"v"_s)->size() > 20);

    QTest::mouseClick(toolButton(*m_window, u"Freeze"_s), Qt::LeftButton);
    QVERIFY(plot->isHeld());
    QVERIFY(m_window->findChild<QLabel *>(u"frozenLabel"_s)->isVisible());
    const int sentAtFreeze = sent;
    const QImage frozen = plot->grab().toImage();
    const QImage displayAtFreeze = display->grab().toImage();
    const QDir recordings(project + u"/recordings"_s);
    const QString file = recordings.filePath(recordings.entryList({u"*.rec"_s}).value(0));
    const qint64 sizeAtFreeze = QFileInfo(file).size();
    QElapsedTimer clock;
    clock.start();
    // Two seconds on, the recording and the display have moved on, the
    // plot's picture has not.
    QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= 2000, 10000);
    QTRY_VERIFY(QFileInfo(file).size() > sizeAtFreeze);
    QTRY_VERIFY(display->grab().toImage() != displayAtFreeze);
    QCOMPARE(plot->grab().toImage(), frozen);
    QVERIFY(sent > sentAtFreeze + 20);

    // Unfrozen, every value sent meanwhile is there and drawn.
    device.stop();
    const int last = sent;
    QTRY_COMPARE(plot->history().buffer(u"v"_s)->back().value, double(last));
    QTest::mouseClick(toolButton(*m_window, u"Freeze"_s), Qt::LeftButton);
    QVERIFY(!plot->isHeld());
    QVERIFY(!m_window->findChild<QLabel *>(u"frozenLabel"_s)->isVisible());
    const TrendHistory::Buffer &buffer = *plot->history().buffer(u"v"_s);
    QList<double> values;
    for (const TrendHistory::Sample &sample : buffer)
        values.append(sample.value);
    for (int v = sentAtFreeze + 1; v <= last; ++v)
        QVERIFY2(values.contains(double(v)), qPrintable(QString::number(v)));
    QVERIFY(plot->grab().toImage() != frozen);
    QTest::mouseClick(toolButton(*m_window, u"Record"_s), Qt::LeftButton);
}

// A trend plot with a known history, held as after a seek in a pause.
TrendPlotWidget *TestInvestigate::heldRampPlot(DashboardItem **itemOut)
{
    m_window = std::make_unique<Polaxis>();
    if (!m_window->applyProjectFolder(m_project))
        return nullptr;
    auto *plot = new TrendPlotWidget;
    plot->setSignalNames({u"r"_s});
    plot->loadConfig({{u"sampleAndHold"_s, false}});
    auto *item = new DashboardItem(plot);
    m_window->designScene()->addItem(item);
    item->setPos(10, 10);
    item->setSize(QSizeF(600, 300));
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    // v = t / 1000 every 100 ms up to 20 s, on the recording's clock.
    plot->setExternalClock(true);
    for (int t = 0; t <= 20000; t += 100)
        plot->setValueForSignalAt(u"r"_s, t / 1000.0, t / 1000.0);
    plot->setExternalTimeMs(20000);
    m_window->setMode(Polaxis::Pause);
    *itemOut = item;
    return plot;
}

void TestInvestigate::trendPlotZoomsAndPansAboutThePointer()
{
    DashboardItem *item = nullptr;
    TrendPlotWidget *plot = heldRampPlot(&item);
    QVERIFY(plot);
    QVERIFY(plot->isHeld());
    ViewGestures gestures(m_window->canvasView());
    const QRect area = plot->plotRect();
    const QPoint pointer(area.left() + area.width() / 4, area.center().y());
    const auto timeAt = [&](int x) {
        return TrendScale::columnAligned(plot->plotRect(), plot->viewEndMs(),
                                         plot->viewTools().viewSpanMs(10000), 0, 1)
            .timeAtX(x);
    };
    const QImage before = plot->grab().toImage();
    const qint64 under = timeAt(pointer.x());
    gestures.wheel(item, pointer, 240);
    // Two notches: 0.8 x 0.8 of the window, the time under the pointer kept.
    QCOMPARE(plot->viewTools().viewSpanMs(10000), 6400);
    QVERIFY(std::abs(timeAt(pointer.x()) - under) <= 20);
    QVERIFY(plot->viewEndMs() < 20000);
    const QImage zoomed = plot->grab().toImage();
    // The time labels below the plot follow the view.
    const QRect labels(0, area.bottom() + 5, plot->width(), plot->height() - area.bottom() - 5);
    QVERIFY(zoomed.copy(labels) != before.copy(labels));
    // So does the label above it that names the span in recording seconds.
    const QRect band(area.center().x(), 0, area.width() / 2, area.top() - 1);
    QVERIFY(zoomed.copy(band) != before.copy(band));
    QCOMPARE(TrendViewTools::spanText(TrendScale(area, plot->viewEndMs(), 6400, 0, 1), 20000, true),
             u"%1 s to %2 s"_s.arg((plot->viewEndMs() - 6400) / 1000.0, 0, 'f', 3)
                 .arg(plot->viewEndMs() / 1000.0, 0, 'f', 3));
    QCOMPARE(TrendScale::timeTickLabel(6400, 0, 5, 20000 - plot->viewEndMs()),
             QString::number((plot->viewEndMs() - 6400 - 20000) / 1000.0, 'f', 3) + u's');

    // Shift pans back by a tenth of the view, never past the held moment.
    const qint64 end = plot->viewEndMs();
    gestures.wheel(item, pointer, 120, Qt::ShiftModifier);
    QCOMPARE(plot->viewEndMs(), end - 640);
    for (int i = 0; i < 10; ++i)
        gestures.wheel(item, pointer, -120, Qt::ShiftModifier);
    QCOMPARE(plot->viewEndMs(), 20000);
    // Zooming out stops at what the plot holds: 0 to 20 s.
    for (int i = 0; i < 20; ++i)
        gestures.wheel(item, pointer, -120);
    QCOMPARE(plot->viewTools().viewSpanMs(10000), 20000);

    // Ctrl zooms the values about the pointer, for the view only.
    gestures.wheel(item, pointer, 120, Qt::ControlModifier);
    QVERIFY(plot->viewTools().zoomed());
    QCOMPARE(plot->config().autoscale, true);
    QVERIFY(!plot->saveConfig().contains(u"view"_s));

    // Escape on the canvas returns to the configured window; Play releases.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    gestures.click(item, {}, QPointF(area.center()));
    gestures.key(Qt::Key_Escape);
    QVERIFY(!plot->viewTools().zoomed());
    QCOMPARE(plot->grab().toImage().copy(labels), before.copy(labels));
    QCOMPARE(plot->grab().toImage().copy(band), before.copy(band));
}

void TestInvestigate::cursorsReadARampExactly()
{
    DashboardItem *item = nullptr;
    TrendPlotWidget *plot = heldRampPlot(&item);
    QVERIFY(plot);
    ViewGestures gestures(m_window->canvasView());
    const QRect area = plot->plotRect();
    const TrendScale scale = TrendScale::columnAligned(area, 20000, 10000, 0, 1);
    // Pixel columns whose times fall on samples, so that every statistic
    // of the ramp is a round number.
    const auto columnAt = [&](qint64 t) {
        for (int x = area.left(); x <= area.right(); ++x)
            if (scale.timeAtX(x) == t)
                return x;
        return -1;
    };
    int xa = -1;
    int xb = -1;
    qint64 a = 0;
    qint64 b = 0;
    for (qint64 t = 12000; t < 14000 && xa < 0; t += 100)
        if ((xa = columnAt(t)) >= 0)
            a = t;
    for (qint64 t = 17000; t < 19000 && xb < 0; t += 100)
        if ((xb = columnAt(t)) >= 0)
            b = t;
    QVERIFY2(xa >= 0 && xb >= 0, "no column on a sample");
    gestures.click(item, Qt::ControlModifier, QPointF(xa, area.center().y()));
    QCOMPARE(plot->viewTools().cursorA(), a);
    gestures.click(item, Qt::ControlModifier | Qt::ShiftModifier, QPointF(xb, area.center().y()));
    QCOMPARE(plot->viewTools().cursorB(), b);

    const QStringList lines = TrendViewTools::readOut(
        a, b, {{u"Ramp"_s, plot->history().buffer(u"r"_s)}}, CursorStatistics::Style::Linear);
    QCOMPARE(lines.value(0), u"\u0394t = B \u2212 A = %1 s"_s.arg((b - a) / 1000.0, 0, 'f', 3));
    const auto n = [](double v) { return QString::number(v, 'g', 6); };
    QCOMPARE(lines.value(1),
             u"Ramp: A %1  B %2  \u0394 %3  min %1  max %2  mean %4"_s.arg(
                 n(a / 1000.0), n(b / 1000.0), n((b - a) / 1000.0), n((a + b) / 2000.0)));
    // The read-out box shows in the plot's bottom right corner.
    const QImage image = plot->grab().toImage();
    QVERIFY(qGray(image.pixel(area.right() - 12, area.bottom() - 10)) >= 250);
    QVERIFY(qGray(image.pixel(area.left() + 12, area.bottom() - 10)) < 250);

    // Dragging B moves it; Escape removes both cursors.
    QTest::mousePress(m_window->canvasView()->viewport(), Qt::LeftButton, {},
                      gestures.at(item, QPointF(xb + 2, area.top() + 20)));
    gestures.moveTo(gestures.at(item, QPointF(xb - 40, area.top() + 20)));
    gestures.release(gestures.at(item, QPointF(xb - 40, area.top() + 20)));
    QCOMPARE(plot->viewTools().cursorB(), scale.timeAtX(xb - 40));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    gestures.key(Qt::Key_Escape);
    QVERIFY(!plot->viewTools().cursorA() && !plot->viewTools().cursorB());
}

QTEST_MAIN(TestInvestigate)
#include "tst_investigate.moc"

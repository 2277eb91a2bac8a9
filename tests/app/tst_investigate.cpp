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
#include "common/testfiles.h"
#include "playback/signalplaybackengine.h"
#include "widgets/plots/xyplotwidget.h"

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

private:
    // The demo project, its layout loaded and its recording chosen, shown.
    void openDemo();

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
}

QTEST_MAIN(TestInvestigate)
#include "tst_investigate.moc"

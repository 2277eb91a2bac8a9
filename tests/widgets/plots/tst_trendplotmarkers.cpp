#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "canvas/scenelayout.h"
#include "common/modaldriver.h"
#include "layout/layoutfile.h"
#include "plots/trendscale.h"
#include "widgets/dashboardwidgetfactory.h"
#include "widgets/plots/trendmarkers.h"
#include "widgets/plots/trendplotwidget.h"

#include <QApplication>
#include <QGraphicsView>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Marker = TrendPlotConfig::Marker;

namespace {
// Stands for the item a plot sits in: it sees the presses the plot leaves.
class Container : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

struct Fixture : QObject
{
    Container container;
    TrendPlotWidget *plot = new TrendPlotWidget(&container);
    // Where the last press reached the plot, in global coordinates.
    QPoint lastPressGlobal;

    explicit Fixture(const QJsonObject &config = {}, bool playback = true)
    {
        plot->installEventFilter(this);
        container.resize(420, 320);
        plot->setGeometry(10, 10, 400, 300);
        plot->setSignalNames({u"a"_s, u"b"_s});
        plot->loadConfig(config);
        if (playback) {
            plot->setExternalClock(true);
            setNow(10500);
            setNow(20000);
        }
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            lastPressGlobal = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        return false;
    }

    void setNow(qint64 ms)
    {
        plot->setExternalTimeMs(ms);
        plot->setValueForSignalAt(u"a"_s, 1.0, double(ms) / 1000.0);
        plot->setValueForSignalAt(u"b"_s, -1.0, double(ms) / 1000.0);
    }

    QImage render() const
    {
        QImage image(plot->size(), QImage::Format_ARGB32);
        plot->render(&image);
        return image;
    }

    void press(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos)
    {
        QTest::mousePress(plot, button, modifiers, pos);
        QTest::mouseRelease(plot, button, modifiers, pos);
    }

    // A point inside the plot area clear of the legend.
    QPoint inPlot(double fraction) const
    {
        const QRect area = plot->plotRect();
        return {area.left() + int(area.width() * fraction), area.center().y() + 40};
    }
};

QJsonObject markersConfig(const QJsonArray &markers)
{
    return {{u"markers"_s, markers}};
}

QJsonObject screenMarker(double xFrac, const QString &label = {})
{
    return {{u"kind"_s, u"screen"_s}, {u"xFrac"_s, xFrac}, {u"label"_s, label}};
}

QJsonObject dataMarker(qint64 t, const QString &label = {})
{
    return {{u"kind"_s, u"data"_s}, {u"t"_s, double(t)}, {u"label"_s, label}};
}

QStringList labelsOf(const QList<Marker> &markers)
{
    QStringList labels;
    for (const Marker &marker : markers)
        labels.append(marker.label);
    return labels;
}

// The columns inside the plot area's rows that the markers change: the
// render is compared with one of the same plot without its markers.
QList<int> markerColumns(const Fixture &f)
{
    const QImage with = f.render();
    const QJsonArray markers = f.plot->saveConfig().value(u"markers"_s).toArray();
    f.plot->loadConfig(markersConfig({}));
    const QImage without = f.render();
    f.plot->loadConfig(markersConfig(markers));
    const QRect area = f.plot->plotRect();
    QList<int> columns;
    for (int x = 0; x < with.width(); ++x) {
        for (int y = area.top() + 1; y < area.bottom(); ++y) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                columns.append(x);
                break;
            }
        }
    }
    return columns;
}

// A one-pixel line drawn antialiased on whole coordinates covers the
// column left of x and the column of x half each.
QList<int> lineAt(int x)
{
    return {x - 1, x};
}

bool near(QRgb pixel, const QColor &colour, int tolerance = 60)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance
           && std::abs(qGreen(pixel) - colour.green()) <= tolerance
           && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

MarkerLabelEditor *waitForEditor(TrendPlotWidget *plot)
{
    MarkerLabelEditor *editor = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        editor = plot->findChild<MarkerLabelEditor *>();
        return editor && editor->isVisible();
    });
    return shown ? editor : nullptr;
}
} // namespace

class TestTrendPlotMarkers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setFont(QFont(u"DejaVu Sans"_s, 9)); }

    // Live, a marker keeps its place on the screen; in playback it is pinned
    // to the recording's time and scrolls with the data until it leaves.
    void markerKindFollowsTheClock_data()
    {
        QTest::addColumn<bool>("playback");
        QTest::newRow("live: screen marker") << false;
        QTest::newRow("playback: data marker") << true;
    }
    void markerKindFollowsTheClock()
    {
        QFETCH(bool, playback);
        Fixture f({}, playback);
        const QRect area = f.plot->plotRect();
        const QPoint at = f.inPlot(0.75);
        f.press(Qt::LeftButton, Qt::AltModifier, at);
        QCOMPARE(f.container.presses, 0);
        QCOMPARE(f.plot->config().markers.size(), 1);
        const Marker marker = f.plot->config().markers.first();
        QCOMPARE(marker.kind, playback ? int(Marker::Data) : int(Marker::Screen));
        QCOMPARE(marker.xFrac, double(at.x() - area.left()) / area.width());
        QVERIFY(marker.label.isEmpty());
        QCOMPARE(markerColumns(f), lineAt(at.x()));

        if (playback) {
            QCOMPARE(marker.tMs, TrendScale(area, 20000, 10000, 0, 1).timeAtX(at.x()));
            // Two seconds on, the marker is a fifth of the window further left.
            f.setNow(22000);
            const int expected = area.left() + int(area.width() * ((marker.tMs - 12000) / 10000.0));
            QCOMPARE(markerColumns(f), lineAt(expected));
            f.setNow(marker.tMs + 10001);
            QVERIFY(markerColumns(f).isEmpty());
            // Seeking back to before it: still not drawn, still kept.
            f.setNow(marker.tMs - 1);
            QVERIFY(markerColumns(f).isEmpty());
            QCOMPARE(f.plot->config().markers.size(), 1);
        } else {
            const qint64 before = QDateTime::currentMSecsSinceEpoch();
            QVERIFY(marker.tMs <= before && marker.tMs > before - 10000);
            QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > before + 50);
            QCOMPARE(markerColumns(f), lineAt(at.x()));
        }
    }

    // Presses the plot does not answer reach the container.
    void pressesWithoutAltReachTheContainer_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("outside");
        QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers() << false;
        QTest::newRow("shift+left")
            << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
        QTest::newRow("right") << Qt::RightButton << Qt::KeyboardModifiers() << false;
        QTest::newRow("alt+middle")
            << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::AltModifier) << false;
        QTest::newRow("alt+left below the plot area")
            << Qt::LeftButton << Qt::KeyboardModifiers(Qt::AltModifier) << true;
    }
    void pressesWithoutAltReachTheContainer()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, outside);
        Fixture f;
        const QPoint at =
            outside ? QPoint(f.inPlot(0.5).x(), f.plot->plotRect().bottom() + 5) : f.inPlot(0.5);
        bool menuShown = false;
        QPointer<ModalDriver> watcher = whenShown<QMenu>([&](QMenu *menu) {
            menuShown = true;
            menu->close();
        });
        f.press(button, modifiers, at);
        delete watcher;
        QCOMPARE(f.container.presses, 1);
        QVERIFY(!menuShown);
        QVERIFY(f.plot->config().markers.isEmpty());
        QVERIFY(f.plot->hiddenChannels().isEmpty());
    }

    // Alt+Left on a legend entry hides and shows its channel, and adds no
    // marker although the entry lies inside the plot area.
    void legendEntryTogglesItsChannel()
    {
        Fixture f;
        const QRect area = f.plot->plotRect();
        const QColor red(200, 0, 0); // the second entry's colour
        f.render();
        QCOMPARE(f.plot->legendHits().size(), 2);
        const QRect entry = f.plot->legendHits().at(1).first;
        QVERIFY(area.contains(entry));
        const auto redPixels = [&] {
            const QImage image = f.render();
            int n = 0;
            for (int y = entry.bottom() + 1; y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    n += near(image.pixel(x, y), red);
            return n;
        };
        QVERIFY(redPixels() > 100);

        f.press(Qt::LeftButton, Qt::AltModifier, entry.bottomRight()); // edges count
        QCOMPARE(f.plot->hiddenChannels(), QSet<QString>{u"b"_s});
        QCOMPARE(redPixels(), 0);
        f.press(Qt::LeftButton, Qt::AltModifier, entry.center());
        QVERIFY(f.plot->hiddenChannels().isEmpty());
        QVERIFY(redPixels() > 100);
        QVERIFY(f.plot->config().markers.isEmpty());
        QCOMPARE(f.container.presses, 0);
    }

    // Alt+Right opens the menu, even without markers; each choice deletes
    // its kind and keeps the others in order; a dismissed menu changes
    // nothing. On a marker's line (within a few pixels) the menu also
    // offers deleting that one marker.
    void markerMenu_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<double>("pressAt");
        QTest::addColumn<int>("pressOffset");
        QTest::addColumn<QStringList>("kept");
        const QStringList all{u"s1"_s, u"d1"_s, u"s2"_s, u"d2"_s};
        // d1 stands at 0.5 of the plot, d2 at 0.6; 0.85 is clear of all.
        QTest::newRow("all") << u"Delete all markers"_s << 0.85 << 0 << QStringList();
        QTest::newRow("screen") << u"Delete screen markers"_s << 0.85 << 0
                                << QStringList{u"d1"_s, u"d2"_s};
        QTest::newRow("data") << u"Delete data markers"_s << 0.85 << 0
                              << QStringList{u"s1"_s, u"s2"_s};
        QTest::newRow("dismissed") << QString() << 0.85 << 0 << all;
        QTest::newRow("this data marker")
            << u"Delete this marker"_s << 0.5 << 3 << QStringList{u"s1"_s, u"s2"_s, u"d2"_s};
        QTest::newRow("this screen marker")
            << u"Delete this marker"_s << 0.2 << -2 << QStringList{u"s1"_s, u"d1"_s, u"d2"_s};
        QTest::newRow("all, from a marker") << u"Delete all markers"_s << 0.6 << 0 << QStringList();
        QTest::newRow("dismissed on a marker") << QString() << 0.6 << 0 << all;
    }
    void markerMenu()
    {
        QFETCH(QString, choice);
        QFETCH(double, pressAt);
        QFETCH(int, pressOffset);
        QFETCH(QStringList, kept);
        Fixture f(markersConfig({screenMarker(0.1, u"s1"_s), dataMarker(15000, u"d1"_s),
                                 screenMarker(0.2, u"s2"_s), dataMarker(16000, u"d2"_s)}));
        QStringList entries;
        QPoint menuAt;
        whenShown<QMenu>([&](QMenu *menu) {
            menuAt = menu->pos();
            const QList<QAction *> actions = menu->actions();
            for (QAction *action : actions)
                if (!action->isSeparator())
                    entries.append(action->text());
            if (choice.isEmpty()) {
                QTest::keyClick(menu, Qt::Key_Escape);
                return;
            }
            for (QAction *action : actions)
                if (action->text() == choice)
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
        });
        const QPoint at = f.inPlot(pressAt) + QPoint(pressOffset, 0);
        f.press(Qt::RightButton, Qt::AltModifier, at);
        QStringList expected{u"Delete all markers"_s, u"Delete screen markers"_s,
                             u"Delete data markers"_s};
        if (pressAt != 0.85)
            expected.append(u"Delete this marker"_s);
        QCOMPARE(entries, expected);
        QCOMPARE(menuAt, f.plot->mapToGlobal(at));
        QCOMPARE(labelsOf(f.plot->config().markers), kept);
        QCOMPARE(f.container.presses, 0);
    }

    void menuOpensWithoutMarkers()
    {
        Fixture f;
        bool shown = false;
        whenShown<QMenu>([&](QMenu *menu) {
            shown = true;
            menu->close();
        });
        f.press(Qt::RightButton, Qt::AltModifier, f.inPlot(0.5));
        QVERIFY(shown);
        QCOMPARE(f.container.presses, 0);
    }

    // Alt+Shift+Left adds a marker and opens its label editor below and right
    // of the pointer; Enter sets the label, Escape leaves it empty.
    void labelledMarker_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("enter") << true;
        QTest::newRow("escape") << false;
    }
    void labelledMarker()
    {
        QFETCH(bool, commit);
        Fixture f;
        const QPoint at = f.inPlot(0.5);
        f.press(Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier, at);
        QCOMPARE(f.plot->config().markers.size(), 1);
        QPointer<MarkerLabelEditor> editor = waitForEditor(f.plot);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), u"Marker label"_s);
        QCOMPARE(editor->lineEdit()->placeholderText(),
                 u"Label\u2026 (Enter to save, Esc to cancel)"_s);
        // Moved to the press plus (8, 8); a platform may add a frame margin
        // of a pixel or two when it shows the pop-up.
        const QPoint offset = editor->pos() - f.lastPressGlobal;
        QVERIFY2(offset.x() >= 8 && offset.x() <= 10 && offset.y() >= 8 && offset.y() <= 10,
                 qPrintable(u"%1, %2"_s.arg(offset.x()).arg(offset.y())));
        QTest::keyClicks(editor->lineEdit(), u"Spike"_s);
        QTest::keyClick(editor->lineEdit(), commit ? Qt::Key_Return : Qt::Key_Escape);
        QTRY_VERIFY(!editor);
        QCOMPARE(f.plot->config().markers.first().label, commit ? u"Spike"_s : QString());
    }

    // The editor belongs to its marker: if markers before it go, Enter still
    // labels it; if it goes itself, Enter labels nothing.
    void editorKeepsToItsMarker_data()
    {
        QTest::addColumn<bool>("ownMarkerGoes");
        QTest::newRow("an earlier marker deleted") << false;
        QTest::newRow("its own marker cleared") << true;
    }
    void editorKeepsToItsMarker()
    {
        QFETCH(bool, ownMarkerGoes);
        Fixture f(markersConfig({dataMarker(15000, u"first"_s), screenMarker(0.3, u"second"_s)}));
        f.plot->openLabelEditor(ownMarkerGoes ? 0 : 1, f.plot->mapToGlobal(QPoint(50, 50)));
        QPointer<MarkerLabelEditor> editor = waitForEditor(f.plot);
        QVERIFY(editor);
        QCOMPARE(editor->lineEdit()->text(), ownMarkerGoes ? u"first"_s : u"second"_s);
        f.plot->clearDataMarkers(); // a recording starting, say
        editor->lineEdit()->setText(u"renamed"_s);
        QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!editor);
        QCOMPARE(labelsOf(f.plot->config().markers),
                 QStringList{ownMarkerGoes ? u"second"_s : u"renamed"_s});
    }

    void editorOutsideTheListDoesNothing()
    {
        Fixture f(markersConfig({screenMarker(0.3)}));
        for (int index : {-1, 1}) {
            f.plot->openLabelEditor(index, QPoint(50, 50));
            QVERIFY(!f.plot->findChild<MarkerLabelEditor *>());
        }
    }

    // Marker pixels: the line, the label box in the band above the plot area
    // with its text or placeholder, and the time box in the band below.
    void drawing_data()
    {
        QTest::addColumn<QJsonObject>("marker");
        QTest::addColumn<double>("fraction"); // of the width, where the line is
        QTest::addColumn<bool>("labelAtLeftEdge");
        QTest::newRow("screen 1.5 drawn at the right end") << screenMarker(1.5) << 1.0 << false;
        QTest::newRow("screen -3 drawn at the left end") << screenMarker(-3.0) << 0.0 << true;
        QTest::newRow("data near the left edge") << dataMarker(10050, u"start"_s) << 0.005 << true;
        QTest::newRow("data mid-window, labelled") << dataMarker(15000, u"mid"_s) << 0.5 << false;
    }
    void drawing()
    {
        QFETCH(QJsonObject, marker);
        QFETCH(double, fraction);
        QFETCH(bool, labelAtLeftEdge);
        Fixture f(markersConfig({marker}));
        const QRect area = f.plot->plotRect();
        const QImage image = f.render();
        const int x = area.left() + int(area.width() * fraction);
        QCOMPARE(markerColumns(f), lineAt(x));

        // The label box sits in the band above the plot area, below the
        // layout margin, and inside the plot's width; left-edge boxes start
        // two pixels in.
        int fillLeft = image.width();
        int fillRight = -1;
        int fillTop = image.height();
        for (int y = 0; y < area.top(); ++y)
            for (int px = 0; px < image.width(); ++px)
                if (QColor(image.pixel(px, y)) == TrendMarkers::labelFill) {
                    fillLeft = std::min(fillLeft, px);
                    fillRight = std::max(fillRight, px);
                    fillTop = std::min(fillTop, y);
                }
        QVERIFY(fillRight >= 0);
        QVERIFY(fillTop >= 6 + 2);
        QVERIFY(fillLeft >= area.left() + 2);
        QVERIFY(fillRight <= area.right() - 2);
        if (labelAtLeftEdge)
            QVERIFY2(fillLeft <= area.left() + 4, qPrintable(QString::number(fillLeft)));
        // Text in the box: the label's or the placeholder's dark pixels.
        int text = 0;
        for (int y = fillTop; y < area.top(); ++y)
            for (int px = fillLeft; px <= fillRight; ++px)
                text += qGray(image.pixel(px, y)) < 120;
        QVERIFY(text > 3);

        // The time box below the plot area, light grey.
        int timeFill = 0;
        for (int y = area.bottom() + 1; y < image.height(); ++y)
            for (int px = area.left(); px <= area.right(); ++px)
                timeFill += QColor(image.pixel(px, y)) == TrendMarkers::timeFill;
        QVERIFY(timeFill > 50);
    }

    // On the canvas, the gestures reach a plot that displays data; in design
    // mode the item takes every press, so neither a marker nor the marker
    // menu appears there.
    void gesturesOnTheCanvas_data()
    {
        QTest::addColumn<bool>("design");
        QTest::newRow("running") << false;
        QTest::newRow("design mode") << true;
    }
    void gesturesOnTheCanvas()
    {
        QFETCH(bool, design);
        DesignScene scene;
        scene.setSceneRect(0, 0, 800, 600);
        QGraphicsView view(&scene);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.resize(820, 620);
        auto *plot = new TrendPlotWidget;
        plot->setSignalNames({u"a"_s});
        auto *item = new DashboardItem(plot);
        scene.addItem(item);
        item->setSize({400, 300});
        item->setPos(100, 100);
        scene.applyDesignMode(design);
        item->setDesignMode(design);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        plot->setExternalClock(true);
        plot->setExternalTimeMs(20000);

        const QPoint at = view.mapFromScene(item->mapToScene(plot->plotRect().center()));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::AltModifier, at);
        QCOMPARE(plot->config().markers.size(), design ? 0 : 1);

        QStringList menus;
        QPointer<ModalDriver> watcher = whenShown<QMenu>([&](QMenu *menu) {
            menus.append(menu->actions().first()->text());
            menu->close();
        });
        QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::AltModifier, at);
        if (design) {
            delete watcher;
            QVERIFY(!menus.contains(u"Delete all markers"_s));
            return;
        }
        QTRY_COMPARE(menus, QStringList{u"Delete all markers"_s});
        // The label editor too is a window of its own, not drawn into the
        // canvas.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier, at);
        MarkerLabelEditor *editor = waitForEditor(plot);
        QVERIFY(editor);
        QVERIFY(!editor->graphicsProxyWidget());
        QTest::keyClicks(editor->lineEdit(), u"on canvas"_s);
        QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
        QCOMPARE(plot->config().markers.last().label, u"on canvas"_s);
    }

    // Placed with the mouse and labelled, markers go through a layout file
    // and come back as they were; hidden channels do not.
    void markersThroughALayoutFile()
    {
        DashboardWidgetFactory::instance().registerBuiltInTypes();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"layout.json"_s);
        QList<Marker> placed;
        {
            Fixture f(markersConfig({screenMarker(0.25, u"from file"_s)}));
            f.press(Qt::LeftButton, Qt::AltModifier, f.inPlot(0.6));
            f.plot->openLabelEditor(1, f.plot->mapToGlobal(QPoint(40, 40)));
            MarkerLabelEditor *editor = waitForEditor(f.plot);
            QVERIFY(editor);
            QTest::keyClicks(editor->lineEdit(), u"peak"_s);
            QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
            f.render();
            f.press(Qt::LeftButton, Qt::AltModifier, f.plot->legendHits().at(0).first.center());
            placed = f.plot->config().markers;

            DesignScene scene;
            LayoutItemRecord record;
            record.type = u"TrendPlot"_s;
            record.signalEntries = {u"a"_s, u"b"_s};
            record.width = 400;
            record.height = 300;
            record.config = f.plot->saveConfig();
            SceneLayout::apply(&scene, {record});
            LayoutDocument document;
            document.items = SceneLayout::capture(&scene);
            QVERIFY(LayoutFile::write(path, document));
        }
        QCOMPARE(placed.size(), 2);
        QCOMPARE(placed[1].label, u"peak"_s);

        LayoutDocument read;
        QCOMPARE(LayoutFile::read(path, &read), LayoutFile::ReadStatus::Ok);
        DesignScene scene;
        SceneLayout::apply(&scene, read.items);
        const QList<TrendPlotWidget *> plots = [&] {
            QList<TrendPlotWidget *> found;
            for (QGraphicsItem *item : scene.items())
                if (auto *hosted = qgraphicsitem_cast<DashboardItem *>(item))
                    if (auto *plot = qobject_cast<TrendPlotWidget *>(hosted->dashboardWidget()))
                        found.append(plot);
            return found;
        }();
        QCOMPARE(plots.size(), 1);
        QCOMPARE(plots[0]->config().markers, placed);
        QVERIFY(plots[0]->hiddenChannels().isEmpty());
    }
};

QTEST_MAIN(TestTrendPlotMarkers)
#include "tst_trendplotmarkers.moc"

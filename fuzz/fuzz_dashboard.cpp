// Loads arbitrary bytes as a layout onto a canvas of the dashboard's real
// widgets, routes values for every signal the items or the definitions
// name, states, errors and messages through the window's router, paints
// the canvas offscreen, and saves it: the saved records must load into a
// new canvas that saves to the same records.
#include "fuzzdefinitions.h"
#include "fuzzsupport.h"

#include "app/dashboardrouter.h"
#include "app/definitionsinforce.h"
#include "canvas/designscene.h"
#include "canvas/scenelayout.h"
#include "layout/layoutfile.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"
#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QByteArray savedLayout(DesignScene &scene)
{
    LayoutDocument document;
    document.items = SceneLayout::capture(&scene);
    return LayoutFile::toJson(document);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_dashboard";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    // Text drawn once now sets up the toolkit's per-thread font caches, so
    // that the application, destroyed at exit before them, can still empty
    // them; destroyed after them it leaves every font engine behind.
    {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.drawText(0, 12, QStringLiteral("0"));
    }
    std::atexit([] { delete app; });

    installProjectDefinitions(fuzzDefinitions());
    DashboardWidgetFactory::instance().registerBuiltInTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LayoutDocument document;
    if (!LayoutFile::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                              &document))
        return 0;
    DesignScene scene;
    SceneLayout::apply(&scene, document.items);
    const bool design = size % 2 == 1;
    scene.applyDesignMode(design);

    const DefinitionsInForce inForce;
    const SignalDefinitions *definitions = inForce.current();
    DashboardRouter router(&scene, &inForce);
    QSet<QString> names;
    for (const SignalInfo &info : definitions->signalList())
        names.insert(info.name);
    for (const DashboardItem *item : scene.dashboardItems()) {
        for (const QString &name : item->dashboardWidget()->signalBaseNames())
            names.insert(name);
    }
    // Ordinary values, then the extremes a device may send.
    const double values[] = {0.0,
                             1.0,
                             -2.5,
                             1234.5,
                             1e6,
                             -1e6,
                             1e300,
                             -1e300,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -0.0,
                             42.0};
    double t = 1000.0;
    for (const double value : values) {
        QMap<QString, double> frame;
        for (const QString &name : std::as_const(names))
            frame.insert(name, value);
        router.routeValues(frame, t);
        router.routeState(u"MODE"_s, value > 0 ? u"RUN"_s : u"UNKNOWN"_s, QString());
        router.routeError(t, value > 0 ? u"E_HOT"_s : u"E_OTHER"_s);
        router.routeMessage(t, u"message at %1"_s.arg(value));
        t += 0.25;
    }

    QCoreApplication::sendPostedEvents();
    // What a window of that size shows of the canvas.
    QImage image(1280, 960, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        scene.render(&painter, QRectF(image.rect()), QRectF(image.rect()));
    }

    const QByteArray saved = savedLayout(scene);
    LayoutDocument reread;
    check(LayoutFile::fromJson(saved, &reread));
    DesignScene again;
    SceneLayout::apply(&again, reread.items);
    again.applyDesignMode(design);
    check(savedLayout(again) == saved);
    return 0;
}

// The widget types the dashboard ships with, registered in palette order.
#include "dashboardwidgetfactory.h"

#include "analoggaugewidget.h"
#include "bargraphwidget.h"
#include "digitaldisplaywidget.h"
#include "errorconsolewidget.h"
#include "imagewidget.h"
#include "linewidget.h"
#include "messagesconsolewidget.h"
#include "stateindicatorwidget.h"
#include "textlabelwidget.h"
#include "widgets/plots/trendplotwidget.h"
#include "widgets/plots/xyplotwidget.h"

using namespace Qt::StringLiterals;

namespace {
// Adapts a widget class to the factory's creator function. W needs a constructor callable without
// arguments, as the widget is made without a parent; giving it one is left to whoever calls the
// creator.
template<typename W>
void registerBuiltIn(DashboardWidgetFactory &factory, const QString &typeName, const QString &icon)
{
    // The icon is built now, but the widget only when the creator runs, so registering a type
    // constructs no widget.
    factory.registerType(
        typeName, [] { return new W(); }, QIcon(icon));
}
} // namespace

void DashboardWidgetFactory::registerBuiltInTypes()
{
    // The name must match what the class returns from typeName(), as "BarGraph" does for
    // BarGraphWidget. A new type needs its include above and a line here, placed where it should
    // appear in the palette.
    DashboardWidgetFactory &f = *this;
    registerBuiltIn<AnalogGaugeWidget>(f, u"AnalogGauge"_s, u":/icons/gauge.png"_s);
    registerBuiltIn<DigitalDisplayWidget>(f, u"DigitalDisplay"_s, u":/icons/display.png"_s);
    registerBuiltIn<BarGraphWidget>(f, u"BarGraph"_s, u":/icons/bar_chart.png"_s);
    registerBuiltIn<LineWidget>(f, u"Line"_s, u":/icons/line.png"_s);
    registerBuiltIn<TextLabelWidget>(f, u"TextLabel"_s, u":/icons/text.png"_s);
    registerBuiltIn<TrendPlotWidget>(f, u"TrendPlot"_s, u":/icons/line_chart.png"_s);
    registerBuiltIn<StateIndicatorWidget>(f, u"StateIndicator"_s, u":/icons/state.png"_s);
    registerBuiltIn<ErrorConsoleWidget>(f, u"ErrorConsole"_s, u":/icons/error_console.png"_s);
    registerBuiltIn<MessagesConsoleWidget>(f, u"MessagesConsole"_s,
                                           u":/icons/message-console.png"_s);
    registerBuiltIn<ImageWidget>(f, u"Image"_s, u":/icons/image-icon.png"_s);
    registerBuiltIn<XYPlotWidget>(f, u"XYPlot"_s, u":/icons/xy_plot.png"_s);
}

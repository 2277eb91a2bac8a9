#include "widgets/digitaldisplaywidget.h"

#include "captionchecks.h"
#include "common/eventcounter.h"
#include "common/formrows.h"
#include "keptdrawing.h"
#include "pixelprobe.h"

#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDigitalDisplayWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PixelProbe::useFixedFont(); }

    void digits_data();
    void digits();
    void caption_data();
    void caption();
    void loadConfig_data();
    void loadConfig();
    void configForm();
    void hugeDecimalPlacesStayBounded();
    void longValueFitsTheWidth();
    void shownDisplayTakesOneTextPerFrame();
    void keptCaptionMatchesPlainDrawing();
    void newTextAsksForNoLayout();
};

// The digits take the latest value on the next event-loop turn.
static void showPending(DigitalDisplayWidget &widget)
{
    QCoreApplication::sendPostedEvents(&widget, QEvent::MetaCall);
}

static QLabel *valueLabel(DigitalDisplayWidget &widget)
{
    return widget.findChild<QLabel *>();
}

// Shows the display on screen and waits until its digits read a first value.
static void showFirstValue(DigitalDisplayWidget &widget, const QSize &size)
{
    widget.resize(size);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    widget.setValue(1.0);
    QTRY_COMPARE(valueLabel(widget)->text(), u"1.0"_s);
}

void TestDigitalDisplayWidget::digits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    QTest::newRow("one decimal") << 3.14159 << 1 << u"3.1"_s;
    QTest::newRow("no decimals") << 3.14159 << 0 << u"3"_s;
    QTest::newRow("eight decimals") << 3.14159 << 8 << u"3.14159000"_s;
    QTest::newRow("negative keeps its sign") << -7.06 << 1 << u"-7.1"_s;
    QTest::newRow("rounds up") << 9.96 << 1 << u"10.0"_s;
    QTest::newRow("large") << 1234567.0 << 0 << u"1234567"_s;
    QTest::newRow("twelve from a file") << 0.5 << 12 << u"0.500000000000"_s;
}

// The digits are the value in fixed notation, drawn centred at 28 points.
void TestDigitalDisplayWidget::digits()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);

    DigitalDisplayWidget widget;
    widget.loadConfig(QJsonObject{{u"decimalPlaces"_s, decimals}});
    widget.setValue(value);
    showPending(widget);
    QCOMPARE(valueLabel(widget)->text(), text);

    const QSize size(420, 120);
    const QImage image = PixelProbe::render(widget, size);
    const QRect ink = PixelProbe::bounds(image, PixelProbe::isDark);
    QVERIFY(!ink.isEmpty());

    QFont digitsFont = QApplication::font();
    digitsFont.setPointSize(28);
    const QRect expected = QFontMetrics(digitsFont).tightBoundingRect(text);
    QVERIFY2(qAbs(ink.width() - expected.width()) <= 3,
             qPrintable(u"ink %1 px wide, text %2"_s.arg(ink.width()).arg(expected.width())));
    QVERIFY2(qAbs(ink.height() - expected.height()) <= 3,
             qPrintable(u"ink %1 px high, text %2"_s.arg(ink.height()).arg(expected.height())));
    const int leftMargin = ink.left();
    const int rightMargin = size.width() - 1 - ink.right();
    QVERIFY2(qAbs(leftMargin - rightMargin) <= 3,
             qPrintable(u"margins %1 / %2"_s.arg(leftMargin).arg(rightMargin)));
    const int topMargin = ink.top();
    const int bottomMargin = size.height() - 1 - ink.bottom();
    QVERIFY2(qAbs(topMargin - bottomMargin) <= 6,
             qPrintable(u"margins %1 / %2"_s.arg(topMargin).arg(bottomMargin)));
}

void TestDigitalDisplayWidget::caption_data()
{
    CaptionChecks::addRows();
}

// The label line is centred 37.5 px and the name line 52.5 px below the
// middle of the widget, under the digits.
void TestDigitalDisplayWidget::caption()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, labelLine);
    QFETCH(bool, nameLine);

    DigitalDisplayWidget widget;
    widget.setSignalNames(entries);
    const QImage image = PixelProbe::render(widget, QSize(240, 200));
    const int middle = 100;

    // The 10 pt caption lines are about 16 px high; these bands hold the ink
    // of one line each and nothing of the digits above.
    const QRect labelBand(0, middle + 29, 240, 12);
    const QRect nameBand(0, middle + 47, 240, 12);
    CaptionChecks::verifyLines(image, labelBand, nameBand, labelLine, nameLine);
}

void TestDigitalDisplayWidget::loadConfig_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("decimals");

    // The widget starts from signal "before" and 3 decimal places.
    QTest::newRow("empty object") << QJsonObject() << u"before"_s << 3;
    QTest::newRow("both keys") << QJsonObject{{u"signal"_s, u"speed"_s}, {u"decimalPlaces"_s, 2}}
                               << u"speed"_s << 2;
    QTest::newRow("only signal") << QJsonObject{{u"signal"_s, u"rpm"_s}} << u"rpm"_s << 3;
    QTest::newRow("only decimals") << QJsonObject{{u"decimalPlaces"_s, 0}} << u"before"_s << 0;
    QTest::newRow("signal not a string") << QJsonObject{{u"signal"_s, 5}} << u"before"_s << 3;
    QTest::newRow("empty signal") << QJsonObject{{u"signal"_s, u""_s}} << u""_s << 3;
    QTest::newRow("decimals fractional")
        << QJsonObject{{u"decimalPlaces"_s, 2.5}} << u"before"_s << 0;
    QTest::newRow("decimals as string")
        << QJsonObject{{u"decimalPlaces"_s, u"4"_s}} << u"before"_s << 0;
    QTest::newRow("decimals beyond the editor")
        << QJsonObject{{u"decimalPlaces"_s, 12}} << u"before"_s << 12;
    QTest::newRow("unknown key ignored") << QJsonObject{{u"signals"_s, u"x"_s}} << u"before"_s << 3;
}

void TestDigitalDisplayWidget::loadConfig()
{
    QFETCH(QJsonObject, config);
    QFETCH(QString, signal);
    QFETCH(int, decimals);

    DigitalDisplayWidget widget;
    widget.loadConfig(QJsonObject{{u"signal"_s, u"before"_s}, {u"decimalPlaces"_s, 3}});
    widget.setValue(1.0);
    showPending(widget);
    widget.loadConfig(config);

    QCOMPARE(widget.signalName(), signal);
    QCOMPARE(widget.decimalPlaces(), decimals);
    QVERIFY(widget.signalNames().isEmpty());
    // The digits wait for the next value.
    QCOMPARE(valueLabel(widget)->text(), u"1.000"_s);

    const QJsonObject saved = widget.saveConfig();
    QCOMPARE(saved, (QJsonObject{{u"signal"_s, signal}, {u"decimalPlaces"_s, decimals}}));
    DigitalDisplayWidget reloaded;
    reloaded.loadConfig(saved);
    QCOMPARE(reloaded.saveConfig(), saved);
}

void TestDigitalDisplayWidget::configForm()
{
    DigitalDisplayWidget widget;
    widget.loadConfig(QJsonObject{{u"decimalPlaces"_s, 12}});
    widget.setValue(2.0);
    showPending(widget);

    auto *dialog = new QWidget;
    auto *form = new QFormLayout(dialog);
    widget.buildConfigForm(form, dialog);
    QCOMPARE(FormRows::labels(form), QStringList{u"Decimal Places:"_s});
    auto *spin = FormRows::field<QDoubleSpinBox>(form, u"Decimal Places:"_s);
    QVERIFY(spin);
    QCOMPARE(spin->parent(), dialog);
    QCOMPARE(spin->value(), 8.0); // 12 from the file, shown within the editor's range

    spin->setValue(4);
    widget.applyConfigForm();
    QCOMPARE(widget.decimalPlaces(), 4);
    QCOMPARE(valueLabel(widget)->text(), u"2.000000000000"_s);
    widget.setValue(2.0);
    showPending(widget);
    QCOMPARE(valueLabel(widget)->text(), u"2.0000"_s);

    // Once the dialog is gone its editors are too, and applying changes nothing.
    delete dialog;
    widget.applyConfigForm();
    QCOMPARE(widget.decimalPlaces(), 4);
}

// A damaged layout file may ask for any number of decimals; formatting stays
// bounded instead of allocating a string of that length.
void TestDigitalDisplayWidget::hugeDecimalPlacesStayBounded()
{
    DigitalDisplayWidget widget;
    widget.loadConfig(QJsonObject{{u"decimalPlaces"_s, 2000000000}});
    QCOMPARE(widget.decimalPlaces(), 2000000000);
    widget.setValue(1.5);
    showPending(widget);
    const QString text = valueLabel(widget)->text();
    QVERIFY(text.startsWith(u"1.5"_s));
    QVERIFY(text.size() <= 101);
    QCOMPARE(widget.saveConfig().value(u"decimalPlaces"_s).toInt(), 2000000000);
}

// A value too wide for the widget is shown whole in smaller digits instead of
// widening the widget or losing its leading digits.
void TestDigitalDisplayWidget::longValueFitsTheWidth()
{
    DigitalDisplayWidget widget;
    widget.loadConfig(QJsonObject{{u"decimalPlaces"_s, 1}});
    widget.setValue(1.0);
    showPending(widget);
    const qreal fullSize = valueLabel(widget)->font().pointSizeF();
    widget.loadConfig(QJsonObject{{u"decimalPlaces"_s, 8}});
    widget.setValue(-12345.6789);
    showPending(widget);
    const QImage image = PixelProbe::render(widget, QSize(160, 120));
    QCOMPARE(widget.size(), QSize(160, 120));
    QCOMPARE(widget.minimumItemSize(), QSize(80, 60));
    const QRect ink = PixelProbe::bounds(image, PixelProbe::isDark);
    QVERIFY2(ink.left() > 0 && ink.right() < 159,
             qPrintable(u"ink from %1 to %2"_s.arg(ink.left()).arg(ink.right())));
    QVERIFY(valueLabel(widget)->font().pointSizeF() < fullSize);

    // Once the value is short again the digits return to full size.
    widget.loadConfig(QJsonObject{{u"decimalPlaces"_s, 1}});
    widget.setValue(1.0);
    showPending(widget);
    QCOMPARE(valueLabel(widget)->font().pointSizeF(), fullSize);
}

// On screen, values that arrive faster than the display draws do not each
// set the label: the next text waits for the label to have drawn the last,
// and the newest value is always the one that ends up shown.
void TestDigitalDisplayWidget::shownDisplayTakesOneTextPerFrame()
{
    DigitalDisplayWidget widget;
    showFirstValue(widget, QSize(160, 120));
    if (QTest::currentTestFailed())
        return;
    // Drawn with it: the next value is taken at once.
    valueLabel(widget)->repaint();
    widget.setValue(2.0);
    showPending(widget);
    QCOMPARE(valueLabel(widget)->text(), u"2.0"_s);
    // Not drawn yet: these wait, and only the newest is shown after the frame.
    widget.setValue(3.0);
    widget.setValue(4.0);
    showPending(widget);
    QCOMPARE(valueLabel(widget)->text(), u"2.0"_s);
    QTRY_COMPARE(valueLabel(widget)->text(), u"4.0"_s);
}

// The background and caption kept between paints follow every change of
// size, caption and palette, under digits that change: each rendering equals
// that of a fresh display in the same state drawing everything afresh.
void TestDigitalDisplayWidget::keptCaptionMatchesPlainDrawing()
{
    using Display = KeptDrawing<DigitalDisplayWidget>;
    const auto value = [](double v) {
        return [v](DigitalDisplayWidget &display) {
            display.setValue(v);
            showPending(display);
        };
    };
    Display display;
    display.check("first paint", [](DigitalDisplayWidget &d) { d.resize(240, 200); });
    display.check("caption",
                  [](DigitalDisplayWidget &d) { d.setSignalNames({u"speed : Vehicle speed"_s}); });
    display.check("digits", value(12.5));
    display.check("other digits", value(-3.25));
    display.check("size", [](DigitalDisplayWidget &d) { d.resize(160, 120); });
    display.check("digits too wide", value(-12345678.9));
    display.check("another caption",
                  [](DigitalDisplayWidget &d) { d.setSignalNames({u"rpm : Engine speed"_s}); });
    display.check("no caption", [](DigitalDisplayWidget &d) { d.setSignalNames({}); });
    display.check("caption back", [](DigitalDisplayWidget &d) {
        d.setSignalNames({u"vbat : Supply voltage [V]"_s});
    });
    display.check("window colour", Display::windowColour(QColor(230, 240, 200)));
    display.check("translucent window", Display::windowColour(QColor(200, 40, 40, 120)), false);
    display.check("digits on a translucent window", value(7), false);
    display.check("opaque again", Display::windowColour(QColor(40, 40, 90)));
}

// Taking a new text lays nothing out again: a display gets a new text on
// most frames, and each layout would resize its item on the canvas too.
void TestDigitalDisplayWidget::newTextAsksForNoLayout()
{
    DigitalDisplayWidget widget;
    showFirstValue(widget, QSize(180, 120));
    if (QTest::currentTestFailed())
        return;
    QCoreApplication::sendPostedEvents(&widget, QEvent::LayoutRequest);

    const EventCounter layoutRequests(&widget, QEvent::LayoutRequest);
    for (double v = 2; v < 6; ++v) {
        widget.setValue(v);
        QTRY_COMPARE(valueLabel(widget)->text(), DigitalDisplayWidget::formatValue(v, 1));
        valueLabel(widget)->repaint();
    }
    QCoreApplication::sendPostedEvents(&widget, QEvent::LayoutRequest);
    QCOMPARE(layoutRequests.count(), 0);
    QCOMPARE(valueLabel(widget)->geometry(), widget.rect());
    // A new size is the label's too.
    widget.resize(200, 90);
    QCOMPARE(valueLabel(widget)->geometry(), widget.rect());
}

QTEST_MAIN(TestDigitalDisplayWidget)
#include "tst_digitaldisplaywidget.moc"

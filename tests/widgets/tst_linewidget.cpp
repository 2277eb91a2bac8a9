/*
 * Checks a line widget from the outside: its colour table, its JSON configuration, the editors it
 * adds to a form and the pixels it paints. Functions ending in _data fill a table, and Qt Test
 * runs the slot of the matching name once per row. The slots share no widget; each builds its own,
 * and where the defaults would hide a result it first loads a different configuration.
 */
#include "widgets/linewidget.h"

#include "colourrows.h"
#include "pixelprobe.h"

#include <QComboBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLineWidget : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void colourNames_data();
    void colourNames();
    void loadConfig_data();
    void loadConfig();
    void configForm();
    void paints_data();
    void paints();
    void ignoresValues();
};

static QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

void TestLineWidget::defaults()
{
    LineWidget line;
    QCOMPARE(line.minimumSize(), QSize(20, 20));
    QCOMPARE(line.orientation(), Qt::Horizontal);
    QCOMPARE(line.thickness(), 2);
    QCOMPARE(line.colour(), QColor(120, 120, 120));
    QCOMPARE(line.saveConfig(), (QJsonObject{{u"orientation"_s, u"Horizontal"_s},
                                             {u"thickness"_s, 2},
                                             {u"color"_s, u"Gray"_s}}));
}

void TestLineWidget::colourNames_data()
{
    ColourRows::addRows(
        {u"Black"_s, u"Gray"_s, u"Light Gray"_s, u"White"_s, u"Red"_s, u"Blue"_s, u"Green"_s},
        u"Gray"_s);
    // The lookup is exact in case and blanks. A name outside the table becomes grey and is saved
    // as Gray, so the original name is not kept.
    QTest::newRow("unknown") << u"Purple"_s << QColor(120, 120, 120) << u"Gray"_s;
    QTest::newRow("lower case") << u"red"_s << QColor(120, 120, 120) << u"Gray"_s;
    QTest::newRow("no blank") << u"LightGray"_s << QColor(120, 120, 120) << u"Gray"_s;
}

// The table is the line's own: "Light Gray" exists and unknown names are grey,
// unlike the text label's.
void TestLineWidget::colourNames()
{
    QFETCH(QString, name);
    QFETCH(QColor, colour);
    QFETCH(QString, savedAs);

    QCOMPARE(LineWidget::colourFromName(name), colour);
    QCOMPARE(LineWidget::nameForColour(colour), savedAs);

    LineWidget line;
    // Blue goes in first because grey is the default: without it, the unknown names would pass
    // even if the second load did nothing.
    line.loadConfig(QJsonObject{{u"color"_s, u"Blue"_s}});
    line.loadConfig(QJsonObject{{u"color"_s, name}});
    QCOMPARE(line.colour(), colour);
    QCOMPARE(line.saveConfig().value(u"color"_s).toString(), savedAs);
}

void TestLineWidget::loadConfig_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QJsonObject>("saved");

    // Every row starts from a vertical red line 6 pixels thick.
    const QJsonObject start{
        {u"orientation"_s, u"Vertical"_s}, {u"thickness"_s, 6}, {u"color"_s, u"Red"_s}};
    auto with = [&start](const QString &key, const QJsonValue &value) {
        QJsonObject object = start;
        object.insert(key, value);
        return object;
    };

    QTest::newRow("empty object keeps everything") << QJsonObject() << start;
    // Whole numbers below 1 are raised to 1, so 0 and -3 both end as 1 instead of keeping the 6.
    QTest::newRow("thickness 0") << QJsonObject{{u"thickness"_s, 0}} << with(u"thickness"_s, 1);
    QTest::newRow("thickness -3") << QJsonObject{{u"thickness"_s, -3}} << with(u"thickness"_s, 1);
    QTest::newRow("thickness 1") << QJsonObject{{u"thickness"_s, 1}} << with(u"thickness"_s, 1);
    // Loading does not stop at the editor's maximum of 20, so 50 survives a load and save.
    QTest::newRow("thickness beyond the editor")
        << QJsonObject{{u"thickness"_s, 50}} << with(u"thickness"_s, 50);
    // 2.5 is neither cut to 2 nor rounded to 3, and the string is not converted; the old value 6
    // stays.
    QTest::newRow("thickness fractional") << QJsonObject{{u"thickness"_s, 2.5}} << start;
    QTest::newRow("thickness as string") << QJsonObject{{u"thickness"_s, u"3"_s}} << start;
    // Here an unfit value does not keep the old one: neither the lower-case name nor the number 1
    // matches, and the line turns horizontal.
    QTest::newRow("orientation lower case") << QJsonObject{{u"orientation"_s, u"vertical"_s}}
                                            << with(u"orientation"_s, u"Horizontal"_s);
    QTest::newRow("orientation not a string reads as horizontal")
        << QJsonObject{{u"orientation"_s, 1}} << with(u"orientation"_s, u"Horizontal"_s);
    // A value of the wrong type leaves red in place, while a string that names no colour in the
    // table replaces it with grey.
    QTest::newRow("colour not a string") << QJsonObject{{u"color"_s, 3}} << start;
    QTest::newRow("colour unknown")
        << QJsonObject{{u"color"_s, u"Purple"_s}} << with(u"color"_s, u"Gray"_s);
}

void TestLineWidget::loadConfig()
{
    QFETCH(QJsonObject, config);
    QFETCH(QJsonObject, saved);

    LineWidget line;
    // Must stay equal to start in loadConfig_data, since the rows that keep a value expect exactly
    // these.
    line.loadConfig(QJsonObject{
        {u"orientation"_s, u"Vertical"_s}, {u"thickness"_s, 6}, {u"color"_s, u"Red"_s}});
    line.loadConfig(config);
    QCOMPARE(line.saveConfig(), saved);

    // A widget fresh from its defaults has to reproduce the saved object, so loading must not
    // alter a saved value again.
    LineWidget reloaded;
    reloaded.loadConfig(saved);
    QCOMPARE(reloaded.saveConfig(), saved);
}

void TestLineWidget::configForm()
{
    LineWidget line;
    line.loadConfig(QJsonObject{
        {u"orientation"_s, u"Vertical"_s}, {u"thickness"_s, 50}, {u"color"_s, u"Light Gray"_s}});

    auto *dialog = new QWidget;
    auto *form = new QFormLayout(dialog);
    line.buildConfigForm(form, dialog);
    QCOMPARE(form->rowCount(), 3);
    auto field = [form](int row) { return form->itemAt(row, QFormLayout::FieldRole)->widget(); };
    auto rowLabel = [form](int row) {
        auto *text = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        return text ? text->text() : QString();
    };
    QCOMPARE(rowLabel(0), u"Orientation:"_s);
    QCOMPARE(rowLabel(1), u"Thickness:"_s);
    QCOMPARE(rowLabel(2), u"Color:"_s);

    auto *orientation = qobject_cast<QComboBox *>(field(0));
    auto *thickness = qobject_cast<QSpinBox *>(field(1));
    auto *colour = qobject_cast<QComboBox *>(field(2));
    QVERIFY(orientation && thickness && colour);
    // The editors must be children of the dialog so that deleting it deletes them too, which the
    // end of this test relies on.
    for (QWidget *editor : {field(0), field(1), field(2)})
        QCOMPARE(editor->parent(), dialog);

    QCOMPARE(itemsOf(orientation), (QStringList{u"Horizontal"_s, u"Vertical"_s}));
    QCOMPARE(orientation->currentText(), u"Vertical"_s);
    QCOMPARE(thickness->minimum(), 1);
    QCOMPARE(thickness->maximum(), 20);
    QCOMPARE(thickness->value(), 20); // 50 from the file, shown within the editor's range
    QCOMPARE(itemsOf(colour), (QStringList{u"Gray"_s, u"Light Gray"_s, u"Black"_s, u"White"_s,
                                           u"Red"_s, u"Blue"_s, u"Green"_s}));
    QCOMPARE(colour->currentText(), u"Light Gray"_s);

    orientation->setCurrentText(u"Horizontal"_s);
    thickness->setValue(7);
    colour->setCurrentText(u"Green"_s);
    line.applyConfigForm();
    QCOMPARE(line.saveConfig(), (QJsonObject{{u"orientation"_s, u"Horizontal"_s},
                                             {u"thickness"_s, 7},
                                             {u"color"_s, u"Green"_s}}));

    // Editors that died with their dialog are not read back.
    const QJsonObject before = line.saveConfig();
    delete dialog;
    line.applyConfigForm();
    QCOMPARE(line.saveConfig(), before);
}

void TestLineWidget::paints_data()
{
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<int>("thickness");
    QTest::addColumn<QString>("colourName");
    QTest::addColumn<QSize>("size");
    // The rows and columns fully covered by the line, from its middle.
    QTest::addColumn<QRect>("solid");

    // The line starts at half the widget's size less half its thickness: 40 / 2 - 2 / 2 = 19, so
    // it covers rows 19 and 20.
    QTest::newRow("default grey") << u"Horizontal"_s << 2 << u"Gray"_s << QSize(120, 40)
                                  << QRect(0, 19, 120, 2);
    // An odd width is halved in whole numbers: 101 / 2 = 50, less 1 gives columns 49 and 50.
    QTest::newRow("vertical at x = 50 in 101 wide")
        << u"Vertical"_s << 2 << u"Red"_s << QSize(101, 40) << QRect(49, 0, 2, 40);
    QTest::newRow("thick blue") << u"Horizontal"_s << 10 << u"Blue"_s << QSize(80, 60)
                                << QRect(0, 25, 80, 10);
    QTest::newRow("thick vertical green")
        << u"Vertical"_s << 20 << u"Green"_s << QSize(60, 30) << QRect(20, 0, 20, 30);
    // Around the middle at 10, a thickness of 50 would reach from -15 to 35; clipping leaves all
    // 20 rows.
    QTest::newRow("thicker than the widget")
        << u"Horizontal"_s << 50 << u"Black"_s << QSize(40, 20) << QRect(0, 0, 40, 20);
}

// The line runs through the middle of the widget, edge to edge, as wide as
// its thickness; its square caps reach the widget's ends.
void TestLineWidget::paints()
{
    QFETCH(QString, orientation);
    QFETCH(int, thickness);
    QFETCH(QString, colourName);
    QFETCH(QSize, size);
    QFETCH(QRect, solid);

    LineWidget line;
    line.loadConfig(QJsonObject{
        {u"orientation"_s, orientation}, {u"thickness"_s, thickness}, {u"color"_s, colourName}});
    const QImage image = PixelProbe::render(line, size);
    const QColor colour = LineWidget::colourFromName(colourName);
    // Bounds alone would accept a rectangle with holes; the count rules that out, with 120 * 2 =
    // 240 pixels for the first row. Tolerance 0 leaves out blended edge pixels.
    QCOMPARE(PixelProbe::bounds(image, PixelProbe::isColour(colour, 0)), solid);
    QCOMPARE(PixelProbe::count(image, PixelProbe::isColour(colour, 0)),
             solid.width() * solid.height());
}

void TestLineWidget::ignoresValues()
{
    LineWidget line;
    line.setSignalNames({u"speed"_s});
    // Both renderings use the same size, so a difference can only come from the values set in
    // between.
    const QImage before = PixelProbe::render(line, QSize(60, 30));
    line.setValueForSignalAt(u"speed"_s, 42.0, 1.5);
    line.setValue(7.0);
    QCOMPARE(PixelProbe::render(line, QSize(60, 30)), before);
}

QTEST_MAIN(TestLineWidget)
#include "tst_linewidget.moc"

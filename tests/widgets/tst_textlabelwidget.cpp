/*
 * Checks a text label from three sides: the JSON it loads and saves, the form that edits it, and
 * the pixels it paints. Most tests load a configuration, then compare what saveConfig returns or
 * measure a rendered image. Every test builds its own labels, so no widget state passes from one
 * case to the next; only the font chosen at the start is common to all.
 */
#include "widgets/textlabelwidget.h"

#include "colourrows.h"
#include "common/formrows.h"
#include "pixelprobe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <initializer_list>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test
// itself: it fills the table from which the slot of the same name runs once per row.
class TestTextLabelWidget : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so every pixel measurement below is made with the same font
    // setup.
    void initTestCase() { PixelProbe::useFixedFont(); }

    void defaults();
    void colourNames_data();
    void colourNames();
    void alignmentNames_data();
    void alignmentNames();
    void loadConfig_data();
    void loadConfig();
    void configForm();
    void paintsColourAndAlignment_data();
    void paintsColourAndAlignment();
    void paintsWeight();
    void ignoresValues();
};

void TestTextLabelWidget::defaults()
{
    TextLabelWidget label;
    // The whole object is compared, so an extra or missing key fails as well as a wrong value. A
    // label that has loaded nothing must still write all five keys.
    QCOMPARE(label.saveConfig(), (QJsonObject{{u"text"_s, u"Label"_s},
                                              {u"color"_s, u"Black"_s},
                                              {u"point"_s, 12},
                                              {u"bold"_s, false},
                                              {u"align"_s, u"Center"_s}}));
    QCOMPARE(label.colour(), QColor(Qt::black));
    QCOMPARE(label.alignment(), Qt::AlignCenter);
}

void TestTextLabelWidget::colourNames_data()
{
    // The columns are not declared in this function, so addRows has to do it before the rows below
    // are added. Those rows must stream a name, a colour and a saved name in that order.
    ColourRows::addRows({u"Black"_s, u"Gray"_s, u"White"_s, u"Red"_s, u"Blue"_s, u"Green"_s},
                        u"Black"_s);
    // Names match exactly, including case. A name outside the list becomes black and is therefore
    // saved as "Black", not as the string that was loaded.
    QTest::newRow("lower case") << u"green"_s << QColor(0, 0, 0) << u"Black"_s;
    QTest::newRow("toolkit name") << u"darkGreen"_s << QColor(0, 0, 0) << u"Black"_s;
    QTest::newRow("empty") << QString() << QColor(0, 0, 0) << u"Black"_s;
}

void TestTextLabelWidget::colourNames()
{
    QFETCH(QString, name);
    QFETCH(QColor, colour);
    QFETCH(QString, savedAs);

    QCOMPARE(TextLabelWidget::colourFromName(name), colour);
    QCOMPARE(TextLabelWidget::nameForColour(colour), savedAs);

    TextLabelWidget label;
    // Red is loaded first because black is also the default. With "green" in the second load, a
    // result of black then proves that the unknown name replaced the earlier colour instead of
    // being skipped.
    label.loadConfig(QJsonObject{{u"color"_s, u"Red"_s}});
    label.loadConfig(QJsonObject{{u"color"_s, name}});
    QCOMPARE(label.colour(), colour);
    QCOMPARE(label.saveConfig().value(u"color"_s).toString(), savedAs);
}

void TestTextLabelWidget::alignmentNames_data()
{
    QTest::addColumn<QString>("name");
    // The flags travel through the table as an int, and the test casts them back to Qt::Alignment.
    // Left and Right carry AlignVCenter too, while AlignCenter already covers both directions.
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("savedAs");

    QTest::newRow("Left") << u"Left"_s << int(Qt::AlignLeft | Qt::AlignVCenter) << u"Left"_s;
    QTest::newRow("Right") << u"Right"_s << int(Qt::AlignRight | Qt::AlignVCenter) << u"Right"_s;
    QTest::newRow("Center") << u"Center"_s << int(Qt::AlignCenter) << u"Center"_s;
    QTest::newRow("lower case right") << u"right"_s << int(Qt::AlignCenter) << u"Center"_s;
    QTest::newRow("Centre spelling") << u"Centre"_s << int(Qt::AlignCenter) << u"Center"_s;
    QTest::newRow("empty") << QString() << int(Qt::AlignCenter) << u"Center"_s;
}

void TestTextLabelWidget::alignmentNames()
{
    QFETCH(QString, name);
    QFETCH(int, alignment);
    QFETCH(QString, savedAs);

    QCOMPARE(int(TextLabelWidget::alignmentFromName(name)), alignment);
    QCOMPARE(TextLabelWidget::nameForAlignment(Qt::Alignment(alignment)), savedAs);
}

void TestTextLabelWidget::loadConfig_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QJsonObject>("saved");

    // Every row starts from a right-aligned label; a missing "align" centres
    // it, every other missing key keeps its setting.
    const QJsonObject start{{u"text"_s, u"Pressure"_s},
                            {u"color"_s, u"Blue"_s},
                            {u"point"_s, 20},
                            {u"bold"_s, false},
                            {u"align"_s, u"Center"_s}};
    // Builds the expected result for a row that changes one setting. It works on a copy, and
    // insert overwrites the value already stored under the key, so start stays the same for the
    // later rows.
    auto with = [&start](const QString &key, const QJsonValue &value) {
        QJsonObject object = start;
        object.insert(key, value);
        return object;
    };

    QTest::newRow("empty object keeps all but the alignment") << QJsonObject() << start;
    QTest::newRow("only align") << QJsonObject{{u"align"_s, u"Left"_s}}
                                << with(u"align"_s, u"Left"_s);
    QTest::newRow("only bold") << QJsonObject{{u"bold"_s, true}} << with(u"bold"_s, true);
    QTest::newRow("all keys") << QJsonObject{{u"text"_s, u"Temp"_s},
                                             {u"color"_s, u"Green"_s},
                                             {u"point"_s, 9},
                                             {u"bold"_s, true},
                                             {u"align"_s, u"Left"_s}}
                              << QJsonObject{{u"text"_s, u"Temp"_s},
                                             {u"color"_s, u"Green"_s},
                                             {u"point"_s, 9},
                                             {u"bold"_s, true},
                                             {u"align"_s, u"Left"_s}};
    // A value of the wrong type counts as a missing key, so "Pressure" stays. An empty string is a
    // valid text and does replace it, as the next row shows.
    QTest::newRow("text not a string") << QJsonObject{{u"text"_s, 3}} << start;
    QTest::newRow("empty text") << QJsonObject{{u"text"_s, u""_s}} << with(u"text"_s, u""_s);
    QTest::newRow("colour not a string") << QJsonObject{{u"color"_s, 2}} << start;
    // Unlike the number in the row above, which leaves Blue alone, an unknown name is still a
    // string and is resolved to Black.
    QTest::newRow("unknown colour")
        << QJsonObject{{u"color"_s, u"Purple"_s}} << with(u"color"_s, u"Black"_s);
    // Loading does not clamp to the range of the form's spin box: 100 is kept and saved as 100.
    QTest::newRow("point beyond the editor")
        << QJsonObject{{u"point"_s, 100}} << with(u"point"_s, 100);
    // Only a whole JSON number changes the size. Neither the string "14" nor 14.5 is converted or
    // rounded, so both rows keep 20.
    QTest::newRow("point as string") << QJsonObject{{u"point"_s, u"14"_s}} << start;
    QTest::newRow("point fractional") << QJsonObject{{u"point"_s, 14.5}} << start;
    QTest::newRow("bold not a boolean") << QJsonObject{{u"bold"_s, 1}} << start;
    // Alignment does not follow the rule of the other keys: a bad value resets it to Center where
    // they would keep the old setting.
    QTest::newRow("align not a string centres")
        << QJsonObject{{u"align"_s, 1}} << with(u"align"_s, u"Center"_s);
    QTest::newRow("align lower case centres")
        << QJsonObject{{u"align"_s, u"left"_s}} << with(u"align"_s, u"Center"_s);
}

void TestTextLabelWidget::loadConfig()
{
    QFETCH(QJsonObject, config);
    QFETCH(QJsonObject, saved);

    TextLabelWidget label;
    // Text, colour, size and alignment all differ from the defaults, so a setting that was kept
    // cannot be mistaken for one that was reset.
    label.loadConfig(QJsonObject{{u"text"_s, u"Pressure"_s},
                                 {u"color"_s, u"Blue"_s},
                                 {u"point"_s, 20},
                                 {u"bold"_s, false},
                                 {u"align"_s, u"Right"_s}});
    label.loadConfig(config);
    QCOMPARE(label.saveConfig(), saved);
    // The font must follow the configuration too, not just the saved values. For the row with 14.5
    // this expects a 20 point font.
    QCOMPARE(label.labelFont().pointSize(), saved.value(u"point"_s).toInt());
    QCOMPARE(label.labelFont().weight(),
             saved.value(u"bold"_s).toBool() ? QFont::Bold : QFont::Normal);

    TextLabelWidget reloaded;
    // The saved object holds every key, so loading it into a label still at its defaults must
    // reproduce it completely.
    reloaded.loadConfig(saved);
    QCOMPARE(reloaded.saveConfig(), saved);
}

void TestTextLabelWidget::configForm()
{
    TextLabelWidget label;
    // Bold is left out on purpose of the form check below: it stays at its default, and the box
    // must show up unchecked.
    label.loadConfig(QJsonObject{{u"text"_s, u"Flow"_s},
                                 {u"color"_s, u"Gray"_s},
                                 {u"point"_s, 100},
                                 {u"align"_s, u"Left"_s}});

    auto *dialog = new QWidget;
    auto *form = new QFormLayout(dialog);
    label.buildConfigForm(form, dialog);
    // The empty label belongs to the bold row, where the caption sits on the check box itself.
    QCOMPARE(FormRows::labels(form),
             (QStringList{u"Text:"_s, u"Color:"_s, u"Size:"_s, QString(), u"Align:"_s}));
    auto *text = FormRows::field<QLineEdit>(form, u"Text:"_s);
    auto *colour = FormRows::field<QComboBox>(form, u"Color:"_s);
    auto *size = FormRows::field<QSpinBox>(form, u"Size:"_s);
    QCheckBox *bold = FormRows::checkBox(form, u"Bold"_s);
    auto *align = FormRows::field<QComboBox>(form, u"Align:"_s);
    // Stops here if an editor was not found, before the pointers are used.
    QVERIFY(text && colour && size && bold && align);
    // The dialog must own every editor, because deleting it further down is meant to destroy them
    // all.
    for (QWidget *editor : std::initializer_list<QWidget *>{text, colour, size, bold, align})
        QCOMPARE(editor->parent(), dialog);

    QCOMPARE(text->text(), u"Flow"_s);
    QStringList colourItems;
    for (int i = 0; i < colour->count(); ++i)
        colourItems << colour->itemText(i);
    QCOMPARE(colourItems,
             (QStringList{u"Black"_s, u"Gray"_s, u"White"_s, u"Red"_s, u"Blue"_s, u"Green"_s}));
    QCOMPARE(colour->currentText(), u"Gray"_s);
    QCOMPARE(size->value(), 72); // 100 from the file, shown within the editor's range
    QVERIFY(!bold->isChecked());
    QStringList alignItems;
    for (int i = 0; i < align->count(); ++i)
        alignItems << align->itemText(i);
    QCOMPARE(alignItems, (QStringList{u"Center"_s, u"Left"_s, u"Right"_s}));
    QCOMPARE(align->currentText(), u"Left"_s);

    text->setText(u"Flow rate"_s);
    colour->setCurrentText(u"Red"_s);
    size->setValue(18);
    bold->setChecked(true);
    align->setCurrentText(u"Right"_s);
    // The call takes no arguments, so the label has to remember the editors it made in
    // buildConfigForm and read the new values from them.
    label.applyConfigForm();
    QCOMPARE(label.saveConfig(), (QJsonObject{{u"text"_s, u"Flow rate"_s},
                                              {u"color"_s, u"Red"_s},
                                              {u"point"_s, 18},
                                              {u"bold"_s, true},
                                              {u"align"_s, u"Right"_s}}));

    // Editors that died with their dialog are not read back.
    const QJsonObject before = label.saveConfig();
    // Takes the layout and all editors with it. The local pointers to them dangle from here on and
    // must not be used again.
    delete dialog;
    label.applyConfigForm();
    QCOMPARE(label.saveConfig(), before);
}

void TestTextLabelWidget::paintsColourAndAlignment_data()
{
    QTest::addColumn<QString>("colourName");
    QTest::addColumn<QString>("align");

    QTest::newRow("green left") << u"Green"_s << u"Left"_s;
    QTest::newRow("red centre") << u"Red"_s << u"Center"_s;
    QTest::newRow("blue right") << u"Blue"_s << u"Right"_s;
    QTest::newRow("black centre") << u"Black"_s << u"Center"_s;
}

// The text is drawn in its colour inside the widget shrunk by 4 px left and
// right, vertically centred, on the window colour.
void TestTextLabelWidget::paintsColourAndAlignment()
{
    QFETCH(QString, colourName);
    QFETCH(QString, align);

    TextLabelWidget label;
    label.loadConfig(
        QJsonObject{{u"text"_s, u"HHHH"_s}, {u"color"_s, colourName}, {u"align"_s, align}});
    const QSize size(240, 50);
    const QImage image = PixelProbe::render(label, size);
    const QColor colour = TextLabelWidget::colourFromName(colourName);

    const QColor background = label.palette().color(QPalette::Window);
    QCOMPARE(QColor(image.pixel(0, 0)), background);
    QCOMPARE(QColor(image.pixel(size.width() - 1, size.height() - 1)), background);

    // The vertical strokes of "H" are solid runs of the exact colour.
    const QRect ink = PixelProbe::bounds(image, PixelProbe::isColour(colour, 0));
    // Requires a fair amount of ink, so that the bounds measured above describe the text and not a
    // few stray pixels. Blended edge pixels do not count, since the match is exact.
    QVERIFY2(PixelProbe::count(image, PixelProbe::isColour(colour, 0)) > 60,
             qPrintable(colourName));

    const int left = ink.left();
    // QRect::right() is the last column inside the rectangle, hence the extra 1. Ink ending at
    // column 235 of 240 leaves columns 236 to 239, a margin of 4.
    const int right = size.width() - 1 - ink.right();
    // The lower limit is the 4 px inset; the 3 px above it leave room for the space beside the
    // glyph and its blended edge. Centred text only needs margins that agree within 2 px.
    if (align == u"Left")
        QVERIFY2(left >= 4 && left <= 7, qPrintable(u"left margin %1"_s.arg(left)));
    else if (align == u"Right")
        QVERIFY2(right >= 4 && right <= 7, qPrintable(u"right margin %1"_s.arg(right)));
    else
        QVERIFY2(qAbs(left - right) <= 2, qPrintable(u"margins %1 / %2"_s.arg(left).arg(right)));
    const int top = ink.top();
    const int bottom = size.height() - 1 - ink.bottom();
    QVERIFY2(qAbs(top - bottom) <= 2, qPrintable(u"margins %1 / %2"_s.arg(top).arg(bottom)));
}

void TestTextLabelWidget::paintsWeight()
{
    // Renders a new label each time with everything but the weight equal, so a difference in dark
    // pixels comes from the weight alone.
    auto inkOf = [](bool bold) {
        TextLabelWidget label;
        label.loadConfig(
            QJsonObject{{u"text"_s, u"Weight"_s}, {u"point"_s, 20}, {u"bold"_s, bold}});
        return PixelProbe::count(PixelProbe::render(label, QSize(200, 50)), PixelProbe::isDark);
    };
    const int normal = inkOf(false);
    const int bold = inkOf(true);
    // Without this check a normal label that painted nothing would let any bold ink pass the
    // comparison below.
    QVERIFY2(normal > 50, qPrintable(QString::number(normal)));
    // Bold must have over 30 percent more ink: with 100 normal pixels, 131 is the least that
    // passes. Multiplying first matters, as 13 / 10 alone is 1 in integer arithmetic.
    QVERIFY2(bold > normal * 13 / 10, qPrintable(u"bold %1, normal %2"_s.arg(bold).arg(normal)));
}

void TestTextLabelWidget::ignoresValues()
{
    TextLabelWidget label;
    // The signal is assigned before the first picture is taken, so the comparison covers only the
    // two value calls, and the first of them names a signal the label really has.
    label.setSignalNames({u"speed"_s});
    const QImage before = PixelProbe::render(label, QSize(120, 40));
    label.setValueForSignalAt(u"speed"_s, 42.0, 1.5);
    label.setValue(7.0);
    QCOMPARE(PixelProbe::render(label, QSize(120, 40)), before);
    QCOMPARE(label.saveConfig().value(u"text"_s).toString(), u"Label"_s);
}

// Supplies main() and the application object that widgets need. The test class is declared in a
// .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestTextLabelWidget)
#include "tst_textlabelwidget.moc"

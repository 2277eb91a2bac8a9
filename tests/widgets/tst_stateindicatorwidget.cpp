/*
 * Checks a state indicator through its setters, its JSON configuration, its form and its rendered
 * image. The group id decides the title, by way of the project's definitions; the state id decides
 * the box colour, and the display text what is written in the box. The definitions are shared by
 * the whole process, so tests that need them install them first and cleanup removes them after
 * every test row. Pixel checks find the box with boxRect, which repeats the widget's layout from
 * the font height and the widget size.
 */
#include "widgets/stateindicatorwidget.h"

#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"

#include "common/formrows.h"
#include "pixelprobe.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The expected box colours. Several tests compare them without tolerance, so they have to equal
// the widget's own values exactly.
const QColor red(200, 60, 60);
const QColor green(60, 170, 80);
const QColor amber(230, 170, 40);
const QColor blueGrey(90, 120, 160);

void installGroups(const QStringList &lines)
{
    // Ownership moves to installProjectDefinitions at the end. A line that does not parse fails
    // the test and leaves this function early, so a half-filled set is not installed.
    auto definitions = std::make_unique<SignalDefinitions>(QString());
    for (const QString &line : lines)
        QVERIFY(definitions->parseLine(line));
    installProjectDefinitions(std::move(definitions));
}

void installBenchGroups()
{
    // The order matters: configForm expects ENGINE at index 0 and BENCH at index 1.
    installGroups({u"DASHBOARD_STATE_GROUP(ENGINE, \"Engine state\")"_s,
                   u"DASHBOARD_STATE_GROUP(BENCH, \"Bench mode\")"_s});
}

// Where the state box lies in a widget of the given size.
QRect boxRect(const StateIndicatorWidget &indicator, const QSize &size)
{
    // Inner margin 8, one title line of height h, a gap of 6, then the box. With h = 24, a 200 x
    // 100 widget gives top 38 and height 84 - 30 = 54, so the last row is 91. At height 60 only 44
    // - 30 = 14 would remain, and the minimum of 24 applies. A change to the widget's layout has
    // to be repeated here.
    const int h = QFontMetrics(indicator.indicatorFont()).height();
    const int contentHeight = size.height() - 16;
    return QRect(8, 8 + h + 6, size.width() - 16, std::max(24, contentHeight - (h + 6)));
}
} // namespace

class TestStateIndicatorWidget : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots, because the title and box positions they check depend on
    // the font's metrics.
    void initTestCase() { PixelProbe::useFixedFont(); }
    // Qt Test calls this after every row, failed ones included. Without it, groups installed for
    // one row would still supply titles in the tests that expect no definitions.
    void cleanup() { installProjectDefinitions(nullptr); }

    void defaults();
    void stateColours_data();
    void stateColours();
    void title_data();
    void title();
    void setGroupIdKeepsAnEqualId();
    void setState_data();
    void setState();
    void loadConfig_data();
    void loadConfig();
    void paintsTitleAndBox_data();
    void paintsTitleAndBox();
    void cornerZeroIsSquare();
    void configForm();
    void configFormWithoutDefinitions();
    void ignoresValues();
};

void TestStateIndicatorWidget::defaults()
{
    StateIndicatorWidget indicator;
    QCOMPARE(indicator.saveConfig(), (QJsonObject{{u"groupId"_s, QString()}, {u"corner"_s, 10}}));
    QCOMPARE(indicator.titleText(), u"State"_s);
    QCOMPARE(indicator.stateText(), u"\u2014"_s);

    // The smallest item the indicator allows still shows its title above a
    // box of the state's colour.
    indicator.setState(u"FAIL"_s, QString());
    const QSize smallest = indicator.minimumItemSize();
    indicator.setMinimumSize(0, 0); // as when hosted: the item sets the minimum
    const QImage image = PixelProbe::render(indicator, smallest);
    const int titleHeight = QFontMetrics(indicator.indicatorFont()).height();
    QVERIFY(
        PixelProbe::count(image, PixelProbe::isDark, QRect(0, 0, smallest.width(), 8 + titleHeight))
        > 20);
    // The bounds span the outermost matching pixels, so the text written inside the box does not
    // make it smaller.
    const QRect box = PixelProbe::bounds(image, PixelProbe::isColour(red));
    QVERIFY(box.top() >= 8 + titleHeight);
    QVERIFY(box.height() >= 20 && box.width() > smallest.width() / 2);
    // The state's name is written inside the box.
    QVERIFY(PixelProbe::count(
                image, [](QRgb c) { return qGray(c) > 200; }, box)
            > 20);
}

void TestStateIndicatorWidget::stateColours_data()
{
    QTest::addColumn<QString>("stateId");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("RUNNING") << u"RUNNING"_s << QString() << green;
    QTest::newRow("INIT") << u"INIT"_s << QString() << green;
    QTest::newRow("GOING") << u"GOING"_s << QString() << green;
    // The id is searched for fragments at any position, not compared as a whole: the IN inside
    // OFFLINE is enough for green.
    QTest::newRow("OFFLINE holds IN") << u"OFFLINE"_s << QString() << green;
    QTest::newRow("PASS") << u"PASS"_s << QString() << green;
    // STOPPING and FAILING also contain IN yet are red, so the red fragments have to be tested
    // before the green ones.
    QTest::newRow("STOPPING before IN") << u"STOPPING"_s << QString() << red;
    QTest::newRow("TIMEOUT") << u"TIMEOUT"_s << QString() << red;
    QTest::newRow("lower-case fail") << u"fail"_s << QString() << red;
    QTest::newRow("FAILING") << u"FAILING"_s << QString() << red;
    QTest::newRow("PAUSED") << u"PAUSED"_s << QString() << amber;
    QTest::newRow("mixed-case Pause") << u"Pause"_s << QString() << amber;
    // An id that matches no fragment, the empty one included, falls through to blue-grey.
    QTest::newRow("IDLE") << u"IDLE"_s << QString() << blueGrey;
    QTest::newRow("READY") << u"READY"_s << QString() << blueGrey;
    QTest::newRow("empty") << QString() << QString() << blueGrey;
    // Only the id is searched; the display text starts like the red STOPPING but has no effect.
    QTest::newRow("display text does not colour") << u"IDLE"_s << u"Stopped"_s << blueGrey;
}

// The box is filled with the state's colour, opaque and without outline.
void TestStateIndicatorWidget::stateColours()
{
    QFETCH(QString, stateId);
    QFETCH(QString, display);
    QFETCH(QColor, colour);

    QCOMPARE(StateIndicatorWidget::stateColor(stateId), colour);
    QCOMPARE(StateIndicatorWidget::stateColor(stateId).alpha(), 255);

    StateIndicatorWidget indicator;
    indicator.setState(stateId, display);
    const QSize size(200, 100);
    const QImage image = PixelProbe::render(indicator, size);
    // In a width of 200 the box covers columns 8 to 191, so the samples are taken at x = 11 and x
    // = 188, half-way down the box.
    const QRect box = boxRect(indicator, size);
    // Beside the centred text, clear of the rounded corners.
    QCOMPARE(QColor(image.pixel(box.left() + 3, box.center().y())), colour);
    QCOMPARE(QColor(image.pixel(box.right() - 3, box.center().y())), colour);
}

void TestStateIndicatorWidget::title_data()
{
    QTest::addColumn<bool>("definitions");
    QTest::addColumn<QString>("groupId");
    QTest::addColumn<QString>("storedId");
    QTest::addColumn<QString>("title");

    QTest::newRow("declared group") << true << u"ENGINE"_s << u"ENGINE"_s << u"Engine state"_s;
    // Trimming comes before both storing and lookup; the padded id would otherwise find no group.
    QTest::newRow("padded id is trimmed") << true << u"  BENCH "_s << u"BENCH"_s << u"Bench mode"_s;
    // An id without a matching group serves as its own title, so the title is not blank for a
    // group the project does not declare.
    QTest::newRow("lookup is case-sensitive") << true << u"engine"_s << u"engine"_s << u"engine"_s;
    QTest::newRow("unknown group") << true << u"MOTOR"_s << u"MOTOR"_s << u"MOTOR"_s;
    QTest::newRow("no definitions") << false << u"ENGINE"_s << u"ENGINE"_s << u"ENGINE"_s;
    QTest::newRow("no group") << true << QString() << QString() << u"State"_s;
    // Blanks trim to an empty id, which counts as no group and brings back the default title.
    QTest::newRow("blank group") << true << u"   "_s << QString() << u"State"_s;
}

void TestStateIndicatorWidget::title()
{
    QFETCH(bool, definitions);
    QFETCH(QString, groupId);
    QFETCH(QString, storedId);
    QFETCH(QString, title);

    if (definitions)
        installBenchGroups();
    StateIndicatorWidget indicator;
    // A new indicator already has an empty id, so a different one is set first; otherwise the rows
    // with no group would pass without any change.
    indicator.setGroupId(u"OTHER"_s);
    indicator.setGroupId(groupId);
    QCOMPARE(indicator.groupId(), storedId);
    QCOMPARE(indicator.titleText(), title);
    QCOMPARE(indicator.saveConfig().value(u"groupId"_s).toString(), storedId);
}

// An id equal to the stored one changes nothing, not even the title when the
// project's definitions have been replaced since.
void TestStateIndicatorWidget::setGroupIdKeepsAnEqualId()
{
    StateIndicatorWidget indicator;
    indicator.setGroupId(u" ENGINE "_s);
    // Without definitions the label is the id itself. It is looked up when the id is set and then
    // kept.
    QCOMPARE(indicator.groupLabel(), u"ENGINE"_s);
    indicator.setState(u"RUN"_s, u"Running"_s);

    installBenchGroups();
    // The definitions now hold a label for ENGINE, but the id equals the stored one after
    // trimming, so no new lookup takes place.
    indicator.setGroupId(u"ENGINE"_s);
    QCOMPARE(indicator.groupLabel(), u"ENGINE"_s);
    // A new group keeps the current state until the next change.
    indicator.setGroupId(u"BENCH"_s);
    QCOMPARE(indicator.titleText(), u"Bench mode"_s);
    QCOMPARE(indicator.stateId(), u"RUN"_s);
    QCOMPARE(indicator.stateText(), u"Running"_s);
}

void TestStateIndicatorWidget::setState_data()
{
    QTest::addColumn<QString>("stateId");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("storedId");
    QTest::addColumn<QString>("storedDisplay");
    QTest::addColumn<QString>("shown");

    QTest::newRow("id and label") << u"RUN"_s << u"Running"_s << u"RUN"_s << u"Running"_s
                                  << u"Running"_s;
    QTest::newRow("no label shows the id")
        << u"RUN"_s << QString() << u"RUN"_s << u"RUN"_s << u"RUN"_s;
    // Only the id is trimmed. The missing label is filled from the id as it was passed in, so the
    // blanks stay in the shown text.
    QTest::newRow("padded id, no label")
        << u" RUN "_s << QString() << u"RUN"_s << u" RUN "_s << u" RUN "_s;
    // The dash is made up by stateText alone; the stored display text stays empty.
    QTest::newRow("neither shows a dash")
        << QString() << QString() << QString() << QString() << u"\u2014"_s;
    QTest::newRow("label without id")
        << QString() << u"Unknown"_s << QString() << u"Unknown"_s << u"Unknown"_s;
}

void TestStateIndicatorWidget::setState()
{
    QFETCH(QString, stateId);
    QFETCH(QString, display);
    QFETCH(QString, storedId);
    QFETCH(QString, storedDisplay);
    QFETCH(QString, shown);

    StateIndicatorWidget indicator;
    // Fills both fields first, so the rows with empty arguments prove that old text is
    // overwritten.
    indicator.setState(u"STOP"_s, u"Stopped"_s);
    indicator.setState(stateId, display);
    QCOMPARE(indicator.stateId(), storedId);
    QCOMPARE(indicator.stateDisplay(), storedDisplay);
    QCOMPARE(indicator.stateText(), shown);

    // Whatever is shown is drawn in white inside the box.
    const QSize size(200, 100);
    const QImage image = PixelProbe::render(indicator, size);
    // The window colour is light grey; only the text is this close to white.
    const QRect ink = PixelProbe::bounds(image, PixelProbe::isColour(Qt::white, 8));
    QVERIFY(!ink.isEmpty());
    // Narrowed by 8 on both sides, the box leaves columns 16 to 183 for the text in a width of
    // 200.
    QVERIFY(boxRect(indicator, size).adjusted(8, 0, -8, 0).contains(ink));
}

void TestStateIndicatorWidget::loadConfig_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QJsonObject>("saved");

    // Must stay equal to what loadConfig loads before each row's config, since the rows that keep
    // values compare against it.
    const QJsonObject start{{u"groupId"_s, u"ENGINE"_s}, {u"corner"_s, 6}};
    auto with = [&start](const QString &key, const QJsonValue &value) {
        QJsonObject object = start;
        object.insert(key, value);
        return object;
    };

    QTest::newRow("empty object keeps everything") << QJsonObject() << start;
    QTest::newRow("both keys") << QJsonObject{{u"groupId"_s, u"BENCH"_s}, {u"corner"_s, 0}}
                               << QJsonObject{{u"groupId"_s, u"BENCH"_s}, {u"corner"_s, 0}};
    QTest::newRow("group trimmed")
        << QJsonObject{{u"groupId"_s, u" BENCH "_s}} << with(u"groupId"_s, u"BENCH"_s);
    // An empty string is a valid value and clears the group, whereas a number or null in the next
    // rows is ignored and ENGINE stays.
    QTest::newRow("empty group") << QJsonObject{{u"groupId"_s, QString()}}
                                 << with(u"groupId"_s, QString());
    QTest::newRow("group not a string") << QJsonObject{{u"groupId"_s, 3}} << start;
    QTest::newRow("group null") << QJsonObject{{u"groupId"_s, QJsonValue()}} << start;
    QTest::newRow("large corner") << QJsonObject{{u"corner"_s, 40}} << with(u"corner"_s, 40);
    // Only whole numbers are taken: 4.5 is not cut to 4, and neither the string nor the boolean is
    // converted, so the corner remains 6.
    QTest::newRow("corner fractional") << QJsonObject{{u"corner"_s, 4.5}} << start;
    QTest::newRow("corner as string") << QJsonObject{{u"corner"_s, u"12"_s}} << start;
    QTest::newRow("corner boolean") << QJsonObject{{u"corner"_s, true}} << start;
    // 1e12 is whole but exceeds the largest 32-bit int, 2147483647; it is ignored, not wrapped or
    // limited.
    QTest::newRow("corner beyond int") << QJsonObject{{u"corner"_s, 1e12}} << start;
    QTest::newRow("unknown key ignored") << QJsonObject{{u"radius"_s, 3}} << start;
}

void TestStateIndicatorWidget::loadConfig()
{
    QFETCH(QJsonObject, config);
    QFETCH(QJsonObject, saved);

    StateIndicatorWidget indicator;
    indicator.loadConfig(QJsonObject{{u"groupId"_s, u"ENGINE"_s}, {u"corner"_s, 6}});
    indicator.loadConfig(config);
    QCOMPARE(indicator.saveConfig(), saved);

    StateIndicatorWidget reloaded;
    reloaded.loadConfig(saved);
    QCOMPARE(reloaded.saveConfig(), saved);
}

void TestStateIndicatorWidget::paintsTitleAndBox_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("minimum") << QSize(120, 60);
    QTest::newRow("wide") << QSize(320, 90);
    QTest::newRow("tall") << QSize(160, 200);
}

// The title sits centred in one font line below the inner margin; the box
// spans the content width from 6 px below it, and never gets lower than 24 px
// even where that passes the bottom margin.
void TestStateIndicatorWidget::paintsTitleAndBox()
{
    QFETCH(QSize, size);

    // Has to come before loadConfig, because the title is looked up at the moment the group id is
    // set.
    installBenchGroups();
    StateIndicatorWidget indicator;
    indicator.loadConfig(QJsonObject{{u"groupId"_s, u"BENCH"_s}});
    indicator.setState(u"RUNNING"_s, u"Run"_s);
    const QImage image = PixelProbe::render(indicator, size);
    const QRect expected = boxRect(indicator, size);

    const QColor background = indicator.palette().color(QPalette::Window);
    QCOMPARE(QColor(image.pixel(0, 0)), background);
    QCOMPARE(QColor(image.pixel(size.width() - 1, 0)), background);

    // The rounded corners lack exact green, but the straight part of each side reaches the edge,
    // so the bounds still give the full rectangle.
    const QRect box = PixelProbe::bounds(image, PixelProbe::isColour(green, 0));
    QCOMPARE(box.left(), expected.left());
    QCOMPARE(box.right(), expected.right());
    QCOMPARE(box.top(), expected.top());
    // The image ends where the widget does. At height 60 the box's last row is h + 37, so a font
    // line of 22 or more takes it to row 59 or beyond.
    QCOMPARE(box.bottom(), std::min(expected.bottom(), size.height() - 1));
    if (size.height() == 60)
        QCOMPARE(box.bottom(), size.height() - 1); // past the 8 px margin

    const int h = QFontMetrics(indicator.indicatorFont()).height();
    const QRect title =
        PixelProbe::bounds(image, PixelProbe::isDark, QRect(0, 0, size.width(), expected.top()));
    QVERIFY(!title.isEmpty());
    QVERIFY(QRect(8, 8, size.width() - 16, h).contains(title));
    const int left = title.left();
    // Counts the empty columns on the right as title.left() does on the left: ink from 40 to 118
    // in a width of 160 gives 40 and 41. The 2 pixels of slack allow for glyphs that do not fill
    // their advance width.
    const int right = size.width() - 1 - title.right();
    QVERIFY2(qAbs(left - right) <= 2, qPrintable(u"margins %1 / %2"_s.arg(left).arg(right)));
}

void TestStateIndicatorWidget::cornerZeroIsSquare()
{
    const QSize size(200, 100);
    // Renders a new indicator for each radius and reads the box's top left pixel, which has the
    // full colour only if the corner is not rounded off.
    auto cornerPixel = [&size](int corner) {
        StateIndicatorWidget indicator;
        indicator.loadConfig(QJsonObject{{u"corner"_s, corner}});
        indicator.setState(u"FAIL"_s, QString());
        const QRect box = boxRect(indicator, size);
        return QColor(PixelProbe::render(indicator, size).pixel(box.topLeft()));
    };
    QCOMPARE(cornerPixel(0), red);
    QVERIFY(cornerPixel(10) != red);
}

void TestStateIndicatorWidget::configForm()
{
    installBenchGroups();
    StateIndicatorWidget indicator;
    indicator.setGroupId(u"BENCH"_s);

    auto *dialog = new QWidget;
    auto *form = new QFormLayout(dialog);
    indicator.buildConfigForm(form, dialog);
    QCOMPARE(FormRows::labels(form), QStringList{u"State Group:"_s});
    auto *groups = FormRows::field<QComboBox>(form, u"State Group:"_s);
    QVERIFY(groups);
    QCOMPARE(groups->parent(), dialog);
    QCOMPARE(groups->count(), 2);
    QCOMPARE(groups->itemText(0), u"Engine state"_s);
    // The user sees the label while the id travels as item data; applyConfigForm has to store the
    // id, not the text.
    QCOMPARE(groups->itemData(0).toString(), u"ENGINE"_s);
    QCOMPARE(groups->itemText(1), u"Bench mode"_s);
    QCOMPARE(groups->itemData(1).toString(), u"BENCH"_s);
    QCOMPARE(groups->currentIndex(), 1);

    groups->setCurrentIndex(0);
    indicator.applyConfigForm();
    QCOMPARE(indicator.groupId(), u"ENGINE"_s);
    QCOMPARE(indicator.titleText(), u"Engine state"_s);

    // A group that is not among the project's preselects the first one, and
    // accepting switches to it.
    indicator.setGroupId(u"engine"_s);
    // The first form's editor goes with its dialog, so the next applyConfigForm must read the
    // combo box built by the second form.
    delete dialog;
    dialog = new QWidget;
    form = new QFormLayout(dialog);
    indicator.buildConfigForm(form, dialog);
    groups = FormRows::field<QComboBox>(form, u"State Group:"_s);
    QVERIFY(groups);
    QCOMPARE(groups->currentIndex(), 0);
    indicator.applyConfigForm();
    QCOMPARE(indicator.groupId(), u"ENGINE"_s);

    // Editors that died with their dialog are not read back.
    indicator.setGroupId(u"BENCH"_s);
    delete dialog;
    indicator.applyConfigForm();
    QCOMPARE(indicator.groupId(), u"BENCH"_s);
}

void TestStateIndicatorWidget::configFormWithoutDefinitions()
{
    StateIndicatorWidget indicator;
    indicator.setGroupId(u"ENGINE"_s);
    QWidget dialog;
    auto *form = new QFormLayout(&dialog);
    indicator.buildConfigForm(form, &dialog);
    auto *groups = FormRows::field<QComboBox>(form, u"State Group:"_s);
    QVERIFY(groups);
    QCOMPARE(groups->count(), 0);
    // A combo box without entries has no current data, which reads as an empty string. Accepting
    // therefore clears ENGINE, unlike the case of a deleted editor, where the id is kept.
    indicator.applyConfigForm();
    QCOMPARE(indicator.groupId(), QString());
    QCOMPARE(indicator.titleText(), u"State"_s);
}

void TestStateIndicatorWidget::ignoresValues()
{
    StateIndicatorWidget indicator;
    indicator.setSignalNames({u"rpm"_s});
    indicator.setState(u"RUN"_s, QString());
    // Taken after the state is set, so the later comparison covers a coloured box with text and
    // not just the default dash.
    const QImage before = PixelProbe::render(indicator, QSize(160, 80));
    indicator.setValueForSignalAt(u"rpm"_s, 42.0, 1.5);
    indicator.setValue(7.0);
    QCOMPARE(PixelProbe::render(indicator, QSize(160, 80)), before);
    QCOMPARE(indicator.stateId(), u"RUN"_s);
}

QTEST_MAIN(TestStateIndicatorWidget)
#include "tst_stateindicatorwidget.moc"

/*
 * Runs the configuration dialog against probe widgets of three kinds: several signals, one signal
 * or none. Each test binds names to a widget, builds the dialog on it, works the list or combo box
 * found among the dialog's children, presses a button and reads the widget back. The signals on
 * offer come from the project definitions, which are global state: init() installs the same four
 * before every test, and they must be in place before the dialog is constructed. Accepting writes
 * the selection and the widget's own rows back, cancelling leaves both as they were.
 */
#include "widgets/dashboardwidgetconfigdialog.h"

#include "common/formrows.h"
#include "common/probewidget.h"
#include "widgets/testdefinitions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TestDashboardWidgetConfigDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void multiSignalPreselectsBareNames();
    void multiSignalAcceptTakesClickedSelection();
    void singleSignalPreselectionAndAccept_data();
    void singleSignalPreselectionAndAccept();
    void signallessWidgetShowsOnlyItsRows();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void withoutDefinitions_data();
    void withoutDefinitions();

private:
    // Clicks the dialog's real button, so accepting and rejecting run through the button box's own
    // connections. A failed check in here leaves only this helper; the calling test carries on.
    static void press(QDialog &dialog, QDialogButtonBox::StandardButton which);
    static void toggle(QListWidget *list, int row);

    // Shared by all tests of the run; the directory is removed together with the test object.
    QTemporaryDir dir;
};

void TestDashboardWidgetConfigDialog::init()
{
    // Tests refer to these by row, in this order: 0 rpm, 1 speed, 2 Speedo, 3 speed again. The
    // repeated name and the one that differs only by its ending are there to catch loose matching,
    // so a change here shifts the expected rows below.
    QVERIFY(installTestDefinitions(dir.path(), "DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW)\n"
                                               "DASHBOARD_SIGNAL(speed, \"Vehicle speed\", RAW)\n"
                                               "DASHBOARD_SIGNAL(Speedo, \"Odometer\", RAW)\n"
                                               "DASHBOARD_SIGNAL(speed, \"Second speed\", RAW)\n"));
}

void TestDashboardWidgetConfigDialog::cleanupTestCase()
{
    // The definitions outlive the test object unless they are taken out here.
    installProjectDefinitions(nullptr);
}

void TestDashboardWidgetConfigDialog::press(QDialog &dialog, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(box);
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

void TestDashboardWidgetConfigDialog::toggle(QListWidget *list, int row)
{
    // The item's rectangle is in viewport coordinates, so the click has to go to the viewport and
    // not to the list itself.
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

void TestDashboardWidgetConfigDialog::multiSignalPreselectsBareNames()
{
    ProbeWidget widget(ProbeWidget::Multi);
    widget.setSignalNames({u"speed"_s, u"rpm : Engine speed"_s});
    DashboardWidgetConfigDialog dialog(&widget);

    auto *list = dialog.findChild<QListWidget *>();
    QVERIFY(list);
    QVERIFY(!dialog.findChild<QComboBox *>());
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(1)->text(), u"speed (Vehicle speed)"_s);
    // The visible text carries the label, while the bare name sits in the user data; the bare name
    // is what a multi-signal widget stores.
    QCOMPARE(list->item(1)->data(Qt::UserRole).toString(), u"speed"_s);
    // Both declarations of "speed" are selected; the name-and-label entry
    // selects nothing, and "Speedo" is no match for "speed".
    QList<bool> selected;
    for (int row = 0; row < list->count(); ++row)
        selected.append(list->item(row)->isSelected());
    QCOMPARE(selected, (QList<bool>{false, true, false, true}));
}

void TestDashboardWidgetConfigDialog::multiSignalAcceptTakesClickedSelection()
{
    ProbeWidget widget(ProbeWidget::Multi);
    widget.setSignalNames({u"rpm"_s, u"Speedo"_s});
    DashboardWidgetConfigDialog dialog(&widget);
    dialog.show();
    // The clicks below aim at item positions, so the dialog must be laid out and on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto *list = dialog.findChild<QListWidget *>();
    // Rows 0 and 2 start selected. Switching 0 off and 1 on leaves rows 1 and 2, that is speed and
    // Speedo.
    toggle(list, 0); // plain clicks toggle, no modifier needed
    toggle(list, 1);
    QVERIFY(!list->item(0)->isSelected());
    QVERIFY(list->item(2)->isSelected());
    press(dialog, QDialogButtonBox::Ok);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QStringList bound = widget.signalNames();
    // The order of the stored names is not part of this check. Sorting puts "Speedo" first,
    // because capitals sort before small letters.
    bound.sort();
    QCOMPARE(bound, (QStringList{u"Speedo"_s, u"speed"_s}));
}

void TestDashboardWidgetConfigDialog::singleSignalPreselectionAndAccept_data()
{
    QTest::addColumn<QStringList>("bound");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("stored");

    QTest::newRow("name and label")
        << QStringList{u"speed : Vehicle speed"_s} << 1 << u"speed : Vehicle speed"_s;
    // Rows 1 and 3 both carry "speed"; the first one wins. Accepting then stores the full text in
    // place of the bare name.
    QTest::newRow("bare name by user data")
        << QStringList{u"speed"_s} << 1 << u"speed : Vehicle speed"_s;
    // "SPEEDO" differs from the user data "Speedo" in case, so it is found only through the item
    // text, on row 2.
    QTest::newRow("user data is case-sensitive, text is not")
        << QStringList{u"SPEEDO"_s} << 2 << u"Speedo : Odometer"_s;
    QTest::newRow("empty list matches the first item")
        << QStringList{} << 0 << u"rpm : Engine speed"_s;
    // Nothing matches "torque", so the combo box stays on row 0, and accepting replaces the
    // unknown name with that first signal.
    QTest::newRow("unknown keeps the first item")
        << QStringList{u"torque"_s} << 0 << u"rpm : Engine speed"_s;
    // The bare name could not tell rows 1 and 3 apart; the full text can.
    QTest::newRow("second declaration by its text")
        << QStringList{u"speed : Second speed"_s} << 3 << u"speed : Second speed"_s;
}

void TestDashboardWidgetConfigDialog::singleSignalPreselectionAndAccept()
{
    QFETCH(QStringList, bound);
    QFETCH(int, current);
    QFETCH(QString, stored);

    ProbeWidget widget(ProbeWidget::Single);
    widget.setSignalNames(bound);
    DashboardWidgetConfigDialog dialog(&widget);
    dialog.show();

    auto *combo = dialog.findChild<QComboBox *>();
    QVERIFY(combo);
    QVERIFY(!dialog.findChild<QListWidget *>());
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->currentIndex(), current);
    press(dialog, QDialogButtonBox::Ok);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(widget.signalNames(), QStringList{stored});
}

void TestDashboardWidgetConfigDialog::signallessWidgetShowsOnlyItsRows()
{
    ProbeWidget widget(ProbeWidget::Plain);
    // This kind offers no signal editor, so a name it already holds must survive accepting, as the
    // last check confirms.
    widget.setSignalNames({u"rpm"_s});
    widget.caption = u"old"_s;
    DashboardWidgetConfigDialog dialog(&widget);
    dialog.show();

    QCOMPARE(dialog.windowTitle(), u"Configure Widget"_s);
    QVERIFY(!dialog.findChild<QComboBox *>());
    QVERIFY(!dialog.findChild<QListWidget *>());
    auto *form = dialog.findChild<QFormLayout *>();
    QCOMPARE(FormRows::labels(form), QStringList{u"Caption:"_s});
    QVERIFY(widget.captionEdit);
    QCOMPARE(widget.captionEdit->text(), u"old"_s);
    widget.captionEdit->setText(u"new"_s);
    press(dialog, QDialogButtonBox::Ok);

    QCOMPARE(widget.caption, u"new"_s);
    QCOMPARE(widget.signalNames(), QStringList{u"rpm"_s});
}

void TestDashboardWidgetConfigDialog::cancelChangesNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("single") << int(ProbeWidget::Single);
    QTest::newRow("multi") << int(ProbeWidget::Multi);
}

void TestDashboardWidgetConfigDialog::cancelChangesNothing()
{
    QFETCH(int, kind);
    ProbeWidget widget{ProbeWidget::Kind(kind)};
    widget.setSignalNames({u"rpm"_s});
    widget.caption = u"old"_s;
    {
        // The inner block ends the dialog's life before the widget is checked, which is what
        // clears the widget's pointer to its caption editor.
        DashboardWidgetConfigDialog dialog(&widget);
        dialog.show();
        // Only one of the two editors exists for a given kind, so each row of test data takes one
        // of these branches. Either one changes the selection away from rpm alone.
        if (auto *list = dialog.findChild<QListWidget *>())
            toggle(list, 2);
        if (auto *combo = dialog.findChild<QComboBox *>())
            combo->setCurrentIndex(2);
        widget.captionEdit->setText(u"new"_s);
        press(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QCOMPARE(widget.signalNames(), QStringList{u"rpm"_s});
    QCOMPARE(widget.caption, u"old"_s);
    // The editors died with the dialog, so a stray apply changes nothing.
    QVERIFY(!widget.captionEdit);
    widget.applyConfigForm();
    QCOMPARE(widget.caption, u"old"_s);
}

void TestDashboardWidgetConfigDialog::withoutDefinitions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("stored");
    // With nothing to choose from, the combo box still yields its empty text as one entry, whereas
    // the list yields no entries at all.
    QTest::newRow("single binds one empty entry")
        << int(ProbeWidget::Single) << QStringList{QString()};
    QTest::newRow("multi binds nothing") << int(ProbeWidget::Multi) << QStringList{};
}

void TestDashboardWidgetConfigDialog::withoutDefinitions()
{
    QFETCH(int, kind);
    QFETCH(QStringList, stored);
    // Undoes what init() installed for this test, before the dialog looks for signals.
    installProjectDefinitions(nullptr);

    ProbeWidget widget{ProbeWidget::Kind(kind)};
    // A name is bound beforehand to show that accepting overwrites it even when there is nothing
    // to choose.
    widget.setSignalNames({u"rpm"_s});
    DashboardWidgetConfigDialog dialog(&widget);
    dialog.show();
    press(dialog, QDialogButtonBox::Ok);
    QCOMPARE(widget.signalNames(), stored);
}

QTEST_MAIN(TestDashboardWidgetConfigDialog)
#include "tst_dashboardwidgetconfigdialog.moc"

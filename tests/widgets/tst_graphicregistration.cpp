// The bar graph, the line and the image, reached only through the factory
// as the palette and the layout loader reach them.
#include "testdefinitions.h"
#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetconfigdialog.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QApplication>
#include <QFormLayout>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The tests create widgets by type name, hand them to a DashboardWidgetConfigDialog and then look
// at either the dialog's editors or the widget's saved state. Editors are found with findChild, so
// the tests depend on the Qt class of an editor and on its row, not on any member name.
class TestGraphicRegistration : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test; the later create() calls look types up by the names
    // registered here.
    void initTestCase() { DashboardWidgetFactory::instance().registerBuiltInTypes(); }
    void configurationDialog_data();
    void configurationDialog();
    void barGraphSignalChoice();
    void cancelChangesNothing();
};

void TestGraphicRegistration::configurationDialog_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("bar graph: the signal list, then the scale")
        << u"BarGraph"_s << QStringList{u"Signals:"_s, u"Min Value:"_s, u"Max Value:"_s};
    QTest::newRow("line: no signal row")
        << u"Line"_s << QStringList{u"Orientation:"_s, u"Thickness:"_s, u"Color:"_s};
    QTest::newRow("image: no signal row")
        << u"Image"_s << QStringList{u"Image:"_s, u"Scale:"_s, u"Opacity:"_s};
}

// The rows the configuration dialog shows for each widget, in order.
void TestGraphicRegistration::configurationDialog()
{
    QFETCH(QString, type);
    QFETCH(QStringList, rows);

    // Declared before the dialog, so it is destroyed after it: the dialog gets only the raw
    // pointer.
    std::unique_ptr<DashboardWidget> widget(DashboardWidgetFactory::instance().create(type));
    DashboardWidgetConfigDialog dialog(widget.get());
    auto *form = dialog.findChild<QFormLayout *>();
    QVERIFY(form);
    QStringList labels;
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
        // A row without a QLabel is recorded as an empty string, so an unexpected unlabelled row
        // still makes the comparison fail.
        auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
        labels << (label ? label->text() : QString());
    }
    QCOMPARE(labels, rows);
}

// A bar graph bound to two signals opens with both selected; deselecting one
// and accepting leaves it bound to the other, as a bare name.
void TestGraphicRegistration::barGraphSignalChoice()
{
    QTemporaryDir dir;
    QVERIFY(installTestDefinitions(dir.path(), "DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW)\n"
                                               "DASHBOARD_SIGNAL(speed, \"Vehicle speed\", RAW)\n"
                                               "DASHBOARD_SIGNAL(boost, \"Boost\", RAW)\n"));
    std::unique_ptr<DashboardWidget> graph(
        DashboardWidgetFactory::instance().create(u"BarGraph"_s));
    graph->setSignalNames({u"rpm"_s, u"speed"_s});
    {
        // The inner scope destroys the dialog first, so the check after it sees what the graph
        // itself holds.
        DashboardWidgetConfigDialog dialog(graph.get());
        auto *list = dialog.findChild<QListWidget *>();
        QVERIFY(list);
        QCOMPARE(list->count(), 3);
        QStringList selected;
        for (QListWidgetItem *item : list->selectedItems())
            selected << item->data(Qt::UserRole).toString();
        // selectedItems() promises no order, hence the sort before comparing.
        selected.sort();
        QCOMPARE(selected, (QStringList{u"rpm"_s, u"speed"_s}));
        // Row 0 is rpm, the first definition, so speed is what must remain.
        list->item(0)->setSelected(false);
        dialog.applyConfig();
    }
    QCOMPARE(graph->signalNames(), QStringList{u"speed"_s});
    // Takes the three signals away again before the temporary folder goes, so that later tests do
    // not see them.
    installProjectDefinitions(nullptr);
}

// Cancelling after changing the editors leaves every widget as it was.
void TestGraphicRegistration::cancelChangesNothing()
{
    for (const QString &type : {u"BarGraph"_s, u"Line"_s, u"Image"_s}) {
        std::unique_ptr<DashboardWidget> widget(DashboardWidgetFactory::instance().create(type));
        const QJsonObject before = widget->saveConfig();
        {
            DashboardWidgetConfigDialog dialog(widget.get());
            // Editors are pushed to an end of their range, so a change that leaked through would
            // show in the saved object. Sliders go to the minimum because the image's opacity
            // starts at 100, already the slider's maximum.
            for (QSpinBox *spin : dialog.findChildren<QSpinBox *>())
                spin->setValue(spin->maximum());
            for (QDoubleSpinBox *spin : dialog.findChildren<QDoubleSpinBox *>())
                spin->setValue(spin->maximum());
            for (QSlider *slider : dialog.findChildren<QSlider *>())
                slider->setValue(slider->minimum());
            dialog.reject();
        }
        QCOMPARE(widget->saveConfig(), before);
    }
}

QTEST_MAIN(TestGraphicRegistration)
#include "tst_graphicregistration.moc"

#include "dashboardwidgetconfigdialog.h"

#include "dashboardwidget.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QListWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Every declared signal, in file order and with duplicates, or none while no
// project is loaded.
QList<SignalInfo> declaredSignals()
{
    const SignalDefinitions *definitions = projectDefinitions();
    return definitions ? definitions->signalList() : QList<SignalInfo>();
}
} // namespace

DashboardWidgetConfigDialog::DashboardWidgetConfigDialog(DashboardWidget *widget, QWidget *parent)
    : QDialog(parent)
    , widget(widget)
{
    setWindowTitle(u"Configure Widget"_s);
    mainLayout = new QVBoxLayout(this);
    formLayout = new QFormLayout;
    mainLayout->addLayout(formLayout);

    if (widget->supportsMultipleSignals())
        buildSignalList();
    else if (widget->usesSignals())
        buildSignalCombo();

    widget->buildConfigForm(formLayout, this);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    mainLayout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &DashboardWidgetConfigDialog::applyConfig);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void DashboardWidgetConfigDialog::buildSignalList()
{
    signalListWidget = new QListWidget(this);
    signalListWidget->setSelectionMode(QAbstractItemView::MultiSelection);
    const QStringList bound = widget->signalNames();
    for (const SignalInfo &info : declaredSignals()) {
        auto *item = new QListWidgetItem(u"%1 (%2)"_s.arg(info.name, info.label), signalListWidget);
        item->setData(Qt::UserRole, info.name);
        // Only bare names select an entry; "name : label" entries match none.
        if (bound.contains(info.name))
            item->setSelected(true);
    }
    formLayout->addRow(u"Signals:"_s, signalListWidget);
}

void DashboardWidgetConfigDialog::buildSignalCombo()
{
    signalCombo = new QComboBox(this);
    for (const SignalInfo &info : declaredSignals())
        signalCombo->addItem(DashboardWidget::signalEntry(info.name, info.label), info.name);
    formLayout->addRow(u"Signal:"_s, signalCombo);

    const QStringList bound = widget->signalNames();
    const QString current = bound.isEmpty() ? QString() : bound.first();
    int index =
        signalCombo->findData(current, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A stored "name : label" entry is found by its text; an empty entry
    // matches the first item.
    if (index < 0)
        index = signalCombo->findText(current, Qt::MatchContains);
    if (index >= 0)
        signalCombo->setCurrentIndex(index);
}

void DashboardWidgetConfigDialog::applyConfig()
{
    if (signalListWidget) {
        QStringList names;
        const QList<QListWidgetItem *> selected = signalListWidget->selectedItems();
        for (const QListWidgetItem *item : selected)
            names.append(item->data(Qt::UserRole).toString());
        widget->setSignalNames(names);
    } else if (signalCombo) {
        // The displayed "name : label" text is what routing and the captions
        // expect, not the bare name.
        widget->setSignalNames(QStringList{signalCombo->currentText()});
    }
    widget->applyConfigForm();
    accept();
}

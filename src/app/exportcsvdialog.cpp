#include "exportcsvdialog.h"

#include "togglelistwidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ExportCsvDialog::ExportCsvDialog(const QStringList &signalNames, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"Export CSV"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Select signals to export:"_s, this));

    m_list = new ToggleListWidget(this);
    m_list->addItems(signalNames);
    layout->addWidget(m_list);
    auto *selectRow = new QHBoxLayout;
    selectRow->setContentsMargins(0, 0, 0, 0);
    auto *all = new QPushButton(u"Select All"_s, this);
    auto *none = new QPushButton(u"Select None"_s, this);
    // Enter in the dialog stays OK's.
    for (QPushButton *button : {all, none}) {
        button->setAutoDefault(false);
        selectRow->addWidget(button);
    }
    selectRow->addStretch();
    connect(all, &QPushButton::clicked, m_list, &QListWidget::selectAll);
    connect(none, &QPushButton::clicked, m_list, &QListWidget::clearSelection);
    layout->addLayout(selectRow);

    auto *rateRow = new QHBoxLayout;
    rateRow->setContentsMargins(0, 0, 0, 0);
    rateRow->addWidget(new QLabel(u"Sample rate (Hz, 0 = native):"_s, this));
    m_rate = new QDoubleSpinBox(this);
    m_rate->setRange(0.0, 1000.0);
    m_rate->setDecimals(2);
    m_rate->setValue(0.0);
    rateRow->addWidget(m_rate);
    layout->addLayout(rateRow);

    m_mapped = new QCheckBox(u"Apply mappings (physical units)"_s, this);
    layout->addWidget(m_mapped);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void ExportCsvDialog::accept()
{
    if (m_list->selectedItems().isEmpty()) {
        QMessageBox::warning(this, u"Export CSV"_s, u"No signals selected."_s);
        return;
    }
    QDialog::accept();
}

QStringList ExportCsvDialog::selectedSignals() const
{
    QStringList names;
    const QList<QListWidgetItem *> items = m_list->selectedItems();
    for (const QListWidgetItem *item : items)
        names << item->text();
    // The item texts are the names passed to the constructor, so they can be used to look up
    // signals directly.
    return names;
}

double ExportCsvDialog::sampleRate() const
{
    return m_rate->value();
}

bool ExportCsvDialog::applyMappings() const
{
    return m_mapped->isChecked();
}

/*
 * Builds the form for a signals export and reads the choices back from its widgets. No result is
 * stored: the getters ask the live controls, so the caller reads them after exec() while the
 * dialog object still exists.
 */
#include "exportcsvdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ExportCsvDialog::ExportCsvDialog(const QStringList &signalNames, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"Export CSV"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Select signals to export:"_s, this));

    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->addItems(signalNames);
    layout->addWidget(m_list);

    auto *rateRow = new QHBoxLayout;
    rateRow->setContentsMargins(0, 0, 0, 0);
    rateRow->addWidget(new QLabel(u"Sample rate (Hz, 0 = native):"_s, this));
    m_rate = new QDoubleSpinBox(this);
    // With two decimals the lowest rate above 0 is 0.01 Hz, one row every 100 seconds.
    m_rate->setRange(0.0, 1000.0);
    m_rate->setDecimals(2);
    m_rate->setValue(0.0);
    rateRow->addWidget(m_rate);
    layout->addLayout(rateRow);

    m_mapped = new QCheckBox(u"Apply mappings (physical units)"_s, this);
    layout->addWidget(m_mapped);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK closes the dialog without checking the selection, so the caller has to handle an empty
    // list.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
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

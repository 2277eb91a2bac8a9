#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QDoubleSpinBox;
class QListWidget;

// Asks which signals to export, at which rate and whether in physical
// units. Nothing is selected at first; each click toggles one signal,
// Shift+click takes a range, and two buttons select all or none. OK with
// nothing selected says so and leaves the dialog open as it was, so that
// accepted means at least one signal.
class ExportCsvDialog : public QDialog
{
    Q_OBJECT

public:
    ExportCsvDialog(const QStringList &signalNames, QWidget *parent = nullptr);

    // In the order the list reports its selected items.
    QStringList selectedSignals() const;
    // Rows per second; 0 for one row per recorded line.
    double sampleRate() const;
    bool applyMappings() const;

    void accept() override;

private:
    QListWidget *m_list = nullptr;
    QDoubleSpinBox *m_rate = nullptr;
    QCheckBox *m_mapped = nullptr;
};

#pragma once

#include <QDialog>

class DashboardWidget;
class QComboBox;
class QFormLayout;
class QListWidget;
class QVBoxLayout;

// The one dialog through which every dashboard widget is configured. It
// offers a signal chooser matching the widget (a multi-selection list, a
// single-selection combo box, or none) and then lets the widget add its own
// rows. Accepting writes the choice and the widget's editors back; cancelling
// changes nothing.
class DashboardWidgetConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DashboardWidgetConfigDialog(DashboardWidget *widget, QWidget *parent = nullptr);

public slots:
    void applyConfig();

private:
    void buildSignalList();
    void buildSignalCombo();

    QFormLayout *formLayout = nullptr;
    DashboardWidget *widget = nullptr;       // not owned
    QListWidget *signalListWidget = nullptr; // multi-signal widgets only
    QComboBox *signalCombo = nullptr;        // single-signal widgets only
    QVBoxLayout *mainLayout = nullptr;
};

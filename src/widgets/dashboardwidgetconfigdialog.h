#pragma once

#include <QDialog>

class DashboardWidget;
class QComboBox;
class QFormLayout;
class QListWidget;
class QVBoxLayout;

// Configuration for any dashboard widget. The signal chooser follows what the
// widget accepts (a list for several signals, a combo box for one, nothing
// when it takes none); the widget's own editors follow below it. Only OK
// touches the widget: Cancel leaves it exactly as it was.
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

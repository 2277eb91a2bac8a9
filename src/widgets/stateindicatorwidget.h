#pragma once

#include "dashboardwidget.h"

#include <QColor>
#include <QFont>
#include <QPointer>

class QComboBox;

// Shows the current state of one state group: the group's label as a title
// and, below it, a rounded box coloured by the state's words and carrying the
// state's display text. The main window hands it the state changes of its
// group; it takes no signal values.
class StateIndicatorWidget : public DashboardWidget
{
    Q_OBJECT

public:
    explicit StateIndicatorWidget(QWidget *parent = nullptr);

    void setValue(double value) override;
    void setValueForSignal(const QString &name, double value) override;
    QString typeName() const override;
    bool usesSignals() const override;
    QSize minimumSizeHint() const override;

    void loadConfig(const QJsonObject &config) override;
    QJsonObject saveConfig() const override;

    void buildConfigForm(QFormLayout *form, QWidget *parent) override;
    void applyConfigForm() override;

    // The title follows the project's definitions at the time the group is
    // set, also while a recording's own definitions interpret the data.
    void setGroupId(const QString &id);
    // stateId may be empty: after a seek, a group never set so far arrives
    // that way. With no display text the box shows the id instead.
    void setState(const QString &stateId, const QString &display);

    QString groupId() const { return m_groupId; }
    QString groupLabel() const { return m_groupLabel; }
    QString stateId() const { return m_stateId; }
    QString stateDisplay() const { return m_stateDisplay; }
    int corner() const { return m_corner; }
    QFont indicatorFont() const { return m_font; }

    // The title line: the group label, or "State" without one.
    QString titleText() const;
    // The text in the box: the display text, else the state id, else a dash.
    QString stateText() const;

    // Red for stopped or failed states, green for running or passed ones,
    // amber for paused ones, blue-grey otherwise; decided by the state id's
    // words regardless of case.
    static QColor stateColor(const QString &stateId);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_groupId;
    QString m_groupLabel;
    QString m_stateId;
    QString m_stateDisplay;
    QFont m_font;
    int m_corner = 10;

    QPointer<QComboBox> m_groupEdit;
};

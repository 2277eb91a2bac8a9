#pragma once

#include <QJsonObject>
#include <QSize>
#include <QStringList>
#include <QWidget>

class QFormLayout;

// Base of every widget that can sit on the dashboard. The factory creates
// widgets by type name, the canvas hosts each in a DashboardItem, routing and
// playback hand it values, the configuration dialog lets it add its own
// editors, and the layout file stores its type, signal list and config.
//
// A signal entry is a bare signal name ("speed") or a name and its label
// ("speed : Vehicle speed"); routing compares baseName() with signal names.
class DashboardWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DashboardWidget(QWidget *parent = nullptr);
    ~DashboardWidget() override;

    // Smallest size the hosting item may take: minimumSizeHint raised to at
    // least 80 x 60.
    virtual QSize minimumItemSize() const;

    virtual void setValue(double value) = 0;
    virtual QString typeName() const = 0;

    virtual void setValueForSignal(const QString &name, double value);
    // The entry point of live routing and playback; tSec is wall-clock
    // seconds live, recording seconds during playback.
    virtual void setValueForSignalAt(const QString &name, double value, double tSec);

    virtual bool supportsMultipleSignals() const;
    virtual bool usesSignals() const;

    virtual QString signalName() const;
    virtual QStringList signalNames() const;
    virtual void setSignalName(const QString &name);
    virtual void setSignalNames(const QStringList &names);

    virtual void loadConfig(const QJsonObject &config);
    virtual QJsonObject saveConfig() const;

    virtual void buildConfigForm(QFormLayout *form, QWidget *parent);
    virtual void applyConfigForm();

    // The text of a signal entry before its first ':', trimmed.
    static QString baseName(const QString &entry);

    // Base names of the signal list, kept in step with it so that routing
    // compares without building strings per value.
    const QStringList &signalBaseNames() const { return m_baseNames; }

signals:
    // The signal list, and with it signalBaseNames(), changed.
    void signalNamesChanged();

protected:
    // Recomputes signalBaseNames() from signalNames(); a class that overrides
    // signalNames() calls it whenever its own names change.
    void updateBaseNames();

    // Asks for a repaint of the whole widget, as update() does. Values
    // arrive by the thousand between two frames; asking again before the
    // widget was painted costs nothing here, where each update() would walk
    // the canvas's dirty regions once more.
    void requestRepaint();
    bool event(QEvent *event) override;

private:
    QStringList m_signalNames;
    QStringList m_baseNames;
    bool m_repaintRequested = false;
};

#pragma once

// A minimal dashboard widget for testing the framework: it can play a
// single-signal, a multi-signal or a signal-less widget, has one editor of
// its own ("Caption:") and a settable minimum size hint.

#include "widgets/dashboardwidget.h"

#include <QFormLayout>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>

using namespace Qt::StringLiterals;

class ProbeWidget : public DashboardWidget
{
public:
    enum Kind { Single, Multi, Plain };

    explicit ProbeWidget(Kind kind = Single, QWidget *parent = nullptr)
        : DashboardWidget(parent)
        , kind(kind)
    {}

    void setValue(double value) override { lastValue = value; }
    QString typeName() const override
    {
        switch (kind) {
        case Multi:
            return u"MultiProbe"_s;
        case Plain:
            return u"PlainProbe"_s;
        case Single:
            break;
        }
        return u"Probe"_s;
    }
    bool supportsMultipleSignals() const override { return kind == Multi; }
    bool usesSignals() const override { return kind != Plain; }
    QSize minimumSizeHint() const override { return hint; }

    void loadConfig(const QJsonObject &config) override
    {
        const QJsonValue value = config.value(u"caption");
        if (value.isString())
            caption = value.toString();
    }
    QJsonObject saveConfig() const override { return {{u"caption"_s, caption}}; }

    void buildConfigForm(QFormLayout *form, QWidget *parent) override
    {
        captionEdit = new QLineEdit(caption, parent);
        form->addRow(u"Caption:"_s, captionEdit);
    }
    void applyConfigForm() override
    {
        if (captionEdit)
            caption = captionEdit->text();
    }

    Kind kind;
    QString caption;
    QSize hint; // invalid: the item's default minimum applies
    double lastValue = 0.0;
    QPointer<QLineEdit> captionEdit;
};

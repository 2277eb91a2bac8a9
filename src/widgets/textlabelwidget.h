#pragma once

#include "dashboardwidget.h"

#include <QColor>
#include <QFont>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// A static caption on the dashboard: one line of text in one of six named
// colours, with its own point size, weight and alignment. It takes no signals.
class TextLabelWidget : public DashboardWidget
{
    Q_OBJECT

public:
    explicit TextLabelWidget(QWidget *parent = nullptr);

    void setValue(double value) override;
    QString typeName() const override;
    bool usesSignals() const override;

    void loadConfig(const QJsonObject &config) override;
    QJsonObject saveConfig() const override;

    void buildConfigForm(QFormLayout *form, QWidget *parent) override;
    void applyConfigForm() override;

    QString text() const { return m_text; }
    QColor colour() const { return m_colour; }
    QFont labelFont() const { return m_font; }
    Qt::Alignment alignment() const { return m_alignment; }

    // The colour names the label knows, in the order the editor offers them.
    static QStringList colourNames();
    // Unknown names give black; colours outside the table are named "Black".
    static QColor colourFromName(const QString &name);
    static QString nameForColour(const QColor &colour);
    // "Left" and "Right" give those sides, any other name centres; every
    // alignment is vertically centred.
    static Qt::Alignment alignmentFromName(const QString &name);
    static QString nameForAlignment(Qt::Alignment alignment);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_colour;
    QFont m_font;
    Qt::Alignment m_alignment;

    QPointer<QLineEdit> m_textEdit;
    QPointer<QComboBox> m_colourEdit;
    QPointer<QSpinBox> m_sizeEdit;
    QPointer<QCheckBox> m_boldEdit;
    QPointer<QComboBox> m_alignmentEdit;
};

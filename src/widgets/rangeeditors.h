#pragma once

#include <QPointer>

#include <optional>
#include <utility>

class QDoubleSpinBox;
class QFormLayout;
class QWidget;

// The "Min Value:" and "Max Value:" rows of the widgets drawn on a scale:
// two spin boxes from -1e9 to 1e9 with one decimal, children of the dialog,
// held by guarded references.
class RangeEditors
{
public:
    void build(QFormLayout *form, QWidget *parent, double minimum, double maximum);
    // Both ends, only while both editors are alive.
    std::optional<std::pair<double, double>> range() const;

private:
    QPointer<QDoubleSpinBox> m_minimum;
    QPointer<QDoubleSpinBox> m_maximum;
};

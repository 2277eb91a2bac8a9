/*
 * Creates the two spin boxes of a value range and reads them back as a pair; until build() has
 * run, range() gives nothing.
 */
#include "rangeeditors.h"

#include <QDoubleSpinBox>
#include <QFormLayout>

using namespace Qt::StringLiterals;

namespace {
QDoubleSpinBox *makeEdit(QWidget *parent, double value)
{
    auto *edit = new QDoubleSpinBox(parent);
    // The range comes before the value: under the default limits of 0 to 99.99 a value of 500
    // would be clamped.
    edit->setRange(-1e9, 1e9);
    edit->setDecimals(1);
    edit->setValue(value);
    return edit;
}
} // namespace

void RangeEditors::build(QFormLayout *form, QWidget *parent, double minimum, double maximum)
{
    m_minimum = makeEdit(parent, minimum);
    m_maximum = makeEdit(parent, maximum);
    form->addRow(u"Min Value:"_s, m_minimum);
    form->addRow(u"Max Value:"_s, m_maximum);
}

std::optional<std::pair<double, double>> RangeEditors::range() const
{
    if (!m_minimum || !m_maximum)
        return std::nullopt;
    return std::make_pair(m_minimum->value(), m_maximum->value());
}

#pragma once

// The definitions the dashboard and export targets run with: signals with
// and without a mapping (one that overflows any value it maps), labels
// holding commas, states of a declared and of an undeclared group, and
// errors with texts. The seeds and dictionaries use these names.

#include "fuzzsupport.h"

#include "signals/signaldefinitions.h"

#include <QTemporaryFile>

#include <memory>

inline std::unique_ptr<SignalDefinitions> fuzzDefinitions()
{
    static const char text[] = R"(
DASHBOARD_MAPPING(TEMP_C, -40, 0.5)
DASHBOARD_MAPPING(HUGE, 0, 1e300)
DASHBOARD_SIGNAL(coolant, "Coolant temperature, engine [degC]", TEMP_C)
DASHBOARD_SIGNAL(rpm, "Engine speed [rpm]", RAW)
DASHBOARD_SIGNAL(big, "Big", HUGE)
DASHBOARD_STATE_GROUP(MODE, "Operating mode")
DASHBOARD_STATE(MODE, RUN, "Running, fast")
DASHBOARD_STATE(MODE, STOP, "Stopped")
DASHBOARD_STATE(FAN, ON, "Fan running")
DASHBOARD_ERROR(E_HOT, 17, "Over temperature")
DASHBOARD_ERROR(E12, 12, "Over max temp")
)";
    QTemporaryFile file;
    check(file.open() && file.write(text, sizeof text - 1) == qint64(sizeof text - 1));
    file.close();
    auto definitions = std::make_unique<SignalDefinitions>(file.fileName());
    check(definitions->parse());
    return definitions;
}

// dashboard_signals.def - telemetry of the TB-4 engine test-bench controller
//
// Kept beside the firmware's telemetry.h: the controller prints one line
// per 10 ms cycle, "name=raw" pairs for the signals below, ST_<group>=<state>
// on state changes and ERR=<name> when a fault is latched.
//
// Raw values are what the ADC tasks put on the wire; the mappings turn them
// into physical units: physical = raw * scale + offset.
#pragma once

#include "telemetry_types.h"

// ---- unit mappings: DASHBOARD_MAPPING(name, offset, scale) -----------------
DASHBOARD_MAPPING(RAW, 0, 1)
DASHBOARD_MAPPING(TEMP_DECI_C, -40, 0.1)     // NTC channels, 0.1 degC/LSB, -40 degC at 0
DASHBOARD_MAPPING(PRESSURE_KPA, 0, 0.25)     // 0.25 kPa/LSB
DASHBOARD_MAPPING(MILLIVOLT, 0, 0.001)       // supply monitor, mV -> V
DASHBOARD_MAPPING(PERCENT_Q8, 0, 0.390625)   // 0..256 -> 0..100 %
DASHBOARD_MAPPING(TORQUE_NM, -500, 0.5)      // strain gauge, bipolar around 1000 counts

// ---- signals: DASHBOARD_SIGNAL(name, "label", mapping) ---------------------
DASHBOARD_SIGNAL(rpm, "Engine speed [rpm]", RAW)
DASHBOARD_SIGNAL(coolant, "Coolant temperature [degC]", TEMP_DECI_C)
DASHBOARD_SIGNAL(oil_temp, "Oil temperature [degC]", TEMP_DECI_C)
DASHBOARD_SIGNAL(oil_press, "Oil pressure [kPa]", PRESSURE_KPA)
DASHBOARD_SIGNAL(boost, "Boost pressure [kPa]", PRESSURE_KPA)
DASHBOARD_SIGNAL(throttle, "Throttle position [%]", PERCENT_Q8)
DASHBOARD_SIGNAL(torque, "Brake torque [Nm]", TORQUE_NM)
DASHBOARD_SIGNAL(vbat, "Supply voltage [V]", MILLIVOLT)
DASHBOARD_SIGNAL(lambda, "Lambda (x1000)", RAW)

// ---- state groups and states -------------------------------------------------
DASHBOARD_STATE_GROUP(ENGINE, "Engine state")
DASHBOARD_STATE(ENGINE, OFF, "Off")
DASHBOARD_STATE(ENGINE, CRANK, "Cranking")
DASHBOARD_STATE(ENGINE, IDLE, "Idle")
DASHBOARD_STATE(ENGINE, RUN, "Running")

DASHBOARD_STATE_GROUP(BENCH, "Bench mode")
DASHBOARD_STATE(BENCH, MANUAL, "Manual")
DASHBOARD_STATE(BENCH, RAMP, "Speed ramp")
DASHBOARD_STATE(BENCH, HOLD, "Load hold")

DASHBOARD_STATE_GROUP(FAN, "Cooling fan")
DASHBOARD_STATE(FAN, OFF, "Fan off")
DASHBOARD_STATE(FAN, LOW, "Fan low")
DASHBOARD_STATE(FAN, HIGH, "Fan high")

// ---- latched faults: DASHBOARD_ERROR(name, code, "text") -------------------
DASHBOARD_ERROR(E_OVERTEMP, 17, "Coolant over temperature")
DASHBOARD_ERROR(E_OIL_LOW, 18, "Oil pressure low")
DASHBOARD_ERROR(E_OVERSPEED, 21, "Engine overspeed")
DASHBOARD_ERROR(E_UNDERVOLT, 30, "Supply undervoltage")
DASHBOARD_ERROR(E_SENSOR, 41, "Sensor open circuit")

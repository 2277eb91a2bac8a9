#include "simulateddevice.h"

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Range
{
    double low;
    double high;
};

// A physical range that looks like a running machine, chosen by the unit in
// the signal's label ("Oil pressure [kPa]").
Range physicalRange(const SignalInfo &info)
{
    const QString label = info.label;
    // The label has to end with the closing bracket, as the last character is dropped: "Oil
    // pressure [kPa]" gives "kPa". Without a bracket the unit is empty and the fallbacks at the
    // end apply.
    const qsizetype open = label.lastIndexOf(u'[');
    const QString unit = open >= 0 ? label.mid(open + 1).chopped(1).trimmed() : QString();
    if (unit == u"rpm"_s)
        return {800, 5500};
    if (unit == u"degC"_s || unit == u"\u00b0C"_s)
        return {20, 105};
    if (unit == u"kPa"_s)
        return {90, 420};
    if (unit == u"bar"_s)
        return {0.9, 4.2};
    if (unit == u"%"_s)
        return {0, 100};
    if (unit == u"Nm"_s)
        return {-50, 400};
    if (unit == u"V"_s)
        return {11.8, 14.4};
    if (unit == u"A"_s)
        return {0, 25};
    if (label.contains(u"x1000"_s))
        return {850, 1150}; // a ratio around 1 sent in thousandths
    return {0, 100};
}

// Free text a device of these definitions might print now and then, built
// from what the file declares; none for a file that declares no signal and
// no error. A word with "=" in it would be read as a value or a state, so
// such labels are left out; the leading words keep a label that starts with
// a number from being taken for a time stamp.
QList<QByteArray> messagesFor(const SignalDefinitions &defs)
{
    QList<QByteArray> messages;
    for (const SignalInfo &info : defs.signalList()) {
        if (!info.label.contains(u'='))
            messages.append("self-test passed: " + info.label.simplified().toUtf8());
    }
    for (const ErrorInfo &error : defs.errorList()) {
        if (!error.text.contains(u'='))
            messages.append("cleared: " + error.text.simplified().toUtf8());
    }
    return messages;
}

} // namespace

SimulatedDevice::SimulatedDevice(const SignalDefinitions &defs, quint64 seed)
    : m_random(seed)
{
    int index = 0;
    for (const SignalInfo &info : defs.signalList()) {
        const Range range = physicalRange(info);
        const auto mapping = defs.signalMapping(info.mapping);
        const double scale = mapping && mapping->scale != 0 ? mapping->scale : 1.0;
        const double offset = mapping ? mapping->offset : 0.0;
        double rawLow = (range.low - offset) / scale;
        double rawHigh = (range.high - offset) / scale;
        if (rawLow > rawHigh)
            std::swap(rawLow, rawHigh);
        Channel channel{info.name.toUtf8(),    index++ % 5, 2.0 + m_random.bounded(18.0),
                        m_random.bounded(1.0), rawLow,      rawHigh,
                        rawHigh - rawLow >= 50};
        m_channels.append(channel);
    }
    for (const StateGroupInfo &info : defs.groupList()) {
        Group group{info.id.toUtf8(), {}, 3.0 + m_random.bounded(4.0)};
        for (const StateInfo &state : defs.stateList()) {
            if (state.groupId == info.id)
                group.states.append(state.stateId.toUtf8());
        }
        if (!group.states.isEmpty())
            m_groups.append(group);
    }
    for (const ErrorInfo &error : defs.errorList())
        m_errors.append(error.name.toUtf8());
    m_messages = messagesFor(defs);
    m_nextError = 4.0 + m_random.bounded(6.0);
    m_nextText = 2.0 + m_random.bounded(4.0);
}

double SimulatedDevice::level(Channel &channel, double time)
{
    const double cycle = std::fmod(time / channel.period + channel.phase, 1.0);
    switch (channel.shape) {
    case 0: // sine
        return 0.5 + 0.5 * std::sin(2 * M_PI * cycle);
    case 1: // triangle
        return cycle < 0.5 ? 2 * cycle : 2 - 2 * cycle;
    case 2: // slow ramp up, fast drop
        // Both branches give 1 at 0.9, so the peak has no jump.
        return cycle < 0.9 ? cycle / 0.9 : (1 - cycle) * 10;
    case 3: // smoothed steps
        return 0.5 + 0.5 * std::tanh(6 * std::sin(2 * M_PI * cycle));
    default: // random walk
        // The walk moves by at most 0.01 per call, not per second, so it runs faster at higher
        // line rates.
        channel.walk = std::clamp(channel.walk + (m_random.bounded(1.0) - 0.5) * 0.02, 0.0, 1.0);
        return channel.walk;
    }
}

void SimulatedDevice::appendLine(QByteArray &out, double time, int timestampDecimals)
{
    char number[48];
    if (timestampDecimals >= 0) {
        std::snprintf(number, sizeof number, "%.*f ", timestampDecimals, time);
        out += number;
    }
    if (!m_messages.isEmpty() && time >= m_nextText) {
        m_nextText = time + 3.0 + m_random.bounded(5.0);
        out += m_messages.at(m_random.bounded(int(m_messages.size())));
        out += '\n';
        return;
    }
    bool first = true;
    for (Channel &channel : m_channels) {
        const double noise = (m_random.bounded(1.0) - 0.5) * 0.01;
        const double raw = channel.rawLow
                           + std::clamp(level(channel, time) + noise, 0.0, 1.0)
                                 * (channel.rawHigh - channel.rawLow);
        if (channel.integral)
            std::snprintf(number, sizeof number, "=%.0f", std::round(raw));
        else
            std::snprintf(number, sizeof number, "=%.3f", raw);
        if (!first)
            out += ' ';
        out += channel.name;
        out += number;
        first = false;
    }
    for (Group &group : m_groups) {
        const int state = int(std::floor(time / group.period)) % group.states.size();
        if (state == group.current)
            continue;
        group.current = state;
        out += first ? "ST_" : " ST_";
        out += group.id + '=' + group.states.at(state);
        first = false;
    }
    if (!m_errors.isEmpty() && time >= m_nextError) {
        m_nextError = time + 6.0 + m_random.bounded(8.0);
        out += first ? "ERR=" : " ERR=";
        out += m_errors.at(m_random.bounded(int(m_errors.size())));
    }
    out += '\n';
}

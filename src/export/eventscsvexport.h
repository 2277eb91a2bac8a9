#pragma once

#include <functional>

class QIODevice;
class Recording;
class SignalDefinitions;

// The events table of a recording: one row per state change, error and
// message, in recording order, with the display texts of the definitions
// (state labels, error texts) beside the ids.
class EventsCsvExport
{
public:
    // Told how many of the recording's lines are done out of how many;
    // returning false cancels the export.
    using Progress = std::function<bool(int done, int total)>;

    // definitions may be null: every display text is then the id itself.
    // False when a write failed or the export was cancelled.
    static bool write(const Recording &recording, const SignalDefinitions *definitions,
                      QIODevice &device, const Progress &progress = {});
};

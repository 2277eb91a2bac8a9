#pragma once

#include <QObject>
#include <QTest>
#include <QTimer>

// Returns once everything already queued on the event loop has had its turn
// (posted events, deferred deletes, zero-delay timers started earlier), for
// checks that an action did not lead to something later. False when the
// loop did not come round within timeoutMs.
inline bool runPendingEvents(int timeoutMs = 5000)
{
    QObject context;
    bool ran = false;
    QTimer::singleShot(0, &context, [&ran] { ran = true; });
    return QTest::qWaitFor([&ran] { return ran; }, timeoutMs);
}

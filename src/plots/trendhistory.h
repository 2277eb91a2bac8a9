#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cmath>
#include <deque>
#include <optional>
#include <utility>

// The time-stamped history of a trend plot: one buffer of samples per signal
// base name, in the order stored (ascending in time), with the storage rules
// that keep slowly changing signals small and the pruning that bounds every
// buffer by the visible time window.
class TrendHistory
{
public:
    struct Sample
    {
        qint64 tMs = 0;
        double value = 0.0;
    };
    // The samples of one signal, oldest first, and beside them the same
    // samples grouped into runs: consecutive samples with one time stamp.
    // Live values are stamped in whole milliseconds, so a fast device puts
    // dozens of samples on each stamp; all of them fall on the same pixel
    // column, and a run's first, last, lowest and highest value is all a
    // curve reduced to pixel columns needs of them. Drawing then costs per
    // millisecond of the window, not per sample. Everyone else reads the
    // samples; only TrendHistory changes them, so the runs always describe
    // exactly the samples held.
    class Buffer
    {
    public:
        struct Run
        {
            qint64 tMs = 0;
            qsizetype count = 0;
            // The first and last value a curve draws (see isDrawable); they
            // mean nothing while drawable is false.
            bool drawable = false;
            double first = 0.0;
            double last = 0.0;
            // Extent of the finite values; lo > hi when none is.
            double lo = 0.0;
            double hi = 0.0;
            bool hasNaN = false;
        };
        using Samples = std::deque<Sample>;
        using const_iterator = Samples::const_iterator;

        bool empty() const { return m_samples.empty(); }
        Samples::size_type size() const { return m_samples.size(); }
        const Sample &operator[](Samples::size_type i) const { return m_samples[i]; }
        const Sample &front() const { return m_samples.front(); }
        const Sample &back() const { return m_samples.back(); }
        const_iterator begin() const { return m_samples.begin(); }
        const_iterator end() const { return m_samples.end(); }

        const std::deque<Run> &runs() const { return m_runs; }
        // Whether the stamps ascend (a clock set back or a recording whose
        // times run backwards leaves a descent until it is pruned away).
        bool inOrder() const { return m_descents == 0; }

        // Lowest and highest finite value of the samples from index from on;
        // empty when none is finite. Answered from the suffix extremes kept
        // as samples arrive and leave (below), in logarithmic time: a paint
        // asks for every curve's extent, and scanning a full window of a fast
        // signal on each paint costs more than drawing it.
        std::optional<std::pair<double, double>> extentFrom(qsizetype from) const;

        // Walks the samples from index from on: samples that share a run with
        // an earlier sample (only when stamps are out of order) one by one
        // through sample(const Sample &), every later run whole through
        // run(const Run &, qsizetype firstIndex). Either returns false to
        // stop the walk.
        template<typename PerSample, typename PerRun>
        void walkFrom(qsizetype from, PerSample &&sample, PerRun &&run) const
        {
            qsizetype index = 0;
            auto it = m_runs.begin();
            while (it != m_runs.end() && index + it->count <= from)
                index += (it++)->count;
            if (it != m_runs.end() && index < from) {
                for (qsizetype i = from; i < index + it->count; ++i) {
                    if (!sample(m_samples[i]))
                        return;
                }
                index += (it++)->count;
            }
            for (; it != m_runs.end(); index += (it++)->count) {
                if (!run(*it, index))
                    return;
            }
        }

    private:
        friend class TrendHistory;
        void append(const Sample &sample);
        void popFront();
        void popBack();
        // Recomputes a run whose samples were partly removed from its samples.
        void settle(Run &run, qsizetype firstIndex);
        void addExtremes(qint64 index, double value);
        void rebuildExtremes();

        Samples m_samples;
        std::deque<Run> m_runs;
        // The suffix maxima and minima of the finite values: each sample
        // whose value is higher (lower) than that of every later sample, by
        // ascending index. The first one at or after an index is the
        // extreme of all samples from there on. A new sample ends every
        // entry it outdoes, so appending costs constant time on average;
        // only removing from the back (rewinding) rebuilds them.
        struct Extreme
        {
            qint64 index = 0; // counted from the first sample ever appended
            double value = 0.0;
        };
        std::deque<Extreme> m_maxima;
        std::deque<Extreme> m_minima;
        qint64 m_frontIndex = 0;  // index of m_samples.front()
        qsizetype m_descents = 0; // neighbours whose stamps descend
    };

    // Whether a curve draws the value: an infinity has no height to be drawn
    // at, so curves leave it out as if it had not been stored (a value that
    // is not a number is drawn on the bottom edge).
    static bool isDrawable(double value) { return !std::isinf(value); }

    // Two values this close or closer count as the same value.
    static constexpr double valueTolerance = 1e-9;
    // How long a linear curve skips an unchanged value before it stores it
    // once more (step curves never store a repeat).
    static constexpr qint64 repeatIntervalMs = 50;

    // Stores (stampMs, value) at the end of the buffer of base unless it
    // repeats the last stored value: in the step style (sampleAndHold) a
    // repeat is never stored, in the linear style only once repeatIntervalMs
    // have passed. Returns whether the sample was stored.
    bool store(const QString &base, qint64 stampMs, double value, bool sampleAndHold);
    // Stores only a changed value, however much time has passed.
    bool storeIfChanged(const QString &base, qint64 stampMs, double value);

    // Drops samples older than the window ending at nowMs, keeping the last
    // one at or before the window start so that a curve can begin at the left
    // edge. Never empties a buffer.
    void prune(qint64 nowMs, qint64 windowMs);
    // Drops the oldest samples of every buffer beyond the newest maxSamples.
    void limitTo(qsizetype maxSamples);
    // Drops samples after ms (possibly all of them), then prunes to the window
    // ending at ms.
    void rewindTo(qint64 ms, qint64 windowMs);
    void clear();

    // Changes whenever the samples change other than by new samples joining
    // the end of a buffer or old ones leaving its front (a new buffer, a
    // rewind, a clear): curves drawn from the samples before can then be kept
    // and only extended.
    quint64 revision() const { return m_revision; }

    // The buffer of a base name, or null when nothing was stored for it.
    const Buffer *buffer(const QString &base) const;
    qsizetype bufferCount() const { return m_buffers.size(); }

    // Minimum and maximum of the values of the listed, not hidden base names
    // stored at or after windowStartMs; only finite values count. Empty when
    // no sample counts.
    std::optional<std::pair<double, double>> visibleExtent(const QStringList &bases,
                                                           const QSet<QString> &hidden,
                                                           qint64 windowStartMs) const;
    // The same over the samples from windowStartMs to windowEndMs only (a
    // frozen view ends before the newest samples), by walking them.
    std::optional<std::pair<double, double>> extentBetween(const QStringList &bases,
                                                           const QSet<QString> &hidden,
                                                           qint64 windowStartMs,
                                                           qint64 windowEndMs) const;

    // Index of the first sample at or after tMs (the count when there is none).
    static qsizetype firstAtOrAfter(const Buffer &buffer, qint64 tMs);
    // The sample nearest in time to tMs: the last one at or before it (the
    // first sample when there is none) or the next one when strictly nearer.
    // Null for an empty buffer.
    static const Sample *nearest(const Buffer &buffer, qint64 tMs);

    // A time in milliseconds truncated toward zero; values no qint64 can hold
    // are clamped instead of overflowing.
    static qint64 truncToMs(double ms);
    // a - b, clamped to what a qint64 holds: stamps from a recording or a
    // playback clock can lie anywhere in its range.
    static qint64 saturatingSub(qint64 a, qint64 b);

private:
    // Calls f with the buffer of every listed base name that is not hidden
    // and holds samples.
    template<typename F>
    void forEachShown(const QStringList &bases, const QSet<QString> &hidden, F &&f) const
    {
        for (const QString &base : bases) {
            if (hidden.contains(base))
                continue;
            if (const Buffer *samples = buffer(base))
                f(*samples);
        }
    }
    static bool sameValue(double a, double b);
    static void pruneBuffer(Buffer &buffer, qint64 windowStartMs);
    void append(const QString &base, qint64 stampMs, double value);

    QHash<QString, Buffer> m_buffers;
    quint64 m_revision = 0;
};

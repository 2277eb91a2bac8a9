#pragma once

#include "dashboardwidget.h"

#include <QPointer>

class QCheckBox;
class QSpinBox;
class QTextEdit;
class QTimer;

// The scrolling, read-only line list shared by the error and messages
// consoles: one paragraph per event, the oldest lines dropped beyond the
// maximum, the newest kept in view while auto-scroll is on. The lines are
// not part of the layout file; only the maximum and auto-scroll are.
//
// Devices report events at line rate, thousands a second, while every edit
// of a visible text view costs a layout pass over all its lines. Appended
// lines therefore wait in a queue (never longer than the maximum) and reach
// the view together, at most every 50 ms, or less often while a flush takes
// long, so that a console never freezes the window. Every accessor below
// flushes first, so callers always see the lines appended so far.
class ConsoleWidget : public DashboardWidget
{
    Q_OBJECT

public:
    void setValue(double value) override;
    void setValueForSignal(const QString &name, double value) override;

    void loadConfig(const QJsonObject &config) override;
    QJsonObject saveConfig() const override;

    // Adds "Max lines:" and "Auto-scroll" rows filled from the settings.
    void buildConfigForm(QFormLayout *form, QWidget *parent) override;

    void clearLines();

    int maxLines() const { return m_maxLines; }
    // The console always keeps its newest line, so limits below one are
    // raised to one. Lines already shown stay until the next append.
    void setMaxLines(int lines);
    bool autoScroll() const { return m_autoScroll; }
    void setAutoScroll(bool on);

    // The lines shown, oldest first; empty when the console is empty.
    QStringList lines() const;
    int lineCount() const;
    QTextEdit *textView() const;

    // Moves the queued lines into the view now. Const because the lines the
    // console holds stay the same, only where they wait changes; the const
    // accessors above flush through it.
    void flushLines() const;

    // A time as the consoles show it: seconds with three decimals and "s".
    static QString timeText(double tSec);

    // A line longer than this many characters is shown cut, ending in "…":
    // a device may send lines of up to a megabyte, and a text view laying
    // out hundreds of those freezes the window. Recordings keep the whole.
    static constexpr int maxLineLength = 4000;
    // How many characters one timed flush lays out at most (at least one
    // line): a full queue of long lines would otherwise hold the window for
    // a second. The rest follows on the next flush.
    static constexpr qsizetype flushCharacters = 100000;

protected:
    explicit ConsoleWidget(QWidget *parent = nullptr);

    // Queues one line; the flush adds it as plain text, trims the view to
    // the maximum and keeps the newest line in view while auto-scroll is on.
    void appendLine(const QString &line);

    QPointer<QSpinBox> m_maxLinesEdit;
    QPointer<QCheckBox> m_autoScrollEdit;

private:
    // Moves the oldest queued lines into the view, as many as fit in
    // characters (at least one).
    void appendPending(qsizetype characters) const;
    void flushSome() const;

    QPointer<QTextEdit> m_view;
    int m_maxLines = 500;
    bool m_autoScroll = true;
    // Lines appended since the last flush, never more than m_maxLines.
    // Mutable: a flush from a const accessor empties it.
    mutable QStringList m_pending;
    QTimer *m_flushTimer;
};

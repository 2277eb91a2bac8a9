#include "consolewidget.h"

#include "layout/configvalues.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;
using namespace ConfigValues;

namespace {
// How often queued lines reach the view at most, and how much of the time
// the flushes may take at most.
constexpr int shortestFlushIntervalMs = 50;
constexpr int longestFlushIntervalMs = 2000;
constexpr int flushTimeShare = 5;
} // namespace

ConsoleWidget::ConsoleWidget(QWidget *parent)
    : DashboardWidget(parent)
    , m_view(new QTextEdit(this))
    , m_flushTimer(new QTimer(this))
{
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(shortestFlushIntervalMs);
    connect(m_flushTimer, &QTimer::timeout, this, &ConsoleWidget::flushSome);

    setMinimumSize(200, 100);
    m_view->setReadOnly(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setLineWrapMode(QTextEdit::NoWrap);
    // Nobody can undo into a read-only log, and at line rate the undo stack
    // would grow without bound.
    m_view->setUndoRedoEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_view);
}

void ConsoleWidget::setValue(double) {}

void ConsoleWidget::setValueForSignal(const QString &, double) {}

// Lines appended before a change reach the view under the settings they
// were appended with.
void ConsoleWidget::setMaxLines(int lines)
{
    lines = std::max(1, lines);
    if (lines != m_maxLines)
        flushLines();
    m_maxLines = lines;
}

void ConsoleWidget::setAutoScroll(bool on)
{
    if (on != m_autoScroll)
        flushLines();
    m_autoScroll = on;
}

QTextEdit *ConsoleWidget::textView() const
{
    flushLines();
    return m_view;
}

QString ConsoleWidget::timeText(double tSec)
{
    return QString::number(tSec, 'f', 3) + u's';
}

void ConsoleWidget::appendLine(const QString &line)
{
    if (!m_view)
        return;
    if (line.size() > maxLineLength) {
        qsizetype cut = maxLineLength;
        if (line.at(cut - 1).isHighSurrogate())
            --cut; // never half a character
        m_pending.append(line.left(cut) + u'\u2026');
    } else {
        m_pending.append(line);
    }
    // A queued line that the limit would trim anyway is dropped at once.
    if (m_pending.size() > m_maxLines)
        m_pending.erase(m_pending.begin(), m_pending.end() - m_maxLines);
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void ConsoleWidget::flushLines() const
{
    m_flushTimer->stop();
    appendPending(std::numeric_limits<qsizetype>::max());
}

void ConsoleWidget::flushSome() const
{
    appendPending(flushCharacters);
    if (!m_pending.isEmpty() && !m_flushTimer->isActive())
        m_flushTimer->start();
}

void ConsoleWidget::appendPending(qsizetype characters) const
{
    if (!m_view || m_pending.isEmpty())
        return;
    QElapsedTimer took;
    took.start();

    qsizetype count = 1;
    for (qsizetype used = m_pending.first().size(); count < m_pending.size(); ++count) {
        used += m_pending.at(count).size();
        if (used > characters)
            break;
    }

    QTextDocument *document = m_view->document();
    // A queue as long as the limit replaces every line shown.
    if (m_pending.size() >= m_maxLines)
        m_view->clear();
    const auto taken = m_pending.cbegin() + count;
    QTextCursor cursor(document);
    // One edit block lays the new lines out together. The removal at the
    // front is a separate edit: in the same block the changed range would
    // span the whole document and every line would be laid out again.
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // Every line starts with its time, so no line is empty and an empty
    // document holds no lines.
    bool first = document->isEmpty();
    for (auto line = m_pending.cbegin(); line != taken; ++line) {
        if (!first)
            cursor.insertBlock();
        first = false;
        // Plain text: a device's words may look like markup.
        cursor.insertText(*line);
    }
    cursor.endEditBlock();
    // The excess goes in one removal, which also covers a limit lowered
    // since the last append.
    const int excess = document->blockCount() - m_maxLines;
    if (excess > 0) {
        cursor.setPosition(0);
        cursor.setPosition(document->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    m_pending.erase(m_pending.cbegin(), taken);

    if (m_autoScroll) {
        m_view->moveCursor(QTextCursor::End);
        // Reaching the end of a long line scrolls sideways; the time at the
        // start of each line matters more than the end of the newest one.
        m_view->horizontalScrollBar()->setValue(0);
    }

    // A long console costs more per flush; flushing less often keeps the
    // window responsive whatever the line rate.
    const qint64 interval = took.elapsed() * flushTimeShare;
    m_flushTimer->setInterval(
        int(std::clamp<qint64>(interval, shortestFlushIntervalMs, longestFlushIntervalMs)));
}

void ConsoleWidget::clearLines()
{
    m_pending.clear();
    m_flushTimer->stop();
    if (m_view)
        m_view->clear();
}

QStringList ConsoleWidget::lines() const
{
    flushLines();
    QStringList result;
    if (!m_view || m_view->document()->isEmpty())
        return result;
    for (QTextBlock block = m_view->document()->begin(); block.isValid(); block = block.next())
        result.append(block.text());
    return result;
}

int ConsoleWidget::lineCount() const
{
    flushLines();
    if (!m_view || m_view->document()->isEmpty())
        return 0;
    return m_view->document()->blockCount();
}

void ConsoleWidget::loadConfig(const QJsonObject &config)
{
    int maxLines = m_maxLines;
    if (readInt(config, "maxLines"_L1, maxLines))
        setMaxLines(maxLines);
    bool autoScroll = m_autoScroll;
    if (readBool(config, "autoScroll"_L1, autoScroll))
        setAutoScroll(autoScroll);
}

QJsonObject ConsoleWidget::saveConfig() const
{
    return QJsonObject{{u"maxLines"_s, m_maxLines}, {u"autoScroll"_s, m_autoScroll}};
}

void ConsoleWidget::buildConfigForm(QFormLayout *form, QWidget *parent)
{
    m_maxLinesEdit = new QSpinBox(parent);
    m_maxLinesEdit->setRange(50, 100000);
    m_maxLinesEdit->setValue(m_maxLines);
    form->addRow(u"Max lines:"_s, m_maxLinesEdit);

    m_autoScrollEdit = new QCheckBox(u"Auto-scroll"_s, parent);
    m_autoScrollEdit->setChecked(m_autoScroll);
    form->addRow(QString(), m_autoScrollEdit);
}

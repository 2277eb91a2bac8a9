/*
 * Holds an optional copy of a recording's definitions that takes precedence over the project's.
 * Choosing replaces or drops the copy and then emits changed(), at which point pointers from an
 * earlier current() may be dangling and must be asked for again.
 */
#include "definitionsinforce.h"

#include "playback/recordingwriter.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"

#include <QFileInfo>
#include <QStatusBar>

using namespace Qt::StringLiterals;

DefinitionsInForce::DefinitionsInForce(QStatusBar *statusBar, QObject *parent)
    : QObject(parent)
    , m_statusBar(statusBar)
{}

// Defined here because destroying the unique_ptr needs the complete SignalDefinitions type.
DefinitionsInForce::~DefinitionsInForce() = default;

const SignalDefinitions *DefinitionsInForce::current() const
{
    return m_recordingCopy ? m_recordingCopy.get() : projectDefinitions();
}

void DefinitionsInForce::useProject()
{
    m_recordingCopy.reset();
    emit changed();
}

void DefinitionsInForce::chooseFor(const QString &recordingPath, bool useCopy)
{
    // A null result, whether by choice or because reading failed, makes current() fall back to the
    // project's definitions.
    m_recordingCopy = useCopy ? readCopy(recordingPath) : nullptr;
    emit changed();
}

std::unique_ptr<SignalDefinitions> DefinitionsInForce::readCopy(const QString &recordingPath) const
{
    const QString path = RecordingWriter::definitionsCopyPath(recordingPath);
    if (!QFileInfo::exists(path)) {
        showStatus(u"No recording definitions found; using current definitions."_s, 5000);
        return nullptr;
    }
    auto copy = std::make_unique<SignalDefinitions>(path);
    // A copy that fails to parse is discarded whole, so partly read definitions never come into
    // force.
    if (!copy->parse()) {
        showStatus(u"Failed to parse recording definitions; using current definitions."_s, 5000);
        return nullptr;
    }
    showStatus(u"Using recording\u2019s signal definitions."_s, 4000);
    return copy;
}

void DefinitionsInForce::showStatus(const QString &text, int timeoutMs) const
{
    if (m_statusBar)
        m_statusBar->showMessage(text, timeoutMs);
}

/*
 * Writes the text out, parses it and installs the result, and returns false before installing
 * anything when writing or parsing fails.
 */
#pragma once

// Installs project definitions read from a real file written into dir.

#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"

#include <QFile>
#include <QString>

#include <memory>

inline bool installTestDefinitions(const QString &dir, const QByteArray &text)
{
    const QString path = dir + QStringLiteral("/dashboard_signals.def");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    // Closing flushes the buffered text, so that parsing finds the complete file.
    file.close();
    auto definitions = std::make_unique<SignalDefinitions>(path);
    if (!definitions->parse())
        return false;
    installProjectDefinitions(std::move(definitions));
    return true;
}

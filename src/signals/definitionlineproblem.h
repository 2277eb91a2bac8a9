#pragma once

#include <QString>

// Why a trimmed, non-comment line of a definitions file declared nothing,
// in a few words a user can act on ("unknown macro DASHBORD_SIGNAL",
// "offset is not a number: 1e3"). Only called for lines the parser already
// skipped: it explains the skip, it never decides it. A line whose fault it
// cannot name gets "declares nothing".
QString definitionLineProblem(const QString &line);

// Lines such as "#pragma once" or "#include": a definitions file is often
// kept as a C header, where they belong.
bool isPreprocessorLine(const QString &line);

#pragma once

// Moved to common/probewidget.h; kept until the app tests include it from
// there.
#include "common/probewidget.h"

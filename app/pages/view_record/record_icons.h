#pragma once

// The icon set moved to utils/ui/ so that shared pieces can draw it too.
#include "utils/ui/record_icons.h"

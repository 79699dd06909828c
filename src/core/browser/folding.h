#pragma once
// Folding moved to core/text, where the bookmark collection reaches it too.
#include "core/text/folding.h"

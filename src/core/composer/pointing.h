#pragma once
// What the composer uses of pointing at page elements.

#include "core/pointing/drafts.h"
#include "core/pointing/point_picker.h"
#include "core/pointing/pointed_element.h"
#include "core/pointing/prompt.h"

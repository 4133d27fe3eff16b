// Kept for callers that include the byte order from its old folder; it
// lives in common/ so that the table readers below morph/ can use it.
#ifndef ZEMBRI_MORPH_LESWAPS_H
#define ZEMBRI_MORPH_LESWAPS_H

#include "common/LESwaps.h"

#endif

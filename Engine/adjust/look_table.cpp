// The built-in look table: colour look-up table 26 of the film data, copied
// from the film data file when the program is built so that both always hold
// the same bytes.
#include "adjust.h"

const uint8_t kLookTable[kLookTableSize] = {
#include "look_table.inc"
};

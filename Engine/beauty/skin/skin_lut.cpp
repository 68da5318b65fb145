// The skin-likelihood table (made by tools/skin_table, embedded at build time).
#include "skin_masker.h"

const uint8_t kSkinLut[SKIN_LUT_SIZE] = {
#include "skin_lut.inc"
};

// Constant tables of the table-driven maths (generated, see
// tools/math_tables/gen_math_tables.py).
#pragma once

#include <cstdint>

extern const double expIntTable[89];     // e^n, n = 0..88
extern const double expFracTable[4097];  // e^(k/4096)
extern const double expFineTable[257];   // e^(j/2^20)
extern const double logFracTable[4097];  // ln(1 + k/4096)
extern const double logFineTable[1024];  // ln(1 + j/2^22)
extern const uint16_t cosQuarterTable[361]; // trunc(1024 cos(k/4 degrees))
extern const uint16_t sinQuarterTable[361]; // trunc(1024 sin(k/4 degrees))

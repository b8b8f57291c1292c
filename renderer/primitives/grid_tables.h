// SPDX-License-Identifier: Apache-2.0
// The dotted grid of waveform traces (also the source of WAVEGRID.GPH).
#pragma once
#include <cstdint>

namespace pelmora {

constexpr int kGridRowTypes = 59;
// The two dot patterns are bit strings of this length (their last dot is at
// 1773); the dotted line (row type 1) is arithmetic and spans the whole trace.
constexpr int kDotPatternBits = 1792;

// Grid row type of each trace row, in the order the rows use them:
// 1 dotted line (i mod 4 = 0 or 1), 2 DotPatternA, 3 DotPatternB, 4 nothing.
constexpr uint8_t kGridRowTable[kGridRowTypes] = {1, 4, 4, 3, 3, 4, 4, 3, 3, 4, 4, 3, 2, 4, 4, 3, 3, 4, 4, 3, 3, 4, 4, 3, 2, 4, 4, 3, 3, 4, 4, 3, 3, 4, 4, 2, 3, 4, 4, 3, 3, 4, 4, 3, 3, 4, 4, 2, 3, 4, 4, 3, 3, 4, 4, 3, 3, 4, 4};

// Dot offsets from the trace's column: 1 mm steps and 5 mm steps.
constexpr int16_t kDotPatternA[151] = {0, 11, 23, 35, 47, 59, 70, 82, 94, 106, 118, 130, 141, 153, 165, 177, 189, 200, 212, 224, 236, 248, 260, 271, 283, 295, 307, 319, 330, 342, 354, 366, 378, 390, 401, 413, 425, 437, 449, 460, 472, 484, 496, 508, 520, 531, 543, 555, 567, 579, 590, 602, 614, 626, 638, 650, 661, 673, 685, 697, 709, 721, 732, 744, 756, 768, 780, 791, 803, 815, 827, 839, 851, 862, 874, 886, 898, 910, 922, 933, 945, 957, 969, 981, 993, 1004, 1016, 1028, 1040, 1052, 1063, 1075, 1087, 1099, 1111, 1123, 1134, 1146, 1158, 1170, 1182, 1194, 1205, 1217, 1229, 1241, 1253, 1264, 1276, 1288, 1300, 1312, 1324, 1335, 1347, 1359, 1371, 1383, 1394, 1406, 1418, 1430, 1442, 1454, 1465, 1477, 1489, 1501, 1513, 1524, 1536, 1548, 1560, 1572, 1584, 1595, 1607, 1619, 1631, 1643, 1654, 1666, 1678, 1690, 1702, 1714, 1725, 1737, 1749, 1761, 1773};
constexpr int16_t kDotPatternB[31] = {0, 59, 118, 177, 236, 295, 354, 413, 472, 531, 590, 650, 709, 768, 827, 886, 945, 1004, 1063, 1123, 1182, 1241, 1300, 1359, 1418, 1477, 1536, 1595, 1654, 1714, 1773};

// Row t of a waveform trace (0 = its top row) paints grid row type
// kGridRowTable[t % 59]: every row of the trace moves the grid on by one,
// reference-line rows included. WAVEGRID.GPH is drawn from the same rule.
constexpr uint8_t GridRowTypeOfTraceRow(int t) { return kGridRowTable[t % kGridRowTypes]; }

// Levels that take one row instead of two (entry 0 is a stop value).
constexpr uint8_t kLevelSkipValues[40] = {255, 1, 7, 13, 19, 26, 32, 38, 45, 51, 58, 64, 70, 77, 83, 90, 96, 102, 109, 115, 122, 128, 134, 141, 147, 154, 160, 166, 173, 179, 186, 192, 198, 205, 211, 218, 224, 230, 236, 243};

}  // namespace pelmora

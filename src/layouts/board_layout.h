#pragma once

#include "layouts/vocabulary.h"

namespace corsalba::layout {

// The board grid: 4 rows by 6 columns, cells numbered row by row from 1.
inline constexpr int boardRows = 4;
inline constexpr int boardColumns = 6;
inline constexpr int boardCells = boardRows * boardColumns;
inline constexpr int shipCount = 6;

inline constexpr int rowOfCell(int cell) { return (cell - 1) / boardColumns + 1; }
inline constexpr int columnOfCell(int cell) { return (cell - 1) % boardColumns + 1; }

// Form1, the board screen.
const Screen& boardScreen();

} // namespace corsalba::layout

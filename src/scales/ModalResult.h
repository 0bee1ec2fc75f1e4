#pragma once
// Results of the program's modal windows. QDialog's own Rejected (0) is never
// used as a result: closing a window by its title bar or Escape gives Cancel.

constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;

#pragma once
// Fill the catalogue's controls: the main window's scale list and the scale
// grid of the scale list dialog.

class MastBase;
class QComboBox;
class QTableWidget;

// Clears `list`, adds the names of the scales in use and selects Current
// (nothing with an empty catalogue). The list's signals are blocked while it
// is filled: its change handler is for the user's choice only.
void FillNameList(const MastBase &base, QComboBox *list);

// With no scales: hides `grid`. Otherwise: Count + 1 rows (row 0 is the
// header "Название" | "Масштаб", as the grid's own headers are hidden), two
// columns 300 and 100 wide, grid width 424, row r + 1 = name and LabelText of
// scale r, cells read-only; shows the grid and selects row Current + 1.
// Signals of the grid and its selection model are blocked while it is filled.
void FillScaleGrid(const MastBase &base, QTableWidget *grid);

#pragma once

#include "toolkit/LongListRow.h"
#include "toolkit/SymbolButton.h"

// A long-list row's input as the toolkit delivers it: its own gestures' and
// key controller's signals, since GTK 4 offers no public way to inject input.

// A primary click at `x`, `y` in the row (by default over its logo), once
// the row is on screen.
void clickRow(LongListRow& row, double x = LongListRow::logoWidth / 2.0, double y = 20);
// A secondary click at `x`, `y` in the row.
void secondaryClickRow(LongListRow& row, double x = 10, double y = 10);
// A key pressed while the row has the focus; whether the row took it.
bool pressKeyOnRow(LongListRow& row, guint keyval);
// A primary click on a symbol button (a row's control), through its gesture.
void clickSymbolButton(SymbolButton& button);
// A key pressed while a symbol button has the focus; whether it took it.
bool pressKeyOnSymbolButton(SymbolButton& button, guint keyval);

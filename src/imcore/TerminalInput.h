#pragma once

#include "imcore/InsertionPlan.h"

namespace wf::im {

// A replacement erased with keys, as one commit for a terminal: the bytes its BackSpace and Left
// keys send to the program (DEL, the cursor-left sequence) around the text; text after the caret
// is stepped over with cursor-right and erased with DEL. Terminals hand an
// input method's commit to the program at once but may take keys forwarded before it only after
// it (GTK's VTE does), which would erase the snippet's end instead of the abbreviation.
InsertionPlan asTerminalInput(InsertionPlan plan);

} // namespace wf::im

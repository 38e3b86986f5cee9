#pragma once

namespace karvo {

// Runs first in the cash book: makes the program folder the current folder
// (the relative names of the start-up are looked up there) and switches the
// start-up trace on when "DBG.INI" stands beside the program.
void KarvoDbUnitStart();

} // namespace karvo

#pragma once

namespace karvo {

// Which program is running. Set first thing in main(); units that exist in a
// cash-book and a designer variant ask this instead of guessing.
enum class ProgramProfile { CashBook, Designer };

void SetProgramProfile(ProgramProfile profile);
ProgramProfile CurrentProgramProfile();
bool IsDesigner();

} // namespace karvo

/*
 * Keeps the profile in one process-wide variable without locking; it is CashBook until
 * SetProgramProfile changes it.
 */
#include "platform/profile.h"

namespace karvo {

namespace {
ProgramProfile g_profile = ProgramProfile::CashBook;
}

void SetProgramProfile(ProgramProfile profile) { g_profile = profile; }
ProgramProfile CurrentProgramProfile() { return g_profile; }
bool IsDesigner() { return g_profile == ProgramProfile::Designer; }

} // namespace karvo

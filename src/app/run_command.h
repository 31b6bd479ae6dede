#pragma once
#include <ostream>
#include <string>

namespace qor::app {

// qor-conversor run: the conversion without the window. The log lines go to
// AOut; errors that stop the run before it starts go to AErr.
int RunRun(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr);

// qor-conversor resume: continues the run recorded last (in the current
// folder) on the configured web database from the service where it stopped,
// as TConversionDriver::Retomar; otherwise as run.
int RunResume(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr);

}  // namespace qor::app

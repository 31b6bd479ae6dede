#pragma once
// qor-conversor diagnose: before a run, what the desktop data holds, what
// the run will do with it, what would stop it or lose data (with the
// records, in CSV files) and how long it should take. Reads the desktop and
// photos databases only; writes nothing to any database.

#include <ostream>
#include <string>

namespace qor::app {

int RunDiagnose(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr);

}  // namespace qor::app

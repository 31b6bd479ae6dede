#pragma once
#include <ostream>
#include <string>

namespace qor::app {

// qor-conversor check: opens the five connections and checks, without
// writing anything, what a run needs: every table and column the run reads or
// writes in each database, a blank web database without leftover temporary
// columns and the municipality. One verdict line per check.
int RunCheck(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr);

}  // namespace qor::app

#pragma once
// qor-conversor reconcile: after a run, desktop against web counts per
// entity with the rules that explain their differences, and the conditions
// of a converted database. Writes nothing. Runs in the folder holding the
// run's record, whose start gives the run's day.

#include <ostream>
#include <string>

namespace qor::app {

int RunReconcile(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr);

}  // namespace qor::app

#pragma once
// qor-conversor reconcile: after a run, desktop against web counts per
// entity with the rules that explain their differences, the conditions of a
// converted database, and each converted record against its desktop source
// through the run's conversion map. Run in the folder that holds the run's
// record, whose start gives the run's day; writes only the details into
// that record, never a database.

#include <ostream>
#include <string>

namespace qor::app {

int RunReconcile(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr);

}  // namespace qor::app

#pragma once
#include <ostream>
#include <string>

namespace qor::app {

// qor-conversor recover: brings a web database left by a run that did not
// finish back to a state a new run may start from, or refuses and says why.
// It drops the temporary columns such a run left; when converted rows remain
// it names, from the run's record in the current folder, the tables that
// hold them, and deletes none.
int RunRecover(const std::string& AConfigFile, std::ostream& AOut, std::ostream& AErr);

}  // namespace qor::app

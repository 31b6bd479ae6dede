#pragma once
// Exit codes of run, check, recover, reconcile and diagnose.

namespace qor::app {

enum ExitCode : int {
    kExitOk = 0,
    kExitBadInput = 1,       // configuration, connection or municipality that cannot be used
    kExitRefused = 2,        // the start checks (or recover's) refused to go on
    kExitServiceFailed = 3,  // a service failed and was rolled back
    kExitScriptFailed = 4,   // the preparation or finishing scripts failed
    kExitCheckFailed = 5,    // check found a problem
    // reconcile found a difference it cannot explain or a broken condition;
    // run: everything was converted and committed, but its reconciliation
    // did not pass (or could not be made)
    kExitReconcileFailed = 6,
    kExitDiagnoseStops = 7,  // diagnose found desktop data that would stop the run
    kExitInterrupted = 130,  // the operator stopped the run (Ctrl-C), as shells report a command stopped so
};

}  // namespace qor::app

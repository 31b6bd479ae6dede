#pragma once
// Ctrl-C (SIGINT) or SIGTERM during a headless run. The first asks the run
// to stop: the watch tells the operator so and calls AOnInterrupt on a
// thread of its own, then again every 100 ms until the watch ends, since a
// cancel stops only the statement running at that moment. A second signal
// ends the program at once, as it would without the watch. A signal the
// program was started to ignore (a background job's Ctrl-C) stays ignored.
// The handler only writes a byte into a pipe, which is safe inside a signal
// handler.

#include <functional>
#include <ostream>
#include <thread>

#include <signal.h>

namespace qor::app {

class InterruptWatch {
public:
    // Only one watch may live at a time. AErr receives the notice.
    InterruptWatch(std::function<void()> AOnInterrupt, std::ostream& AErr);
    // Stops watching and puts the previous handlers back.
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    void Watch();

    std::function<void()> FOnInterrupt;
    std::ostream& FErr;
    struct sigaction FPreviousInt {};
    struct sigaction FPreviousTerm {};
    std::thread FThread;
};

}  // namespace qor::app

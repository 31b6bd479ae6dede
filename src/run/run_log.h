#pragma once
// What the conversion driver needs from its front end: the window and the
// command line both implement it, and the driver never knows which.
// The start checks call it on the thread that starts the run (Clear, Title,
// SetTitle, ShowMessage); the run itself calls it from its worker thread, so
// an implementation that owns a window must queue those calls to its GUI
// thread, in order.

#include <chrono>
#include <cstddef>
#include <string>

namespace qor {

class IRunLog {
public:
    virtual ~IRunLog() = default;

    virtual void Clear() = 0;
    // Appends a line and returns its index (0-based).
    virtual std::size_t Append(const std::string& line) = 0;
    virtual std::size_t LineCount() const = 0;
    virtual void ReplaceLine(std::size_t index, const std::string& line) = 0;
    // The server's own text of the failure just told, for support: the run's
    // record keeps it as a line; a front end may leave it out (the window
    // shows the operator only the explanation), so it has no index.
    virtual void Detalhe(const std::string& line) { Append(line); }
    // The driver reads the title on the thread that starts the run, and sets
    // it to the title followed by the chosen municipality.
    virtual std::string Title() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // The run is ending: "Converter" and "Voltar" are of no more use to it.
    virtual void DisableStartAndBack() = 0;
    // An informational message the operator must see (a message box in the window).
    virtual void ShowMessage(const std::string& message) = 0;
    // Progress of the service now running (its display name): rows done of
    // total, a few times a second at most. Front ends that show no progress
    // ignore it; a service that never reports shows its elapsed time only.
    virtual void Progress(const std::string& service, std::size_t done, std::size_t total) {
        (void)service, (void)done, (void)total;
    }
    // The server has not answered the run for that long (called about once
    // a second while it lasts, from a thread of its own); zero when it
    // answers again.
    virtual void SemResposta(std::chrono::seconds silence) { (void)silence; }
};

}  // namespace qor

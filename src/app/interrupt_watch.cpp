#include "app/interrupt_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace qor::app {
namespace {

constexpr char kSignal = 's';
constexpr char kStop = 'q';
constexpr int kRepeatMs = 100;

// The pipe from the handler to the watching thread.
int g_pipe[2] = {-1, -1};

extern "C" void OnSignal(int) {
    const int saved = errno;
    const char byte = kSignal;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void Install(int ASignal, struct sigaction& APrevious) {
    ::sigaction(ASignal, nullptr, &APrevious);
    // A signal the program was started to ignore (a background job) stays ignored.
    if (APrevious.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The handler runs once; the next signal does what it did before.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(ASignal, &action, nullptr);
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> AOnInterrupt, std::ostream& AErr)
    : FOnInterrupt(std::move(AOnInterrupt)), FErr(AErr) {
    if (g_pipe[0] >= 0) throw std::logic_error("InterruptWatch: only one at a time");
    // Without a pipe the signals keep doing what they did.
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    // A full pipe already holds the news; the handler must never block.
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    Install(SIGINT, FPreviousInt);
    Install(SIGTERM, FPreviousTerm);
    FThread = std::thread(&InterruptWatch::Watch, this);
}

InterruptWatch::~InterruptWatch() {
    if (!FThread.joinable()) return;
    ::sigaction(SIGINT, &FPreviousInt, nullptr);
    ::sigaction(SIGTERM, &FPreviousTerm, nullptr);
    const char byte = kStop;
    while (::write(g_pipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
    FThread.join();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void InterruptWatch::Watch() {
    bool interrupted = false;
    for (;;) {
        pollfd fd{g_pipe[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, interrupted ? kRepeatMs : -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            if (interrupted) FOnInterrupt();
            continue;
        }
        char byte = 0;
        if (::read(g_pipe[0], &byte, 1) != 1) continue;
        if (byte == kStop) return;
        if (!interrupted) {
            interrupted = true;
            FErr << "\nInterrupção pedida: o serviço em andamento será desfeito e a conversão terminará com o seu "
                    "registro. Pressione Ctrl-C de novo para encerrar o programa imediatamente, sem o registro."
                 << std::endl;
            FOnInterrupt();
        }
    }
}

}  // namespace qor::app

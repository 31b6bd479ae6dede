/*
 * Writes the command-line run log. One mutex guards every field, shared by the caller's thread
 * and, on a terminal, a ticker thread started in the constructor and joined in the destructor.
 * Append opens a line and starts timing its step, and ReplaceLine stops the timing. The ticker
 * refreshes the open line every second. Progress reports refresh it at most every 250 ms.
 */
#include "app/console_run_log.h"

#include <fmt/format.h>

#include "run/conversion_driver.h"

namespace qor::app {
namespace {

// A carriage return followed by the ANSI sequence that erases to the end of the line.
constexpr const char* kRewrite = "\r\033[K";  // back to the line's start, erased

// A line may carry line breaks of its own (a batch error begins with one).
std::string Plain(const std::string& ALine) {
    std::string text;
    for (char c : ALine)
        if (c != '\r') text += c;
    return text;
}

}  // namespace

ConsoleRunLog::ConsoleRunLog(std::ostream& AOut, bool ATerminal, std::string ATitle)
    : FOut(AOut), FTerminal(ATerminal), FTitle(std::move(ATitle)) {
    // Only a terminal has an open line to refresh, so no thread is started otherwise.
    if (FTerminal) FTicker = std::thread(&ConsoleRunLog::Tick, this);
}

ConsoleRunLog::~ConsoleRunLog() {
    {
        std::lock_guard lock(FLock);
        // FStop is set and the line is closed under the lock. The notify then wakes the ticker at
        // once instead of after up to a second, and join waits for it to leave Tick.
        FStop = true;
        CloseOpenLine();
    }
    FWake.notify_all();
    if (FTicker.joinable()) FTicker.join();
}

// Flushing every write makes partial lines and rewrites show up immediately.
void ConsoleRunLog::Write(const std::string& text) { FOut << text << std::flush; }

void ConsoleRunLog::CloseOpenLine() {
    if (!FOpen) return;
    // FOpen is true only just after an Append, and Clear closes the line before emptying FLines,
    // so back() always exists here.
    Write(std::string(kRewrite) + Plain(FLines.back()) + "\n");
    FOpen = false;
}

void ConsoleRunLog::Clear() {
    std::lock_guard lock(FLock);
    CloseOpenLine();
    FLines.clear();
}

// Each new line resets the step timer and clears any earlier progress report. The returned index
// is what ReplaceLine expects later.
std::size_t ConsoleRunLog::Append(const std::string& line) {
    std::lock_guard lock(FLock);
    CloseOpenLine();
    FLines.push_back(line);
    FSince = std::chrono::steady_clock::now();
    FTiming = true;
    FReported = false;
    if (FTerminal) {
        Write(Plain(line));
        FOpen = true;
    } else {
        Write(Plain(line) + "\n");
    }
    return FLines.size() - 1;
}

std::size_t ConsoleRunLog::LineCount() const {
    std::lock_guard lock(FLock);
    return FLines.size();
}

void ConsoleRunLog::ReplaceLine(std::size_t index, const std::string& line) {
    std::lock_guard lock(FLock);
    // at() throws for an index that was never appended.
    FLines.at(index) = line;
    FTiming = false;  // the step is done
    // Only the last line, still open, can be rewritten in place, and it stays open afterwards; any
    // other replacement is printed as a new line.
    if (FOpen && index + 1 == FLines.size())
        Write(kRewrite + Plain(line));
    else
        Write(Plain(line) + "\n");  // a line already passed can only be repeated
}

std::string ConsoleRunLog::Title() const {
    std::lock_guard lock(FLock);
    return FTitle;
}

void ConsoleRunLog::SetTitle(const std::string& title) {
    std::lock_guard lock(FLock);
    FTitle = title;
}

void ConsoleRunLog::ShowMessage(const std::string& message) {
    std::lock_guard lock(FLock);
    CloseOpenLine();
    Write(message + "\n");
}

void ConsoleRunLog::Progress(const std::string&, std::size_t done, std::size_t total) {
    std::lock_guard lock(FLock);
    FDone = done;
    FTotal = total;
    FReported = true;
    const auto now = std::chrono::steady_clock::now();
    // Every report is stored, but the screen is updated at most every 250 ms. FShown starts at the
    // clock's epoch, so the first report is shown at once.
    if (now - FShown >= std::chrono::milliseconds(250)) ShowProgress(now);
}

void ConsoleRunLog::SemResposta(std::chrono::seconds silence) {
    std::lock_guard lock(FLock);
    // Said on the progress line on a terminal; elsewhere a line every 30 s.
    if (silence.count() == 0 || (!FOpen && silence.count() % 30 != 0)) return;
    const std::string text = "O servidor não responde há " + std::to_string(silence.count()) + " s.";
    if (FOpen)
        Write(kRewrite + Plain(FLines.back()) + "  (" + text + ")");
    else
        Write(text + "\n");
}

void ConsoleRunLog::ShowProgress(std::chrono::steady_clock::time_point now) {
    // Nothing is shown when no line is open or the open line's step has already been replaced.
    if (!FOpen || !FTiming) return;
    FShown = now;
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - FSince);
    std::string text = FormatarDuracao(elapsed);
    if (FReported) {
        const double seconds = std::chrono::duration<double>(now - FSince).count();
        const double rate = seconds > 0 ? static_cast<double>(FDone) / seconds : 0;
        text = fmt::format("{} de {} linhas, {:.0f} linhas/s", FDone, FTotal, rate);
        // With 500 of 2000 rows done in 10 s, the rate is 50 rows/s and (2000 - 500) / 50 = 30 s
        // remain. The FTotal >= FDone test keeps the unsigned subtraction from wrapping.
        if (rate > 0 && FTotal >= FDone)
            text += ", faltam " + FormatarDuracao(std::chrono::seconds(
                                      static_cast<long long>(static_cast<double>(FTotal - FDone) / rate + 0.5)));
    }
    Write(kRewrite + Plain(FLines.back()) + "  (" + text + ")");
}

void ConsoleRunLog::Tick() {
    std::unique_lock lock(FLock);
    while (!FStop) {
        // wait_for releases the lock while waiting, so writers are not blocked. The destructor's
        // notify ends the wait early.
        FWake.wait_for(lock, std::chrono::seconds(1));
        if (FStop) continue;
        const auto now = std::chrono::steady_clock::now();
        // A step younger than one second is not refreshed, so quick steps show no elapsed time.
        if (now - FSince >= std::chrono::seconds(1)) ShowProgress(now);
    }
}

}  // namespace qor::app

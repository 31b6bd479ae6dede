#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "app/console_run_log.h"

namespace qor::app {
namespace {

// On a terminal the open line of a service shows its progress: rows done of
// total, rows a second and the time left; a new step starts without it.
TEST(ConsoleRunLog, ProgressLineShowsRowsRateAndTimeLeft) {
    std::ostringstream out;
    {
        ConsoleRunLog log(out, /*ATerminal=*/true);
        log.Append("Convertendo: Pessoa");
        log.Progress("Pessoa", 0, 1000);
        log.Progress("Pessoa", 500, 1000);  // within a quarter second: not shown
        log.ReplaceLine(0, "[10:00:00] - Pessoas: 1000 - Registro(s) Convertido(s)!");
    }
    const std::string text = out.str();
    EXPECT_NE(text.find("\r\033[KConvertendo: Pessoa  (0 de 1000 linhas, 0 linhas/s)"), std::string::npos) << text;
    EXPECT_EQ(text.find("500 de 1000"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("Pessoas: 1000 - Registro(s) Convertido(s)!\n")) << text;

    std::ostringstream later;
    ConsoleRunLog log(later, true);
    log.Append("Convertendo: Pessoa");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    log.Progress("Pessoa", 500, 1000);
    EXPECT_NE(later.str().find("Convertendo: Pessoa  (500 de 1000 linhas, "), std::string::npos) << later.str();
    EXPECT_NE(later.str().find(" linhas/s, faltam 00:00:0"), std::string::npos) << later.str();
}

// Elsewhere the lines are plain and progress writes nothing.
TEST(ConsoleRunLog, NoProgressOffATerminal) {
    std::ostringstream out;
    {
        ConsoleRunLog log(out, /*ATerminal=*/false);
        log.Append("Convertendo: Pessoa");
        log.Progress("Pessoa", 10, 20);
    }
    EXPECT_EQ(out.str(), "Convertendo: Pessoa\n");
}

}  // namespace
}  // namespace qor::app

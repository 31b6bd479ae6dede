#pragma once
// A front end that keeps what the driver tells it: every call in order, the
// log lines and the messages. The run's worker thread writes them while the
// test's thread reads, so both go through one lock, and readers get copies.

#include <mutex>
#include <string>
#include <vector>

#include "run/run_log.h"

namespace qor::test {

class FakeRunLog final : public IRunLog {
public:
    void Clear() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("clear");
        lines_.clear();
    }
    std::size_t Append(const std::string& line) override {
        std::lock_guard lock(mutex_);
        calls_.push_back("append " + line);
        lines_.push_back(line);
        return lines_.size() - 1;
    }
    std::size_t LineCount() const override {
        std::lock_guard lock(mutex_);
        return lines_.size();
    }
    void ReplaceLine(std::size_t index, const std::string& line) override {
        std::lock_guard lock(mutex_);
        calls_.push_back("replace " + std::to_string(index) + " " + line);
        lines_.at(index) = line;
    }
    // Kept apart from the lines, as the window keeps it out of its log.
    void Detalhe(const std::string& line) override { Record("detalhe " + line); }
    std::string Title() const override { return "Conversor QOR"; }
    void SetTitle(const std::string& title) override { Record("title " + title); }
    void DisableStartAndBack() override { Record("disable"); }
    void SemResposta(std::chrono::seconds silence) override {
        Record("sem resposta " + std::to_string(silence.count()));
    }
    void ShowMessage(const std::string& message) override {
        std::lock_guard lock(mutex_);
        calls_.push_back("message " + message);
        messages_.push_back(message);
    }

    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> Messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    void Record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    mutable std::mutex mutex_;
    std::vector<std::string> calls_, lines_, messages_;
};

}  // namespace qor::test

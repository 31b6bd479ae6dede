#pragma once
// A run log that passes every call on to the front end's log and keeps its
// own copy of the lines, so that the run's record can be written whatever
// the front end is; each change of the lines is handed to AGravar, which
// keeps the record's log as the run goes.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "run/run_log.h"

namespace qor {

class TRecordingLog final : public IRunLog {
public:
    using TGravar = std::function<void(const std::vector<std::string>&)>;
    explicit TRecordingLog(IRunLog& AFrontEnd, TGravar AGravar = {})
        : FFrontEnd(AFrontEnd), FGravar(std::move(AGravar)) {}

    void Clear() override {
        FLines.clear();
        FIndicesNaFrente.clear();
        FFrontEnd.Clear();
        Gravar();
    }
    std::size_t Append(const std::string& line) override {
        FLines.push_back(line);
        FIndicesNaFrente.push_back(FFrontEnd.Append(line));
        Gravar();
        return FLines.size() - 1;
    }
    void Detalhe(const std::string& line) override {
        FLines.push_back(line);
        FIndicesNaFrente.push_back(kNaoMostrada);
        FFrontEnd.Detalhe(line);
        Gravar();
    }
    std::size_t LineCount() const override { return FLines.size(); }
    void ReplaceLine(std::size_t index, const std::string& line) override {
        FLines.at(index) = line;
        if (FIndicesNaFrente.at(index) != kNaoMostrada) FFrontEnd.ReplaceLine(FIndicesNaFrente[index], line);
        Gravar();
    }
    std::string Title() const override { return FFrontEnd.Title(); }
    void SetTitle(const std::string& title) override { FFrontEnd.SetTitle(title); }
    void DisableStartAndBack() override { FFrontEnd.DisableStartAndBack(); }
    void ShowMessage(const std::string& message) override { FFrontEnd.ShowMessage(message); }
    void Progress(const std::string& service, std::size_t done, std::size_t total) override {
        FFrontEnd.Progress(service, done, total);
    }
    void SemResposta(std::chrono::seconds silence) override { FFrontEnd.SemResposta(silence); }

    const std::vector<std::string>& Lines() const { return FLines; }

private:
    void Gravar() const {
        if (FGravar) FGravar(FLines);
    }

    // A detail has no index of its own in the front end.
    static constexpr std::size_t kNaoMostrada = static_cast<std::size_t>(-1);

    IRunLog& FFrontEnd;
    TGravar FGravar;
    std::vector<std::string> FLines;
    std::vector<std::size_t> FIndicesNaFrente;  // each line's index in the front end
};

}  // namespace qor

/*
 * Moves files into place while recording how to reverse each move. An existing target is first
 * renamed to its aside path, and each folder MakeFolders creates is listed. Undo reverses the
 * moves newest first, then removes the recorded folders newest first, so child folders go before
 * their parents.
 */
#include "gui/file_swap.h"

namespace qor::gui {
namespace fs = std::filesystem;

void TFileSwap::MakeFolders(const fs::path& AFolder) {
    if (AFolder.empty() || fs::exists(AFolder)) return;
    // Parents are made and recorded before the child.
    MakeFolders(AFolder.parent_path());
    fs::create_directory(AFolder);
    FCreatedFolders.push_back(AFolder);
}

void TFileSwap::Move(const fs::path& AFrom, const fs::path& ATo, const fs::path& AAside) {
    Step step{ATo, AAside, fs::exists(fs::symlink_status(ATo))};
    if (step.replaced) {
        MakeFolders(AAside.parent_path());
        fs::rename(ATo, AAside);
    }
    try {
        MakeFolders(ATo.parent_path());
        fs::rename(AFrom, ATo);
    } catch (...) {
        std::error_code ignored;
        if (step.replaced) fs::rename(AAside, ATo, ignored);
        throw;
    }
    FSteps.push_back(std::move(step));
}

bool TFileSwap::Undo() {
    bool complete = true;
    // Later steps are still tried after one fails.
    for (auto step = FSteps.rbegin(); step != FSteps.rend(); ++step) {
        std::error_code ec;
        fs::remove(step->to, ec);
        if (step->replaced) fs::rename(step->aside, step->to, ec);
        complete = complete && !ec;
    }
    FSteps.clear();
    for (auto folder = FCreatedFolders.rbegin(); folder != FCreatedFolders.rend(); ++folder) {
        std::error_code ignored;
        fs::remove(*folder, ignored);  // only when empty, which it is unless someone wrote there meanwhile
    }
    FCreatedFolders.clear();
    return complete;
}

}  // namespace qor::gui

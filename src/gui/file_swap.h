#pragma once
// Moving a set of staged files into place so that the whole set can be
// taken back: every file a move replaces is first moved aside, and Undo puts
// each one back, last move first.

#include <filesystem>
#include <vector>

namespace qor::gui {

class TFileSwap {
public:
    // Moves AFrom onto ATo; a file already at ATo goes to AAside first.
    // Folders it has to create are remembered and removed again by Undo.
    // On failure nothing of this move is left done, and it raises.
    void Move(const std::filesystem::path& AFrom, const std::filesystem::path& ATo,
              const std::filesystem::path& AAside);
    // Takes every move back; true when all of it could be.
    bool Undo();

private:
    struct Step {
        std::filesystem::path to;
        std::filesystem::path aside;
        bool replaced = false;
    };
    void MakeFolders(const std::filesystem::path& AFolder);

    std::vector<Step> FSteps;
    std::vector<std::filesystem::path> FCreatedFolders;  // in the order they were made
};

}  // namespace qor::gui

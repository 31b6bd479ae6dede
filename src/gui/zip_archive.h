#pragma once
// Reading a zip archive and unpacking it into a folder. Entry names that
// would land outside the folder (absolute paths, drive letters, "..") and
// symbolic-link entries are refused before anything is written.

#include <filesystem>
#include <string>
#include <vector>

#include "gui/update_error.h"

struct zip;

namespace qor::gui {

class TZipError : public TUpdateError {
public:
    using TUpdateError::TUpdateError;
};

class TZipArchive {
public:
    // Opens the archive and checks every entry's name and kind; raises TZipError.
    explicit TZipArchive(const std::filesystem::path& file);
    ~TZipArchive();
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    const std::vector<std::string>& EntryNames() const { return names_; }
    bool Contains(const std::string& name) const;

    // Writes every entry under `folder`, replacing files of the same name.
    // Every entry is read to its end, so a damaged one (a wrong CRC) raises.
    void ExtractAll(const std::filesystem::path& folder) const;

private:
    ::zip* archive_ = nullptr;
    std::filesystem::path file_;
    std::vector<std::string> names_;
};

// True when an entry name stays inside the folder it is unpacked into.
bool IsSafeEntryName(const std::string& name);

}  // namespace qor::gui

/*
 * Opens a zip archive read-only and checks every entry up front. The whole archive is refused if
 * any name could escape the target folder or any entry is a Unix symbolic link. The accepted names
 * are stored in archive order, and ExtractAll writes each entry to disk by its position, creating
 * folders as needed. A failure to read or write raises TZipError.
 */
#include "gui/zip_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string_view>

namespace qor::gui {
namespace {

// This is the shared message for an archive that cannot be opened or an entry that cannot be read.
constexpr const char* kDamaged = "O arquivo de atualização baixado está danificado ou incompleto";

// A symbolic link stored by a Unix zip tool: the entry's mode in the high
// half of its external attributes.
bool IsSymbolicLink(zip_t* archive, zip_uint64_t index) {
    // If the attributes cannot be read, the entry is not treated as a link.
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    // The Unix mode sits in the high 16 bits. Masking with S_IFMT isolates the file type so it can
    // be compared with the link type.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

}  // namespace

bool IsSafeEntryName(const std::string& name) {
    // Empty names and names that start with a separator are refused, and both "/" and "\" count as
    // separators.
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.find(':') != std::string::npos) return false;  // drive letters and streams
    const std::string_view text(name);
    // The name is split on either separator and any segment equal to exactly ".." is refused.
    // "a/../b" fails, while "a/..b" passes. In "dir/", the last segment is empty, and the loop
    // ends once start passes the size.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find_first_of("/\\", start), text.size());
        if (text.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

TZipArchive::TZipArchive(const std::filesystem::path& file) : file_(file) {
    int error = 0;
    const std::u8string utf8 = file.u8string();  // libzip takes UTF-8 file names
    // ZIP_CHECKCONS asks libzip to check the archive's structure while opening it.
    archive_ = zip_open(reinterpret_cast<const char*>(utf8.c_str()), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive_) {
        zip_error_t detail;
        zip_error_init_with_code(&detail, error);
        const std::string message = zip_error_strerror(&detail);
        zip_error_fini(&detail);
        throw TZipError(std::string(kDamaged) + ".", file.string() + ": " + message);
    }
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
        const std::string shown = name ? name : "?";
        // A constructor that throws never runs the destructor, so the handle is discarded here
        // before each throw.
        if (!name || !IsSafeEntryName(name)) {
            zip_discard(archive_);
            throw TZipError("O arquivo de atualização traz \"" + shown +
                            "\", que ficaria fora da pasta do programa; por segurança nada foi instalado.");
        }
        if (IsSymbolicLink(archive_, static_cast<zip_uint64_t>(i))) {
            zip_discard(archive_);
            throw TZipError("O arquivo de atualização traz \"" + shown +
                            "\" como atalho (link simbólico); por segurança nada foi instalado.");
        }
        // The position in names_ equals the archive index, which ExtractAll passes to
        // zip_fopen_index.
        names_.emplace_back(name);
    }
}

TZipArchive::~TZipArchive() {
    if (archive_) zip_discard(archive_);
}

bool TZipArchive::Contains(const std::string& name) const {
    // This is a linear search with exact, case-sensitive comparison.
    return std::find(names_.begin(), names_.end(), name) != names_.end();
}

void TZipArchive::ExtractAll(const std::filesystem::path& folder) const {
    namespace fs = std::filesystem;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::string& name = names_[i];
        const fs::path target = folder / fs::path(std::u8string(name.begin(), name.end())).make_preferred();
        // A trailing separator marks a folder entry. Calling back() is sound because the name
        // check refused empty names.
        if (name.back() == '/' || name.back() == '\\') {
            fs::create_directories(target);
            continue;
        }
        fs::create_directories(target.parent_path());
        // The unique_ptr closes the entry on every path out of the loop body, including the
        // throws.
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen_index(archive_, i, 0), &zip_fclose);
        if (!entry) throw TZipError(std::string(kDamaged) + " (\"" + name + "\").", zip_strerror(archive_));

        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) throw TZipError("Não foi possível gravar " + target.string() + ".");
        char buffer[64 * 1024];
        zip_int64_t read = 0;
        while ((read = zip_fread(entry.get(), buffer, sizeof buffer)) > 0) out.write(buffer, read);
        // A read of 0 means the end of the entry, and a negative read means libzip reported an
        // error.
        if (read < 0) {
            throw TZipError(std::string(kDamaged) + " (\"" + name + "\").", zip_file_strerror(entry.get()));
        }
        // Closing flushes the buffered output, so the check after it also catches failures in the
        // last write.
        out.close();
        if (!out) throw TZipError("Não foi possível gravar " + target.string() + ".");
    }
}

}  // namespace qor::gui

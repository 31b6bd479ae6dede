#pragma once
// HTTP GET for the update service, over HTTPS only: redirects may not leave
// HTTPS, and certificate and host checks stay on. An answer with any status
// is an answer; only failing to reach the service or to complete the exchange
// raises THttpError, whose message is in Portuguese for the operator.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "gui/update_error.h"

namespace qor::gui {

class THttpError : public TUpdateError {
public:
    THttpError(const std::string& AMessage, std::string ADetail = {}, bool AUnreachable = false)
        : TUpdateError(AMessage, std::move(ADetail)), FUnreachable(AUnreachable) {}

    // The host could not be reached at all (no name, no connection, no
    // answer within the connect timeout).
    bool Unreachable() const { return FUnreachable; }

private:
    bool FUnreachable;
};

struct THttpResponse {
    long status = 0;
    std::string body;
};

// The client's default Accept header.
inline constexpr const char* kDefaultAccept = "application/json, text/plain; q=0.9, text/html;q=0.8,";

struct THttpOptions {
    std::string accept = kDefaultAccept;
    std::chrono::seconds connectTimeout{3};
    // The whole exchange. Whatever this says, a transfer that stalls (no
    // byte for 30 seconds) is ended.
    std::chrono::seconds timeout{10};
    // Answers larger than this are refused (and a download so far deleted).
    std::uint64_t maxBytes = 1 << 20;
    // Plain HTTP to 127.0.0.1 or localhost: only the tests' loopback server
    // sets it; the program never does. Redirects stay HTTPS-only regardless.
    bool plainHttpOnLoopback = false;
};

// Bytes received so far and the whole size when the server states it.
using TProgress = std::function<void(std::uint64_t AReceived, std::optional<std::uint64_t> ATotal)>;

// The answer, body held in memory (small answers).
THttpResponse HttpGet(const std::string& url, const THttpOptions& options);

// Streams the answer's body into AFile (replacing it) and returns the status.
// A transfer that fails part-way deletes AFile before raising.
long HttpDownload(const std::string& url, const THttpOptions& options, const std::filesystem::path& AFile,
                  const TProgress& AProgress);

}  // namespace qor::gui

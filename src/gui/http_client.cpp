/*
 * Runs one libcurl GET per call and sends its body through Receive, either into a string (HttpGet)
 * or into a file (HttpDownload). Both callers fill a Transfer that Receive and Progress share
 * through their user-data pointer, then call Perform. Perform configures the handle, runs it and
 * turns any libcurl failure into a THttpError through Fail. Size limits apply twice: libcurl
 * checks a stated length, and Receive checks bytes as they arrive. Transfer.tooLarge lets Fail
 * tell the two write failures apart. Only transport failures raise; any HTTP status is returned to
 * the caller.
 */
#include "gui/http_client.h"

#include <curl/curl.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>

namespace qor::gui {
namespace {

using Handle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Rounds up to whole units of 1<<20 bytes: 1048577 bytes gives "2 MB", and 1048576 gives "1 MB".
std::string MegaBytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

// Uses libcurl's URL parser rather than string matching, and an unparsable URL is never treated as
// loopback. The host must be literally one of the three names, and the scheme must be exactly
// http.
bool IsLoopbackPlainHttp(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parts(curl_url(), &curl_url_cleanup);
    if (!parts || curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    // Gives an empty string when the part is absent, and frees libcurl's copy after copying it.
    auto part = [&](CURLUPart which) {
        char* text = nullptr;
        if (curl_url_get(parts.get(), which, &text, 0) != CURLUE_OK || !text) return std::string();
        std::string value(text);
        curl_free(text);
        return value;
    };
    const std::string host = part(CURLUPART_HOST);
    return part(CURLUPART_SCHEME) == "http" && (host == "127.0.0.1" || host == "localhost" || host == "[::1]");
}

// Everything a transfer shares between its callbacks.
struct Transfer {
    // Receive checks this limit against the running total in received.
    std::uint64_t maxBytes = 0;
    std::uint64_t received = 0;
    bool tooLarge = false;
    // HttpGet sets only memory and HttpDownload sets only file; Receive writes to whichever is
    // set.
    std::string* memory = nullptr;
    std::ofstream* file = nullptr;
    const TProgress* progress = nullptr;
};

// libcurl treats any return other than bytes as a write error, which ends the transfer with
// CURLE_WRITE_ERROR.
std::size_t Receive(char* data, std::size_t size, std::size_t count, void* target) {
    auto& transfer = *static_cast<Transfer*>(target);
    const std::size_t bytes = size * count;
    // Example: with maxBytes 1048576 and 1048000 already received, a 1000-byte chunk is refused
    // whole, and none of it is stored.
    if (transfer.received + bytes > transfer.maxBytes) {
        transfer.tooLarge = true;
        return 0;  // ends the transfer
    }
    transfer.received += bytes;
    if (transfer.memory) transfer.memory->append(data, bytes);
    // A failed file write also aborts, but tooLarge stays false, so Fail reports a write failure
    // rather than an oversize answer.
    if (transfer.file && !transfer.file->write(data, static_cast<std::streamsize>(bytes))) return 0;
    return bytes;
}

// libcurl calls this only when Perform has switched progress on; returning 0 lets the transfer go
// on.
int Progress(void* target, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(target);
    if (transfer.progress && *transfer.progress) {
        std::optional<std::uint64_t> whole;
        // A total of 0 means the size is not known yet, and it is passed on as an empty optional.
        if (total > 0) whole = static_cast<std::uint64_t>(total);
        (*transfer.progress)(static_cast<std::uint64_t>(now), whole);
    }
    return 0;
}

// The operator's sentence for a failed transfer; the library's text stays
// as the detail.
[[noreturn]] void Fail(CURL* h, CURLcode code, const char* detail, const Transfer& transfer) {
    // Uses libcurl's specific text when it filled the error buffer, and the generic text for the
    // code otherwise.
    const std::string library = *detail ? detail : curl_easy_strerror(code);
    curl_off_t connected = 0;
    // The connect time stays 0 when no connection was made, which separates a connect-phase
    // timeout from a transfer that stalled.
    curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connected);
    // Only the name-resolution, connect and connect-phase timeout cases set Unreachable, which
    // callers use to decide whether to stay quiet.
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            throw THttpError("O endereço do serviço de atualização não foi encontrado (sem internet ou sem DNS).",
                             library, true);
        case CURLE_COULDNT_CONNECT:
            throw THttpError("Não foi possível conectar ao serviço de atualização.", library, true);
        case CURLE_OPERATION_TIMEDOUT:
            if (connected == 0) {
                throw THttpError("O serviço de atualização não respondeu a tempo à conexão.", library, true);
            }
            throw THttpError("O serviço de atualização deixou de responder.", library);
        // Raised when the URL or a redirect uses a protocol outside the lists allowed in Perform.
        case CURLE_UNSUPPORTED_PROTOCOL:
            throw THttpError(
                "O serviço de atualização indicou um endereço que não é HTTPS; por segurança nada foi baixado.",
                library);
        case CURLE_TOO_MANY_REDIRECTS:
            throw THttpError("O serviço de atualização redirecionou o pedido vezes demais.", library);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            throw THttpError(
                "A identidade do serviço de atualização não pôde ser confirmada (certificado HTTPS); por segurança "
                "nada foi baixado.",
                library);
        // libcurl refuses a stated length above CURLOPT_MAXFILESIZE_LARGE before the body arrives.
        case CURLE_FILESIZE_EXCEEDED:
            throw THttpError("A resposta do serviço de atualização passa do tamanho máximo de " +
                                 MegaBytes(transfer.maxBytes) + ".",
                             library);
        case CURLE_WRITE_ERROR:
            // An answer with no stated length that grows too large is stopped by Receive and lands
            // here with tooLarge set.
            if (transfer.tooLarge) {
                throw THttpError("A resposta do serviço de atualização passa do tamanho máximo de " +
                                     MegaBytes(transfer.maxBytes) + ".",
                                 library);
            }
            throw THttpError("Não foi possível gravar o arquivo baixado do serviço de atualização.", library);
        default:
            throw THttpError("A comunicação com o serviço de atualização foi interrompida.", library);
    }
}

long Perform(const std::string& url, const THttpOptions& options, Transfer& transfer) {
    static std::once_flag init;
    // Global libcurl setup runs once per process before the first handle, even when several
    // threads call Perform.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // Plain HTTP is let through only when the options ask for it and the URL is literal loopback;
    // everything else is HTTPS-only.
    const bool plain = options.plainHttpOnLoopback && IsLoopbackPlainHttp(url);
    Handle curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) throw THttpError("Não foi possível iniciar o cliente HTTP.");
    const std::string header = "Accept: " + options.accept;
    Headers headers(curl_slist_append(nullptr, header.c_str()), &curl_slist_free_all);

    // libcurl writes failure text here; it must stay alive until curl_easy_perform returns.
    char detail[CURL_ERROR_SIZE] = "";
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, plain ? "http" : "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    // Redirects are HTTPS-only even for a plain loopback request, so a loopback server cannot
    // redirect to plain HTTP.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(options.timeout.count()));
    // Ends a transfer that averages under 1 byte per second for 30 seconds, whatever the overall
    // timeout is.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Receive);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // Progress reporting is switched on only when a callback pointer is set, so HttpGet leaves it
    // off.
    if (transfer.progress) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode code = curl_easy_perform(h);
    // Fail never returns, so reaching the next line means the exchange completed.
    if (code != CURLE_OK) Fail(h, code, detail, transfer);
    long status = 0;
    // Any status, such as 404 or 500, is returned as is, and the caller judges it.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace

THttpResponse HttpGet(const std::string& url, const THttpOptions& options) {
    THttpResponse response;
    Transfer transfer;
    transfer.maxBytes = options.maxBytes;
    transfer.memory = &response.body;
    // If Perform raises, the partly filled response is dropped with it.
    response.status = Perform(url, options, transfer);
    return response;
}

long HttpDownload(const std::string& url, const THttpOptions& options, const std::filesystem::path& AFile,
                  const TProgress& AProgress) {
    Transfer transfer;
    transfer.maxBytes = options.maxBytes;
    transfer.progress = &AProgress;
    try {
        // trunc replaces any earlier file at AFile.
        std::ofstream out(AFile, std::ios::binary | std::ios::trunc);
        if (!out) throw THttpError("Não foi possível criar o arquivo da atualização " + AFile.string() + ".");
        transfer.file = &out;
        const long status = Perform(url, options, transfer);
        // Closing flushes buffered bytes, so a write error that only shows at the flush still
        // raises here.
        out.close();
        if (!out) throw THttpError("Não foi possível gravar o arquivo da atualização " + AFile.string() + ".");
        return status;
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(AFile, ignored);
        throw;
    }
}

}  // namespace qor::gui

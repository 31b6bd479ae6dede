/*
 * Builds a sample set of five databases by running an external generator program. It then attaches
 * the provider to each one and selects the municipality on the current row of the list it opens.
 * The destructor closes every connection and drops the databases unless QOR_KEEP_TEST_DB is set.
 * RunThrough runs the service list up to and including a named service and returns the report.
 */
#include "support/sample_run.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "services/service_list.h"
#include "support/silent_run_log.h"
#include "support/test_db.h"

namespace qor::test {

SampleRun::SampleRun(const std::string& ASampleProgram, const std::string& ASize, const std::string& ATag)
    : FName(ATag + "-" + std::to_string(::getpid())), FDir(Env("QOR_FB_DATA", "/tmp")) {
    const std::string command =
        ASampleProgram + " --size " + ASize + " --name " + FName + " --dir " + FDir + " > /dev/null";
    // Any non-zero exit throws, so construction fails rather than attaching to files that were
    // never made.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);

    auto attach = [&](db::Connection& c, const char* kind, bool desktop_user) {
        // Files are named <dir>/<name>-<kind>.fdb; only the desktop connection passes false as the
        // second argument.
        const auto params = ServerParams(FDir + "/" + FName + "-" + kind + ".fdb", !desktop_user, c.IsUtf8());
        for (const auto& [key, value] : params.Entries()) c.Params().Set(key, value);
        c.Open();
    };
    attach(FProvider.ConDesktop, "desktop", true);
    attach(FProvider.ConFotos, "fotos", false);
    attach(FProvider.ConWeb, "web", false);
    attach(FProvider.ConFileServer, "fileserver", false);
    attach(FProvider.ConPapyrant, "papyrant", false);
    FProvider.OpenMunicipios();
    FProvider.SetMunicipio(FProvider.qryConMunicipio.FieldByName("id_mun").AsInteger());
}

SampleRun::~SampleRun() {
    FProvider.qryConMunicipio.Close();
    for (db::Connection* c : {&FProvider.ConDesktop, &FProvider.ConFotos, &FProvider.ConWeb,
                              &FProvider.ConFileServer, &FProvider.ConPapyrant}) {
        try {
            // The params are copied before Close so that the drop can still find the database. Any
            // failure is swallowed, so one stuck connection does not stop the others.
            const db::ConnectionParams params = c->Params();
            c->Close();
            if (!std::getenv("QOR_KEEP_TEST_DB")) db::Connection::DropDatabase(params);
        } catch (...) {
            // Left behind when still attached; harmless.
        }
    }
}

TRunReport SampleRun::RunThrough(const std::string& ALastService) {
    std::vector<TServiceFactory> services;
    bool found = false;
    // Each factory is called to learn its name, building a throwaway service per entry. The
    // matching service is kept in the list and the loop stops there.
    for (TServiceFactory make : ServiceList()) {
        services.push_back(make);
        if ((found = make(FProvider)->GetNome() == ALastService)) break;
    }
    if (!found) throw std::invalid_argument("no service " + ALastService + " in the run list");
    SilentRunLog log;
    const auto records = std::filesystem::temp_directory_path() / FName;
    // The driver is built without the reconciliation argument that the whole-run test passes.
    TConversionDriver driver(FProvider, log, services, records);
    if (driver.Start() != TStartResult::Started) throw std::runtime_error("the run did not start");
    TRunReport report = driver.Wait();
    std::filesystem::remove_all(records);
    return report;
}

}  // namespace qor::test

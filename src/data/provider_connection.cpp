#include "data/provider_connection.h"

namespace qor {
namespace {

// Design-time parameters; the wizard (or the run's configuration) sets
// Database, User_Name, Password and Port before each connection opens.
db::ConnectionParams Defaults(const char* user, const char* password, const char* port, bool utf8) {
    db::ConnectionParams p{{"DriverID", "FB"},     {"Server", "127.0.0.1"}, {"Protocol", "TCPIP"},
                           {"User_Name", user},    {"Password", password},  {"Port", port}};
    if (utf8) p.Set("CharacterSet", "UTF8");
    return p;
}

}  // namespace

TProviderConnection::TProviderConnection()
    : ConDesktop("desktop", Defaults("VBLMRTQ8", "wuvo", "3050", true)),
      ConWeb("web", Defaults("sysdba", "plemtu", "3056", true)),
      ConPapyrant("fluxo de documentos", Defaults("sysdba", "plemtu", "3056", true)),
      qryConMunicipio(ConWeb),
      ConFotos("fotos", Defaults("sysdba", "dorvanile", "3050", false)),
      ConFileServer("file server", Defaults("sysdba", "plemtu", "3056", true)) {
    qryConMunicipio.SetSQL(kMunicipiosSQL);
    // Photos, files and flow persons reopen one statement per row; no DDL
    // runs on these connections while the services hold their queries.
    for (db::Connection* connection : {&ConFotos, &ConFileServer, &ConPapyrant}) connection->SetKeepStatements(true);
}

void TProviderConnection::OpenMunicipios() { qryConMunicipio.Open(); }

void TProviderConnection::StartServiceTransaction() { ConWeb.StartTransaction({&ConFileServer, &ConPapyrant}); }

void TProviderConnection::CloseWeb() {
    qryConMunicipio.Close();
    ConWeb.Close();
}

}  // namespace qor

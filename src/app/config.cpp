/*
 * Opens what a run's configuration names. Each connection's settings are copied into its
 * parameters before it is opened. A failed open is rethrown as ConfigError, with the connection
 * failure message and, when the server gave one, its detail. ChooseMunicipio scans the open
 * municipality list for the configured id or name and selects the matching row.
 */
#include "app/config.h"

#include "run/connection_failure.h"
#include "run/explicacao_erro.h"

namespace qor::app {

void OpenConnection(db::Connection& AConnection, const ConnectionConfig& AConfig) {
    auto& params = AConnection.Params();
    params.Set("Database", AConfig.path);
    params.Set("User_Name", AConfig.user);
    params.Set("Password", AConfig.password);
    // An unset port is written as an empty string rather than left at any earlier value.
    params.Set("Port", AConfig.port ? std::to_string(*AConfig.port) : std::string());
    try {
        AConnection.Open();
    } catch (const std::exception& e) {
        const auto detalhe = DetalheDoServidor(e);
        // The server's detail, when there is one, follows the failure message after a blank line.
        throw ConfigError(ConnectionFailureMessage(AConnection.Role(), params, e) + (detalhe ? "\n\n" + *detalhe : ""));
    }
}

void OpenAll(TProviderConnection& AProvider, const RunConfig& AConfig) {
    OpenConnection(AProvider.ConDesktop, AConfig.desktop);
    OpenConnection(AProvider.ConFotos, AConfig.fotos);
    OpenConnection(AProvider.ConWeb, AConfig.web);
    // The municipality list is opened after the web connection and before the file server and
    // fluxo de documentos connections.
    AProvider.OpenMunicipios();
    OpenConnection(AProvider.ConFileServer, AConfig.fileserver);
    OpenConnection(AProvider.ConPapyrant, AConfig.papyrant);
}

void ChooseMunicipio(TProviderConnection& AProvider, const RunConfig& AConfig) {
    // With no municipality configured, nothing is selected and no error is raised.
    if (std::holds_alternative<std::monostate>(AConfig.municipio)) return;
    TQuery& lista = AProvider.qryConMunicipio;
    for (lista.First(); !lista.Eof(); lista.Next()) {
        // An id is compared with id_mun; a name must equal descricao_mun exactly, character for
        // character, for example "Bauru - SP".
        const bool found = std::holds_alternative<std::int64_t>(AConfig.municipio)
                               ? lista.FieldByName("id_mun").AsLargeInt() == std::get<std::int64_t>(AConfig.municipio)
                               : lista.FieldByName("descricao_mun").AsString() == std::get<std::string>(AConfig.municipio);
        if (found) {
            AProvider.SetMunicipio(lista.FieldByName("id_mun").AsInteger());
            return;
        }
    }
    // A name is shown in quotes and an id bare, so the error shows which form was configured.
    const std::string nome = std::holds_alternative<std::int64_t>(AConfig.municipio)
                                 ? std::to_string(std::get<std::int64_t>(AConfig.municipio))
                                 : "\"" + std::get<std::string>(AConfig.municipio) + "\"";
    throw ConfigError("O município " + nome + " não está na lista de municípios do QOR Web");
}

}  // namespace qor::app

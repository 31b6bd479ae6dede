#pragma once
// The one object through which the program reaches its five databases:
// the connections, the municipality list read from the web database and the
// municipality chosen for the run.

#include <array>
#include <cstdint>

#include "data/query.h"
#include "db/connection.h"
#include "db/date_time.h"

namespace qor {

class TProviderConnection {
public:
    TProviderConnection();
    TProviderConnection(const TProviderConnection&) = delete;
    TProviderConnection& operator=(const TProviderConnection&) = delete;

    db::Connection ConDesktop;
    db::Connection ConWeb;
    db::Connection ConPapyrant;
    TQuery qryConMunicipio;
    db::Connection ConFotos;
    db::Connection ConFileServer;

    // The five connections: desktop, photos, web, file server, document flow.
    std::array<db::Connection*, 5> Conexoes() {
        return {&ConDesktop, &ConFotos, &ConWeb, &ConFileServer, &ConPapyrant};
    }
    std::array<const db::Connection*, 5> Conexoes() const {
        return {&ConDesktop, &ConFotos, &ConWeb, &ConFileServer, &ConPapyrant};
    }

    std::int32_t Municipio() const { return FMunicipio; }
    void SetMunicipio(std::int32_t id) { FMunicipio = id; }

    // Opens the municipality list (the web connection must be open).
    void OpenMunicipios();
    // Closes the web connection and with it the municipality list.
    void CloseWeb();

    // The transaction of one service: the web connection's, joined by the
    // file-server and document-flow connections, so that a service's writes
    // on all three are committed together (ConWeb.Commit) or rolled back
    // together (ConWeb.Rollback). TTransacaoServico starts it and sees it end.
    void StartServiceTransaction();

    // The demand "Encaminhamento" that the preparation seeded, which
    // referrals point at; 0 until the preparation has run.
    std::int64_t DemandaEncaminhamento() const { return FDemandaEncaminhamento; }
    void SetDemandaEncaminhamento(std::int64_t AIdDemanda) { FDemandaEncaminhamento = AIdDemanda; }

    // When the run started, by the local clock: the driver fixes it at the
    // run's start (a resumed run keeps its first attempt's; the reconcile
    // command takes it from the run's record). Its day is what every service,
    // the finishing scripts and the reconciliation mean by "today", so that a
    // run crossing midnight, or resumed on another day, keeps one day. Until
    // then, the moment the provider was made.
    db::DateTime InicioDaConversao() const { return FInicioDaConversao; }
    db::DateTime DiaDaConversao() const { return FInicioDaConversao.DatePart(); }
    void SetInicioDaConversao(db::DateTime AInicio) { FInicioDaConversao = AInicio; }

    static constexpr const char* kMunicipiosSQL =
        "select mun.id_mun,\r\n"
        "mun.id_est_mun,\r\n"
        "mun.descricao_mun || ' - ' || est.sigla_est as descricao_mun\r\n"
        "from qor_municipio mun\r\n"
        "inner join qor_estado est on est.id_est = mun.id_est_mun\r\n"
        "order by mun.descricao_mun";

private:
    std::int32_t FMunicipio = 0;
    std::int64_t FDemandaEncaminhamento = 0;
    db::DateTime FInicioDaConversao = db::DateTime::Now();
};

}  // namespace qor

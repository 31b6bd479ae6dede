/*
 * Converts the desktop's units into web units, their contacts and their addresses. Addresses are
 * converted first through TEndereco from a query shaped like an address source. A master-detail
 * link then keeps that query on the current unit. Each unit queues a unit row and up to two
 * contact rows, numbered 1 to N in query order and registered in the conversion map. The address
 * batch runs before the unit and contact batches, and the identity restarts after N.
 */
#include "services/unidade.h"

#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/identidade.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/colunas_alvo.h"
#include "services/count_message.h"
#include "services/endereco.h"
#include "text/string_utils.h"

namespace qor {
namespace {

// Gives each unit the columns TEndereco reads, with typed null or zero casts where the unit table
// has no matching column.
constexpr const char* kEnderecos =
    R"(  select uni.id_unidade, uni.id_municipio as cd_municipio, uni.endereco, uni.complemento, uni.bairro, uni.cep,
         uni.n_identificador,
         cast(null as varchar(1)) as numero, cast(0 as integer) as latitude, cast(0 as integer) as longitude,
         cast(null as varchar(1)) as referencia, cast(null as integer) as id_localizacao,
         cast(null as varchar(1)) as de_logradouro, uni.bairro as desc_bairro,
         cast(null as varchar(1)) as distrito, cast(null as integer) as id_enr
  from unidade uni)";

// Values written to id_tco_uco for a phone and for an e-mail.
constexpr int kContatoTelefone = 1;
constexpr int kContatoEmail = 2;

struct TColunasUnidade {
    static constexpr TColunasAlvo kAlvo{"qor_unidades",
                                        {"id_uni", "nome_uni", "sigla_uni", "ativo_uni", "tipo_uni", "classifica_uni",
                                         "atende_fds_uni", "intervalo_agd_uni", "nro_identificador_uni", "id_enr_uni"}};
    TParam id, nome, sigla, ativo, tipo, classificacao, atende_fds, intervalo_agenda, identificador, endereco;
};

struct TColunasContato {
    static constexpr TColunasAlvo kAlvo{"qor_unidades_contato", {"id_uni_uco", "id_tco_uco", "contato_uco"}};
    TParam unidade, tipo, contato;
};

// Both sides are lowered, so "Centro POP" contains "Pop".
bool ContainsIgnoringCase(const std::string& AText, const std::string& AWord) {
    return TStringUtils::LowerCase(AText).find(TStringUtils::LowerCase(AWord)) != std::string::npos;
}

}  // namespace

TUnidade::TUnidade(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Unidade") {}

// The name is checked before the type, so a "CREAS" whose name contains "pop" gets 2, not 1. The
// type is compared exactly: "creas" or "CREAS " falls through to 0.
int TUnidade::TipoUnidade(const std::string& ATipo, const std::string& ANome) {
    if (ContainsIgnoringCase(ANome, "Pop")) return 2;
    if (ATipo == "CREAS") return 1;
    if (ATipo == "OUTRA" || ATipo.empty()) return 4;
    return 0;  // "CRAS", and any type the list does not know
}

int TUnidade::Classificacao(const std::string& ANome) { return ContainsIgnoringCase(ANome, "Convivência") ? 1 : 0; }

TResultadoConversao TUnidade::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& unidades = desktop->OpenQuery(kConsultaDesktop);
    // With no units, nothing is written and the identity is not restarted.
    if (unidades.IsEmpty()) return {"Unidades: 0 Registro(s) Convertido(s)!", 0};

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto unidade_insert = NovoInsert(*web, "qor_unidades", false);
    auto contato_insert = NovoInsert(*web, "qor_unidades_contato", true);
    auto endereco_insert = NovoInsert(*web, "qor_endereco", false);

    TQuery& enderecos = desktop->OpenQuery(kEnderecos);
    TEndereco(FProvider).Converter(*endereco_insert, enderecos);
    // While the link lives, `enderecos` follows the current unit, so the lookup below reads that
    // unit's address row.
    auto link = CreateMasterDetail(unidades, enderecos, "id_unidade", "");

    const TField id_unidade = unidades.FieldByName("id_unidade"), nome = unidades.FieldByName("nome"),
                 telefone = unidades.FieldByName("telefone"), email = unidades.FieldByName("email_unidade"),
                 tipo = unidades.FieldByName("tipo"), n_identificador = unidades.FieldByName("n_identificador"),
                 flag_ativa = unidades.FieldByName("flag_ativa");
    auto uco = Parametros<TColunasContato>(*contato_insert);
    // Appends one row to the contact batch. Units with neither phone nor e-mail add none.
    auto queue_contato = [&](std::int64_t id_uni, int tipo_contato, const std::string& contato) {
        const std::size_t c = TDataSetUtils::IncArraySize(*contato_insert, 1);
        uco.unidade.SetAsInteger(c, id_uni);
        uco.tipo.SetAsInteger(c, tipo_contato);
        uco.contato.SetAsString(c, contato);
    };
    auto uni = Parametros<TColunasUnidade>(*unidade_insert);

    // Web ids are the row positions 1..N, which is why the identity restarts after RecordCount
    // below.
    std::int64_t position = 1;
    for (unidades.First(); !unidades.Eof(); unidades.Next(), ++position) {
        const std::size_t i = TDataSetUtils::IncArraySize(*unidade_insert, 1);
        const std::string nome_unidade = nome.AsString();
        uni.id.SetAsInteger(i, position);
        uni.nome.SetAsString(i, nome_unidade);
        // The desktop id is kept as the acronym and is also the key registered in the conversion
        // map.
        uni.sigla.SetAsString(i, id_unidade.AsString());
        Mapa().Registrar(entidade::kUnidade, id_unidade.AsString(), position);
        // A blank flag counts as active ("S").
        uni.ativo.SetAsString(i, flag_ativa.AsString().empty() ? "S" : flag_ativa.AsString());
        uni.atende_fds.SetAsString(i, "S");
        uni.intervalo_agenda.SetAsInteger(i, 5);
        // A null identifier leaves the parameter unset for this row.
        if (!n_identificador.IsNull()) uni.identificador.SetAsString(i, n_identificador.AsString());
        // A unit with no address row leaves id_enr_uni unset.
        if (!enderecos.IsEmpty()) uni.endereco.SetAsInteger(i, enderecos.FieldByName("id_enr").AsLargeInt());
        uni.tipo.SetAsInteger(i, TipoUnidade(tipo.AsString(), nome_unidade));
        uni.classificacao.SetAsInteger(i, Classificacao(nome_unidade));

        // Only the number extracted from the phone is stored, and an empty result queues no phone
        // contact.
        if (const std::string digitos = TStringUtils::ExtractNumber(telefone.AsString()); !digitos.empty())
            queue_contato(position, kContatoTelefone, digitos);
        if (const std::string e = email.AsString(); !e.empty()) queue_contato(position, kContatoEmail, e);
        ReportarProgresso(static_cast<std::size_t>(position), unidades.RecordCount());
    }

    // Addresses go first because unit rows refer to them through id_enr_uni.
    TDataSetUtils::ExecutarArrayDML(*endereco_insert, "");
    TDataSetUtils::ExecutarArrayDML({unidade_insert.get(), contato_insert.get()});
    // The link is released only after the batches have run.
    link.reset();
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_unidades", "id_uni",
                                    static_cast<std::int64_t>(unidades.RecordCount()));
    return Convertidos("Unidades", unidade_insert->RowsAffected());
}

std::vector<TWebTarget> TUnidade::WebTargets() const {
    return {Alvo<TColunasUnidade>(), Alvo<TColunasContato>(), TEndereco::Alvo()};
}

}  // namespace qor

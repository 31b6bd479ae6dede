/*
 * Converts desktop entities into web places, each with an optional phone contact row and, when the
 * entity has a street text, an address. The entity query is the master cursor. The address rows,
 * converted first through TEndereco, and the web persons are linked to it by master-detail, so
 * inside the loop each detail cursor stands on the current entity's rows. Each source row becomes
 * place number position, counted from 1 and registered in the map under kLocal. The address batch
 * is written before the place and contact batches, and the place identity then restarts after the
 * number of rows.
 */
#include "services/locais.h"

#include <fmt/format.h>

#include "data/consultas_web.h"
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

// One row per entity and responsible person: an entity without one gives a
// row with id_pessoa NULL, one with two gives two rows and so two places.
constexpr const char* kEntidades = R"(  select ent.id_entidade, ent.nome, ent.fone, ent.flag_exclusivo, epes.id_pessoa
  from entidade ent
  left join entidade_pessoa epes on
  epes.id_entidade = ent.id_entidade and
  epes.flag_responsavel = 'S')";

// Only entities with a street text get an address; the neighbourhood is
// linked by the description of the desktop neighbourhood.
constexpr const char* kEnderecos =
    R"(  select ent.id_entidade, ent.cd_municipio, ent.endereco, ent.complemento, cast(null as varchar(1)) as bairro,
         ent.cep, cast(null as varchar(1)) as numero, cast(0 as integer) as latitude,
         cast(0 as integer) as longitude, cast(null as varchar(1)) as referencia,
         cast(null as integer) as id_localizacao, cast(null as varchar(1)) as de_logradouro,
         bai.descricao as desc_bairro, cast(null as varchar(1)) as distrito, cast(null as integer) as id_enr
  from entidade ent
  left join bairro bai on
  bai.id_bairro = ent.id_bairro
  where ent.endereco is not null)";

// Contact type written in id_tco_lco for the entity's phone.
constexpr int kContatoTelefone = 1;

// The parameter members line up one for one with the column names of kAlvo, in the same order.
struct TColunasLocal {
    static constexpr TColunasAlvo kAlvo{"qor_locais",
                                        {"id_loc", "id_cnv", "nome_loc", "tipo_loc", "natureza_loc", "parceria_loc",
                                         "ativo_loc", "descricao_loc", "id_enr_loc", "id_resp_pes_loc"}};
    TParam id, id_cnv, nome, tipo, natureza, parceria, ativo, descricao, endereco, responsavel;
};

struct TColunasContato {
    static constexpr TColunasAlvo kAlvo{"qor_locais_contato", {"id_loc_lco", "id_tco_lco", "contato_lco"}};
    TParam local, tipo, contato;
};

}  // namespace

TLocais::TLocais(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Locais") {}

TResultadoConversao TLocais::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& entidades = desktop->OpenQuery(kEntidades);
    // With no entity rows, the run stops before the web connection or any batch is created.
    if (entidades.IsEmpty()) return Convertidos("Locais", 0);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto local_insert = NovoInsert(*web, "qor_locais", false);
    auto contato_insert = NovoInsert(*web, "qor_locais_contato", true);
    auto endereco_insert = NovoInsert(*web, "qor_endereco", false);

    TQuery& enderecos = desktop->OpenQuery(kEnderecos);
    // Must run before the loop, which reads each entity's id_enr from these same address rows.
    TEndereco(FProvider).Converter(*endereco_insert, enderecos);

    // Persons are converted later in the run, so during a run this link
    // finds no one; the persons service links the responsible persons then.
    TQuery& pessoas = TConsultasWeb::AbrirPessoas(*web);
    // The address detail is keyed by id_entidade, so an entity without street text finds no
    // address row and its place gets no address id.
    auto link_endereco = CreateMasterDetail(entidades, enderecos, "id_entidade", "");
    auto link_pessoa = CreateMasterDetail(entidades, pessoas, "id_pessoa", TConsultasWeb::kChavePessoa);

    const TField id_entidade = entidades.FieldByName("id_entidade"), nome = entidades.FieldByName("nome"),
                 fone = entidades.FieldByName("fone"), id_enr = enderecos.FieldByName("id_enr"),
                 id_pes = pessoas.FieldByName("id_pes");
    auto loc = Parametros<TColunasLocal>(*local_insert);
    auto lco = Parametros<TColunasContato>(*contato_insert);

    const std::size_t total = entidades.RecordCount();
    std::int64_t position = 1;
    // position grows with every source row, not every entity: an entity with two responsible
    // persons yields places 1 and 2, both carrying the same id_cnv.
    for (entidades.First(); !entidades.Eof(); entidades.Next(), ++position) {
        const std::size_t i = TDataSetUtils::IncArraySize(*local_insert, 1);
        const std::string ajuda = fmt::format("desktop entity {}", id_entidade.AsString());
        local_insert->SetRowHelp(i, ajuda);
        const std::string nome_local = nome.AsString();
        loc.id.SetAsInteger(i, position);
        loc.id_cnv.SetAsInteger(i, id_entidade.AsLargeInt());
        // Registered once per row, so such an entity is registered twice under the same key, with
        // two positions.
        Mapa().Registrar(entidade::kLocal, id_entidade.AsString(), position);
        loc.nome.SetAsString(i, nome_local);
        loc.tipo.SetAsInteger(i, 0);
        loc.natureza.SetAsInteger(i, 1);
        loc.parceria.SetAsInteger(i, 0);
        loc.ativo.SetAsString(i, "S");
        loc.descricao.SetAsString(i, nome_local);
        // Left unset when the detail is empty, which leaves the place's address column unfilled.
        if (!enderecos.IsEmpty()) loc.endereco.SetAsInteger(i, id_enr.AsLargeInt());
        if (!pessoas.IsEmpty()) loc.responsavel.SetAsInteger(i, id_pes.AsLargeInt());

        // A phone text without digits still gives its (empty) contact row.
        if (const std::string telefone = fone.AsString(); !telefone.empty()) {
            // The contact row points at the place by the same position that numbered it.
            const std::size_t c = TDataSetUtils::IncArraySize(*contato_insert, 1);
            lco.local.SetAsInteger(c, position);
            lco.tipo.SetAsInteger(c, kContatoTelefone);
            lco.contato.SetAsString(c, TStringUtils::ExtractNumber(telefone));
            contato_insert->SetRowHelp(c, ajuda);
        }
        ReportarProgresso(static_cast<std::size_t>(position), total);
    }

    // The address rows go first because the place rows carry their id_enr.
    TDataSetUtils::ExecutarArrayDML(*endereco_insert, "");
    TDataSetUtils::ExecutarArrayDML({local_insert.get(), contato_insert.get()});
    link_pessoa.reset();
    link_endereco.reset();
    // total equals the highest position given, so with 5 entity rows (ids 1..5) the identity
    // restarts after 5.
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_locais", "id_loc", static_cast<std::int64_t>(total));
    return Convertidos("Locais", local_insert->RowsAffected());
}

// Lists every web table this service fills: places, their contacts and the addresses.
std::vector<TWebTarget> TLocais::WebTargets() const {
    return {Alvo<TColunasLocal>(), Alvo<TColunasContato>(), TEndereco::Alvo()};
}

}  // namespace qor

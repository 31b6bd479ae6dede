#include "services/locais.h"

#include <fmt/format.h>

#include "data/consultas_web.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/identidade.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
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
constexpr const char* kEnderecos = R"(  select ent.id_entidade, ent.cd_municipio, ent.endereco, ent.complemento, cast(null as varchar(1)) as bairro,
         ent.cep, cast(null as varchar(1)) as numero, cast(0 as integer) as latitude,
         cast(0 as integer) as longitude, cast(null as varchar(1)) as referencia,
         cast(null as integer) as id_localizacao, cast(null as varchar(1)) as de_logradouro,
         bai.descricao as desc_bairro, cast(null as varchar(1)) as distrito, cast(null as integer) as id_enr
  from entidade ent
  left join bairro bai on
  bai.id_bairro = ent.id_bairro
  where ent.endereco is not null)";

constexpr int kContatoTelefone = 1;

}  // namespace

TLocais::TLocais(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Locais") {}

TResultadoConversao TLocais::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& entidades = desktop->OpenQuery(kEntidades);
    if (entidades.IsEmpty()) return Convertidos("Locais", 0);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto local_insert = web->NewBatchQuery("");
    GerarInsert(*local_insert, "qor_locais", false);
    auto contato_insert = web->NewBatchQuery("");
    GerarInsert(*contato_insert, "qor_locais_contato", true);
    auto endereco_insert = web->NewBatchQuery("");
    GerarInsert(*endereco_insert, "qor_endereco", false);

    TQuery& enderecos = desktop->OpenQuery(kEnderecos);
    TEndereco(FProvider).Converter(*endereco_insert, enderecos);

    // Persons are converted later in the run, so during a run this link
    // finds no one; the persons service links the responsible persons then.
    TQuery& pessoas = TConsultasWeb::AbrirPessoas(*web);
    auto link_endereco = CreateMasterDetail(entidades, enderecos, "id_entidade", "");
    auto link_pessoa = CreateMasterDetail(entidades, pessoas, "id_pessoa", TConsultasWeb::kChavePessoa);

    const TField id_entidade = entidades.FieldByName("id_entidade"), nome = entidades.FieldByName("nome"),
                 fone = entidades.FieldByName("fone"), id_enr = enderecos.FieldByName("id_enr"),
                 id_pes = pessoas.FieldByName("id_pes");
    auto param = [&](const char* name) { return local_insert->ParamByName(name); };
    TParam p_id = param("id_loc"), p_cnv = param("id_cnv"), p_nome = param("nome_loc"), p_tipo = param("tipo_loc"),
           p_natureza = param("natureza_loc"), p_parceria = param("parceria_loc"), p_ativo = param("ativo_loc"),
           p_descricao = param("descricao_loc"), p_enr = param("id_enr_loc"), p_resp = param("id_resp_pes_loc");
    TParam c_loc = contato_insert->ParamByName("id_loc_lco"), c_tipo = contato_insert->ParamByName("id_tco_lco"),
           c_contato = contato_insert->ParamByName("contato_lco");

    const std::size_t total = entidades.RecordCount();
    std::int64_t position = 1;
    for (entidades.First(); !entidades.Eof(); entidades.Next(), ++position) {
        const std::size_t i = TDataSetUtils::IncArraySize(*local_insert, 1);
        const std::string ajuda = fmt::format("desktop entity {}", id_entidade.AsString());
        local_insert->SetRowHelp(i, ajuda);
        const std::string nome_local = nome.AsString();
        p_id.SetAsInteger(i, position);
        p_cnv.SetAsInteger(i, id_entidade.AsLargeInt());
        p_nome.SetAsString(i, nome_local);
        p_tipo.SetAsInteger(i, 0);
        p_natureza.SetAsInteger(i, 1);
        p_parceria.SetAsInteger(i, 0);
        p_ativo.SetAsString(i, "S");
        p_descricao.SetAsString(i, nome_local);
        if (!enderecos.IsEmpty()) p_enr.SetAsInteger(i, id_enr.AsLargeInt());
        if (!pessoas.IsEmpty()) p_resp.SetAsInteger(i, id_pes.AsLargeInt());

        // A phone text without digits still gives its (empty) contact row.
        if (const std::string telefone = fone.AsString(); !telefone.empty()) {
            const std::size_t c = TDataSetUtils::IncArraySize(*contato_insert, 1);
            c_loc.SetAsInteger(c, position);
            c_tipo.SetAsInteger(c, kContatoTelefone);
            c_contato.SetAsString(c, TStringUtils::ExtractNumber(telefone));
            contato_insert->SetRowHelp(c, ajuda);
        }
        ReportarProgresso(static_cast<std::size_t>(position), total);
    }

    TDataSetUtils::ExecutarArrayDML(*endereco_insert, "");
    TDataSetUtils::ExecutarArrayDML({local_insert.get(), contato_insert.get()});
    link_pessoa.reset();
    link_endereco.reset();
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_locais", "id_loc", static_cast<std::int64_t>(total));
    return Convertidos("Locais", local_insert->RowsAffected());
}

std::vector<TWebTarget> TLocais::WebTargets() const {
    return {{"qor_locais",
             {"id_loc", "id_cnv", "nome_loc", "tipo_loc", "natureza_loc", "parceria_loc", "ativo_loc",
              "descricao_loc", "id_enr_loc", "id_resp_pes_loc"}},
            {"qor_locais_contato", {"id_loc_lco", "id_tco_lco", "contato_lco"}},
            {"qor_endereco", TEndereco::Colunas()}};
}

}  // namespace qor

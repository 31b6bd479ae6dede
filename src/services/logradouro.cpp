/*
 * Converts desktop street types and streets into the web tables. Types are numbered by their
 * position in the source. Each number is written back into the type query's id_tlo column, so a
 * master-detail link on the type description lets every street pick up its type's web id. Type
 * rows are written before street rows. The database numbers the streets itself, so once they are
 * written they are read back and registered in the map under a key of type description and street
 * description. Only the type identity is restarted afterwards.
 */
#include "services/logradouro.h"

#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/identidade.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/colunas_alvo.h"
#include "services/count_message.h"

namespace qor {
namespace {

// distinct runs over type id, street name and type description, so the same name under two type
// ids with one description yields two street rows.
constexpr const char* kLogradouros = R"(select distinct logr.id_tipo_logradouro,
logr.de_logradouro,
tpl.de_tipo_logradouro
from logradouro logr
inner join tipo_logradouro tpl on
tpl.id_tipo_logradouro = logr.id_tipo_logradouro)";

// id_tlo starts null in every row and is filled by the numbering loop below.
constexpr const char* kTiposLogradouro =
    "select distinct cast(null as integer) as id_tlo, tl.de_tipo_logradouro from tipo_logradouro tl";

// The key joins type and street description with '/', and coalesce turns a null description into
// an empty one: type "Rua" with no description gives "Rua/".
constexpr const char* kGravados =
    "select lgr.id_log, tlo.descricao_tlo || '/' || coalesce(lgr.descricao_log, '') as origem from qor_logradouro lgr "
    "join "
    "qor_tipologradouro tlo on tlo.id_tlo = lgr.id_tlo_log";

struct TColunasTipo {
    static constexpr TColunasAlvo kAlvo{"qor_tipologradouro", {"id_tlo", "descricao_tlo"}};
    TParam id, descricao;
};

struct TColunasLogradouro {
    static constexpr TColunasAlvo kAlvo{"qor_logradouro", {"id_tlo_log", "descricao_log"}};
    TParam tipo, descricao;
};

}  // namespace

TLogradouro::TLogradouro(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Logradouro") {}

TResultadoConversao TLogradouro::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& streets = desktop->OpenQuery(kLogradouros);
    // Returns the zero-count message before any web batch is created.
    if (streets.IsEmpty()) return {"Logradouros: 0 - Registro(s) Convertido(s)!", 0};

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto street_insert = NovoInsert(*web, "qor_logradouro", true);

    TQuery& types = desktop->OpenQuery(kTiposLogradouro);
    auto type_insert = NovoInsert(*web, "qor_tipologradouro", false);
    auto tlo = Parametros<TColunasTipo>(*type_insert);

    // Types are numbered by their position; the number is kept in the row
    // so that each street finds its type's web id.
    for (std::int64_t position = 1; !types.Eof(); types.Next(), ++position) {
        const std::size_t i = TDataSetUtils::IncArraySize(*type_insert, 1);
        types.FieldByName("id_tlo").SetAsInteger(position);
        tlo.id.SetAsInteger(i, position);
        tlo.descricao.SetAsString(i, types.FieldByName("de_tipo_logradouro").AsString());
    }
    // Kept for the identity restart, which follows the numbering 1..type_count.
    const std::size_t type_count = types.RecordCount();

    // Streets follow the type rows through their shared type description.
    auto link = CreateMasterDetail(streets, types, "de_tipo_logradouro", "");
    const TField street_name = streets.FieldByName("de_logradouro"), type_id = types.FieldByName("id_tlo");
    auto lgr = Parametros<TColunasLogradouro>(*street_insert);
    std::size_t done = 0;
    for (streets.First(); !streets.Eof(); streets.Next()) {
        // Progress counts every street, including one skipped because no type row matches.
        ReportarProgresso(++done, streets.RecordCount());
        if (types.IsEmpty()) continue;
        const std::size_t i = TDataSetUtils::IncArraySize(*street_insert, 1);
        // Reads the position written into the type row above, not a database id.
        lgr.tipo.SetAsInteger(i, type_id.AsLargeInt());
        lgr.descricao.SetAsString(i, street_name.AsString());
    }

    // Types are written first because each street row carries its type's id.
    TDataSetUtils::ExecutarArrayDML(*type_insert, "");
    TDataSetUtils::ExecutarArrayDML(*street_insert, "");
    // The database numbered the streets: each is recorded by its type and description.
    for (TQuery& written = web->OpenQuery(kGravados); !written.Eof(); written.Next())
        Mapa().Registrar(entidade::kLogradouro, written.FieldByName("origem").AsString(),
                         written.FieldByName("id_log").AsLargeInt());
    link.reset();
    // Only the type table is restarted, since its ids were assigned here; street ids come from the
    // database.
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_tipologradouro", "id_tlo",
                                    static_cast<std::int64_t>(type_count));
    return Convertidos("Logradouros", street_insert->RowsAffected());
}

std::vector<TWebTarget> TLogradouro::WebTargets() const { return {Alvo<TColunasTipo>(), Alvo<TColunasLogradouro>()}; }

}  // namespace qor

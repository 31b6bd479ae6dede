/*
 * Converts desktop dwellings into qor_domicilio with one batched insert. For each dwelling,
 * master-detail links move a desktop member-count query and a web person-address query to the same
 * family. Dwellings of families without members are skipped. Every other dwelling gets a row with
 * its family id, a fixed active flag and type, a housing kind from TipoMoradia and, when one is
 * found, an address id. After the batch runs, the written dwellings are read back and each
 * database-assigned id is registered in the shared map under its family id.
 */
#include "services/domicilio.h"

#include <fmt/format.h>

#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/colunas_alvo.h"
#include "services/count_message.h"

namespace qor {
namespace {

// The left join keeps every dwelling, including those whose family row is missing; the loop drops
// those through the member count.
constexpr const char* kDomicilios = R"(  select dom.id_familia, dom.id_situacao, dom.dt_cadastro
  from domicilio dom
  left join familia fam on fam.id_familia = dom.id_familia)";

// The subquery's column is unnamed; the server calls it count.
constexpr const char* kMembros = R"(  select fam.id_familia,
         (select count(pes.id_pessoa)
          from pessoa pes
          where pes.id_familia = fam.id_familia)
  from familia fam)";

// Each web person address, with its person's desktop family id as id_familia, the key the link
// matches against dwellings. An address whose person is missing gets a NULL family.
constexpr const char* kEnderecos = R"(  select pen.id_pes_pen, pen.id_enr_pen as id_enr, pes.id_pes, pes.dskp_id_familia as id_familia
  from qor_pessoa_endereco pen left join qor_pessoa pes on
  pes.id_pes = pen.id_pes_pen)";

// Only rows carrying a family id are read back, and each is keyed by that id as text.
constexpr const char* kGravados =
    "select dom.id_dom, dom.inscriimobiliaria_dom from qor_domicilio dom where dom.inscriimobiliaria_dom is not null";

// tipo_moradia_dom by desktop id_situacao 0 to 7.
constexpr int kTiposMoradia[] = {0, 3, 1, 1, 0, 0, 2, 0};

struct TColunasDomicilio {
    static constexpr TColunasAlvo kAlvo{
        "qor_domicilio",
        {"inscriimobiliaria_dom", "datacadastro_dom", "ativo_dom", "tipo_dom", "tipo_moradia_dom", "id_enr_dom"}};
    TParam familia, cadastro, ativo, tipo, moradia, endereco;
};

}  // namespace

TDomicilio::TDomicilio(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Domicilio") {}

// NULL becomes situation 0 and gives 0. Situation 1 gives 3 and situation 6 gives 2, while 8 or a
// negative value gives nothing, so no kind is written for that dwelling.
std::optional<int> TDomicilio::TipoMoradia(std::optional<int> ASituacao) {
    const int situacao = ASituacao.value_or(0);
    if (situacao < 0 || situacao >= static_cast<int>(std::size(kTiposMoradia))) return std::nullopt;
    return kTiposMoradia[situacao];
}

TResultadoConversao TDomicilio::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& domicilios = desktop->OpenQuery(kDomicilios);
    if (domicilios.IsEmpty()) return Convertidos("Domicilios", 0);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto insert = NovoInsert(*web, "qor_domicilio", true);

    TQuery& enderecos = web->OpenQuery(kEnderecos);
    TQuery& membros = desktop->OpenQuery(kMembros);
    auto link_enderecos = CreateMasterDetail(domicilios, enderecos, "id_familia", "");
    auto link_membros = CreateMasterDetail(domicilios, membros, "id_familia", "");

    auto dom = Parametros<TColunasDomicilio>(*insert);
    const TField id_familia = domicilios.FieldByName("id_familia"), situacao = domicilios.FieldByName("id_situacao"),
                 dt_cadastro = domicilios.FieldByName("dt_cadastro");
    const TField membros_count = membros.FieldByName("count"), id_enr = enderecos.FieldByName("id_enr");

    const std::size_t total = domicilios.RecordCount();
    std::size_t feitos = 0;
    for (domicilios.First(); !domicilios.Eof(); domicilios.Next()) {
        // Counted before the skip below, so progress reaches total even when dwellings are
        // skipped.
        ReportarProgresso(++feitos, total);
        // A family missing from familia, or without persons, has no dwelling.
        if (membros.IsEmpty() || membros_count.AsLargeInt() <= 0) continue;

        const std::size_t i = TDataSetUtils::IncArraySize(*insert, 1);
        insert->SetRowHelp(i, fmt::format("desktop dwelling of family {}", id_familia.AsLargeInt()));
        // The desktop family id as text; kGravados reads this value back to register the dwelling.
        dom.familia.SetAsString(i, id_familia.AsString());
        // DatePart drops the time of day from the registration date.
        dom.cadastro.SetAsDate(i, dt_cadastro.AsDateTime().DatePart());
        dom.ativo.SetAsString(i, "S");
        dom.tipo.SetAsInteger(i, 0);
        const std::optional<int> moradia =
            TipoMoradia(situacao.IsNull() ? std::nullopt : std::optional<int>(situacao.AsInteger()));
        if (moradia) dom.moradia.SetAsInteger(i, *moradia);
        if (!enderecos.IsEmpty() && !id_enr.IsNull()) dom.endereco.SetAsInteger(i, id_enr.AsLargeInt());
    }

    TDataSetUtils::ExecutarArrayDML(*insert, "Domicilios (qor_domicilio):");
    // The database numbered them; each still carries its family.
    for (TQuery& gravados = web->OpenQuery(kGravados); !gravados.Eof(); gravados.Next())
        Mapa().Registrar(entidade::kDomicilio, gravados.FieldByName("inscriimobiliaria_dom").AsString(),
                         gravados.FieldByName("id_dom").AsLargeInt());
    // Counts the rows the batch reports written, so skipped dwellings are not included.
    return Convertidos("Domicilios", insert->RowsAffected());
}

std::vector<TWebTarget> TDomicilio::WebTargets() const { return {Alvo<TColunasDomicilio>()}; }

}  // namespace qor

/*
 * Converts the desktop registry offices into qor_cartorios with one batched insert, then reads the
 * web table back and registers each office's database-assigned id in the shared map under its
 * name. Converter binds one parameter handle per column through Parametros and fills one batch row
 * per named office. Only after ExecutarArrayDML has run does it query the ids, since they exist
 * only once the rows are written. WebTargets reports the same column list the batch was bound
 * from.
 */
#include "services/cartorio.h"

#include <fmt/format.h>

#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/insert_builder.h"
#include "services/colunas_alvo.h"
#include "services/count_message.h"

namespace qor {
namespace {

// The holder, or the substitute where there is none; persons' unlinked
// office names come without municipality or holder.
constexpr const char* kCartorios =
    R"(select distinct cartorio, cd_municipio, titular from (select car.cartorio, car.cd_municipio, coalesce(car.titular, car.substituto) as titular from cartorio car union all select pes.nome_cartorio, cast(null as integer) as cd_municipio, cast(null as varchar(1)) as titular from pessoa pes where pes.id_cartorio is null) as cartorios)";

// Members must stay in the order of kAlvo's columns: Parametros binds them by position, so
// swapping one side alone writes a value into the wrong column.
struct TColunasCartorio {
    static constexpr TColunasAlvo kAlvo{"qor_cartorios", {"id_mun_car", "cartorio_car", "titular_car"}};
    TParam municipio, nome, titular;
};

}  // namespace

TCartorio::TCartorio(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Cartorio") {}

TResultadoConversao TCartorio::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& cartorios = desktop->OpenQuery(kCartorios);
    if (cartorios.IsEmpty()) return Convertidos("Cartórios", 0);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto insert = NovoInsert(*web, "qor_cartorios", true);

    const TField cartorio = cartorios.FieldByName("cartorio"), cd_municipio = cartorios.FieldByName("cd_municipio"),
                 titular = cartorios.FieldByName("titular");
    auto car = Parametros<TColunasCartorio>(*insert);

    const std::size_t total = cartorios.RecordCount();
    std::size_t lidos = 0;
    for (cartorios.First(); !cartorios.Eof(); cartorios.Next()) {
        ReportarProgresso(++lidos, total);
        const std::string nome = cartorio.AsString();
        // An office without a name writes no row but is still counted above, so the progress still
        // reaches total.
        if (nome.empty()) continue;
        const std::size_t i = TDataSetUtils::IncArraySize(*insert, 1);
        insert->SetRowHelp(i, fmt::format("desktop registry office \"{}\"", nome));
        // Office names taken from persons come with a NULL municipality and take the provider's
        // own.
        car.municipio.SetAsInteger(i, cd_municipio.IsNull() ? FProvider.Municipio() : cd_municipio.AsLargeInt());
        car.nome.SetAsString(i, nome);
        car.titular.SetAsString(i, titular.AsString());
    }

    TDataSetUtils::ExecutarArrayDML(*insert, "");
    // The database numbered the offices: each is recorded by its name.
    for (TQuery& written = web->OpenQuery("select car.id_car, car.cartorio_car from qor_cartorios car"); !written.Eof();
         written.Next())
        Mapa().Registrar(entidade::kCartorio, written.FieldByName("cartorio_car").AsString(),
                         written.FieldByName("id_car").AsLargeInt());
    // Counts the rows the batch reports written, so nameless offices skipped above are not
    // included.
    return Convertidos("Cartórios", insert->RowsAffected());
}

std::vector<TWebTarget> TCartorio::WebTargets() const { return {Alvo<TColunasCartorio>()}; }

}  // namespace qor

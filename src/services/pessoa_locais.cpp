/*
 * Fills in the responsible person of each web place from the desktop entity-person links, pairing
 * them by position. It reads the web places that carry a desktop entity id and the desktop
 * responsible links, grouping persons per entity. Then it walks the places in entity and id order,
 * giving the k-th place of an entity that entity's k-th person, looked up through the
 * converted-persons map. Matches are queued in one batch update, run at the end.
 */
#include "services/pessoa_locais.h"

#include <vector>

#include "data/dataset_factory.h"
#include "data/dataset_utils.h"

namespace qor {
namespace {

constexpr const char* kResponsaveis = R"(select epes.id_entidade, epes.id_pessoa
  from entidade_pessoa epes
  where epes.flag_responsavel = 'S'
  order by epes.id_entidade, epes.id_pessoa)";

constexpr const char* kLocais = R"(select loc.id_loc, loc.id_cnv
  from qor_locais loc
  where loc.id_cnv is not null
  order by loc.id_cnv, loc.id_loc)";

constexpr const char* kAtualizaResponsavel =
    "update qor_locais set id_resp_pes_loc = :id_resp_pes_loc where id_loc = :id_loc";

}  // namespace

std::size_t TResponsavelLocais::Vincular(TProviderConnection& AProvider, const TPessoasConvertidas& APessoas) {
    auto web = TDataSetFactory::GetInstance(&AProvider.ConWeb);
    TQuery& locais = web->OpenQuery(kLocais);
    // With no places there is nothing to link, and the desktop is never queried.
    if (locais.IsEmpty()) return 0;

    // Entity -> its responsible persons, in desktop id order.
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> responsaveis;
    auto desktop = TDataSetFactory::GetInstance(&AProvider.ConDesktop);
    TQuery& epes = desktop->OpenQuery(kResponsaveis);
    const TField entidade = epes.FieldByName("id_entidade"), pessoa = epes.FieldByName("id_pessoa");
    for (; !epes.Eof(); epes.Next()) responsaveis[entidade.AsLargeInt()].push_back(pessoa.AsLargeInt());

    auto update = web->NewBatchQuery(kAtualizaResponsavel);
    TParam p_responsavel = update->ParamByName("id_resp_pes_loc"), p_local = update->ParamByName("id_loc");
    const TField id_loc = locais.FieldByName("id_loc"), id_cnv = locais.FieldByName("id_cnv");
    std::size_t sem_responsavel = 0;
    std::int64_t entidade_anterior = 0;
    std::size_t ordem = 0;  // of the place among its entity's places
    for (bool primeiro = true; !locais.Eof(); locais.Next(), primeiro = false) {
        const std::int64_t entidade_local = id_cnv.AsLargeInt();
        // Rank of the place within its entity. Example: entity 7 with places 3, 5, 9 and persons
        // [20, 31]. Place 3 gets 20, place 5 gets 31, and place 9, rank 2 past the list, is
        // skipped without being counted.
        ordem = !primeiro && entidade_local == entidade_anterior ? ordem + 1 : 0;
        entidade_anterior = entidade_local;

        const auto pessoas = responsaveis.find(entidade_local);
        if (pessoas == responsaveis.end() || ordem >= pessoas->second.size()) continue;  // no responsible person
        const auto convertida = APessoas.find(pessoas->second[ordem]);
        // Only a person who exists on the desktop but was not converted counts toward the returned
        // number.
        if (convertida == APessoas.end()) {
            ++sem_responsavel;
            continue;
        }
        const std::size_t i = TDataSetUtils::IncArraySize(*update, 1);
        p_responsavel.SetAsInteger(i, convertida->second);
        p_local.SetAsInteger(i, id_loc.AsLargeInt());
    }
    // Runs the queued updates once, after every place has been visited.
    TDataSetUtils::ExecutarArrayDML(*update, "Pessoas: responsável dos locais (qor_locais)");
    return sem_responsavel;
}

}  // namespace qor

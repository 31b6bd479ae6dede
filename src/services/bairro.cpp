/*
 * Maps the distinct desktop neighbourhood descriptions onto qor_bairro.descricao_bai for the
 * shared vocabulary service, which this class only configures.
 */
#include "services/bairro.h"

namespace qor {
namespace {

// distinct keeps one source row per description, however many desktop neighbourhoods share it.
const TVocabularyMapping kBairros{
    .source_sql = "select distinct bai.descricao from bairro bai",
    .source_column = "descricao",
    .table = "qor_bairro",
    .column = "descricao_bai",
    .plural = "Bairros",
    .empty_message = "Bairros: 0 - Registro(s) Convertido(s)!",
    .mapped_key = "id_bai",
    .entity = entidade::kBairro,
};

}  // namespace

TBairro::TBairro(TProviderConnection& AProvider) : TVocabularyService(AProvider, "Services.Bairro", kBairros) {}

}  // namespace qor

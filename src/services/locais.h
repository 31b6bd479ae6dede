#pragma once
#include "core/service.h"

namespace qor {

// Places: one per desktop entity and responsible person, numbered 1..n in
// source order, with their phone contact and address. The desktop entity id
// travels in qor_locais.id_cnv for the contracts.
class TLocais final : public TServiceBase {
public:
    explicit TLocais(TProviderConnection& AProvider);

    std::string Converter() override;
    std::vector<TWebTarget> WebTargets() const override;

    // The source rows: one per (entity, responsible person), id_pessoa NULL
    // for an entity without one. A place's id_loc is the position of its row
    // in this statement's result, so a later step that re-reads it in the
    // same run finds the responsible person of each place.
    static constexpr const char* kEntidades = R"(  select ent.id_entidade, ent.nome, ent.fone, ent.flag_exclusivo, epes.id_pessoa
  from entidade ent
  left join entidade_pessoa epes on
  epes.id_entidade = ent.id_entidade and
  epes.flag_responsavel = 'S')";
};

}  // namespace qor

#pragma once
// What the group and the individual attendances share: the web attendance
// row's common columns, the kind of owner their folders are registered
// under, and the professional that stands in for one not found.

#include <cstdint>
#include <memory>
#include <string>

#include "data/dataset_factory.h"
#include "data/insert_builder.h"

namespace qor::atendimento {

// Owner kind of an attendance's folder on the file server.
inline constexpr const char* kTabelaPastas = "QOR_ATENDIMENTOS";
// The conversion professional, written by the professionals service.
inline constexpr std::int64_t kProfissionalConversao = 1;

// The qor_atendimentos columns both services fill the same way, with the
// parameter handles looked up once.
class TColunasAtendimento {
public:
    explicit TColunasAtendimento(TQuery& ABatch)
        : id(ABatch.ParamByName("id_ate")),
          id_cnv(ABatch.ParamByName("id_cnv")),
          unidade(ABatch.ParamByName("id_uni_ate")),
          acao(ABatch.ParamByName("id_aac_ate")),
          data(ABatch.ParamByName("data_ate")),
          local(ABatch.ParamByName("tipolocalatendi_ate")),
          registro(ABatch.ParamByName("registro_ate")),
          nome(ABatch.ParamByName("nome_ate")),
          tema(ABatch.ParamByName("tema_ate")),
          excluido(ABatch.ParamByName("excluido_ate")),
          forma(ABatch.ParamByName("forma_ate")),
          metodo(ABatch.ParamByName("metodo_ate")),
          sigiloso(ABatch.ParamByName("sigiloso_ate")),
          pasta(ABatch.ParamByName("id_arq_ate")) {}

    // The columns common to both kinds of attendance on batch row ALinha.
    void Comuns(std::size_t ALinha, std::int64_t AId, std::int64_t AIdCnv, std::int64_t AUnidade, db::DateTime AData,
                const std::string& AMotivo, const char* AMetodo, const Value& AFlagBloqueado) {
        id.SetAsInteger(ALinha, AId);
        id_cnv.SetAsInteger(ALinha, AIdCnv);
        unidade.SetAsInteger(ALinha, AUnidade);
        data.SetAsDateTime(ALinha, AData);
        nome.SetAsString(ALinha, AMotivo);
        tema.SetAsString(ALinha, AMotivo);
        excluido.SetAsString(ALinha, "N");
        forma.SetAsString(ALinha, "P");
        metodo.SetAsString(ALinha, AMetodo);
        sigiloso.SetAsString(ALinha, AFlagBloqueado.IsNull() ? std::string("N") : AFlagBloqueado.AsString());
    }

    TParam id, id_cnv, unidade, acao, data, local, registro, nome, tema, excluido, forma, metodo, sigiloso, pasta;
};

}  // namespace qor::atendimento

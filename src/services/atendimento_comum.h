#pragma once
// What the group and the individual attendances share: the web attendance
// row's common columns, the columns of an attendance's professionals, persons
// and note (the monthly follow-ups write them too), the kind of owner their
// folders are registered under, and the professional that stands in for one
// not found.

#include <cstdint>
#include <memory>
#include <string>

#include "data/query.h"
#include "services/colunas_alvo.h"

namespace qor::atendimento {

// Owner kind of an attendance's folder on the file server.
inline constexpr const char* kTabelaPastas = "QOR_ATENDIMENTOS";
// The conversion professional, written by the professionals service.
inline constexpr std::int64_t kProfissionalConversao = 1;

// The qor_atendimentos columns both services fill the same way.
struct TColunasAtendimento {
    static constexpr TColunasAlvo kAlvo{
        "qor_atendimentos",
        {"id_ate", "id_cnv", "id_uni_ate", "id_aac_ate", "data_ate", "tipolocalatendi_ate", "registro_ate", "nome_ate",
         "tema_ate", "excluido_ate", "forma_ate", "metodo_ate", "sigiloso_ate", "id_arq_ate"}};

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

struct TColunasProfissionais {
    static constexpr TColunasAlvo kAlvo{"qor_atendimentos_profis", {"id_ate_apf", "id_prf_apf", "tipo_apf"}};
    TParam atendimento, profissional, tipo;
};

struct TColunasPessoas {
    static constexpr TColunasAlvo kAlvo{"qor_atendimentos_pessoas", {"id_ate_ape", "id_pes_ape", "dta_ini_ape"}};
    TParam atendimento, pessoa, inicio;
};

// The note of an attendance on its family's case record.
struct TColunasAnotacao {
    static constexpr TColunasAlvo kAlvo{"qor_anotacao", {"id_pro_ano", "tipo_ano", "data_ano", "id_ate_ano"}};
    TParam prontuario, tipo, data, atendimento;
};

}  // namespace qor::atendimento

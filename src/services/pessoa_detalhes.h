#pragma once
// The writers of a person's detail rows. Each is bound once to its batch
// statement and to the persons row set (parameters and fields looked up at
// construction) and then queues, for the row set's current row, the rows of
// its table given the person's web id. None of them executes a batch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "data/query.h"
#include "text/codigo_fonetico_core.h"

namespace qor {

// Desktop codes and texts turned into the web's codes; nullopt leaves the
// column unset.
struct TCodigosPessoa {
    static std::optional<int> EstadoCivil(std::int32_t AIdEstadoCivil);
    static std::optional<int> Cutis(std::int32_t AIdRacaCor);
    static int OrientacaoSexual(std::int32_t AIdOrientacao);
    // Position of flag_tipo in the list of certificate kinds; a kind the list
    // does not hold has no type.
    static std::optional<int> TipoCertidao(const std::string& AFlagTipo);
};

// qor_pessoa_fisica: physical and civil data, one row per person.
class TEscritorFisica {
public:
    // AMunicipios: the web municipality ids (birthplaces are kept only when known).
    TEscritorFisica(TQuery& ABatch, TQuery& APessoas, const std::unordered_set<std::int64_t>& AMunicipios);
    void Escrever(std::int64_t AIdPes);
    // The conversion person's row: its id and the day of the run, nothing else.
    void EscreverPessoaConversao(std::int64_t AIdPes, db::DateTime AHoje);

private:
    TQuery& FBatch;
    const std::unordered_set<std::int64_t>& FMunicipios;
    TParam p_id, p_rg, p_orgexprg, p_sexo, p_dta_emissaorg, p_estadocivil, p_dtnasc, p_inscreleitor, p_zonaeleitor,
        p_secaoeleitor, p_nrocarteira, p_seriecarteira, p_ufcarteira, p_cutis, p_nome_social, p_orientacao, p_genero,
        p_nomemae, p_nomepai, p_nis, p_refugiado, p_nacionalidade, p_naturalidade, p_cns, p_falecido,
        p_dta_falecimento;
    TField f_nome, f_rg, f_rg_orgao, f_sexo, f_rg_emissao, f_estado_civil, f_nascimento, f_titulo, f_zona, f_secao,
        f_carteira, f_serie, f_carteira_uf, f_raca_cor, f_nome_social, f_orientacao, f_mae, f_pai, f_nis,
        f_nacionalidade, f_municipio_nascimento, f_cns, f_data_obito, f_flag_tipo;
};

// qor_pessoa_fonetico: one row per phonetic code of the name, in list order.
class TEscritorFonetico {
public:
    explicit TEscritorFonetico(TQuery& ABatch);
    // ATextoFonetico: the phonetic text of the person's name.
    void Escrever(std::int64_t AIdPes, std::string_view ATextoFonetico);

private:
    TQuery& FBatch;
    text::TCodigoFoneticoCore FCodigos;
    TParam p_id, p_codigo;
};

// qor_pessoa_renda: one row per income above zero, in a fixed order.
class TEscritorRenda {
public:
    TEscritorRenda(TQuery& ABatch, TQuery& APessoas);
    void Escrever(std::int64_t AIdPes);

private:
    struct Renda {
        TField valor;
        int tipo;
    };
    TQuery& FBatch;
    std::vector<Renda> FRendas;
    TParam p_id, p_valor, p_tipo;
};

// qor_pessoa_contato: mobile, phone (their digits) and e-mail.
class TEscritorContato {
public:
    TEscritorContato(TQuery& ABatch, TQuery& APessoas);
    void Escrever(std::int64_t AIdPes);

private:
    void Contato(std::int64_t AIdPes, int ATipo, std::string AContato);
    TQuery& FBatch;
    TField f_celular, f_telefone, f_email;
    TParam p_id, p_tipo, p_contato;
};

// qor_pessoa_endereco: the link to the address the address writer made,
// when the person's linked address rows are not empty.
class TEscritorEnderecoPessoa {
public:
    TEscritorEnderecoPessoa(TQuery& ABatch, TQuery& APessoas, TQuery& AEnderecos);
    void Escrever(std::int64_t AIdPes);

private:
    TQuery& FBatch;
    TQuery& FEnderecos;
    TField f_atualizacao, f_id_enr;
    TParam p_tipo, p_id, p_enr, p_inicio;
};

// qor_pessoa_certidao: old-model, single-registration and death certificates.
// A person whose office is not among the web offices keeps the certificates,
// without an office.
class TEscritorCertidao {
public:
    TEscritorCertidao(TQuery& ABatch, TQuery& APessoas, TQuery& ACartorios);
    void Escrever(std::int64_t AIdPes);

private:
    std::size_t Certidao(std::int64_t AIdPes, std::optional<int> ATipo, int AModelo, const TField& AEmissao);
    TQuery& FBatch;
    TQuery& FCartorios;
    TField f_folha, f_livro, f_termo, f_emissao, f_ncertidao, f_flag_tipo, f_certidao_obito, f_data_obito, f_id_car;
    TParam p_id, p_car, p_tipo, p_modelo, p_folha, p_livro, p_termo, p_emissao, p_matricula;
};

// qor_pessoa_conta: the bank account, when a bank is named.
class TEscritorConta {
public:
    TEscritorConta(TQuery& ABatch, TQuery& APessoas);
    void Escrever(std::int64_t AIdPes);

private:
    TQuery& FBatch;
    TField f_banco, f_agencia, f_conta;
    TParam p_id, p_banco, p_agencia, p_conta, p_tipo, p_observacao;
};

}  // namespace qor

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
#include "services/colunas_alvo.h"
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

struct TColunasPessoaFisica {
    static constexpr TColunasAlvo kAlvo{"qor_pessoa_fisica", {"id_pes_pfi",          "rg_pfi",
                                                              "orgexprg_pfi",        "sexo_pfi",
                                                              "dta_emissaorg_pfi",   "estadocivil_pfi",
                                                              "dtnasc_pfi",          "inscreleitor_pfi",
                                                              "zonaeleitor_pfi",     "secaoeleitor_pfi",
                                                              "nrocarteiratrab_pfi", "seriecarteiratrab_pfi",
                                                              "ufcarteiratrab_pfi",  "cutis_pfi",
                                                              "nome_social_pfi",     "orientacao_sexual_pfi",
                                                              "genero_pfi",          "nomemae_pfi",
                                                              "nomepai_pfi",         "nis_pfi",
                                                              "refugiado_pfi",       "nacionalidade_pfi",
                                                              "naturalidade_pfi",    "cartao_cns_pfi",
                                                              "falecido_pfi",        "dta_falecimento_pfi"}};
    TParam id, rg, orgexprg, sexo, dta_emissaorg, estadocivil, dtnasc, inscreleitor, zonaeleitor, secaoeleitor,
        nrocarteira, seriecarteira, ufcarteira, cutis, nome_social, orientacao, genero, nomemae, nomepai, nis,
        refugiado, nacionalidade, naturalidade, cns, falecido, dta_falecimento;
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
    TColunasPessoaFisica p;
    TField f_nome, f_rg, f_rg_orgao, f_sexo, f_rg_emissao, f_estado_civil, f_nascimento, f_titulo, f_zona, f_secao,
        f_carteira, f_serie, f_carteira_uf, f_raca_cor, f_nome_social, f_orientacao, f_mae, f_pai, f_nis,
        f_nacionalidade, f_municipio_nascimento, f_cns, f_data_obito, f_flag_tipo;
};

struct TColunasPessoaFonetico {
    static constexpr TColunasAlvo kAlvo{"qor_pessoa_fonetico", {"id_pes_fon", "codigo_fon"}};
    TParam id, codigo;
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
    TColunasPessoaFonetico p;
};

struct TColunasPessoaRenda {
    static constexpr TColunasAlvo kAlvo{"qor_pessoa_renda", {"id_pes_pre", "valor_pre", "id_tre_pre"}};
    TParam id, valor, tipo;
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
    TColunasPessoaRenda p;
};

struct TColunasPessoaContato {
    static constexpr TColunasAlvo kAlvo{"qor_pessoa_contato", {"id_pes_pco", "id_tco_pco", "contato_pco"}};
    TParam id, tipo, contato;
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
    TColunasPessoaContato p;
};

struct TColunasPessoaEndereco {
    static constexpr TColunasAlvo kAlvo{"qor_pessoa_endereco",
                                        {"tipo_pen", "id_pes_pen", "id_enr_pen", "dta_inicio_pen"}};
    TParam tipo, id, enr, inicio;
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
    TColunasPessoaEndereco p;
};

struct TColunasPessoaCertidao {
    static constexpr TColunasAlvo kAlvo{"qor_pessoa_certidao",
                                        {"id_pes_pce", "id_car_pce", "tipo_pce", "modelo_pce", "folha_pce", "livro_pce",
                                         "termo_pce", "dta_emissao_pce", "matricula_unica_pce"}};
    TParam id, car, tipo, modelo, folha, livro, termo, emissao, matricula;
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
    TColunasPessoaCertidao p;
};

struct TColunasPessoaConta {
    static constexpr TColunasAlvo kAlvo{
        "qor_pessoa_conta", {"id_pes_pcn", "id_ban_pcn", "agencia_pcn", "conta_pcn", "tipo_pcn", "observacao_pcn"}};
    TParam id, banco, agencia, conta, tipo, observacao;
};

// qor_pessoa_conta: the bank account, when a bank is named.
class TEscritorConta {
public:
    TEscritorConta(TQuery& ABatch, TQuery& APessoas);
    void Escrever(std::int64_t AIdPes);

private:
    TQuery& FBatch;
    TField f_banco, f_agencia, f_conta;
    TColunasPessoaConta p;
};

}  // namespace qor

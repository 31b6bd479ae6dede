/*
 * Lists every entity the reconciliation compares, each as a TEntidadeSpec with one count statement
 * for the desktop side, one for the web side, and signed rules that explain the gap between them.
 * Most rules are single SQL counts. The two photo rules cross the desktop and photos databases in
 * C++, because their data lies in both. Entries with no count statements carry only the reason
 * they are not verified. The table is built once and then shared read-only.
 */
#include "core/reconciliation_entities.h"

#include <unordered_set>

#include "db/named_params.h"
#include "db/statement.h"

namespace qor {
namespace {

// One-letter aliases for the database a count is read from, so that each table row below stays
// short.
constexpr auto D = TBaseConciliacao::Desktop;
constexpr auto F = TBaseConciliacao::Fotos;
constexpr auto W = TBaseConciliacao::Web;

// A family is converted when some person belongs to it.
#define FAMILIA_COM_PESSOAS(fam) "exists (select 1 from pessoa p where p.id_familia = " fam ".id_familia)"

// Counts families with no person in them. The Famílias and Prontuários entries both subtract it,
// so the text lives in one constant.
constexpr const char* kFamiliasSemPessoas =
    "select count(*) from familia fam where not " FAMILIA_COM_PESSOAS("fam");
// Counts persons whose id_familia is null. The Domicílios, Famílias and Prontuários entries add it
// back, one created row per such person.
constexpr const char* kPessoasSemFamilia = "select count(*) from pessoa where id_familia is null";

// Reads the first column of every row of ASql as int64 and returns the distinct ids. Duplicate ids
// fold into one entry, and an empty result gives an empty set.
std::unordered_set<std::int64_t> Ids(db::Connection& AConnection, const char* ASql) {
    std::unordered_set<std::int64_t> ids;
    for (const auto& row : db::Select(AConnection, db::ParseNamedParams(ASql), {}).rows)
        ids.insert(row.at(0).AsInt64());
    return ids;
}

// Profile photos whose person is not a desktop person (the photos database
// is another database, so no one statement sees both).
std::int64_t FotosSemPessoa(TProviderConnection& AProvider) {
    // The desktop person ids are loaded once into a hash set, so each photo row costs one lookup.
    const auto pessoas = Ids(AProvider.ConDesktop, "select id_pessoa from pessoa");
    std::int64_t n = 0;
    // Each photo row counts on its own. With desktop persons {1, 2} and photo rows for persons 1,
    // 3 and 3, the result is 2.
    for (const auto& row : db::Select(AProvider.ConFotos, db::ParseNamedParams("select id_pessoa from fotos"), {}).rows)
        n += pessoas.count(row.at(0).AsInt64()) ? 0 : 1;
    return n;
}

// Empty photos of desktop persons (an empty photo without a person counts
// among those without a person).
std::int64_t FotosVazias(TProviderConnection& AProvider) {
    // Takes the same desktop person set as FotosSemPessoa, so an empty photo is counted here only
    // when its person exists. Otherwise FotosSemPessoa already counts it, and it is never counted
    // twice.
    const auto pessoas = Ids(AProvider.ConDesktop, "select id_pessoa from pessoa");
    std::int64_t n = 0;
    for (const auto& row :
         db::Select(AProvider.ConFotos, db::ParseNamedParams("select id_pessoa from fotos where foto1 is null"), {}).rows)
        n += pessoas.count(row.at(0).AsInt64()) ? 1 : 0;
    return n;
}

}  // namespace

// Every rule is a count whose sign says how it bears on the gap between the two sides. In Bairros,
// descriptions A, A and B give 3 - 2 = 1 unified neighbourhood. In Locais, an entidade with 3
// responsáveis adds 2 (n - 1). The having clause drops those with one, and coalesce gives 0 when
// no group exists. The rows "select 1 from rdb$database" use Firebird's one-row system table to
// count a constant single created row.
const std::vector<TEntidadeSpec>& EntidadesConciliadas() {
    // A function-local static, so the vector is built on the first call only. In Logradouros, the
    // duplicate rule joins tipo_logradouro, which leaves out logradouros without a type, so they
    // count only under the first rule. In Cartórios, names cited on persons join the rows with a
    // null municipality and titular; char_length > 0 drops empty and null names before distinct.
    // In Fotos de perfil, baseDesktop F reads the desktop count from the photos database. Its
    // rules pass nullptr as sql and count through the functions above.
    static const std::vector<TEntidadeSpec> entidades = {
        {"Bairros", "select count(*) from bairro", "select count(*) from qor_bairro",
         {{"bairros com a mesma descrição de outro (unificados)", -1, D,
           "select count(*) - count(distinct descricao) from bairro"}}},
        {"Logradouros", "select count(*) from logradouro", "select count(*) from qor_logradouro",
         {{"logradouros sem tipo de logradouro", -1, D,
           "select count(*) from logradouro l where not exists (select 1 from tipo_logradouro t where "
           "t.id_tipo_logradouro = l.id_tipo_logradouro)"},
          {"logradouros com o mesmo tipo e nome de outro (unificados)", -1, D,
           "select count(*) - (select count(*) from (select distinct l.id_tipo_logradouro, l.de_logradouro, "
           "t.de_tipo_logradouro from logradouro l join tipo_logradouro t on t.id_tipo_logradouro = "
           "l.id_tipo_logradouro)) from logradouro l join tipo_logradouro t on t.id_tipo_logradouro = "
           "l.id_tipo_logradouro"}}},
        {"Distritos", "select count(*) from distrito", "select count(*) from qor_distrito", {}},
        {"Regiões", "select count(*) from localizacao", "select count(*) from qor_regiao", {}},
        {"Unidades", "select count(*) from unidade", "select count(*) from qor_unidades", {}},
        {"Locais", "select count(*) from entidade", "select count(*) from qor_locais",
         {{"entidades com mais de um responsável (um local por responsável)", +1, D,
           "select coalesce(sum(n - 1), 0) from (select count(*) as n from entidade_pessoa epe join entidade ent "
           "on ent.id_entidade = epe.id_entidade where epe.flag_responsavel = 'S' group by epe.id_entidade "
           "having count(*) > 1)"}}},
        {"Contratos", "select count(*) from contrato", "select count(*) from qor_contratos", {}},
        {"Concessões de contratos", "select count(*) from concessao", "select count(*) from qor_contr_concessao",
         {{"concessões de contrato inexistente", -1, D,
           "select count(*) from concessao cco where not exists (select 1 from contrato con where "
           "con.id_contrato = cco.id_contrato)"}}},
        {"Itens de concessões", "select count(*) from itens", "select count(*) from qor_contr_conce_itens",
         {{"itens de concessão ou contrato inexistente", -1, D,
           "select count(*) from itens itn where not exists (select 1 from concessao cco join contrato con on "
           "con.id_contrato = cco.id_contrato where cco.id_concessao = itn.id_concessao)"}}},
        {"Cartórios (distintos por nome, município e titular, com os nomes citados nas pessoas)",
         "select count(*) from (select distinct cartorio, cd_municipio, titular from (select cartorio, "
         "cd_municipio, coalesce(titular, substituto) as titular from cartorio union all select nome_cartorio, "
         "null, null from pessoa where id_cartorio is null)) where char_length(cartorio) > 0",
         "select count(*) from qor_cartorios", {}},
        {"Pessoas", "select count(*) from pessoa", "select count(*) from qor_pessoa",
         {{"pessoa da conversão (QOR_CONVERSAO)", +1, D, "select 1 from rdb$database"},
          {"profissionais gravados também como pessoas", +1, D, "select count(*) from profissionais"}}},
        {"Fotos de perfil", "select count(*) from fotos",
         "select count(*) from qor_pessoa where id_arqfoto_pes is not null",
         {{"fotos sem pessoa no desktop", -1, F, nullptr, &FotosSemPessoa},
          {"fotos vazias", -1, F, nullptr, &FotosVazias}},
         "", F},
        {"Profissionais", "select count(*) from profissionais", "select count(*) from qor_profissional",
         {{"profissionais sem CPF nem CNPJ ignorado(s)", -1, D,
           "select count(*) from profissionais where coalesce(cpf, cnpj) is null or trim(coalesce(cpf, cnpj)) = ''"},
          {"profissional da conversão", +1, D, "select 1 from rdb$database"}}},
        {"Domicílios", "select count(*) from domicilio", "select count(*) from qor_domicilio",
         {{"domicílios de famílias sem pessoas", -1, D,
           "select count(*) from domicilio d where not exists (select 1 from pessoa p join familia f on "
           "f.id_familia = p.id_familia where p.id_familia = d.id_familia)"},
          {"famílias sem domicílio no desktop (domicílio criado na finalização)", +1, D,
           // Families with persons less those with a dwelling (the dwellings'
           // family has no index, so no per-family subquery on them).
           "select (select count(*) from familia fam where " FAMILIA_COM_PESSOAS("fam")
           ") - (select count(distinct d.id_familia) from domicilio d join familia fam on fam.id_familia = "
           "d.id_familia where " FAMILIA_COM_PESSOAS("fam") ") from rdb$database"},
          {"pessoas sem família (domicílio da família de uma pessoa, criado na finalização)", +1, D,
           kPessoasSemFamilia}}},
        {"Famílias", "select count(*) from familia", "select count(*) from qor_familia",
         {{"famílias sem pessoas", -1, D, kFamiliasSemPessoas},
          {"pessoas sem família (família de uma pessoa)", +1, D, kPessoasSemFamilia}}},
        {"Prontuários (um por família)", "select count(*) from familia", "select count(*) from qor_prontuario",
         {{"famílias sem pessoas", -1, D, kFamiliasSemPessoas},
          {"pessoas sem família (família de uma pessoa)", +1, D, kPessoasSemFamilia},
          {"prontuários de pessoa criados na finalização para anotações sem prontuário", +1, W,
           "select count(*) from qor_prontuario where id_fam_pro is null"}}},
        {"Programas (benefícios e projetos)",
         "select (select count(*) from beneficio) + (select count(*) from projeto) from rdb$database",
         "select count(*) from qor_progra_beneficio", {}},
        {"Concessões de benefícios", "select count(*) from beneficio_pessoa",
         "select count(*) from qor_prograbene_concessao",
         {{"concessões de benefício inexistente", -1, D,
           "select count(*) from beneficio_pessoa bnp where not exists (select 1 from beneficio bnf where "
           "bnf.id_beneficio = bnp.id_beneficio)"}}},
        {"Participações em projetos", "select count(*) from projeto_familia_pessoa",
         "select count(*) from qor_prograbene_pessoa",
         {{"participações de projeto inexistente", -1, D,
           "select count(*) from projeto_familia_pessoa pfp where not exists (select 1 from projeto pjt where "
           "pjt.id_projeto = pfp.id_projeto)"}}},
        {"Atendimentos (individuais, visitas e coletivos)",
         "select (select count(*) from atendimento) + (select count(*) from visitas) + (select count(*) from "
         "atendimento_grupo) from rdb$database",
         "select count(*) from qor_atendimentos",
         {{"visitas sem entrevistado e sem pessoa na família", -1, D,
           "select count(*) from visitas v where v.id_entrevistado is null and not exists (select 1 from pessoa p "
           "where p.id_familia = v.id_familia)"},
          {"atendimentos criados para a contabilização do RMA (famílias em acompanhamento)", +1, W,
           "select count(*) from qor_atendimentos where registro_ate = 'Este atendimento foi criado para que se "
           "mantenha a correta contabilização do RMA, pois no desktop esta família estava em acompanhamento'"}}},
        {"Agendamentos (de atendimento e de visita)",
         "select (select count(*) from agenda_atendimento) + (select count(*) from agenda_visita) from rdb$database",
         "select count(*) from qor_agenda", {}},
        {"Acompanhamentos do RMA", nullptr, nullptr, {},
         "dependem dos prontuários e das unidades convertidos; a mensagem do serviço RMA conta os não convertidos"},
        {"Anexos", nullptr, nullptr, {},
         "anexos de famílias, pessoas e atendimentos vão para o servidor de arquivos junto com as fotos; confira "
         "as contagens \"anexo(s) sem conteúdo\" no log"},
        {"Pessoas e usuários do fluxo de documentos", nullptr, nullptr, {},
         "confira as mensagens dos serviços Fluxo Pessoa e Fluxo Usuario no log"},
    };
    // Returned by reference. Callers read the specs in table order, and the entries for the
    // document flow, RMA and Anexos, which have null statements, only give their
    // motivoNaoVerificado text.
    return entidades;
}

}  // namespace qor

/*
 * Declares the entities the reconciliation checks: each has a desktop count, a web count, and
 * rules that account for expected differences. Helpers compute the counts that no single SQL
 * statement can give. Where a count spans two databases, the helpers read one side into a set or
 * map through TContextoConciliacao, whose caches let several rules share one read, and probe it
 * with the other side's rows. Shared SQL conditions are built once with macros and string-literal
 * concatenation, such as a family counting as converted when some person belongs to it.
 * EntidadesConciliadas builds the list once and returns it by reference.
 */
#include "reconciliation/entidades_conciliacao.h"

#include <string>
#include <string_view>
#include <unordered_map>

#include "data/mapa_conversao.h"
#include "db/named_params.h"
#include "db/statement.h"
#include "reconciliation/comparacao_linhas.h"

namespace qor {
namespace {

// D and F name the database a query runs against, desktop or photos; they are shortened because
// every rule names one.
constexpr auto D = TBaseConciliacao::Desktop;
constexpr auto F = TBaseConciliacao::Fotos;

// A family is converted when some person belongs to it.
#define FAMILIA_COM_PESSOAS(fam) "exists (select 1 from pessoa p where p.id_familia = " fam ".id_familia)"

// The macro takes the outer alias so its exists subquery correlates with fam; the whole string is
// joined at compile time from adjacent literals.
constexpr const char* kFamiliasSemPessoas =
    "select chave fam.id_familia from familia fam where not " FAMILIA_COM_PESSOAS("fam");
// The persons service writes the conversion person when it has persons or
// professionals to convert.
constexpr const char* kPessoaDaConversao =
    "select iif(exists (select 1 from pessoa) or exists (select 1 from profissionais), 1, 0) from rdb$database";
// Family 0 is no family, as a missing one.
constexpr const char* kPessoasSemFamilia = "select chave id_pessoa from pessoa where coalesce(id_familia, 0) = 0";

// Profile photos whose person is not a desktop person (the photos database
// is another database, so no one statement sees both).
std::int64_t FotosSemPessoa(TContextoConciliacao& AContexto) {
    // Reads the desktop persons through the context cache shared with FotosVazias. Photo owners
    // form a set, so a person with two photo rows counts once.
    const TIdsConciliacao& pessoas = AContexto.PessoasDesktop();
    std::int64_t n = 0;
    for (const std::int64_t id : IdsConciliacao(AContexto.provider.ConFotos, "select id_pessoa from fotos"))
        n += pessoas.contains(id) ? 0 : 1;
    return n;
}

// Empty photos of desktop persons (an empty photo without a person counts
// among those without a person).
std::int64_t FotosVazias(TContextoConciliacao& AContexto) {
    // Counts only empty photos whose owner is a desktop person, so the two photo rules never count
    // the same photo: an empty photo without a person falls under FotosSemPessoa alone.
    const TIdsConciliacao& pessoas = AContexto.PessoasDesktop();
    std::int64_t n = 0;
    for (const std::int64_t id :
         IdsConciliacao(AContexto.provider.ConFotos, "select id_pessoa from fotos where foto1 is null"))
        n += pessoas.contains(id) ? 1 : 0;
    return n;
}

// Attachments (documento_anexo) go to the file server once for each owner
// converted: the person, the family, the attendance or visit they name.
constexpr const char* kAnexosDePessoas =
    "select ane.id_anexo from documento_anexo ane join pessoa p on p.id_pessoa = ane.id_pessoa";
// Family attachments count only when their family has a person, the same condition that decides
// whether a family is converted.
constexpr const char* kAnexosDeFamilias =
    "select ane.id_anexo from documento_anexo ane join familia fam on fam.id_familia = ane.id_familia where "
    FAMILIA_COM_PESSOAS("fam");
// A visit's attachment carries the visit's id plus 1000000; a visit is
// converted when it names its interviewed person or its family has persons.
#define ATENDIMENTO_DO_ANEXO                                                                                     \
    "exists (select 1 from atendimento ate where ate.id_unidade = ane.id_unidade and ate.id_atendimento = " \
    "ane.id_atendimento)"
// Visits share ane.id_atendimento with attendances, offset by 1000000: an attachment naming
// 1000005 points at visit 5 of the same unit. The condicao argument appends further tests, written
// against vst, inside the exists.
#define VISITA_DO_ANEXO(condicao)                                                                       \
    "exists (select 1 from visitas vst where vst.id_unidade = ane.id_unidade and vst.id_visita = " \
    "ane.id_atendimento - 1000000" condicao ")"
// Used as is for converted visits and negated for visits that are not converted, so these two
// attachment sets never overlap.
#define VISITA_CONVERTIDA \
    "vst.id_entrevistado is not null or exists (select 1 from pessoa p where p.id_familia = vst.id_familia)"
// An attachment counts for attendances when it matches an attendance of its unit or a converted
// visit of its unit; plain attendances need no further test.
constexpr const char* kAnexosDeAtendimentos =
    "select ane.id_anexo from documento_anexo ane where " ATENDIMENTO_DO_ANEXO
    " or " VISITA_DO_ANEXO(" and (" VISITA_CONVERTIDA ")");
// Shared label of the three attachment rules counted against the photos database.
constexpr const char* kSemConteudo = "anexos sem conteúdo no banco de fotos (não importados)";

// Follow-ups of the monthly report: one per family and unit, PAIF at the
// reference centres counting the participations started before the day of
// the run and not waiting, PAEFI at the specialised centres counting them
// all.
#define ACOMPANHAMENTOS(filtro)                                                                                     \
    "select count(*) from (select distinct p.id_familia, pfp.id_unidade from pessoa p join projeto_familia_pessoa " \
    "pfp on pfp.id_pessoa = p.id_pessoa join projeto pr on pr.id_projeto = pfp.id_projeto join unidade uni on "     \
    "uni.id_unidade = pfp.id_unidade where ((pr.tipo_suas = 1 and uni.tipo = 'CRAS' and exists (select 1 from "     \
    "familia f where f.id_familia = p.id_familia) and pfp.dt_inicio < cast(:dia_da_conversao as date) and "         \
    "pfp.flag_espera is null) or (pr.tipo_suas = 2 and uni.tipo = 'CREAS' and p.id_familia is not null))) acp" filtro

// The run's day is the one the driver fixed at its start (or the run's
// record states), whatever the day the reconciliation is made.
std::int64_t Acompanhamentos(TContextoConciliacao& AContexto, const char* ASql) {
    // Binds :dia_da_conversao to the provider's conversion day and reads the single count cell;
    // at() throws if the query returns no row.
    return db::Select(AContexto.provider.ConDesktop, db::ParseNamedParams(ASql),
                      {db::Value::Date(AContexto.provider.DiaDaConversao())})
        .rows.at(0)
        .at(0)
        .AsInt64();
}

// Flow persons the web's natural persons point at that exist in the
// document-flow database under the same name.
std::int64_t PessoasNoFluxo(TContextoConciliacao& AContexto) {
    const auto nomes = [](db::Connection& AConnection, const char* ASql) {
        return db::SelectColumns(AConnection, db::ParseNamedParams(ASql), {});
    };
    // Each database upper-cases names in its own query, so the match ignores letter case as far as
    // upper does.
    const db::ColumnSet fluxo = nomes(AContexto.provider.ConPapyrant,
                                      "select pes.id_pes, upper(pes.nome_pes) from doc_pessoa pes");
    // Reserving room for every flow row avoids rehashing while the map is filled.
    std::unordered_map<std::int64_t, std::string_view> nomeNoFluxo;
    nomeNoFluxo.reserve(fluxo.rows);
    for (std::size_t r = 0; r < fluxo.rows; ++r) nomeNoFluxo.emplace(fluxo.columns[0].RawInt(r), fluxo.columns[1].Bytes(r));
    // Reads only web persons that are natural persons and name a flow id.
    const db::ColumnSet web = nomes(AContexto.provider.ConWeb,
                                    "select pes.id_pes_flx, upper(pes.nome_pes) from qor_pessoa pes join "
                                    "qor_pessoa_fisica pfi on pfi.id_pes_pfi = pes.id_pes where pes.id_pes_flx is "
                                    "not null");
    TIdsConciliacao alcancadas;
    for (std::size_t r = 0; r < web.rows; ++r) {
        const auto pessoa = nomeNoFluxo.find(web.columns[0].RawInt(r));
        // A flow person counts when the web name equals its flow name. The set counts it once,
        // even when several web persons point at it.
        if (pessoa != nomeNoFluxo.end() && pessoa->second == web.columns[1].Bytes(r)) alcancadas.insert(pessoa->first);
    }
    return static_cast<std::int64_t>(alcancadas.size());
}

// The case records the finishing scripts give persons: one for each note
// without a case record and each person of the note's attendance. An
// individual attendance or visit leaves its note without one when its person
// is a desktop person whose family got no case record; a group attendance,
// one note per participant whose person is not converted or got none, each
// reaching every converted participant. Counted from the desktop's
// attendances and persons, and the map's families' case records.
std::int64_t ProntuariosDePessoa(TContextoConciliacao& AContexto) {
    TProviderConnection& provider = AContexto.provider;
    const TMapaLido& mapa = AContexto.mapa;
    // Maps each desktop person to its family id, or to 'pessoa/<id>' when the family is 0 or null.
    // That key is then looked up among the map's case records. Being a key of this map is what
    // makes a person converted here.
    const TLinhasPorChave familias = LerPorChave(
        provider.ConDesktop,
        "select p.id_pessoa, iif(coalesce(p.id_familia, 0) = 0, 'pessoa/' || p.id_pessoa, cast(p.id_familia as "
        "varchar(20))) from pessoa p");
    // A person is converted when it is a desktop person, that is, when familias holds it.
    const auto convertida = [&](const std::string& APessoa) { return familias.contains(APessoa); };
    const auto comProntuario = [&](const std::string& APessoa) {
        const auto familia = familias.find(APessoa);
        // A person has a case record when the map holds a web record of kProntuario for its family
        // key. A person who is not converted never has one.
        return familia != familias.end() && mapa.Web(entidade::kProntuario, familia->second.front()[0]);
    };
    std::int64_t prontuarios = 0;
    // One row per individual attendance and per visit, keyed by its person. A visit without an
    // interviewee takes the lowest person id of its family.
    const TLinhasPorChave individuais = LerPorChave(
        provider.ConDesktop,
        "select ate.id_pessoa, 1 from atendimento ate union all select coalesce(vst.id_entrevistado, (select "
        "min(p.id_pessoa + 0) from pessoa p where p.id_familia = vst.id_familia)), 1 from visitas vst");
    for (const auto& [pessoa, atendimentos] : individuais)
        if (convertida(pessoa) && !comProntuario(pessoa)) prontuarios += static_cast<std::int64_t>(atendimentos.size());
    const TLinhasPorChave coletivos = LerPorChave(
        provider.ConDesktop, "select agp.id_unidade || '/' || agp.id_atendimento_grupo, agp.id_pessoa from "
                             "atendimento_grupo_pessoa agp");
    // Keys join unit and group attendance, so the same group id in two units stays apart.
    for (const auto& [atendimento, participantes] : coletivos) {
        std::int64_t convertidos = 0, semProntuario = 0;
        for (const auto& participante : participantes) {
            convertidos += convertida(participante[0]) ? 1 : 0;
            semProntuario += comProntuario(participante[0]) ? 0 : 1;
        }
        // Each participant without a case record yields a note that reaches every converted
        // participant. With three converted participants, one of them without a record, plus one
        // unconverted participant, the group adds 3 × 2 = 6.
        prontuarios += convertidos * semProntuario;
    }
    return prontuarios;
}

// Records of an entity the run wrote, as its map counts them.
std::int64_t NoMapa(TContextoConciliacao& AContexto, std::string_view AEntidade) {
    // The map's entry count for AEntidade is the number of records of that kind the run wrote.
    return static_cast<std::int64_t>(AContexto.mapa.Entradas(AEntidade).size());
}

// Persons the run linked to a flow person another person of the run was
// linked to as well, as the map counts them.
std::int64_t PessoasNoMesmoFluxo(TContextoConciliacao& AContexto) {
    const auto& vinculos = AContexto.mapa.Entradas(entidade::kPessoaFluxo);
    TIdsConciliacao distintas;
    for (const auto& vinculo : vinculos) distintas.insert(vinculo.web);
    // Links minus distinct web flow persons: four links onto two flow persons give 4 − 2 = 2 extra
    // persons.
    return static_cast<std::int64_t>(vinculos.size() - distintas.size());
}

// Web persons of professionals whose user exists in the document-flow
// database.
std::int64_t ProfissionaisComUsuario(TContextoConciliacao& AContexto) {
    // Users come from the document-flow database and professionals from the web, matched in memory
    // because no statement sees both.
    const TIdsConciliacao usuarios = IdsConciliacao(AContexto.provider.ConPapyrant, "select id_usr from aut_usuario");
    const db::ColumnSet web = db::SelectColumns(
        AContexto.provider.ConWeb,
        db::ParseNamedParams("select distinct prf.id_pes_prf, prf.id_usr_prf from qor_profissional prf where "
                             "prf.id_usr_prf is not null"),
        {});
    TIdsConciliacao pessoas;
    for (std::size_t r = 0; r < web.rows; ++r)
        if (usuarios.contains(web.columns[1].RawInt(r))) pessoas.insert(web.columns[0].RawInt(r));
    return static_cast<std::int64_t>(pessoas.size());
}

// Desktop professionals with a login, and the digits of their taxpayer
// number, which the user of the document-flow database needs.
#define PROFISSIONAIS_COM_LOGIN(filtro)                                                                   \
    "select count(distinct prf.id_profissional) from profissionais prf join usuarios usu on usu.id_profissional " \
    "= prf.id_profissional" filtro
// Takes the first non-null of cpf and cnpj and requires at least one digit in it; when both are
// null, the empty string fails. The two login rules are disjoint, the first requiring no document
// and the second a document, so no professional is counted by both.
#define COM_DOCUMENTO "coalesce(prf.cpf, prf.cnpj, '') similar to '%[0-9]%'"

}  // namespace

// Returns a function-local static, initialised once on the first call (thread-safely, as C++
// guarantees) and kept for the rest of the program.
const std::vector<TEntidadeSpec>& EntidadesConciliadas() {
    // Each entry gives its name, its desktop and web count queries and its rules, then optionally
    // the desktop count's base and functions that count in code where a query is nullptr. Each
    // rule gives its text, a sign, its base, a query and optionally a function. A count(*) less a
    // count of distinct rows gives the merged rows: 10 neighbourhoods with 8 distinct descriptions
    // give 2. The Locais rule sums n − 1 over entities with several responsibles, so one entity
    // with three adds 2.
    static const std::vector<TEntidadeSpec> entidades = {
        {"Bairros", "select count(*) from bairro", "select count(*) from qor_bairro",
         // The service writes one neighbourhood per distinct description,
         // a missing description included.
         {{"bairros com a mesma descrição de outro (unificados)", -1, D,
           "select count(*) - (select count(*) from (select distinct descricao from bairro)) from bairro"}}},
        {"Logradouros", "select count(*) from logradouro", "select count(*) from qor_logradouro",
         {{"logradouros sem tipo de logradouro", -1, D,
           "select chave l.id_logradouro from logradouro l where not exists (select 1 from tipo_logradouro t where "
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
           "select chave cco.id_concessao from concessao cco where not exists (select 1 from contrato con where "
           "con.id_contrato = cco.id_contrato)"}}},
        {"Itens de concessões", "select count(*) from itens", "select count(*) from qor_contr_conce_itens",
         {{"itens de concessão ou contrato inexistente", -1, D,
           "select chave itn.id_item from itens itn where not exists (select 1 from concessao cco join contrato con on "
           "con.id_contrato = cco.id_contrato where cco.id_concessao = itn.id_concessao)"}}},
        {"Cartórios (distintos por nome, município e titular, com os nomes citados nas pessoas)",
         "select count(*) from (select distinct cartorio, cd_municipio, titular from (select cartorio, "
         "cd_municipio, coalesce(titular, substituto) as titular from cartorio union all select nome_cartorio, "
         "null, null from pessoa where id_cartorio is null)) where char_length(cartorio) > 0",
         "select count(*) from qor_cartorios", {}},
        {"Pessoas", "select count(*) from pessoa", "select count(*) from qor_pessoa",
         {{"pessoa da conversão (QOR_CONVERSAO)", +1, D, kPessoaDaConversao},
          {"profissionais gravados também como pessoas", +1, D, "select chave id_profissional from profissionais"}}},
        {"Fotos de perfil",
         "select count(*) from fotos",
         nullptr,
         {{"fotos sem pessoa no desktop", -1, F, nullptr, &FotosSemPessoa},
          {"fotos vazias", -1, F, nullptr, &FotosVazias}},
         F,
         {},
         [](TContextoConciliacao& c) { return c.ArquivosWeb().fotosPessoas; }},
        {"Profissionais", "select count(*) from profissionais", "select count(*) from qor_profissional",
         {{"profissionais sem CPF nem CNPJ ignorado(s)", -1, D,
           "select chave id_profissional from profissionais where trim(coalesce(nullif(trim(cpf), ''), cnpj, '')) = ''"},
          {"profissional da conversão", +1, D, "select 1 from rdb$database"}}},
        {"Domicílios", "select count(*) from domicilio", "select count(*) from qor_domicilio",
         {{"domicílios de famílias sem pessoas", -1, D,
           "select chave d.id_familia from domicilio d where not exists (select 1 from pessoa p join familia f on "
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
          {"prontuários de pessoa criados na finalização para anotações sem prontuário", +1, D, nullptr,
           &ProntuariosDePessoa, true}}},
        {"Programas (benefícios e projetos)",
         "select (select count(*) from beneficio) + (select count(*) from projeto) from rdb$database",
         "select count(*) from qor_progra_beneficio", {}},
        {"Concessões de benefícios", "select count(*) from beneficio_pessoa",
         "select count(*) from qor_prograbene_concessao",
         {{"concessões de benefício inexistente", -1, D,
           "select chave bnp.id from beneficio_pessoa bnp where not exists (select 1 from beneficio bnf where "
           "bnf.id_beneficio = bnp.id_beneficio)"}}},
        {"Participações em projetos", "select count(*) from projeto_familia_pessoa",
         "select count(*) from qor_prograbene_pessoa",
         {{"participações de projeto inexistente", -1, D,
           "select chave pfp.id_projeto || '/' || pfp.id_pessoa from projeto_familia_pessoa pfp where not exists "
           "(select 1 from projeto pjt where pjt.id_projeto = pfp.id_projeto)"}}},
        {"Atendimentos (individuais, visitas e coletivos)",
         "select (select count(*) from atendimento) + (select count(*) from visitas) + (select count(*) from "
         "atendimento_grupo) from rdb$database",
         "select count(*) from qor_atendimentos",
         {{"visitas sem entrevistado e sem pessoa na família", -1, D,
           "select chave v.id_unidade || '/' || v.id_visita from visitas v where v.id_entrevistado is null and not "
           "exists (select 1 from pessoa p where p.id_familia = v.id_familia)"},
          {"atendimentos criados para a contabilização do RMA (famílias em acompanhamento)", +1, D, nullptr,
           [](TContextoConciliacao& c) { return NoMapa(c, entidade::kAtendimentoRma); }, true}}},
        {"Agendamentos (de atendimento e de visita)",
         "select (select count(*) from agenda_atendimento) + (select count(*) from agenda_visita) from rdb$database",
         "select count(*) from qor_agenda", {}},
        {"Acompanhamentos do RMA (família em PAIF num CRAS ou em PAEFI num CREAS, por unidade)",
         nullptr,
         "select count(*) from qor_prontuario_unidades",
         {{"acompanhamentos da família de código 0", -1, D, nullptr,
           [](TContextoConciliacao& c) { return Acompanhamentos(c, ACOMPANHAMENTOS(" where acp.id_familia = 0")); }},
          {"acompanhamentos PAEFI de família que não existe no desktop (sem prontuário)", -1, D, nullptr,
           [](TContextoConciliacao& c) {
               // The filter text lands after the derived table's alias acp, so it filters distinct
               // family-and-unit pairs: family 7 missing from the desktop, followed at two units,
               // counts 2. The CRAS branch already requires an existing family, so only PAEFI
               // pairs reach this count.
               return Acompanhamentos(c, ACOMPANHAMENTOS(" where acp.id_familia <> 0 and not exists (select 1 from "
                                                         "familia f where f.id_familia = acp.id_familia)"));
           }}},
         D,
         [](TContextoConciliacao& c) { return Acompanhamentos(c, ACOMPANHAMENTOS("")); }},
        {"Anexos de pessoas",
         "select count(*) from documento_anexo where id_pessoa is not null",
         nullptr,
         {{"anexos de pessoa que não existe no desktop", -1, D,
           "select chave ane.id_anexo from documento_anexo ane where ane.id_pessoa is not null and not exists "
           "(select 1 from pessoa p where p.id_pessoa = ane.id_pessoa)"},
          {kSemConteudo, -1, F, nullptr, [](TContextoConciliacao& c) { return c.AnexosSemConteudo(kAnexosDePessoas); }}},
         D,
         {},
         [](TContextoConciliacao& c) { return c.ArquivosWeb().anexosPessoas; }},
        {"Anexos de famílias",
         "select count(*) from documento_anexo where id_familia is not null",
         nullptr,
         {{"anexos de família que não existe no desktop", -1, D,
           "select chave ane.id_anexo from documento_anexo ane where ane.id_familia is not null and not exists "
           "(select 1 from familia fam where fam.id_familia = ane.id_familia)"},
          {"anexos de famílias sem pessoas", -1, D,
           "select chave ane.id_anexo from documento_anexo ane join familia fam on fam.id_familia = "
           "ane.id_familia where not " FAMILIA_COM_PESSOAS("fam")},
          {kSemConteudo, -1, F, nullptr, [](TContextoConciliacao& c) { return c.AnexosSemConteudo(kAnexosDeFamilias); }}},
         D,
         {},
         [](TContextoConciliacao& c) { return c.ArquivosWeb().anexosFamilias; }},
        {"Anexos de atendimentos individuais e visitas",
         "select count(*) from documento_anexo where id_atendimento is not null",
         nullptr,
         {{"anexos de atendimento ou visita que não existe no desktop", -1, D,
           "select chave ane.id_anexo from documento_anexo ane where ane.id_atendimento is not null and not "
           ATENDIMENTO_DO_ANEXO " and not " VISITA_DO_ANEXO("")},
          {"anexos de visitas sem entrevistado e sem pessoa na família", -1, D,
           "select chave ane.id_anexo from documento_anexo ane where " VISITA_DO_ANEXO(" and not (" VISITA_CONVERTIDA ")")},
          {kSemConteudo, -1, F, nullptr,
           [](TContextoConciliacao& c) { return c.AnexosSemConteudo(kAnexosDeAtendimentos); }}},
         D,
         {},
         [](TContextoConciliacao& c) { return c.ArquivosWeb().anexosAtendimentosIndividuais; }},
        {"Fotos de atendimentos coletivos",
         "select count(*) from atendimento_grupo where foto1 is not null",
         nullptr,
         {},
         D,
         {},
         [](TContextoConciliacao& c) { return c.ArquivosWeb().fotosAtendimentosColetivos; }},
        {"Pessoas do fluxo de documentos (pessoas da web no fluxo)",
         "select count(*) from pessoa",
         nullptr,
         {{"pessoa da conversão (QOR_CONVERSAO)", +1, D, kPessoaDaConversao},
          {"profissionais gravados também como pessoas", +1, D, "select chave id_profissional from profissionais"},
          {"pessoas ligadas à mesma pessoa do fluxo que outra, de mesmo nome e nascimento", -1, D, nullptr,
           &PessoasNoMesmoFluxo, true}},
         D,
         {},
         &PessoasNoFluxo},
        {"Usuários do fluxo de documentos (profissionais com login)",
         PROFISSIONAIS_COM_LOGIN(""),
         nullptr,
         {{"profissionais com login sem CPF nem CNPJ (sem usuário)", -1, D,
           PROFISSIONAIS_COM_LOGIN(" where not (" COM_DOCUMENTO ")")},
          {"profissionais com login sem nome para formar o login (sem usuário)", -1, D,
           PROFISSIONAIS_COM_LOGIN(" where " COM_DOCUMENTO " and trim(coalesce(prf.nome, '')) = ''")}},
         D,
         {},
         &ProfissionaisComUsuario},
    };
    return entidades;
}

}  // namespace qor

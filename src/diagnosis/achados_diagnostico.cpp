/*
 * Builds the catalog of data problems the diagnosis looks for before a conversion, each as a
 * severity, the database it reads (desktop or photos), a query yielding a key and a value per
 * offending row, and an explanation of the effect. Most findings are plain SQL in the table
 * returned by AchadosDiagnostico. Three pass a null query and a C++ function in the entry's last
 * field, because they compare ids across the two connections or are checked in memory instead of
 * on the server. Those functions take the shared TContextoConciliacao and read from it the
 * connections and the id sets they test against. TextoGravidade gives the Portuguese phrase for
 * each severity.
 */
#include "diagnosis/achados_diagnostico.h"

#include "db/named_params.h"
#include "db/statement.h"

namespace qor {
namespace {

// Short aliases keep the long table rows readable: D and F pick the connection an entry's query
// runs on, the other three pick the severity.
constexpr auto D = TBaseConciliacao::Desktop;
// Entries marked F query the photos connection rather than the desktop.
constexpr auto F = TBaseConciliacao::Fotos;
// Impede marks a finding that stops the conversion; PerdeDados and CortaTexto mark data lost or
// text truncated, with the phrases TextoGravidade gives below.
constexpr auto Impede = TGravidade::Impede;
constexpr auto PerdeDados = TGravidade::PerdeDados;
constexpr auto CortaTexto = TGravidade::CortaTexto;

// The ids ASql reads from AConnection that ADentro does not hold: the
// findings that compare the desktop with the photos database.
std::vector<TRegistroAchado> IdsSem(db::Connection& AConnection, const char* ASql, const TIdsConciliacao& ADentro) {
    // Each result is a two-string record: the id in decimal text, then an empty value.
    std::vector<TRegistroAchado> registros;
    // The query takes no parameters, so the parameter list is empty and no StatementCache is
    // passed; the prepared statement is released before SelectColumns returns. The whole result is
    // read at once into columns, so memory grows with the number of rows.
    const db::ColumnSet rs = db::SelectColumns(AConnection, db::ParseNamedParams(ASql), {});
    // Only the first column is read, as a raw integer; any further columns are ignored. Rows keep
    // the server's order and nothing removes duplicates, so an id returned twice is reported
    // twice.
    for (std::size_t r = 0; r < rs.rows; ++r)
        if (!ADentro.contains(rs.columns[0].RawInt(r)))
            registros.push_back({std::to_string(rs.columns[0].RawInt(r)), ""});
    // Empty when the set holds every id read, or when the query returns no rows.
    return registros;
}

// Attachments whose content the photos database lacks: the file server
// would get no file for them.
std::vector<TRegistroAchado> AnexosSemConteudo(TContextoConciliacao& AContexto) {
    // The query runs on the desktop connection but is tested against the set the context gives, so
    // the two databases meet only in memory; each desktop attachment id missing from that set
    // becomes one record.
    return IdsSem(AContexto.provider.ConDesktop, "select id_anexo from documento_anexo", AContexto.AnexosComConteudo());
}

// Profile photos whose person is not a desktop person.
std::vector<TRegistroAchado> FotosSemPessoa(TContextoConciliacao& AContexto) {
    // The reverse direction: person ids are read from the photos connection and tested against the
    // desktop persons from the context. A photos row for person 42 with no desktop person 42
    // yields the record "42" with an empty value.
    return IdsSem(AContexto.provider.ConFotos, "select id_pessoa from fotos", AContexto.PessoasDesktop());
}

// Attendances naming a person, unit, professional or forwarding unit the
// desktop lacks. Read once and looked up in memory: the attendances are the
// largest desktop table, and a lookup per row and reference on the server
// took most of the diagnosis.
std::vector<TRegistroAchado> AtendimentosComReferenciaInexistente(TContextoConciliacao& AContexto) {
    // Every read below goes through the desktop connection.
    db::Connection& desktop = AContexto.provider.ConDesktop;
    // Persons come from the context by reference; units and professionals are read on each call
    // into local sets.
    const TIdsConciliacao& pessoas = AContexto.PessoasDesktop();
    // The one unit set serves both the attendance's unit and its forwarding unit.
    const TIdsConciliacao unidades = IdsConciliacao(desktop, "select id_unidade from unidade");
    // Only professionals with a non-blank CPF or CNPJ count as present, the same test the SQL
    // findings apply to professionals; one without either is reported as missing even though its
    // row exists.
    const TIdsConciliacao profissionais =
        IdsConciliacao(desktop, "select id_profissional from profissionais where trim(coalesce(cpf, cnpj, '')) <> ''");
    // A single scan of the attendance table with no parameters; the columns are bound by position
    // below, so the select list and those bindings must change together.
    const db::ColumnSet rs = db::SelectColumns(
        desktop,
        db::ParseNamedParams(
            "select id_unidade, id_atendimento, id_pessoa, id_profissional, id_unidade_enc from atendimento"),
        {});
    // Column 0, the unit, serves both the unit check and the record's key.
    const db::Column &unidade = rs.columns[0], &atendimento = rs.columns[1], &pessoa = rs.columns[2],
                     &profissional = rs.columns[3], &unidadeEnc = rs.columns[4];
    // A reference that is set and not among AIds; when AObrigatoria, a missing one too.
    auto falta = [](const db::Column& ACol, std::size_t ALinha, const TIdsConciliacao& AIds, bool AObrigatoria) {
        // With AObrigatoria false a null id_profissional is not reported, while a null id_pessoa
        // is, since person and unit are passed as mandatory.
        return ACol.IsNull(ALinha) ? AObrigatoria : !AIds.contains(ACol.RawInt(ALinha));
    };
    // One record per attendance with at least one missing reference.
    std::vector<TRegistroAchado> registros;
    // Rows are visited in the server's order; no sort is requested.
    for (std::size_t r = 0; r < rs.rows; ++r) {
        // Collects the names of the missing references, each but the last followed by a space.
        std::string valor;
        // Person and unit are mandatory, professional and forwarding unit optional.
        if (falta(pessoa, r, pessoas, true)) valor += "pessoa ";
        if (falta(unidade, r, unidades, true)) valor += "unidade ";
        if (falta(profissional, r, profissionais, false)) valor += "profissional ";
        // The forwarding unit is looked up in the same set as the attendance's own unit.
        if (falta(unidadeEnc, r, unidades, false)) valor += "unidade_enc";
        // An attendance whose references all resolve leaves valor empty and yields no record.
        if (valor.empty()) continue;
        // Trims the separator left when the forwarding unit is not among the names: "pessoa
        // profissional " becomes "pessoa profissional", while "unidade_enc" has no trailing space
        // and stays as it is.
        if (valor.back() == ' ') valor.pop_back();
        // The key joins unit and attendance with a slash, so unit 3 and attendance 120 give
        // "3/120", the form the SQL findings on attendances use for their key.
        registros.push_back({std::to_string(unidade.RawInt(r)) + "/" + std::to_string(atendimento.RawInt(r)), valor});
    }
    // Empty when every attendance's references resolve or the table has no rows.
    return registros;
}

}  // namespace

// Maps each severity to the phrase shown with a finding.
const char* TextoGravidade(TGravidade AGravidade) {
    switch (AGravidade) {
        case TGravidade::Impede:
            return "impede a conversão";
        case TGravidade::PerdeDados:
            return "perde dados";
        case TGravidade::CortaTexto:
            return "corta texto";
    }
    // Reached only for a value outside the three enumerators, which gets an empty text; without
    // this return the function would fall off its end for such a value.
    return "";
}

// Returns a table built once, on the first call, and kept for the program's lifetime; C++ makes
// that first construction thread-safe, so callers may hold the reference. Each entry gives the
// service, a short description, the severity, the database, the query, the explanation and, for
// three entries, a function used in place of a null query. Every query names its columns chave and
// valor; chave joins a row's key parts with slashes, and where a union mixes tables it starts with
// the table's name, as in "agenda_visita/7".
const std::vector<TAchadoSpec>& AchadosDiagnostico() {
    // In the order the services meet them; the first that stops the run stops everything after it.
    // A flag is iif(condition, 'text ', cast('' as varchar(1))): with a plain '' the
    // server pads the empty branch to the text's length.
    // Repetitions are counted with window functions: the desktop indexes neither domicilio, despesas
    // nor logradouro's names, so a correlated count would read the whole table once per row; for
    // the same reason a lookup by a column without index joins a grouped table, which the server
    // hashes, and a visit is found by its key (id_visita = id_atendimento - 1000000), never by a sum.
    static const std::vector<TAchadoSpec> achados = {
        {"Projeto", "cota com fim de vigência fora do calendário", Impede, D,
         R"(select pj.id_projeto as chave, pj.dias_vigencia as valor
from projeto pj
where pj.n_participantes > 0 and pj.dias_vigencia is not null
  and exists (select 1 from projeto_familia_pessoa pfp where pfp.id_projeto = pj.id_projeto and pfp.dt_inicio is not null)
  and (pj.dias_vigencia > datediff(day from (select min(pfp.dt_inicio) from projeto_familia_pessoa pfp
                                              where pfp.id_projeto = pj.id_projeto) to date '9999-12-31')
    or pj.dias_vigencia < -datediff(day from date '0001-01-01' to (select min(pfp.dt_inicio) from projeto_familia_pessoa pfp
                                                                    where pfp.id_projeto = pj.id_projeto))))",
         "O serviço Projeto para: a data de fim da cota não existe no calendário."},
        {"Atendimento", "atendimento com código a partir de 1000000", Impede, D,
         R"(select a.id_unidade || '/' || a.id_atendimento as chave, a.id_atendimento as valor
from atendimento a
where a.id_atendimento >= 1000000
order by a.id_atendimento desc)",
         "O serviço Atendimentos Individual recusa a conversão: os códigos se confundiriam com os das visitas (código "
         "+ 1000000)."},
        {"Visita", "visita com código acima de 2146483647", Impede, D,
         R"(select v.id_unidade || '/' || v.id_visita as chave, v.id_visita + 1000000 as valor
from visitas v
where v.id_visita > 2146483647)",
         "O serviço Atendimentos Individual para: o código da visita mais 1000000 não cabe na coluna."},
        {"Agendamento", "agendamento em 31/12/9999 a partir das 21h", Impede, D,
         R"(select 'agenda_atendimento/' || ag.id_agenda_atend as chave, ag.data || ' ' || ag.hora as valor
from agenda_atendimento ag
where ag.data = date '9999-12-31' and ag.hora >= time '21:00'
union all
select 'agenda_visita/' || av.id_agenda_visita, av.data || ' ' || av.hora
from agenda_visita av
where av.data = date '9999-12-31' and av.hora >= time '21:00')",
         "O serviço Agendamento para: a hora somada de 3 horas passa do último dia do calendário."},
        {"Pessoa", "observação da pessoa com mais de 200 caracteres", CortaTexto, D,
         R"(select p.id_pessoa as chave, char_length(p.observacao) as valor
from pessoa p
where char_length(p.observacao) > 200)",
         "Só os 200 primeiros caracteres vão para a observação do membro da família."},
        {"Pessoa", "observação de pessoa sem família convertida", PerdeDados, D,
         R"(select p.id_pessoa as chave, char_length(p.observacao) as valor
from pessoa p
where coalesce(p.observacao, '') <> ''
  and not exists (select 1 from familia f where f.id_familia = p.id_familia))",
         "A observação não chega à web: a pessoa não entra em família convertida."},
        {"Pessoa", "folha da certidão com mais de 3 caracteres", CortaTexto, D,
         R"(select p.id_pessoa as chave, p.folha as valor
from pessoa p
where char_length(p.folha) > 3
  and coalesce(p.livro, '') <> '' and coalesce(p.termo, '') <> ''
  and position(p.livro || p.folha || p.termo in coalesce(p.ncertidao, '')) = 0)",
         "Só os 3 primeiros caracteres da folha vão para a certidão."},
        {"Benefício", "observação do benefício com mais de 150 caracteres", CortaTexto, D,
         R"(select b.id_beneficio as chave, char_length(b.observacao) as valor
from beneficio b
where char_length(b.observacao) > 150)",
         "Só os 150 primeiros caracteres vão para a descrição do benefício."},
        {"Pessoa", "pessoa de família inexistente", PerdeDados, D,
         R"(select p.id_pessoa as chave, p.id_familia as valor
from pessoa p
where p.id_familia is not null and p.id_familia <> 0
  and not exists (select 1 from familia f where f.id_familia = p.id_familia))",
         "A pessoa fica sem família, sem prontuário e sem endereço na web."},
        {"Família", "família com código 0 ou negativo", PerdeDados, D,
         R"(select f.id_familia as chave,
       iif(f.id_familia = 0, (select count(*) from pessoa p where p.id_familia is null or p.id_familia = 0),
                              (select count(*) from profissionais)) as valor
from familia f
where f.id_familia <= 0)",
         "Os membros ficam numa família errada ou em nenhuma."},
        {"Família", "família sem pessoas", PerdeDados, D,
         R"(select f.id_familia as chave, f.cd_familia as valor
from familia f
where not exists (select 1 from pessoa p where p.id_familia = f.id_familia))",
         "A família não é convertida."},
        {"Família", "família com unidade ou entrevistador inexistente", PerdeDados, D,
         R"(select x.chave, x.valor from (
  select f.id_familia as chave,
         trim(iif(f.id_unidade is not null and not exists (select 1 from unidade u where u.id_unidade = f.id_unidade),
                  'unidade inexistente ', cast('' as varchar(1)))
           || iif(f.id_entrevistador is not null
                  and not exists (select 1 from profissionais prf where prf.id_profissional = f.id_entrevistador
                                  and trim(coalesce(prf.cpf, prf.cnpj, '')) <> ''),
                  'entrevistador inexistente ou sem CPF/CNPJ', cast('' as varchar(1)))) as valor
  from familia f
  where exists (select 1 from pessoa p where p.id_familia = f.id_familia)) x
where x.valor <> '')",
         "A família fica sem unidade ou sem entrevistador na web."},
        {"Domicílio", "domicílio não convertido, repetido na família ou com situação desconhecida", PerdeDados, D,
         R"(select x.chave, x.valor from (
  select coalesce(d.id_familia, '') || '/' || coalesce(d.id_situacao, '') || '/' || coalesce(d.dt_cadastro, '') as chave,
         trim(iif(not exists (select 1 from pessoa p where p.id_familia = d.id_familia), 'familia inexistente ou sem pessoas ', cast('' as varchar(1)))
           || iif(d.id_familia is not null and count(*) over (partition by d.id_familia) > 1,
                  'mais de um domicilio na familia ', cast('' as varchar(1)))
           || iif(d.id_situacao < 0 or d.id_situacao > 7, 'situacao fora de 0 a 7', cast('' as varchar(1)))) as valor
  from domicilio d) x
where x.valor <> '')",
         "O domicílio não é ligado à família, ou fica com a situação errada."},
        {"Despesa", "despesa repetida ou de tipo inexistente", PerdeDados, D,
         R"(select distinct x.chave, x.valor from (
  select d.id_familia || '/' || coalesce(d.id_tipo_despesa, '') || '/' || coalesce(d.valor, '') as chave,
         trim(iif(not exists (select 1 from tipo_despesa t where t.id_tipo_despesa = d.id_tipo_despesa), 'tipo inexistente ', cast('' as varchar(1)))
           || iif(d.id_familia is not null
                  and count(*) over (partition by d.id_familia, d.id_tipo_despesa, d.valor) > 1, 'repetida', cast('' as varchar(1)))) as valor
  from despesas d) x
where x.valor <> '')",
         "A despesa se junta a outra ou não é convertida."},
        {"Logradouro", "família em logradouro sem tipo", PerdeDados, D,
         R"(select f.id_familia as chave, lgr.id_logradouro || ' ' || lgr.de_logradouro as valor
from familia f
inner join logradouro lgr on lgr.id_logradouro = f.id_logradouro
where coalesce(lgr.de_logradouro, '') <> ''
  and not exists (select 1 from tipo_logradouro t
                  where t.id_tipo_logradouro = lgr.id_tipo_logradouro and t.de_tipo_logradouro is not null))",
         "A família fica sem rua no endereço."},
        {"Logradouro", "mesmo nome de rua em tipos diferentes", PerdeDados, D,
         R"(select x.chave, x.valor from (
  select lgr.id_logradouro as chave, lgr.de_logradouro as valor,
         min(t.de_tipo_logradouro) over (partition by lgr.de_logradouro) as menor,
         max(t.de_tipo_logradouro) over (partition by lgr.de_logradouro) as maior,
         count(*) over (partition by lgr.de_logradouro) as ruas,
         count(t.de_tipo_logradouro) over (partition by lgr.de_logradouro) as descritas
  from logradouro lgr
  inner join tipo_logradouro t on t.id_tipo_logradouro = lgr.id_tipo_logradouro) x
where x.valor is not null and (x.menor <> x.maior or (x.descritas > 0 and x.descritas < x.ruas)))",
         "O endereço pode ficar com a rua de outro tipo."},
        {"Endereço", "bairro só em texto livre", PerdeDados, D,
         R"(select 'familia/' || f.id_familia as chave, f.bairro as valor
from familia f
left join logradouro lgr on lgr.id_logradouro = f.id_logradouro
left join bairro bai on bai.id_bairro = f.id_bairro
where coalesce(lgr.de_logradouro, '') = '' and coalesce(bai.descricao, '') = '' and coalesce(f.bairro, '') <> ''
union all
select 'profissionais/' || prf.id_profissional, prf.bairro
from profissionais prf
where coalesce(prf.bairro, '') <> ''
union all
select 'unidade/' || u.id_unidade, u.bairro
from unidade u
where coalesce(u.bairro, '') <> ''
  and not exists (select 1 from bairro b where b.descricao = u.bairro))",
         "O bairro escrito só em texto não vira bairro na web."},
        {"Endereço", "família com região inexistente", PerdeDados, D,
         R"(select f.id_familia as chave, coalesce(f.id_localizacao, 1) as valor
from familia f
where not exists (select 1 from localizacao l where l.id_localizacao = coalesce(f.id_localizacao, 1)))",
         "A região do endereço fica apontando para nada."},
        {"Unidade", "tipo de unidade fora de CRAS/CREAS/OUTRA exatos", PerdeDados, D,
         R"(select u.id_unidade as chave, u.tipo as valor
from unidade u
where u.tipo is not null and trim(trailing from u.tipo) not in ('CRAS', 'CREAS', 'OUTRA', cast('' as varchar(1))))",
         "A unidade não conta como CRAS nem CREAS nos acompanhamentos do RMA."},
        {"Acompanhamento (RMA)", "participação PAIF/PAEFI em unidade de outro tipo", PerdeDados, D,
         R"(select distinct p.id_familia || '/' || pfp.id_unidade as chave,
       trim(iif(pr.tipo_suas = 1, 'PAIF', 'PAEFI')) || ' em unidade de tipo ' || coalesce(u.tipo, '(unidade inexistente)') as valor
from pessoa p
inner join projeto_familia_pessoa pfp on pfp.id_pessoa = p.id_pessoa
inner join projeto pr on pr.id_projeto = pfp.id_projeto
left join unidade u on u.id_unidade = pfp.id_unidade
where pr.tipo_suas in (1, 2) and p.id_familia is not null and pfp.id_unidade is not null
  and (pr.tipo_suas = 2 or (pfp.dt_inicio < current_date and pfp.flag_espera is null
                            and exists (select 1 from familia f where f.id_familia = p.id_familia)))
  and trim(trailing from u.tipo) is distinct from iif(pr.tipo_suas = 1, 'CRAS', 'CREAS'))",
         "A participação não gera acompanhamento no RMA."},
        {"Profissional", "profissional sem CPF/CNPJ, com login sem usuário ou com várias unidades", PerdeDados, D,
         R"(select x.chave, x.valor from (
  select prf.id_profissional as chave,
         trim(iif(trim(coalesce(nullif(trim(prf.cpf), ''), prf.cnpj, '')) = '', 'sem CPF/CNPJ (nao convertido) ', cast('' as varchar(1)))
           || iif(trim(coalesce(prf.cpf, prf.cnpj, '')) <> ''
                  and exists (select 1 from usuarios us where us.id_profissional = prf.id_profissional)
                  and (coalesce(prf.cpf, prf.cnpj) not similar to '%[0-9]%' or trim(coalesce(prf.nome, '')) = ''),
                  'login sem usuario no fluxo ', cast('' as varchar(1)))
           || iif((select count(*) from profissional_unidade pu where pu.id_profissional = prf.id_profissional) > 1,
                  'varias unidades', cast('' as varchar(1)))) as valor
  from profissionais prf) x
where x.valor <> '')",
         "O profissional não é convertido, fica sem usuário ou fica numa unidade só."},
        {"Atendimento", "atendimento com pessoa, unidade, profissional ou unidade de encaminhamento inexistente",
         PerdeDados, D, nullptr, "O atendimento não é convertido, ou fica sem pessoa, unidade ou profissional na web.",
         &AtendimentosComReferenciaInexistente},
        {"Visita", "visita sem pessoa", PerdeDados, D,
         R"(select v.id_unidade || '/' || v.id_visita as chave,
       trim(iif(v.id_entrevistado is null, 'sem entrevistado e familia sem pessoas', 'entrevistado inexistente')) as valor
from visitas v
where (v.id_entrevistado is null and not exists (select 1 from pessoa p where p.id_familia = v.id_familia))
   or (v.id_entrevistado is not null and not exists (select 1 from pessoa p where p.id_pessoa = v.id_entrevistado)))",
         "A visita não é convertida."},
        {"Atendimento", "texto de encaminhamento", PerdeDados, D,
         R"(select 'atendimento/' || a.id_unidade || '/' || a.id_atendimento as chave, char_length(a.encaminhamento) as valor
from atendimento a where coalesce(a.encaminhamento, '') <> ''
union all
select 'visitas/' || v.id_unidade || '/' || v.id_visita, char_length(v.encaminhamento)
from visitas v where coalesce(v.encaminhamento, '') <> ''
union all
select 'atendimento_grupo/' || g.id_unidade || '/' || g.id_atendimento_grupo, char_length(g.encaminhamento)
from atendimento_grupo g where coalesce(g.encaminhamento, '') <> '')",
         "O texto de encaminhamento não é gravado na web."},
        {"Atendimento coletivo", "participante de pessoa ou atendimento inexistente", PerdeDados, D,
         R"(select agp.id_unidade || '/' || agp.id_atendimento_grupo || '/' || agp.id_pessoa as chave,
       trim(iif(not exists (select 1 from atendimento_grupo g where g.id_unidade = agp.id_unidade
                         and g.id_atendimento_grupo = agp.id_atendimento_grupo), 'atendimento inexistente', 'pessoa inexistente')) as valor
from atendimento_grupo_pessoa agp
where not exists (select 1 from pessoa p where p.id_pessoa = agp.id_pessoa)
   or not exists (select 1 from atendimento_grupo g where g.id_unidade = agp.id_unidade
                    and g.id_atendimento_grupo = agp.id_atendimento_grupo))",
         "A participação não é convertida."},
        {"Atendimento coletivo", "atendimento coletivo cancelado", PerdeDados, D,
         R"(select g.id_unidade || '/' || g.id_atendimento_grupo as chave, g.data_cancelamento as valor
from atendimento_grupo g
where g.cancelado = 'S' and g.reativado is distinct from 'S')",
         "O cancelamento não é gravado na web."},
        {"Agendamento", "agendamento ligado a atendimento ou visita que não chega ao web", PerdeDados, D,
         R"(select 'agenda_atendimento/' || ag.id_agenda_atend as chave, ag.id_unidade || '/' || ag.id_atendimento as valor
from agenda_atendimento ag
where ag.id_atendimento is not null
  and not exists (select 1 from atendimento a where a.id_unidade = ag.id_unidade and a.id_atendimento = ag.id_atendimento)
union all
select 'agenda_visita/' || av.id_agenda_visita, av.id_unidade || '/' || av.id_visita
from agenda_visita av
where av.id_visita is not null
  and not exists (select 1 from visitas v where v.id_unidade = av.id_unidade and v.id_visita = av.id_visita
                    and coalesce(v.id_entrevistado, (select min(p.id_pessoa) from pessoa p
                                                     where p.id_familia = v.id_familia)) is not null))",
         "O agendamento fica sem o seu atendimento na web."},
        {"Agendamento", "agendamento de visita sem pessoa", PerdeDados, D,
         R"(select av.id_agenda_visita as chave, av.id_familia as valor
from agenda_visita av
where av.id_solicitante is null
  and not exists (select 1 from pessoa p where p.id_familia = av.id_familia and p.flag_responsavel = 'S')
  and (select count(*) from pessoa p where p.id_familia = av.id_familia) <> 1)",
         "O agendamento de visita não é convertido."},
        {"Benefício", "concessão de benefício, pessoa, unidade ou profissional inexistente", PerdeDados, D,
         R"(select x.chave, x.valor from (
  select bp.id as chave,
         trim(iif(not exists (select 1 from beneficio b where b.id_beneficio = bp.id_beneficio), 'beneficio ', cast('' as varchar(1)))
           || iif(not exists (select 1 from pessoa p where p.id_pessoa = bp.id_pessoa), 'pessoa ', cast('' as varchar(1)))
           || iif(not exists (select 1 from unidade u where u.id_unidade = bp.id_unidade), 'unidade ', cast('' as varchar(1)))
           || iif(bp.id_profissional is not null
                  and not exists (select 1 from profissionais prf where prf.id_profissional = bp.id_profissional
                                  and trim(coalesce(prf.cpf, prf.cnpj, '')) <> ''), 'profissional', cast('' as varchar(1)))) as valor
  from beneficio_pessoa bp) x
where x.valor <> '')",
         "A concessão não é convertida, ou fica sem pessoa, unidade ou profissional."},
        {"Benefício", "status da concessão fora da lista exata", PerdeDados, D,
         R"(select bp.id as chave, coalesce(s.de_status, '(sem status)') as valor
from beneficio_pessoa bp
left join status s on s.id_status = bp.id_status
where coalesce(s.de_status, '') not in ('CONCEDIDO', 'A CONCEDER', 'CANCELADO', 'SUSPENSO', 'NEGADO'))",
         "A concessão fica com a situação errada na web."},
        {"Projeto", "participação em projeto inexistente, de pessoa inexistente ou sem início", PerdeDados, D,
         R"(select x.chave, x.valor from (
  select pfp.id_projeto || '/' || coalesce(pfp.id_pessoa, '') || '/' || coalesce(pfp.dt_inicio, '') as chave,
         trim(iif(not exists (select 1 from projeto pj where pj.id_projeto = pfp.id_projeto), 'projeto ', cast('' as varchar(1)))
           || iif(not exists (select 1 from pessoa p where p.id_pessoa = pfp.id_pessoa), 'pessoa ', cast('' as varchar(1)))
           || iif(pfp.dt_inicio is null, 'sem inicio', cast('' as varchar(1)))) as valor
  from projeto_familia_pessoa pfp) x
where x.valor <> '')",
         "A participação não é convertida."},
        {"Contrato", "contrato, concessão ou item que não chega inteiro ao web", PerdeDados, D,
         R"(select 'contrato/' || ct.id_contrato as chave,
       trim(iif(not exists (select 1 from entidade e where e.id_entidade = ct.id_entidade), 'entidade ', cast('' as varchar(1)))
         || iif(not exists (select 1 from unidade u where u.id_unidade = ct.id_unidade), 'unidade', cast('' as varchar(1)))) as valor
from contrato ct
where not exists (select 1 from entidade e where e.id_entidade = ct.id_entidade)
   or not exists (select 1 from unidade u where u.id_unidade = ct.id_unidade)
union all
select 'concessao/' || c.id_concessao, 'contrato inexistente ' || coalesce(c.id_contrato, '')
from concessao c
where not exists (select 1 from contrato ct where ct.id_contrato = c.id_contrato)
union all
select 'itens/' || i.id_item, 'concessao inexistente ' || coalesce(i.id_concessao, '')
from itens i
where not exists (select 1 from concessao c inner join contrato ct on ct.id_contrato = c.id_contrato
                  where c.id_concessao = i.id_concessao)
union all
select 'concessao/' || c.id_concessao, 'origem=' || coalesce(c.origem_recurso, '') || ' tipo=' || coalesce(c.tipo_concessao, '')
from concessao c
where (coalesce(c.origem_recurso, '') <> ''
       and upper(c.origem_recurso) not in ('FEDERAL', 'ESTADUAL', 'MUNICIPAL', 'RECURSO PRÓPRIO'))
   or (coalesce(c.tipo_concessao, '') <> ''
       and upper(c.tipo_concessao) not in ('AUXILIO', 'SUBVENÇÃO', 'CONTRIBUIÇÃO')))",
         "O contrato, a concessão ou o item não chega inteiro à web."},
        {"Cartório", "certidão ligada a cartório por código com outro nome, ou a nome de cartório repetido", PerdeDados,
         D,
         R"(select p.id_pessoa as chave, coalesce(p.nome_cartorio, '(nulo)') || ' / ' || coalesce(c.cartorio, '(cartorio ' || p.id_cartorio || ' inexistente)') as valor
from pessoa p
left join cartorio c on c.id_cartorio = p.id_cartorio
where p.id_cartorio is not null
  and p.nome_cartorio is distinct from c.cartorio
  and (coalesce(p.folha, '') <> '' or coalesce(p.ncertidao, '') <> '' or coalesce(p.certidao_obito, '') <> '')
union all
select p.id_pessoa, p.nome_cartorio || ' (nome repetido na tabela cartorio)'
from pessoa p
inner join (select c.cartorio from cartorio c group by c.cartorio having count(*) > 1) repetido
  on repetido.cartorio = p.nome_cartorio
where (coalesce(p.folha, '') <> '' or coalesce(p.ncertidao, '') <> '' or coalesce(p.certidao_obito, '') <> ''))",
         "A certidão fica ligada ao cartório errado."},
        {"Pessoa, profissional e família", "data nula gravada como 30/12/1899", PerdeDados, D,
         R"(select 'pessoa/' || p.id_pessoa as chave, 'sem data de nascimento' as valor from pessoa p where p.data_nascimento is null
union all
select 'profissionais/' || prf.id_profissional, 'sem data de nascimento' from profissionais prf where prf.data_nascimento is null
union all
select 'familia/' || f.id_familia, 'sem data de cadastro' from familia f
where f.dt_cadastro is null and exists (select 1 from pessoa p where p.id_familia = f.id_familia))",
         "A data vazia vira 30/12/1899 na web."},
        {"Anexo", "anexo sem dono convertido", PerdeDados, D,
         R"(select ane.id_anexo as chave,
       coalesce(ane.id_pessoa, '') || '/' || coalesce(ane.id_familia, '') || '/' || coalesce(ane.id_unidade, '') || '/'
       || coalesce(ane.id_atendimento, '') as valor
from documento_anexo ane
where not exists (select 1 from pessoa p where p.id_pessoa = ane.id_pessoa)
  and not exists (select 1 from familia f where f.id_familia = ane.id_familia
                    and exists (select 1 from pessoa p where p.id_familia = f.id_familia))
  and not exists (select 1 from atendimento a where a.id_unidade = ane.id_unidade and a.id_atendimento = ane.id_atendimento)
  and not exists (select 1 from visitas v where v.id_unidade = ane.id_unidade and v.id_visita = ane.id_atendimento - 1000000
                    and coalesce(v.id_entrevistado, (select min(p.id_pessoa) from pessoa p
                                                     where p.id_familia = v.id_familia)) is not null))",
         "O anexo não vai para o servidor de arquivos."},
        {"Anexo", "anexo com conteúdo nulo", PerdeDados, F,
         R"(select an.id_anexo as chave, 'conteudo nulo' as valor from anexos an where an.anexo is null)",
         "O anexo vira um arquivo vazio no servidor de arquivos."},
        {"Anexo", "anexo sem conteúdo no banco de fotos", PerdeDados, D, nullptr,
         "O anexo não vai para o servidor de arquivos.", &AnexosSemConteudo},
        {"Foto", "foto de pessoa inexistente", PerdeDados, F, nullptr, "A foto não é convertida.", &FotosSemPessoa},
    };
    // Some thresholds in the table follow from the conversion: attendance codes from 1000000 are
    // refused because a visit becomes an attendance coded id_visita + 1000000, so attendance
    // 1000005 would meet visit 5; a visit above 2146483647 fails because 2146483647 + 1000000 =
    // 2147483647, the largest 32-bit signed integer, and the explanation says the sum does not fit
    // the column; a schedule at 21:00 or later on 9999-12-31 plus three hours passes the
    // calendar's last day.
    return achados;
}

}  // namespace qor

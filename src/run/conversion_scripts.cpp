// The preparation and finishing scripts that frame every run. Each statement
// runs outside the services' transactions and commits on its own, so the
// desktop repairs and the web carriers stay even if the run fails later.

#include "run/conversion_scripts.h"

#include "data/query.h"
#include "data/web_catalog.h"
#include "db/error.h"
#include "db/statement.h"
#include "run/carriers.h"

namespace qor {
namespace {

// Desktop: an entity (a place) with exactly one linked person gets that
// person marked as its responsible, because the places service links each
// place to its responsible person.
constexpr const char* kResponsavelEntidadeSQL = R"(execute block as
declare variable id_ent integer;
begin
  for select ent.id_entidade
      from entidade ent
      inner join entidade_pessoa epe on epe.id_entidade = ent.id_entidade
      group by ent.id_entidade
      having count(epe.id_pessoa) = 1
      into :id_ent
  do
    update entidade_pessoa epe set epe.flag_responsavel = 'S' where epe.id_entidade = :id_ent;
end)";

// Desktop: a person without a nationality is recorded as Brazilian (10), the
// value the person services expect to find.
constexpr const char* kNacionalidadeSQL =
    R"(update pessoa pes set pes.id_nacionalidade = 10 where pes.id_nacionalidade is null)";

// Desktop: a family with exactly one person gets that person marked as
// responsible, so that every such family has a responsible member when the
// families service reads it.
constexpr const char* kResponsavelFamiliaSQL = R"(execute block as
declare variable id_fam integer;
begin
  for select fam.id_familia
      from familia fam
      inner join pessoa pes on pes.id_familia = fam.id_familia
      group by fam.id_familia
      having count(fam.id_familia) = 1
      into :id_fam
  do
    update pessoa pes set pes.flag_responsavel = 'S' where pes.id_familia = :id_fam;
end)";

// Web: empties the expense types, which the families service writes again
// from the desktop's with their own ids, and adds the temporary columns that
// carry desktop ids from one service to the next. Desktop ids pass 32767 in
// a real city, so the id columns are integers rather than the small-integer
// domain.
constexpr const char* kCarregadoresSQL = R"(execute block as
begin
  delete from qor_tipodespesa;
  execute statement 'alter table qor_tipodespesa alter column id_tde restart with 0';
  execute statement 'alter table qor_familia add id_dskp integer, add id_prf_dskp integer';
  execute statement 'alter table qor_progra_beneficio add id_dskp integer';
  execute statement 'alter table qor_agenda add id_cnv integer';
  execute statement 'alter table qor_locais add id_cnv integer';
  execute statement 'alter table qor_pessoa add dskp_prf integer, add dskp_dt_cadastro data, add id_pla integer, add id_dskp integer, add dskp_observacao vc200, add dskp_flg_responsavel ch1, add dskp_id_parentesco integer, add dskp_id_familia integer';
end)";

// Web: the "Encaminhamento" demand that the web edition's referrals use. A
// web database may already hold demands, so its id is taken as inserted.
constexpr const char* kDemandaSQL = R"(insert into qor_demandas (descricao_dmd, assunto_dmd, ativo_dmd)
values (:descricao_dmd, :assunto_dmd, :ativo_dmd) returning id_dmd)";

// Recomputes the selectivity of every index of a database, system indexes
// included, so that the server plans the run's queries on the data as it
// stands (before the run and again after it).
constexpr const char* kEstatisticasSQL = R"(execute block as
declare variable index_name varchar(31);
begin
  for select rdb$index_name from rdb$indices into :index_name
  do execute statement 'set statistics index ' || :index_name ;
end)";

// Web: an annotation without a case record gets one from its person, since
// the web edition shows annotations only through a case record: the case
// record of the person's family when there is one, else one personal case
// record per person, dated the run's day and shared by all of that person's
// annotations. A group annotation's person is the one of its presence; an
// individual one's, the attendance's. Annotations come sorted by person, so
// each person is looked up once.
constexpr const char* kProntuarioAnotacaoSQL = R"(execute block (dia_da_conversao date = :dia_da_conversao) as
declare variable id_ano integer;
declare variable id_pes integer;
declare variable id_pes_anterior integer;
declare variable id_pro integer;
begin
  for select ano.id_ano,
             coalesce(pre.id_pes_pre,
                      (select first 1 ape.id_pes_ape
                       from qor_atendimentos_pessoas ape
                       where ape.id_ate_ape = ano.id_ate_ano
                       order by ape.id_ape)) as id_pes
      from qor_anotacao ano
      left join qor_atend_encontrospresenca pre on pre.id_pre = ano.id_pre_ano
      where ano.id_pro_ano is null
      order by 2
      into :id_ano, :id_pes
  do
  begin
    if (id_pes is not null) then
    begin
      if (id_pes_anterior is null or id_pes <> id_pes_anterior) then
      begin
        id_pro = null;
        select first 1 pro.id_pro
        from qor_familia_pessoa fpe
        inner join qor_prontuario pro on pro.id_fam_pro = fpe.id_fam_fpe
        where fpe.id_pes_fpe = :id_pes
        order by fpe.id_fpe, pro.id_pro
        into :id_pro;
        if (id_pro is null) then
          insert into qor_prontuario (id_pes_pro, tipo_pro, data_pro, status_pro)
          values (:id_pes, 1, :dia_da_conversao, 0) returning id_pro into :id_pro;
        id_pes_anterior = id_pes;
      end
      update qor_anotacao ano set ano.id_pro_ano = :id_pro
      where ano.id_ano = :id_ano;
    end
  end
end)";

// Web: the families' money totals, recomputed from what the services wrote:
// open expenses, then the income of current members and open, active benefit
// items that count for the per-capita income, then the per-capita income.
// Benefit income is added to a NULL personal income as to zero, so families
// living on benefits alone get an income; a family without current members
// has no per-capita income instead of a division by zero.
constexpr const char* kTotaisFamiliaSQL = R"(execute block as
begin
  update qor_familia fam set fam.despesa_fam =
    (select sum(fde.valor_fde) from qor_familia_despesas fde
     where fde.id_fam_fde = fam.id_fam and fde.dta_fim_fde is null);

  merge into qor_familia fam
  using (select fpe.id_fam_fpe, coalesce(sum(pre.valor_pre), 0) as valor
         from qor_familia_pessoa fpe
         inner join qor_pessoa_renda pre on pre.id_pes_pre = fpe.id_pes_fpe and pre.dta_fim_pre is null
         inner join qor_tiporenda tre on tre.id_tre = pre.id_tre_pre
         where fpe.dta_fim_fpe is null and
         tre.computorendapercapta_tre = 'S'
         group by fpe.id_fam_fpe) ren
  on ren.id_fam_fpe = fam.id_fam
  when matched then update set fam.renda_fam = ren.valor;

  merge into qor_familia fam
  using (select pbc.id_fam_pbc, sum(coalesce(pbi.valorouqtd_pbi,0)) as valor
         from qor_prograbene_concessao pbc
         inner join qor_prograbene_conce_itens pbi on pbi.id_pbc_pbi = pbc.id_pbc
         inner join qor_progra_beneficio pbn on pbn.id_pbn = pbi.id_pbn_pbi
         where pbi.dta_fim_pbi is null and
         pbi.status_pbi = 1 and
         pbn.computorendapercapta_pbn = 'S'
         group by pbc.id_fam_pbc) ben
  on ben.id_fam_pbc = fam.id_fam
  when matched then update set fam.renda_fam = coalesce(fam.renda_fam, 0) + ben.valor;

  merge into qor_familia fam
  using (select fpe.id_fam_fpe, sum(coalesce(pbi.valorouqtd_pbi,0)) as valor
         from qor_prograbene_concessao pbc
         inner join qor_familia_pessoa fpe on fpe.id_pes_fpe = pbc.id_pes_pbc and fpe.dta_fim_fpe is null
         inner join qor_prograbene_conce_itens pbi on pbi.id_pbc_pbi = pbc.id_pbc
         inner join qor_progra_beneficio pbn on pbn.id_pbn = pbi.id_pbn_pbi
         where pbi.dta_fim_pbi is null and
         pbi.status_pbi = 1 and
         pbn.computorendapercapta_pbn = 'S'
         group by fpe.id_fam_fpe) ben
  on ben.id_fam_fpe = fam.id_fam
  when matched then update set fam.renda_fam = coalesce(fam.renda_fam, 0) + ben.valor;

  update qor_familia fam set fam.renda_percapta = fam.renda_fam /
    nullif((select count(fpe.id_fpe) from qor_familia_pessoa fpe
            where fpe.dta_fim_fpe is null and
            fpe.id_fam_fpe = fam.id_fam), 0);
end)";

// Web: a family without a dwelling gets an active, unspecified one (type 0,
// housing kind 1) from its registration date, since the web edition expects
// every family to have one.
constexpr const char* kDomicilioFamiliaSQL = R"(execute block as
declare variable id_fam integer;
declare variable dta_cadastro date;
declare variable id_dom integer;
begin
  for select fam.id_fam, fam.data_cadastro_fam
      from qor_familia fam
      left join qor_familia_domicilio fdm on fdm.id_fam_fdm = fam.id_fam
      where fdm.id_fdm is null
      into :id_fam, :dta_cadastro
  do
  begin
    insert into qor_domicilio (datacadastro_dom, ativo_dom, tipo_dom, tipo_moradia_dom)
    values (:dta_cadastro, 'S', 0, 1) returning id_dom into :id_dom;
    insert into qor_familia_domicilio (id_fam_fdm, id_dom_fdm, dta_ini_fdm)
    values (:id_fam, :id_dom, :dta_cadastro);
  end
end)";

// Document flow: switches its configuration item 47 to 2, the setting the
// web edition expects once a conversion has written its persons and users.
constexpr const char* kConfiguracaoFluxoSQL =
    R"(update doc_configuracoes_itens itn set itn.valor_int_itn = 2 where itn.id_itn = 47)";

// Web: empties the existing columns that carried desktop ids during the run
// and drops the temporary ones, which the web edition does not know.
// qor_locais.id_dskp is an older carrier that only some web databases hold,
// so it is dropped only where it exists; the id_cnv columns of places and
// appointments stay, holding the conversion's own numbers.
constexpr const char* kRemoveCarregadoresSQL = R"(execute block as
begin
  execute statement 'update qor_unidades uni set uni.sigla_uni = null';
  execute statement 'update qor_domicilio dom set dom.inscriimobiliaria_dom = null';
  execute statement 'update qor_profissional prf set prf.matricula_prf = null';
  execute statement 'alter table qor_familia drop id_dskp, drop id_prf_dskp';
  execute statement 'alter table qor_progra_beneficio drop id_dskp';
  if (exists(select 1 from rdb$relation_fields rf
             where rf.rdb$relation_name = 'QOR_LOCAIS' and rf.rdb$field_name = 'ID_DSKP')) then
    execute statement 'alter table qor_locais drop id_dskp';
  execute statement 'alter table qor_pessoa drop dskp_prf, drop dskp_dt_cadastro, drop dskp_observacao, drop dskp_flg_responsavel, drop dskp_id_parentesco, drop dskp_id_familia, drop id_pla, drop id_dskp';
end)";

// The demand of an earlier run that converted nothing (its carriers removed
// by recover) is still there; a second one would duplicate it. A resumed run
// finds its first attempt's the same way.
constexpr const char* kDemandaSemeadaSQL = R"(select first 1 id_dmd from qor_demandas
where descricao_dmd = :descricao_dmd and assunto_dmd = :assunto_dmd and ativo_dmd = :ativo_dmd
order by id_dmd)";

// Opens ASql, found or inserting, on the seeded demand's three values.
void OpenOnSeededDemand(TQuery& AQuery, const char* ASql) {
    AQuery.SetSQL(ASql);
    AQuery.ParamByName("descricao_dmd").SetAsString("Encaminhamento");
    AQuery.ParamByName("assunto_dmd").SetAsInteger(1);
    AQuery.ParamByName("ativo_dmd").SetAsString("S");
    AQuery.Open();
}

std::int64_t SeedDemand(db::Connection& AWeb) {
    if (const auto seeded = DemandaSemeada(AWeb)) return *seeded;
    TQuery query(AWeb);
    OpenOnSeededDemand(query, kDemandaSQL);
    return query.FieldByName("id_dmd").AsLargeInt();
}

}  // namespace

std::optional<std::int64_t> DemandaSemeada(db::Connection& AWeb) {
    TQuery seeded(AWeb);
    OpenOnSeededDemand(seeded, kDemandaSemeadaSQL);
    if (seeded.IsEmpty()) return std::nullopt;
    return seeded.FieldByName("id_dmd").AsLargeInt();
}

void AddCarriers(db::Connection& AWeb) {
    // Adding a column that is already there would fail with the server's bare
    // "column already exists"; name the leftovers and the way out instead.
    const auto leftovers = LeftoverCarriers(TWebCatalog::Read(AWeb));
    if (!leftovers.empty()) throw db::Error(LeftoverCarriersMessage(leftovers));
    AWeb.ExecSQL(kCarregadoresSQL);
}

void BeforeConvert(TProviderConnection& AProvider) {
    AProvider.ConDesktop.ExecSQL(kResponsavelEntidadeSQL);
    AProvider.ConDesktop.ExecSQL(kNacionalidadeSQL);
    AProvider.ConDesktop.ExecSQL(kResponsavelFamiliaSQL);
    AddCarriers(AProvider.ConWeb);
    AProvider.SetDemandaEncaminhamento(SeedDemand(AProvider.ConWeb));
    for (db::Connection* connection : AProvider.Conexoes()) connection->ExecSQL(kEstatisticasSQL);
}

void AfterConvert(TProviderConnection& AProvider) {
    TQuery anotacoes(AProvider.ConWeb);
    anotacoes.SetSQL(kProntuarioAnotacaoSQL);
    anotacoes.ParamByName("dia_da_conversao").SetAsDate(AProvider.DiaDaConversao());
    anotacoes.ExecSQL();
    AProvider.ConWeb.ExecSQL(kTotaisFamiliaSQL);
    AProvider.ConWeb.ExecSQL(kDomicilioFamiliaSQL);
    AProvider.ConPapyrant.ExecSQL(kConfiguracaoFluxoSQL);
    AProvider.ConWeb.ExecSQL(kRemoveCarregadoresSQL);
    for (db::Connection* connection : {&AProvider.ConWeb, &AProvider.ConPapyrant, &AProvider.ConFileServer})
        connection->ExecSQL(kEstatisticasSQL);
}

}  // namespace qor

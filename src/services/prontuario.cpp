/*
 * Builds the web case records with three server-side blocks run in order: reference persons for
 * each family, one case record per family, then a family with member row, dwelling and case record
 * for each person without one. Step 3 runs after step 2, so its families, which insert their own
 * case record, do not get a second one from step 2. Once all the blocks have run, every case
 * record is mapped back to the desktop family or person it came from. Then the desktop physical
 * case files are written as an array batch, against the web families and units matched by desktop
 * id.
 */
#include "services/prontuario.h"

#include <fmt/format.h>

#include "data/consultas_web.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/colunas_alvo.h"
#include "services/count_message.h"

namespace qor {
namespace {

// Step 1: the only active member of a family becomes its reference person,
// and a family without an active reference person gets its first active
// member (lowest member row) as one. A reference person has no bond.
// Returns how many members became reference persons.
constexpr const char* kReferencias = R"(  execute block returns (referencias integer) as
  declare variable id_fam bigint;
  declare variable id_pes bigint;
  begin
    referencias = 0;
    for select fam.id_fam
        from qor_familia fam
        inner join qor_familia_pessoa fpe on fpe.id_fam_fpe = fam.id_fam and fpe.dta_fim_fpe is null
        group by fam.id_fam
        having count(fpe.id_fpe) = 1
        into :id_fam
    do
    begin
      update qor_familia_pessoa fpe set referencia_fpe = 'S', id_fvi_fpe = null
      where fpe.id_fam_fpe = :id_fam and
            fpe.dta_fim_fpe is null and
            (fpe.referencia_fpe is distinct from 'S' or fpe.id_fvi_fpe is not null);
      referencias = referencias + row_count;
    end

    for select fam.id_fam
        from qor_familia fam
        left join qor_familia_pessoa fpe on fpe.id_fam_fpe = fam.id_fam and
        fpe.referencia_fpe = 'S' and fpe.dta_fim_fpe is null
        where fpe.referencia_fpe is null
        group by 1
        into :id_fam
    do
    begin
      id_pes = null;
      select first 1 fpx.id_pes_fpe
      from qor_familia_pessoa fpx
      where fpx.id_fam_fpe = :id_fam and
            fpx.dta_fim_fpe is null
      order by fpx.id_fpe
      into :id_pes;

      update qor_familia_pessoa fpe set referencia_fpe = 'S', id_fvi_fpe = null
      where fpe.id_fam_fpe = :id_fam and
            fpe.id_pes_fpe = :id_pes and
            fpe.dta_fim_fpe is null;
      referencias = referencias + row_count;
    end
    suspend;
  end)";

// Step 2: one case record per family, dated with its registration, with the
// interviewer as its professional when there is one.
constexpr const char* kProntuariosFamilias = R"(  execute block returns (prontuarios integer, profissionais integer) as
  declare variable id_fam bigint;
  declare variable dta_cadastro data;
  declare variable id_prf integer;
  declare variable id_pro bigint;
  begin
    prontuarios = 0;
    profissionais = 0;
    for select fam.id_fam, fam.data_cadastro_fam, fam.id_prf_dskp
        from qor_familia fam
        order by fam.id_fam
        into :id_fam, :dta_cadastro, :id_prf
    do
    begin
      insert into qor_prontuario (id_fam_pro, tipo_pro, data_pro, status_pro)
      values (:id_fam, 0, :dta_cadastro, 0)
      returning id_pro into :id_pro;
      prontuarios = prontuarios + 1;

      if (id_prf > 0) then
      begin
        insert into qor_prontuario_profissional (id_pro_ppr, id_prf_ppr)
        values (:id_pro, :id_prf);
        profissionais = profissionais + 1;
      end
    end
    suspend;
  end)";

// Step 3: a person who is not a professional and had no desktop family gets
// a family of their own, numbered by the database after the converted ones,
// with member row, dwelling, dwelling link and case record, all dated by the
// person's registration date, or the run's day when it has none.
constexpr const char* kFamiliasUnipessoais = R"(  execute block (dia_da_conversao date = :dia_da_conversao)
  returns (familias integer) as
  declare variable id_pes bigint;
  declare variable dta_cadastro data;
  declare variable id_fam bigint;
  declare variable id_dom bigint;
  declare variable id_pro bigint;
  begin
      familias = 0;
      for select pes.id_pes, coalesce(pes.dskp_dt_cadastro, :dia_da_conversao)
          from qor_pessoa pes
          where pes.dskp_prf is null
                and pes.id_pla = 0
      into :id_pes, :dta_cadastro do
      begin
        insert into qor_familia (codigo_fam, data_cadastro_fam, ativa_fam) values ('F000', :dta_cadastro, 'S')
        returning id_fam into :id_fam;

        insert into qor_familia_pessoa (id_fam_fpe, id_pes_fpe, dta_ini_fpe, referencia_fpe)
        values (:id_fam, :id_pes, :dta_cadastro, 'S');

        insert into qor_domicilio (datacadastro_dom, ativo_dom, tipo_dom, tipo_moradia_dom)
        values (:dta_cadastro, 'S', 0, 1)
        returning id_dom into :id_dom;

        insert into qor_familia_domicilio (id_fam_fdm, id_dom_fdm, dta_ini_fdm)
        values (:id_fam, :id_dom, :dta_cadastro);

        insert into qor_prontuario (id_fam_pro, tipo_pro, data_pro, status_pro) values (:id_fam, 0, :dta_cadastro, 0);

        update qor_familia fam
        set fam.codigo_fam = 'F' || lpad(fam.id_fam, 9, '0')
        where fam.id_fam = :id_fam;
        familias = familias + 1;
      end
      suspend;
  end)";

// Each physical file is joined to its desktop family. A row is kept when it has a file text or the
// family has a code.
constexpr const char* kProntuariosFisicos =
    R"(  select pf.id_unidade, pf.id_familia, pf.prontuario_fisico as pro_fisico, fam.cd_familia
  from prontuario_fisico pf
  inner join familia fam on fam.id_familia = pf.id_familia
  where ((pf.prontuario_fisico is not null) or (fam.cd_familia is not null)))";

// All web families are read, but only those with an id_dskp can match a physical file through the
// link.
constexpr const char* kFamiliasWeb =
    R"(  select fam.id_fam, fam.codigo_fam, fam.data_atualizacao_fam, fam.data_atualizar_fam,
         fam.data_cadastro_fam, fam.data_pesquisa_fam, fam.observacao_fam, fam.id_dskp,
         fam.ativa_fam, fam.id_arq_fam, fam.id_fam_cad_unico_fam, fam.id_prf_dskp
  from qor_familia fam)";

// The physical case files, the one table written through a batch (the blocks
// above write the others).
struct TColunasFisico {
    // The members follow the order of the column names in kAlvo.
    static constexpr TColunasAlvo kAlvo{"qor_prontuario_fisico",
                                        {"id_uni_spf", "id_fam_spf", "prontuario_spf", "localizacao_spf"}};
    TParam unidade, familia, numero, local;
};

// True when the text has a character other than a space: "" and "   " give false, " 12" gives
// true.
bool TemTexto(const std::string& AText) { return AText.find_first_not_of(' ') != std::string::npos; }

// Every case record is the service's (and so are the families, dwellings
// and links of persons without a desktop family): what each came from.
constexpr const char* kProntuariosGravados = R"(  select pro.id_pro, fam.id_fam, fam.id_dskp, pes.id_dskp as id_pessoa,
         fdm.id_dom_fdm
  from qor_prontuario pro
  inner join qor_familia fam on fam.id_fam = pro.id_fam_pro
  left join qor_familia_pessoa fpe on fam.id_dskp is null and fpe.id_fam_fpe = fam.id_fam
  left join qor_pessoa pes on pes.id_pes = fpe.id_pes_fpe
  left join qor_familia_domicilio fdm on fam.id_dskp is null and fdm.id_fam_fdm = fam.id_fam)";

}  // namespace

// Registers every case record in the shared map, keyed by what it came from. A family with a
// desktop id gives one row per case record, because the joins only add rows for families without
// one, and that record is keyed by the desktop family id. Any other family, with its case record
// and dwelling, is keyed by "pessoa/" and the desktop id of its member person, for example
// "pessoa/77".
void TProntuario::MapearProntuarios(IDataSetFactory& AWeb) {
    TQuery& gravados = AWeb.OpenQuery(kProntuariosGravados);
    const TField id_pro = gravados.FieldByName("id_pro"), id_fam = gravados.FieldByName("id_fam"),
                 id_dskp = gravados.FieldByName("id_dskp"), id_pessoa = gravados.FieldByName("id_pessoa"),
                 id_dom = gravados.FieldByName("id_dom_fdm");
    for (; !gravados.Eof(); gravados.Next()) {
        if (!id_dskp.IsNull()) {
            Mapa().Registrar(entidade::kProntuario, id_dskp.AsString(), id_pro.AsLargeInt());
            continue;
        }
        const std::string origem = "pessoa/" + id_pessoa.AsString();
        Mapa().Registrar(entidade::kFamilia, origem, id_fam.AsLargeInt());
        Mapa().Registrar(entidade::kProntuario, origem, id_pro.AsLargeInt());
        // A family with no dwelling link is still mapped, only without a dwelling entry.
        if (!id_dom.IsNull()) Mapa().Registrar(entidade::kDomicilio, origem, id_dom.AsLargeInt());
    }
}

TProntuario::TProntuario(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Prontuario") {}

TResultadoConversao TProntuario::Converter() {
    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    // Step 1 returns how many members became reference persons, and it must run before the case
    // records are built.
    const std::int64_t referencias = web->OpenQuery(kReferencias).FieldByName("referencias").AsLargeInt();
    // Step 2 returns a single row with both counts, read from the same query.
    TQuery& passo2 = web->OpenQuery(kProntuariosFamilias);
    const std::int64_t prontuarios = passo2.FieldByName("prontuarios").AsLargeInt();
    const std::int64_t profissionais = passo2.FieldByName("profissionais").AsLargeInt();
    // The run's day is bound as the block's parameter and dates the new rows of persons with no
    // registration date. Each new family is inserted with a provisional code and then gets "F" and
    // its id padded to nine digits, so id 42 becomes "F000000042".
    const std::int64_t unipessoais =
        AbrirNoDiaDaConversao(*web, kFamiliasUnipessoais).FieldByName("familias").AsLargeInt();

    // Mapping runs after all three blocks so it sees the case records each of them made.
    MapearProntuarios(*web);

    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& fisicos = desktop->OpenQuery(kProntuariosFisicos);
    auto fisico_insert = NovoInsert(*web, "qor_prontuario_fisico", true);
    TQuery& unidades = TConsultasWeb::AbrirUnidades(*web);
    TQuery& familias = web->OpenQuery(kFamiliasWeb);
    // Units follow the desktop unit id; families follow the desktop family id stored in id_dskp.
    const auto link_unidade = CreateMasterDetail(fisicos, unidades, "id_unidade", TConsultasWeb::kChaveUnidade);
    const auto link_familia = CreateMasterDetail(fisicos, familias, "id_familia", "id_dskp");

    const TField f_familia = fisicos.FieldByName("id_familia"), f_unidade = fisicos.FieldByName("id_unidade"),
                 f_numero = fisicos.FieldByName("cd_familia"), f_local = fisicos.FieldByName("pro_fisico"),
                 u_id = unidades.FieldByName("id_uni"), w_fam = familias.FieldByName("id_fam");
    auto spf = Parametros<TColunasFisico>(*fisico_insert);
    std::size_t feitos = 0;
    for (fisicos.First(); !fisicos.Eof(); fisicos.Next()) {
        // The physical file row count is the progress total.
        ReportarProgresso(++feitos, fisicos.RecordCount());
        // A physical file whose desktop family has no web family is skipped.
        if (familias.IsEmpty()) continue;
        const std::size_t i = TDataSetUtils::IncArraySize(*fisico_insert, 1);
        fisico_insert->SetRowHelp(i, fmt::format("physical case file of desktop family {} at desktop unit {}",
                                                 f_familia.AsLargeInt(), f_unidade.AsLargeInt()));
        // 0 is written as the unit when the desktop unit has no web unit.
        spf.unidade.SetAsInteger(i, unidades.IsEmpty() ? 0 : u_id.AsLargeInt());
        spf.familia.SetAsInteger(i, w_fam.AsLargeInt());
        // The desktop family code goes to prontuario_spf and the physical file text to
        // localizacao_spf, each only when it has a character other than a space.
        if (const std::string numero = f_numero.AsString(); TemTexto(numero)) spf.numero.SetAsString(i, numero);
        if (const std::string local = f_local.AsString(); TemTexto(local)) spf.local.SetAsString(i, local);
    }
    TDataSetUtils::ExecutarArrayDML(*fisico_insert, "Prontuarios: qor_prontuario_fisico");

    // The case record count adds step 2's records to the single-person families, each of which got
    // one record in step 3.
    return Convertidos("Prontuarios", static_cast<std::uint64_t>(prontuarios + unipessoais)) +
           fmt::format(
               " (responsáveis definidos: {}, profissionais: {}, famílias de uma pessoa: {}, "
               "prontuários físicos: {})",
               referencias, profissionais, unipessoais, fisico_insert->RowsAffected());
}

// Lists the tables the server-side blocks write along with the one batch table, since most of this
// service's writes happen inside those blocks.
std::vector<TWebTarget> TProntuario::WebTargets() const {
    return {{"qor_familia_pessoa",
             {"id_fam_fpe", "id_pes_fpe", "dta_ini_fpe", "referencia_fpe", "id_fvi_fpe", "dta_fim_fpe"}},
            {"qor_prontuario", {"id_pro", "id_fam_pro", "tipo_pro", "data_pro", "status_pro"}},
            {"qor_prontuario_profissional", {"id_pro_ppr", "id_prf_ppr"}},
            {"qor_familia", {"id_fam", "codigo_fam", "data_cadastro_fam", "ativa_fam", "id_dskp", "id_prf_dskp"}},
            {"qor_domicilio", {"id_dom", "datacadastro_dom", "ativo_dom", "tipo_dom", "tipo_moradia_dom"}},
            {"qor_familia_domicilio", {"id_fam_fdm", "id_dom_fdm", "dta_ini_fdm"}},
            Alvo<TColunasFisico>()};
}

}  // namespace qor

/*
 * Converts desktop attendance and visit appointments into web appointments in one pass over a
 * single sorted desktop query. The web unit, professional, person and individual-attendance
 * queries are tied to that query as detail links, so while the loop walks each appointment they
 * show the matching web row, or are empty when there is none. Each appointment fills rows of
 * batched inserts (appointment, person, note, and the accompanying professional when found), which
 * are written after the loop, main table first. The web key identity is then restarted after the
 * highest id used.
 */
#include "services/agendamento.h"

#include <fmt/format.h>

#include "data/consultas_web.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/identidade.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/atendimento_comum.h"
#include "services/colunas_alvo.h"
#include "services/count_message.h"

namespace qor {
namespace {

// Attendance and visit appointments in one numbering, by desktop id (an
// attendance appointment before the visit appointment of the same id). A
// visit appointment's person is the lowest person flagged responsible in the
// visited family, else its requester; a motive missing from its table leaves
// the appointment without description. id_visita is the attendance the
// appointment led to, visits offset as the individual attendances number them.
// The "+ 0" keeps the server from walking the whole person key in order for
// the lowest id; it reads the family's few persons through their index.
constexpr const char* kAgendamentos = R"(  select * from (select agd.id_agenda_atend as id_agd, agd.id_unidade, agd.id_pessoa,
         coalesce(agd.id_profissional, -1) as id_profissional, agd.data, agd.hora,
         agd.flag_ok, agd.observacao, agd.id_atendimento as id_visita,
         cast(null as integer) as id_prof_acomp, cast(0 as integer) as tipo_agd,
         mot.de_atendimento_motivo as descricao
  from agenda_atendimento agd
  left join atendimento_motivo mot on mot.id_atendimento_motivo = agd.id_atendimento_motivo
  union all
  select agv.id_agenda_visita as id_agd, agv.id_unidade,
         coalesce((select min(pes.id_pessoa + 0)
                   from pessoa pes
                   where pes.id_familia = agv.id_familia and pes.flag_responsavel = 'S'),
                  agv.id_solicitante) as id_pessoa,
         coalesce(agv.id_profissional, -1) as id_profissional, agv.data, agv.hora,
         agv.flag_ok, agv.observacao, agv.id_visita + 1000000 as id_visita, agv.id_prof_acomp,
         cast(1 as integer) as tipo_agd, vmt.de_visita_motivo as descricao
  from agenda_visita agv
  left join visita_motivo vmt on vmt.id_visita_motivo = agv.id_motivo)
  order by 1, 11)";

// The web individual attendances with their leading professional.
constexpr const char* kAtendimentosIndividuais = R"(  select ate.id_ate, ate.id_uni_ate, ate.id_cnv, uni.sigla_uni,
         (select first 1 atp.id_prf_apf
          from qor_atendimentos_profis atp
          where atp.id_ate_apf = ate.id_ate and
                atp.tipo_apf = 0) as id_prf_apf
  from qor_atendimentos ate
  inner join qor_unidades uni on uni.id_uni = ate.id_uni_ate
  where ate.metodo_ate = 'I')";

// Plural label used in the result message.
constexpr const char* kPlural = "Agendamentos";

// The qor_agenda columns this service writes; kAlvo also feeds WebTargets.
struct TColunasAgenda {
    static constexpr TColunasAlvo kAlvo{"qor_agenda",
                                        {"id_agd", "id_cnv", "descricao_agd", "status_agd", "prioridade_agd",
                                         "tipo_agd", "id_uni_agd", "observacao_agd", "id_prf_agd", "id_prf_criou_agd",
                                         "dt_inicio_agd", "dt_fim_agd", "data_agd", "id_prf_ate_agd", "id_ate_agd"}};
    TParam id, id_cnv, descricao, status, prioridade, tipo, unidade, observacao, profissional, criou, inicio, fim, data,
        profissional_atendimento, atendimento;
};

struct TColunasPessoa {
    // One row per appointment, marking its single person as the principal one.
    static constexpr TColunasAlvo kAlvo{"qor_agenda_pessoa", {"id_agd_agp", "id_pes_agp", "principal_agp"}};
    TParam agenda, pessoa, principal;
};

// Written only for appointments whose accompanying professional is found on the web.
struct TColunasAcompanhante {
    static constexpr TColunasAlvo kAlvo{"qor_agenda_profissional", {"id_agd_apr", "id_prf_apr"}};
    TParam agenda, profissional;
};

struct TColunasAnotacao {
    // A case-record note that points back at the appointment.
    static constexpr TColunasAlvo kAlvo{"qor_anotacao", {"id_pro_ano", "tipo_ano", "data_ano", "id_agd_ano"}};
    TParam prontuario, tipo, data, agenda;
};

}  // namespace

TAgendamento::TAgendamento(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Agendamento") {}

// Date plus time of day plus three hours, so a late time rolls over the date. Example: a date with
// 22:30 gives 01:30 of the next day.
db::DateTime TAgendamento::Inicio(const db::DateTime& AData, const db::DateTime& AHora) {
    return AData + AHora + db::DateTime::FromTime(3, 0, 0);
}

// A fixed five-minute length: a 14:00 start ends at 14:05.
db::DateTime TAgendamento::Fim(const db::DateTime& AInicio) { return AInicio + db::DateTime::FromTime(0, 5, 0); }

TResultadoConversao TAgendamento::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& agendamentos = desktop->OpenQuery(kAgendamentos);
    // With no appointments, nothing on the web side is opened or written, and the count is zero.
    if (agendamentos.IsEmpty()) return Convertidos(kPlural, 0);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto agenda_insert = NovoInsert(*web, "qor_agenda", false);
    auto pessoa_insert = NovoInsert(*web, "qor_agenda_pessoa", true);
    auto profissional_insert = NovoInsert(*web, "qor_agenda_profissional", true);
    auto anotacao_insert = NovoInsert(*web, "qor_anotacao", true);

    // Web lookups; each one becomes a detail of the appointments below.
    TQuery& unidades = TConsultasWeb::AbrirUnidades(*web);
    TQuery& profissionais = TConsultasWeb::AbrirProfissionais(*web);
    // A second professionals query, so that the appointment's professional and its companion each
    // follow their own key.
    TQuery& acompanhantes = TConsultasWeb::AbrirProfissionais(*web);
    TQuery& pessoas = TConsultasWeb::AbrirPessoas(*web);
    TQuery& atendimentos = web->OpenQuery(kAtendimentosIndividuais);
    auto link_unidades = CreateMasterDetail(agendamentos, unidades, "id_unidade", TConsultasWeb::kChaveUnidade);
    auto link_profissionais =
        CreateMasterDetail(agendamentos, profissionais, "id_profissional", TConsultasWeb::kChaveProfissional);
    auto link_acompanhantes =
        CreateMasterDetail(agendamentos, acompanhantes, "id_prof_acomp", TConsultasWeb::kChaveProfissional);
    auto link_pessoas = CreateMasterDetail(agendamentos, pessoas, "id_pessoa", TConsultasWeb::kChavePessoa);
    // Two-part key: the desktop unit and id_visita are matched against the web attendance's
    // sigla_uni and id_cnv, so a visit's attendance is found by its offset id.
    auto link_atendimentos =
        CreateMasterDetail(agendamentos, atendimentos, "id_unidade;id_visita", "sigla_uni;id_cnv");

    auto agd = Parametros<TColunasAgenda>(*agenda_insert);
    auto agp = Parametros<TColunasPessoa>(*pessoa_insert);
    auto ano = Parametros<TColunasAnotacao>(*anotacao_insert);
    auto apr = Parametros<TColunasAcompanhante>(*profissional_insert);
    // Field handles are looked up once; each reads whichever row its query is on.
    const TField f_id = agendamentos.FieldByName("id_agd"), f_data = agendamentos.FieldByName("data"),
                 f_hora = agendamentos.FieldByName("hora"), f_ok = agendamentos.FieldByName("flag_ok"),
                 f_observacao = agendamentos.FieldByName("observacao"), f_tipo = agendamentos.FieldByName("tipo_agd"),
                 f_descricao = agendamentos.FieldByName("descricao");
    const TField f_id_uni = unidades.FieldByName("id_uni"), f_id_prf = profissionais.FieldByName("id_prf"),
                 f_acompanhante = acompanhantes.FieldByName("id_prf"), f_id_pes = pessoas.FieldByName("id_pes"),
                 f_id_pro = pessoas.FieldByName("id_pro"), f_id_ate = atendimentos.FieldByName("id_ate"),
                 f_prf_ate = atendimentos.FieldByName("id_prf_apf");

    const std::size_t total = agendamentos.RecordCount();
    // p is both the progress count and the web appointment id, so the ids run 1, 2, 3 in the
    // query's order.
    std::int64_t p = 0;
    for (agendamentos.First(); !agendamentos.Eof(); agendamentos.Next()) {
        ++p;
        ReportarProgresso(static_cast<std::size_t>(p), total);
        // Index of the new batch row; every setter below writes to that row.
        const std::size_t i = TDataSetUtils::IncArraySize(*agenda_insert, 1);
        agenda_insert->SetRowHelp(i, fmt::format("desktop {} appointment {}",
                                                 f_tipo.AsInteger() == 0 ? "attendance" : "visit", f_id.AsLargeInt()));
        agd.id.SetAsInteger(i, p);
        // Attendance and visit appointments can share a desktop id, so each kind is registered
        // under its own entity. Example: desktop attendance appointment 7 and visit appointment 7
        // get consecutive web ids under two entity names.
        Mapa().Registrar(f_tipo.AsInteger() == 0 ? entidade::kAgendamento : entidade::kAgendamentoVisita,
                         f_id.AsString(), p);
        // id_cnv repeats the web id, not the desktop one.
        agd.id_cnv.SetAsInteger(i, p);
        agd.descricao.SetAsString(i, f_descricao.AsString());
        // Done only when flag_ok is exactly "S"; anything else, null included, gives 0.
        agd.status.SetAsInteger(i, f_ok.AsString() == "S" ? 1 : 0);
        agd.prioridade.SetAsInteger(i, 0);
        agd.tipo.SetAsInteger(i, f_tipo.AsInteger());
        // 0 when the unit has no web match.
        agd.unidade.SetAsInteger(i, unidades.IsEmpty() ? 0 : f_id_uni.AsLargeInt());
        agd.observacao.SetAsString(i, f_observacao.AsString());
        // A professional with no web match, including a desktop null read as -1, falls back to the
        // conversion professional. The same id is written as the creator.
        const std::int64_t profissional = profissionais.IsEmpty() ? atendimento::kProfissionalConversao : f_id_prf.AsLargeInt();
        agd.profissional.SetAsInteger(i, profissional);
        agd.criou.SetAsInteger(i, profissional);
        const db::DateTime inicio = Inicio(f_data.AsDateTime(), f_hora.AsDateTime());
        agd.inicio.SetAsDateTime(i, inicio);
        agd.fim.SetAsDateTime(i, Fim(inicio));
        agd.data.SetAsDateTime(i, inicio);
        // With no linked web attendance, both columns are left unset for this row.
        if (!atendimentos.IsEmpty()) {
            agd.profissional_atendimento.SetAsInteger(i, f_prf_ate.AsLargeInt());
            agd.atendimento.SetAsInteger(i, f_id_ate.AsLargeInt());
        }

        // The person row is always written, with person 0 when the person has no web match.
        const std::size_t a = TDataSetUtils::IncArraySize(*pessoa_insert, 1);
        agp.pessoa.SetAsInteger(a, pessoas.IsEmpty() ? 0 : f_id_pes.AsLargeInt());
        agp.agenda.SetAsInteger(a, p);
        agp.principal.SetAsString(a, "S");

        const std::size_t n = TDataSetUtils::IncArraySize(*anotacao_insert, 1);
        // The case record is set only for a matched person that has one; otherwise it is left
        // unset.
        if (!pessoas.IsEmpty() && !f_id_pro.IsNull()) ano.prontuario.SetAsInteger(n, f_id_pro.AsLargeInt());
        ano.agenda.SetAsInteger(n, p);
        // Dated by the desktop date alone, without the time and the three-hour shift used for the
        // appointment.
        ano.data.SetAsDateTime(n, f_data.AsDateTime());
        ano.tipo.SetAsInteger(n, 3);

        // Only when the companion was found; otherwise no row is added.
        if (!acompanhantes.IsEmpty()) {
            const std::size_t r = TDataSetUtils::IncArraySize(*profissional_insert, 1);
            apr.agenda.SetAsInteger(r, p);
            apr.profissional.SetAsInteger(r, f_acompanhante.AsLargeInt());
        }
    }

    // The appointments go first because the other three tables point at their ids.
    TDataSetUtils::ExecutarArrayDML(*agenda_insert, "Agendamentos (qor_agenda):");
    TDataSetUtils::ExecutarArrayDML({pessoa_insert.get(), profissional_insert.get(), anotacao_insert.get()});
    link_atendimentos.reset();
    // The ids used are 1 to N, so the number of rows written is the highest id, and the identity
    // continues after it.
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_agenda", "id_agd",
                                    static_cast<std::int64_t>(agenda_insert->RowsAffected()));
    // Counts the appointment rows actually written.
    return Convertidos(kPlural, agenda_insert->RowsAffected());
}

// The four tables this service writes, used by the pre-run check.
std::vector<TWebTarget> TAgendamento::WebTargets() const {
    return {Alvo<TColunasAgenda>(), Alvo<TColunasPessoa>(), Alvo<TColunasAcompanhante>(), Alvo<TColunasAnotacao>()};
}

}  // namespace qor

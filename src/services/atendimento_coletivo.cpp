/*
 * Converts desktop group attendances into web attendances of method G, with their professionals,
 * their participants, a meeting holding each participant's presence and note, and the session
 * photo. The sessions query drives one loop. Participants, additional professionals and photos are
 * detail queries keyed by session, and web units, professionals and persons are further details
 * that show the match for the current row or are empty. Attendance ids come from a reserved block,
 * while meeting and presence ids come from counters started at their generators' next values. All
 * rows are batched and written after the loop, attendances before their details and files last,
 * and then the identities of both counters are restarted.
 */
#include "services/atendimento_coletivo.h"

#include <fmt/format.h>

#include "data/bloco_ids.h"
#include "data/consultas_web.h"
#include "data/dataset_utils.h"
#include "data/file_import.h"
#include "data/generator_factory.h"
#include "data/identidade.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/atendimento_comum.h"
#include "services/colunas_alvo.h"
#include "services/count_message.h"

namespace qor {
namespace {

using namespace atendimento;

// Whether a session has a photo, not the photo: the file import reads each
// photo once, on its own, instead of every photo of the city sitting in
// memory with the sessions for the whole service.
constexpr const char* kAtendimentos = R"(  select ate.id_unidade, ate.id_atendimento_grupo,
         coalesce(ate.id_profissional, -1) as id_profissional,
         ate.id_atendimento_motivo, ate.data, ate.hora, ate.observacao,
         ate.parecer, ate.id_atendimento_status, ate.encaminhamento,
         ate.flag_bloqueado, ate.usuario_bloqueou, ate.hora_fim,
         ate.id_grupo_mutirao, ate.id_atend_mot_canc, ate.cancelado,
         ate.data_cancelamento, ate.id_atend_mot_reat, ate.reativado,
         ate.data_reativacao, iif(ate.foto1 is null, 0, 1) as foto1, amt.de_atendimento_motivo,
         ast.de_atendimento_status, amc.de_atend_mot_canc
  from atendimento_grupo ate
  left join atendimento_motivo amt on
  amt.id_atendimento_motivo = ate.id_atendimento_motivo
  left join atendimento_status ast on
  ast.id_atendimento_status = ate.id_atendimento_status
  left join atend_mot_canc amc on
  amc.id_atend_mot_canc = ate.id_atend_mot_canc)";

// All participants of all sessions; the link below narrows them to the current session.
constexpr const char* kParticipantes = R"(  select agp.id_unidade, agp.id_atendimento_grupo, agp.id_pessoa,
         agp.justificativa, agp.flag_presente, agp.flag_trab_inf,
         agp.flag_expl_s, agp.flag_ado_droga, agp.flag_adul_droga,
         agp.flag_migrante
  from atendimento_grupo_pessoa agp)";

// Professionals beyond the leader, narrowed to each session in the same way.
constexpr const char* kProfissionaisAdicionais =
    R"(  select ppr.id_prof_participante, ppr.id_unidade, ppr.id_atendimento,
         ppr.id_profissional, ppr.id_atendimento_grupo
  from profissional_participante ppr)";

// Shaped like an attachment row for the file import. id_anexo only names
// the file: "12" at unit 3 and "1" at unit 23 read the same, so the content
// is found by the two key columns.
constexpr const char* kFotos =
    R"(  select atg.id_atendimento_grupo || atg.id_unidade as id_anexo, atg.id_atendimento_grupo, atg.id_unidade,
         cast('ATENDIMENTO_COLETIVO_' || atg.id_atendimento_grupo as varchar(50)) as observacao,
         cast(null as varchar(1)) as extensao
  from atendimento_grupo atg
  where atg.foto1 is not null)";

// Where the file import reads a photo's bytes: the table, the photo column, each import-row column
// paired with the desktop column it must equal, and the filter.
const TOrigemConteudo kConteudoFoto{
    "atendimento_grupo atg",
    "atg.foto1",
    {{"id_atendimento_grupo", "atg.id_atendimento_grupo"}, {"id_unidade", "atg.id_unidade"}},
    "atg.foto1 is not null"};

// Session key of group id and unit, used by every desktop detail link.
constexpr const char* kChaveAtendimento = "id_atendimento_grupo;id_unidade";
constexpr const char* kPlural = "Atendimentos Coletivo";

// The qor_atendimentos columns only group attendances fill.
struct TColunasColetivo {
    // Written together with TColunasAtendimento on the same insert rows.
    static constexpr TColunasAlvo kAlvo{"qor_atendimentos", {"qtdparticipantes_ate", "tipo_acao_ate", "avaliacao_ate"}};
    TParam participantes, tipo_acao, avaliacao;
};

struct TColunasEncontro {
    // One meeting per session that has participants.
    static constexpr TColunasAlvo kAlvo{"qor_atend_encontros",
                                        {"id_enc", "id_ate_enc", "dataencontr_enc", "horaencontro_enc"}};
    TParam id, atendimento, data, hora;
};

struct TColunasPresenca {
    // One presence per participant with a converted person, numbered by the presence counter.
    static constexpr TColunasAlvo kAlvo{"qor_atend_encontrospresenca",
                                        {"id_pre", "id_enc_pre", "id_pes_pre", "presente_pre", "motivoausencia_pre"}};
    TParam id, encontro, pessoa, presente, motivo;
};

// A participant's note also names the presence it records.
struct TColunasAnotacaoPresenca {
    static constexpr TColunasAlvo kAlvo{"qor_anotacao", {"id_pre_ano"}};
    TParam presenca;
};

// Observation and opinion, on two lines when both were written.
std::string Registro(const std::string& AObservacao, const std::string& AParecer) {
    // Example: "late" with an empty opinion gives "late"; "late" with "ok" gives the two joined by
    // CR LF.
    if (AObservacao.empty() || AParecer.empty()) return AObservacao + AParecer;
    return AObservacao + "\r\n" + AParecer;
}

std::string Aviso(std::size_t ASemPessoa) {
    // No warning text at all when every participant had a person.
    if (ASemPessoa == 0) return {};
    return fmt::format(" ({} participante(s) sem pessoa convertida, sem presença registrada)", ASemPessoa);
}

}  // namespace

TAtendimentoColetivo::TAtendimentoColetivo(TProviderConnection& AProvider)
    : TServiceBase(AProvider, "Services.Atendimentos.Coletivo") {}

// Unit type 1 gives 19 with participants and 20 without, and type 2 gives 2 or 41. Any other type,
// including the 0 used when the unit is unmatched, gives 2 or 3.
int TAtendimentoColetivo::CodigoAcao(int ATipoUnidade, bool AComParticipantes) {
    switch (ATipoUnidade) {
        case 1:
            return AComParticipantes ? 19 : 20;
        case 2:
            return AComParticipantes ? 2 : 41;
        default:
            return AComParticipantes ? 2 : 3;
    }
}

TResultadoConversao TAtendimentoColetivo::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& atendimentos = desktop->OpenQuery(kAtendimentos);
    // With no sessions, nothing is opened on the web, and the count is zero.
    if (atendimentos.IsEmpty()) return Convertidos(kPlural, 0);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto atendimento_insert = NovoInsert(*web, "qor_atendimentos", false);
    auto profissional_insert = NovoInsert(*web, "qor_atendimentos_profis", true);
    auto pessoa_insert = NovoInsert(*web, "qor_atendimentos_pessoas", true);
    auto encontro_insert = NovoInsert(*web, "qor_atend_encontros", false);
    auto presenca_insert = NovoInsert(*web, "qor_atend_encontrospresenca", false);
    auto anotacao_insert = NovoInsert(*web, "qor_anotacao", true);
    // Photo import from the desktop, located through kConteudoFoto and handed this service's
    // conversion map.
    TFileImport arquivos(FProvider, FProvider.ConDesktop, kConteudoFoto);
    arquivos.SetMapa(Mapa());

    TQuery& unidades = TConsultasWeb::AbrirUnidades(*web);
    // Two professional queries, so that the leader and each additional professional follow
    // separate keys.
    TQuery& lideres = TConsultasWeb::AbrirProfissionais(*web);
    TQuery& adicionais_web = TConsultasWeb::AbrirProfissionais(*web);
    TQuery& pessoas = TConsultasWeb::AbrirPessoas(*web);
    TQuery& participantes = desktop->OpenQuery(kParticipantes);
    TQuery& adicionais = desktop->OpenQuery(kProfissionaisAdicionais);
    TQuery& fotos = desktop->OpenQuery(kFotos);
    auto link_participantes = CreateMasterDetail(atendimentos, participantes, kChaveAtendimento, "");
    auto link_unidades = CreateMasterDetail(atendimentos, unidades, "id_unidade", TConsultasWeb::kChaveUnidade);
    auto link_lideres = CreateMasterDetail(atendimentos, lideres, "id_profissional", TConsultasWeb::kChaveProfissional);
    auto link_adicionais = CreateMasterDetail(atendimentos, adicionais, kChaveAtendimento, "");
    // Chained: follows the additional professional currently selected, not the session.
    auto link_adicionais_web =
        CreateMasterDetail(adicionais, adicionais_web, "id_profissional", TConsultasWeb::kChaveProfissional);
    // Chained on participants, giving the current participant's web person and case record.
    auto link_pessoas = CreateMasterDetail(participantes, pessoas, "id_pessoa", TConsultasWeb::kChavePessoa);
    auto link_fotos = CreateMasterDetail(atendimentos, fotos, kChaveAtendimento, "");

    // Meetings and presences count up from their generators' next values.
    auto geradores = TGenIdFactory::GetInstance(&FProvider.ConWeb);
    // Counters read once and then raised locally, one per meeting and one per presence; each holds
    // the next id to use.
    std::int64_t encontro = geradores->FindByColumn("qor_atend_encontros", "id_enc")->NextValue(1);
    std::int64_t presenca = geradores->FindByColumn("qor_atend_encontrospresenca", "id_pre")->NextValue(1);
    const std::size_t total = atendimentos.RecordCount();
    // Reserves as many attendance ids as there are sessions, and Proximo hands them out in turn.
    TBlocoIds ids(FProvider.ConWeb, "qor_atendimentos", "id_ate", static_cast<std::int64_t>(total));

    // Two column sets share the attendance insert and two share the note insert; each set fills
    // its own columns of the same rows.
    auto ate = Parametros<TColunasAtendimento>(*atendimento_insert);
    auto coletivo = Parametros<TColunasColetivo>(*atendimento_insert);
    auto apf = Parametros<TColunasProfissionais>(*profissional_insert);
    auto ape = Parametros<TColunasPessoas>(*pessoa_insert);
    auto enc = Parametros<TColunasEncontro>(*encontro_insert);
    auto pre = Parametros<TColunasPresenca>(*presenca_insert);
    auto ano = Parametros<TColunasAnotacao>(*anotacao_insert);
    auto ano_presenca = Parametros<TColunasAnotacaoPresenca>(*anotacao_insert);
    const TField f_id = atendimentos.FieldByName("id_atendimento_grupo"),
                 f_unidade = atendimentos.FieldByName("id_unidade"), f_data = atendimentos.FieldByName("data"),
                 f_hora = atendimentos.FieldByName("hora"), f_observacao = atendimentos.FieldByName("observacao"),
                 f_parecer = atendimentos.FieldByName("parecer"),
                 f_bloqueado = atendimentos.FieldByName("flag_bloqueado"),
                 f_motivo = atendimentos.FieldByName("de_atendimento_motivo");
    const TField f_id_uni = unidades.FieldByName("id_uni"), f_tipo_uni = unidades.FieldByName("tipo_uni");
    const TField f_lider = lideres.FieldByName("id_prf"), f_adicional = adicionais_web.FieldByName("id_prf");
    const TField f_justificativa = participantes.FieldByName("justificativa"),
                 f_presente = participantes.FieldByName("flag_presente");
    const TField f_id_pes = pessoas.FieldByName("id_pes"), f_id_pro = pessoas.FieldByName("id_pro");

    std::size_t feitos = 0, sem_pessoa = 0;
    for (atendimentos.First(); !atendimentos.Eof(); atendimentos.Next()) {
        ReportarProgresso(++feitos, total);
        const std::int64_t id_ate = ids.Proximo();
        // Map origin of unit and group id, such as "3/12"; the meeting is registered under the
        // same origin.
        const std::string origem = f_unidade.AsString() + "/" + f_id.AsString();
        Mapa().Registrar(entidade::kAtendimentoColetivo, origem, id_ate);
        // The start is the date plus the time of day, with no time-zone shift.
        const db::DateTime data = f_data.AsDateTime(), inicio = data + f_hora.AsDateTime();
        // True when the current session has at least one participant row.
        const bool com_participantes = !participantes.IsEmpty();
        const std::string observacao = f_observacao.AsString(), parecer = f_parecer.AsString();

        const std::size_t i = TDataSetUtils::IncArraySize(*atendimento_insert, 1);
        ate.Comuns(i, id_ate, f_id.AsLargeInt(), unidades.IsEmpty() ? 0 : f_id_uni.AsLargeInt(), inicio,
                   f_motivo.AsString(), "G", f_bloqueado.GetValue());
        // The unit type is 0 when the unit has no web match, which takes the default case of
        // CodigoAcao.
        ate.acao.SetAsInteger(i, CodigoAcao(unidades.IsEmpty() ? 0 : f_tipo_uni.AsInteger(), com_participantes));
        ate.local.SetAsInteger(i, 0);
        // The opinion joins the record only for sessions with participants; when not empty, it
        // goes to avaliacao in either case.
        ate.registro.SetAsString(i, com_participantes ? Registro(observacao, parecer) : observacao);
        // Counts every participant row, including those skipped later for lack of a person.
        coletivo.participantes.SetAsInteger(i, static_cast<std::int64_t>(participantes.RecordCount()));
        coletivo.tipo_acao.SetAsInteger(i, 2);
        if (!parecer.empty()) coletivo.avaliacao.SetAsString(i, parecer);
        atendimento_insert->SetRowHelp(
            i, fmt::format("desktop group attendance {} at unit {}", f_id.AsString(), f_unidade.AsString()));

        // The leader, then each further professional other than the leader.
        const std::int64_t lider = lideres.IsEmpty() ? kProfissionalConversao : f_lider.AsLargeInt();
        // Adds one professional row for this attendance; type 0 is the leader and 1 an additional
        // professional.
        auto profissional = [&](std::int64_t AIdPrf, int ATipo) {
            const std::size_t k = TDataSetUtils::IncArraySize(*profissional_insert, 1);
            apf.atendimento.SetAsInteger(k, id_ate);
            apf.profissional.SetAsInteger(k, AIdPrf);
            apf.tipo.SetAsInteger(k, ATipo);
        };
        profissional(lider, 0);
        // Walks the session's additional professionals from where the link left the detail. An
        // unmatched one, or one equal to the leader, adds nothing, so the leader is never listed
        // twice.
        for (; !adicionais.Eof(); adicionais.Next())
            if (!adicionais_web.IsEmpty() && f_adicional.AsLargeInt() != lider)
                profissional(f_adicional.AsLargeInt(), 1);

        // One meeting per session with participants, with the session's date and time.
        if (com_participantes) {
            const std::size_t e = TDataSetUtils::IncArraySize(*encontro_insert, 1);
            enc.id.SetAsInteger(e, encontro);
            Mapa().Registrar(entidade::kEncontro, origem, encontro);
            enc.atendimento.SetAsInteger(e, id_ate);
            enc.data.SetAsDateTime(e, data);
            enc.hora.SetAsTime(e, f_hora.AsDateTime());
            // Each participant that is written adds an attendance-person row, a presence and a
            // note, and the presence and the note share the presence id.
            for (; !participantes.Eof(); participantes.Next()) {
                // A participant whose person was not converted has no one to
                // mark present or absent.
                if (pessoas.IsEmpty()) {
                    ++sem_pessoa;
                    continue;
                }
                const std::int64_t id_pes = f_id_pes.AsLargeInt();
                const std::size_t a = TDataSetUtils::IncArraySize(*pessoa_insert, 1);
                ape.atendimento.SetAsInteger(a, id_ate);
                ape.pessoa.SetAsInteger(a, id_pes);
                ape.inicio.SetAsDateTime(a, inicio);

                const std::size_t p = TDataSetUtils::IncArraySize(*presenca_insert, 1);
                const std::string presente = f_presente.AsString();
                pre.id.SetAsInteger(p, presenca);
                pre.encontro.SetAsInteger(p, encontro);
                pre.pessoa.SetAsInteger(p, id_pes);
                // An empty presence flag is written as "N".
                pre.presente.SetAsString(p, presente.empty() ? std::string("N") : presente);
                pre.motivo.SetAsString(p, f_justificativa.AsString());

                const std::size_t n = TDataSetUtils::IncArraySize(*anotacao_insert, 1);
                // The note is tied to a case record only when the id is positive.
                if (const std::int64_t id_pro = f_id_pro.AsLargeInt(); id_pro > 0)
                    ano.prontuario.SetAsInteger(n, id_pro);
                ano.tipo.SetAsInteger(n, 1);
                ano.data.SetAsDateTime(n, data);
                ano.atendimento.SetAsInteger(n, id_ate);
                // The note takes the presence id before the counter moves on.
                ano_presenca.presenca.SetAsInteger(n, presenca);
                ++presenca;
            }
            // Raised only for sessions that got a meeting, so the meeting ids have no gaps.
            ++encontro;
        }

        // Only sessions whose photo is present have a photo row.
        if (!fotos.IsEmpty()) {
            // Asks for a folder named by the web attendance id and tied to this row's folder
            // column, then imports the photo into it.
            arquivos.ImportarArquivos(arquivos.PedirPasta(std::to_string(id_ate), kTabelaPastas, ate.pasta, i), fotos);
        }
    }
    link_participantes.reset();
    link_adicionais.reset();
    link_fotos.reset();
    arquivos.RegistrarPastasPedidas();

    // Attendances go first, since the detail rows refer to their ids.
    TDataSetUtils::ExecutarArrayDML(*atendimento_insert, "Atendimentos coletivos (qor_atendimentos):");
    // A detail row lost in writing is a failed run, not a partial success.
    TDataSetUtils::ExecutarArrayDML({profissional_insert.get(), pessoa_insert.get(), encontro_insert.get(),
                                     presenca_insert.get(), anotacao_insert.get()});
    // Files are written after all the table rows.
    arquivos.Executar();
    // Both counters stand one past the last id used: the identities go on
    // from there (back to where they were when nothing was written).
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_atend_encontrospresenca", "id_pre", presenca - 1);
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_atend_encontros", "id_enc", encontro - 1);
    // The result text is the count of attendances written, followed by the missing-person warning
    // and the file import's warning text.
    return Convertidos(kPlural, atendimento_insert->RowsAffected()) + Aviso(sem_pessoa) + arquivos.AvisoSemConteudo();
}

// Six targets; the attendance target and the note target each merge two column sets that share a
// table.
std::vector<TWebTarget> TAtendimentoColetivo::WebTargets() const {
    return {Alvo<TColunasAtendimento, TColunasColetivo>(),
            Alvo<TColunasProfissionais>(),
            Alvo<TColunasPessoas>(),
            Alvo<TColunasEncontro>(),
            Alvo<TColunasPresenca>(),
            Alvo<TColunasAnotacao, TColunasAnotacaoPresenca>()};
}

}  // namespace qor

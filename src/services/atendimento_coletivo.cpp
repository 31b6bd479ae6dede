#include "services/atendimento_coletivo.h"

#include <fmt/format.h>

#include "data/bloco_ids.h"
#include "data/consultas_web.h"
#include "data/dataset_utils.h"
#include "data/file_import.h"
#include "data/generator_factory.h"
#include "data/identidade.h"
#include "data/master_detail.h"
#include "services/atendimento_comum.h"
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

constexpr const char* kParticipantes = R"(  select agp.id_unidade, agp.id_atendimento_grupo, agp.id_pessoa,
         agp.justificativa, agp.flag_presente, agp.flag_trab_inf,
         agp.flag_expl_s, agp.flag_ado_droga, agp.flag_adul_droga,
         agp.flag_migrante
  from atendimento_grupo_pessoa agp)";

constexpr const char* kProfissionaisAdicionais = R"(  select ppr.id_prof_participante, ppr.id_unidade, ppr.id_atendimento,
         ppr.id_profissional, ppr.id_atendimento_grupo
  from profissional_participante ppr)";

// Shaped like an attachment row for the file import. id_anexo only names
// the file: "12" at unit 3 and "1" at unit 23 read the same, so the content
// is found by the two key columns.
constexpr const char* kFotos = R"(  select atg.id_atendimento_grupo || atg.id_unidade as id_anexo, atg.id_atendimento_grupo, atg.id_unidade,
         cast('ATENDIMENTO_COLETIVO_' || atg.id_atendimento_grupo as varchar(50)) as observacao,
         cast(null as varchar(1)) as extensao
  from atendimento_grupo atg
  where atg.foto1 is not null)";

const TOrigemConteudo kConteudoFoto{
    "atendimento_grupo atg",
    "atg.foto1",
    {{"id_atendimento_grupo", "atg.id_atendimento_grupo"}, {"id_unidade", "atg.id_unidade"}},
    "atg.foto1 is not null"};

constexpr const char* kChaveAtendimento = "id_atendimento_grupo;id_unidade";
constexpr const char* kPlural = "Atendimentos Coletivo";

// Observation and opinion, on two lines when both were written.
std::string Registro(const std::string& AObservacao, const std::string& AParecer) {
    if (AObservacao.empty() || AParecer.empty()) return AObservacao + AParecer;
    return AObservacao + "\r\n" + AParecer;
}

std::string Aviso(std::size_t ASemPessoa) {
    if (ASemPessoa == 0) return {};
    return fmt::format(" ({} participante(s) sem pessoa convertida, sem presença registrada)", ASemPessoa);
}

}  // namespace

TAtendimentoColetivo::TAtendimentoColetivo(TProviderConnection& AProvider)
    : TServiceBase(AProvider, "Services.Atendimentos.Coletivo") {}

int TAtendimentoColetivo::CodigoAcao(int ATipoUnidade, bool AComParticipantes) {
    switch (ATipoUnidade) {
        case 1: return AComParticipantes ? 19 : 20;
        case 2: return AComParticipantes ? 2 : 41;
        default: return AComParticipantes ? 2 : 3;
    }
}

TResultadoConversao TAtendimentoColetivo::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& atendimentos = desktop->OpenQuery(kAtendimentos);
    if (atendimentos.IsEmpty()) return Convertidos(kPlural, 0);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto atendimento_insert = NovoInsert(*web, "qor_atendimentos", false);
    auto profissional_insert = NovoInsert(*web, "qor_atendimentos_profis", true);
    auto pessoa_insert = NovoInsert(*web, "qor_atendimentos_pessoas", true);
    auto encontro_insert = NovoInsert(*web, "qor_atend_encontros", false);
    auto presenca_insert = NovoInsert(*web, "qor_atend_encontrospresenca", false);
    auto anotacao_insert = NovoInsert(*web, "qor_anotacao", true);
    TFileImport arquivos(FProvider, FProvider.ConDesktop, kConteudoFoto);

    TQuery& unidades = TConsultasWeb::AbrirUnidades(*web);
    TQuery& lideres = TConsultasWeb::AbrirProfissionais(*web);
    TQuery& adicionais_web = TConsultasWeb::AbrirProfissionais(*web);
    TQuery& pessoas = TConsultasWeb::AbrirPessoas(*web);
    TQuery& participantes = desktop->OpenQuery(kParticipantes);
    TQuery& adicionais = desktop->OpenQuery(kProfissionaisAdicionais);
    TQuery& fotos = desktop->OpenQuery(kFotos);
    auto link_participantes = CreateMasterDetail(atendimentos, participantes, kChaveAtendimento, "");
    auto link_unidades = CreateMasterDetail(atendimentos, unidades, "id_unidade", TConsultasWeb::kChaveUnidade);
    auto link_lideres =
        CreateMasterDetail(atendimentos, lideres, "id_profissional", TConsultasWeb::kChaveProfissional);
    auto link_adicionais = CreateMasterDetail(atendimentos, adicionais, kChaveAtendimento, "");
    auto link_adicionais_web =
        CreateMasterDetail(adicionais, adicionais_web, "id_profissional", TConsultasWeb::kChaveProfissional);
    auto link_pessoas = CreateMasterDetail(participantes, pessoas, "id_pessoa", TConsultasWeb::kChavePessoa);
    auto link_fotos = CreateMasterDetail(atendimentos, fotos, kChaveAtendimento, "");

    // Meetings and presences count up from their generators' next values.
    auto geradores = TGenIdFactory::GetInstance(&FProvider.ConWeb);
    std::int64_t encontro = geradores->FindByColumn("qor_atend_encontros", "id_enc")->NextValue(1);
    std::int64_t presenca = geradores->FindByColumn("qor_atend_encontrospresenca", "id_pre")->NextValue(1);
    const std::size_t total = atendimentos.RecordCount();
    TBlocoIds ids(FProvider.ConWeb, "qor_atendimentos", "id_ate", static_cast<std::int64_t>(total));

    TColunasAtendimento ate(*atendimento_insert);
    TParam p_participantes = atendimento_insert->ParamByName("qtdparticipantes_ate"),
           p_tipo_acao = atendimento_insert->ParamByName("tipo_acao_ate"),
           p_avaliacao = atendimento_insert->ParamByName("avaliacao_ate");
    TParam p_apf_ate = profissional_insert->ParamByName("id_ate_apf"),
           p_apf_prf = profissional_insert->ParamByName("id_prf_apf"),
           p_apf_tipo = profissional_insert->ParamByName("tipo_apf");
    TParam p_ape_ate = pessoa_insert->ParamByName("id_ate_ape"), p_ape_pes = pessoa_insert->ParamByName("id_pes_ape"),
           p_ape_inicio = pessoa_insert->ParamByName("dta_ini_ape");
    TParam p_enc_id = encontro_insert->ParamByName("id_enc"), p_enc_ate = encontro_insert->ParamByName("id_ate_enc"),
           p_enc_data = encontro_insert->ParamByName("dataencontr_enc"),
           p_enc_hora = encontro_insert->ParamByName("horaencontro_enc");
    TParam p_pre_id = presenca_insert->ParamByName("id_pre"), p_pre_enc = presenca_insert->ParamByName("id_enc_pre"),
           p_pre_pes = presenca_insert->ParamByName("id_pes_pre"),
           p_pre_presente = presenca_insert->ParamByName("presente_pre"),
           p_pre_motivo = presenca_insert->ParamByName("motivoausencia_pre");
    TParam p_ano_pro = anotacao_insert->ParamByName("id_pro_ano"), p_ano_tipo = anotacao_insert->ParamByName("tipo_ano"),
           p_ano_data = anotacao_insert->ParamByName("data_ano"), p_ano_ate = anotacao_insert->ParamByName("id_ate_ano"),
           p_ano_pre = anotacao_insert->ParamByName("id_pre_ano");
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
        const db::DateTime data = f_data.AsDateTime(), inicio = data + f_hora.AsDateTime();
        const bool com_participantes = !participantes.IsEmpty();
        const std::string observacao = f_observacao.AsString(), parecer = f_parecer.AsString();

        const std::size_t i = TDataSetUtils::IncArraySize(*atendimento_insert, 1);
        ate.Comuns(i, id_ate, f_id.AsLargeInt(), unidades.IsEmpty() ? 0 : f_id_uni.AsLargeInt(), inicio,
                   f_motivo.AsString(), "G", f_bloqueado.GetValue());
        ate.acao.SetAsInteger(i, CodigoAcao(unidades.IsEmpty() ? 0 : f_tipo_uni.AsInteger(), com_participantes));
        ate.local.SetAsInteger(i, 0);
        ate.registro.SetAsString(i, com_participantes ? Registro(observacao, parecer) : observacao);
        p_participantes.SetAsInteger(i, static_cast<std::int64_t>(participantes.RecordCount()));
        p_tipo_acao.SetAsInteger(i, 2);
        if (!parecer.empty()) p_avaliacao.SetAsString(i, parecer);
        atendimento_insert->SetRowHelp(i, fmt::format("desktop group attendance {} at unit {}",
                                                      f_id.AsString(), f_unidade.AsString()));

        // The leader, then each further professional other than the leader.
        const std::int64_t lider = lideres.IsEmpty() ? kProfissionalConversao : f_lider.AsLargeInt();
        auto profissional = [&](std::int64_t AIdPrf, int ATipo) {
            const std::size_t k = TDataSetUtils::IncArraySize(*profissional_insert, 1);
            p_apf_ate.SetAsInteger(k, id_ate);
            p_apf_prf.SetAsInteger(k, AIdPrf);
            p_apf_tipo.SetAsInteger(k, ATipo);
        };
        profissional(lider, 0);
        for (; !adicionais.Eof(); adicionais.Next())
            if (!adicionais_web.IsEmpty() && f_adicional.AsLargeInt() != lider) profissional(f_adicional.AsLargeInt(), 1);

        if (com_participantes) {
            const std::size_t e = TDataSetUtils::IncArraySize(*encontro_insert, 1);
            p_enc_id.SetAsInteger(e, encontro);
            p_enc_ate.SetAsInteger(e, id_ate);
            p_enc_data.SetAsDateTime(e, data);
            p_enc_hora.SetAsTime(e, f_hora.AsDateTime());
            for (; !participantes.Eof(); participantes.Next()) {
                // A participant whose person was not converted has no one to
                // mark present or absent.
                if (pessoas.IsEmpty()) {
                    ++sem_pessoa;
                    continue;
                }
                const std::int64_t id_pes = f_id_pes.AsLargeInt();
                const std::size_t a = TDataSetUtils::IncArraySize(*pessoa_insert, 1);
                p_ape_ate.SetAsInteger(a, id_ate);
                p_ape_pes.SetAsInteger(a, id_pes);
                p_ape_inicio.SetAsDateTime(a, inicio);

                const std::size_t p = TDataSetUtils::IncArraySize(*presenca_insert, 1);
                const std::string presente = f_presente.AsString();
                p_pre_id.SetAsInteger(p, presenca);
                p_pre_enc.SetAsInteger(p, encontro);
                p_pre_pes.SetAsInteger(p, id_pes);
                p_pre_presente.SetAsString(p, presente.empty() ? std::string("N") : presente);
                p_pre_motivo.SetAsString(p, f_justificativa.AsString());

                const std::size_t n = TDataSetUtils::IncArraySize(*anotacao_insert, 1);
                if (const std::int64_t id_pro = f_id_pro.AsLargeInt(); id_pro > 0) p_ano_pro.SetAsInteger(n, id_pro);
                p_ano_tipo.SetAsInteger(n, 1);
                p_ano_data.SetAsDateTime(n, data);
                p_ano_ate.SetAsInteger(n, id_ate);
                p_ano_pre.SetAsInteger(n, presenca);
                ++presenca;
            }
            ++encontro;
        }

        if (!fotos.IsEmpty()) {
            arquivos.ImportarArquivos(arquivos.PedirPasta(std::to_string(id_ate), kTabelaPastas, ate.pasta, i), fotos);
        }
    }
    link_participantes.reset();
    link_adicionais.reset();
    link_fotos.reset();
    arquivos.RegistrarPastasPedidas();

    TDataSetUtils::ExecutarArrayDML(*atendimento_insert, "Atendimentos coletivos (qor_atendimentos):");
    // A detail row lost in writing is a failed run, not a partial success.
    TDataSetUtils::ExecutarArrayDML({profissional_insert.get(), pessoa_insert.get(), encontro_insert.get(),
                                     presenca_insert.get(), anotacao_insert.get()});
    arquivos.Executar();
    // Both counters stand one past the last id used: the identities go on
    // from there (back to where they were when nothing was written).
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_atend_encontrospresenca", "id_pre", presenca - 1);
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_atend_encontros", "id_enc", encontro - 1);
    return Convertidos(kPlural, atendimento_insert->RowsAffected()) + Aviso(sem_pessoa) + arquivos.AvisoSemConteudo();
}

std::vector<TWebTarget> TAtendimentoColetivo::WebTargets() const {
    return {
        {"qor_atendimentos",
         {"id_ate", "id_cnv", "id_uni_ate", "id_aac_ate", "data_ate", "tipolocalatendi_ate", "registro_ate",
          "nome_ate", "qtdparticipantes_ate", "tipo_acao_ate", "tema_ate", "excluido_ate", "forma_ate", "metodo_ate",
          "sigiloso_ate", "avaliacao_ate", "id_arq_ate"}},
        {"qor_atendimentos_profis", {"id_ate_apf", "id_prf_apf", "tipo_apf"}},
        {"qor_atendimentos_pessoas", {"id_ate_ape", "id_pes_ape", "dta_ini_ape"}},
        {"qor_atend_encontros", {"id_enc", "id_ate_enc", "dataencontr_enc", "horaencontro_enc"}},
        {"qor_atend_encontrospresenca", {"id_pre", "id_enc_pre", "id_pes_pre", "presente_pre", "motivoausencia_pre"}},
        {"qor_anotacao", {"id_pro_ano", "tipo_ano", "data_ano", "id_ate_ano", "id_pre_ano"}},
    };
}

}  // namespace qor

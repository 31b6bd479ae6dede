// Group sessions: each group attendance with participants has one session,
// on its date and hour, with a presence for each participant whose person
// was converted.

#include "reconciliation/comparacao_linhas.h"

namespace qor {
namespace {

// Only group attendances with at least one participant row are read, since only those get a
// session. Each row holds the date and the hour, with a missing date or hour replaced by the zero
// value.
constexpr const char* kColetivosDesktop =
    "select ate.id_unidade || '/' || ate.id_atendimento_grupo, coalesce(ate.data, date '1899-12-30'), "
    "coalesce(ate.hora, time '00:00') from atendimento_grupo ate where exists (select 1 from "
    "atendimento_grupo_pessoa agp where agp.id_unidade = ate.id_unidade and agp.id_atendimento_grupo = "
    "ate.id_atendimento_grupo)";
// An empty presence flag is written as absent.
constexpr const char* kParticipantesDesktop =
    "select agp.id_unidade || '/' || agp.id_atendimento_grupo, agp.id_pessoa, coalesce(nullif(agp.flag_presente, "
    "''), 'N'), agp.justificativa from atendimento_grupo_pessoa agp";
// The session date is cast to a date so that it compares with the desktop date, which carries no
// time.
constexpr const char* kEncontrosWeb =
    "select enc.id_enc, enc.id_ate_enc, cast(enc.dataencontr_enc as date), enc.horaencontro_enc from "
    "qor_atend_encontros enc";
// Each presence is one text, person|present|reason, with a null reason read as empty, built to
// match the expected texts assembled below.
constexpr const char* kPresencasWeb =
    "select pre.id_enc_pre, pre.id_pes_pre || '|' || pre.presente_pre || '|' || coalesce(pre.motivoausencia_pre, "
    "'') from qor_atend_encontrospresenca pre";

}  // namespace

// Looks up each group attendance's session through the map under the session entity, then checks
// that the session points at that attendance's web row. The date, hour and set of presences are
// compared as well.
TComparacaoLinhas CompararEncontros(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{
        "Encontros dos atendimentos coletivos (atendimento, data, hora, presenças)", "encontros", 0, {}};
    TProviderConnection& provider = AContexto.provider;
    const TMapaLido& mapa = AContexto.mapa;
    const std::string_view e = entidade::kEncontro;
    const TLinhasPorChave participantes = LerPorChave(provider.ConDesktop, kParticipantesDesktop);
    const TLinhasPorChave web = LerPorChave(provider.ConWeb, kEncontrosWeb);
    const TLinhasPorChave presencas = LerPorChave(provider.ConWeb, kPresencasWeb);
    for (const auto& [origem, linhas] : LerPorChave(provider.ConDesktop, kColetivosDesktop)) {
        ++c.comparados;
        std::string chave;
        const auto* w = LinhaDoMapa(c, mapa, e, origem, web, "atendimento coletivo com participantes", chave);
        if (!w) continue;
        const auto& v = *w;
        c.Comparar(e, origem, chave, "atendimento", ChaveWeb(mapa.Web(entidade::kAtendimentoColetivo, origem)), v[0]);
        c.Comparar(e, origem, chave, "data", linhas.front()[0], v[1]);
        c.Comparar(e, origem, chave, "hora", linhas.front()[1], v[2]);
        std::vector<std::string> esperadas;
        // Participants whose person has no web key are dropped from the expected set, so a web
        // presence for one of them shows up as a difference.
        if (const auto p = participantes.find(origem); p != participantes.end())
            for (const auto& d : p->second)
                if (const auto pessoa = mapa.Web(entidade::kPessoa, d[0]))
                    esperadas.push_back(std::to_string(*pessoa) + "|" + d[1] + "|" + d[2]);
        // Both presence sets are sorted before joining, so row order on either side does not
        // matter.
        c.Comparar(e, origem, chave, "presenças", JuntarOrdenados(esperadas),
                   JuntarOrdenados(Coluna(presencas, chave)));
    }
    return c;
}

}  // namespace qor

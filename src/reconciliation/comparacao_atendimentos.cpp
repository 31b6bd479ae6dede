// Attendances, visits and group attendances (unit, date, persons,
// professionals, notes) and appointments (attendance, person, professional),
// each against its desktop record through the map.

#include <algorithm>

#include "reconciliation/comparacao_linhas.h"

namespace qor {
namespace {

constexpr std::int64_t kProfissionalConversao = 1;

// The web person of a desktop person id; "" for none.
std::string PessoaWeb(const TMapaLido& AMapa, const std::string& AIdDesktop) {
    return AIdDesktop.empty() ? "" : ChaveWeb(AMapa.Web(entidade::kPessoa, AIdDesktop));
}

// The web professional of a desktop professional id, the conversion
// professional when the desktop names none or one not converted.
std::string ProfissionalWeb(const TMapaLido& AMapa, const std::string& AIdDesktop) {
    return std::to_string(AMapa.Web(entidade::kProfissional, AIdDesktop).value_or(kProfissionalConversao));
}

// Desktop columns: key, unit, date and time, person, professional, notes.
constexpr const char* kIndividuais =
    "select ate.id_unidade || '/' || ate.id_atendimento, ate.id_unidade, coalesce(ate.data, date '1899-12-30') + "
    "coalesce(ate.hora, time '00:00'), ate.id_pessoa, ate.id_profissional, coalesce(ate.observacao, '') || "
    "ascii_char(13) || ascii_char(10) || coalesce(ate.parecer, '') from atendimento ate";
// A visit's person is the one interviewed, else the lowest of its family.
constexpr const char* kVisitas =
    "select vst.id_unidade || '/' || vst.id_visita, vst.id_unidade, coalesce(vst.data, date '1899-12-30') + "
    "coalesce(vst.hora, time '00:00'), coalesce(vst.id_entrevistado, (select min(p.id_pessoa + 0) from pessoa p where "
    "p.id_familia = vst.id_familia)), vst.id_profissional, coalesce(vst.observacao, '') || ascii_char(13) || "
    "ascii_char(10) || coalesce(vst.parecer, '') from visitas vst";
constexpr const char* kColetivos =
    "select ate.id_unidade || '/' || ate.id_atendimento_grupo, ate.id_unidade, coalesce(ate.data, date "
    "'1899-12-30') + coalesce(ate.hora, time '00:00'), cast(null as integer), ate.id_profissional, cast(null as "
    "varchar(1)) from atendimento_grupo ate";
constexpr const char* kParticipantes =
    "select agp.id_unidade || '/' || agp.id_atendimento_grupo, agp.id_pessoa from atendimento_grupo_pessoa agp";

}  // namespace

TComparacaoLinhas CompararAtendimentos(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{
        "Atendimentos, visitas e atendimentos coletivos (unidade, data, pessoas, profissional, "
        "registro)",
        "atendimentos",
        0,
        {}};
    TProviderConnection& provider = AContexto.provider;
    const TMapaLido& mapa = AContexto.mapa;
    const TLinhasPorChave web = LerPorChave(provider.ConWeb,
                                            "select ate.id_ate, ate.id_uni_ate, ate.data_ate, ate.registro_ate from "
                                            "qor_atendimentos ate");
    const TLinhasPorChave pessoas =
        LerPorChave(provider.ConWeb, "select ape.id_ate_ape, ape.id_pes_ape from qor_atendimentos_pessoas ape");
    const TLinhasPorChave profissionais =
        LerPorChave(provider.ConWeb,
                    "select apf.id_ate_apf, apf.id_prf_apf from qor_atendimentos_profis apf where apf.tipo_apf = 0");
    const TLinhasPorChave participantes = LerPorChave(provider.ConDesktop, kParticipantes);

    const struct {
        std::string_view entidade;
        const char* sql;
    } tipos[] = {{entidade::kAtendimento, kIndividuais},
                 {entidade::kVisita, kVisitas},
                 {entidade::kAtendimentoColetivo, kColetivos}};
    for (const auto& tipo : tipos) {
        const bool coletivo = tipo.entidade == entidade::kAtendimentoColetivo;
        for (const auto& [chave, linhas] : LerPorChave(provider.ConDesktop, tipo.sql)) {
            const auto& d = linhas.front();
            // A visit with no one to attend is left out, as its rule counts.
            if (tipo.entidade == entidade::kVisita && d[2].empty()) continue;
            ++c.comparados;
            const auto id = mapa.Web(tipo.entidade, chave);
            const auto linha = id ? web.find(std::to_string(*id)) : web.end();
            if (linha == web.end()) {
                c.Divergir(tipo.entidade, chave, ChaveWeb(id), "registro", "atendimento do desktop",
                           "sem atendimento na web");
                continue;
            }
            const std::string idWeb = std::to_string(*id);
            const auto& w = linha->second.front();
            // A unit the desktop does not hold is written as 0.
            c.Comparar(tipo.entidade, chave, idWeb, "unidade",
                       std::to_string(mapa.Web(entidade::kUnidade, d[0]).value_or(0)), w[0]);
            c.Comparar(tipo.entidade, chave, idWeb, "data", d[1], w[1]);
            std::vector<std::string> esperadas;
            if (coletivo) {
                for (const auto& pessoa : Coluna(participantes, chave)) esperadas.push_back(PessoaWeb(mapa, pessoa));
            } else if (const std::string pessoa = PessoaWeb(mapa, d[2]); !pessoa.empty()) {
                esperadas.push_back(pessoa);
            }
            std::vector<std::string> achadas = Coluna(pessoas, idWeb);
            if (coletivo)  // a participant not found is written as person 0
                std::replace(achadas.begin(), achadas.end(), std::string("0"), std::string());
            c.Comparar(tipo.entidade, chave, idWeb, "pessoas", JuntarOrdenados(esperadas), JuntarOrdenados(achadas));
            c.Comparar(tipo.entidade, chave, idWeb, "profissional", ProfissionalWeb(mapa, d[3]),
                       JuntarOrdenados(Coluna(profissionais, idWeb)));
            if (!coletivo) c.Comparar(tipo.entidade, chave, idWeb, "registro", d[4], w[2]);
        }
    }
    return c;
}

TComparacaoLinhas CompararAgendamentos(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{"Agendamentos (atendimento, pessoa, profissional)", "agendamentos", 0, {}};
    TProviderConnection& provider = AContexto.provider;
    const TMapaLido& mapa = AContexto.mapa;
    const TLinhasPorChave web =
        LerPorChave(provider.ConWeb, "select agd.id_agd, agd.id_ate_agd, agd.id_prf_agd from qor_agenda agd");
    const TLinhasPorChave pessoas =
        LerPorChave(provider.ConWeb,
                    "select agp.id_agd_agp, agp.id_pes_agp from qor_agenda_pessoa agp where agp.principal_agp = 'S'");
    // Desktop columns: key, unit and attendance (the attendance's key), person, professional.
    const struct {
        std::string_view entidade;
        std::string_view atendimento;
        const char* sql;
    } tipos[] = {
        {entidade::kAgendamento, entidade::kAtendimento,
         "select agd.id_agenda_atend, agd.id_unidade || '/' || agd.id_atendimento, agd.id_pessoa, "
         "agd.id_profissional from agenda_atendimento agd"},
        // A visit appointment's person: the lowest responsible of the family, else who asked for it.
        {entidade::kAgendamentoVisita, entidade::kVisita,
         "select agv.id_agenda_visita, agv.id_unidade || '/' || agv.id_visita, coalesce((select min(p.id_pessoa + 0) "
         "from pessoa p where p.id_familia = agv.id_familia and p.flag_responsavel = 'S'), agv.id_solicitante), "
         "agv.id_profissional from agenda_visita agv"}};
    for (const auto& tipo : tipos) {
        for (const auto& [chave, linhas] : LerPorChave(provider.ConDesktop, tipo.sql)) {
            const auto& d = linhas.front();
            ++c.comparados;
            const auto id = mapa.Web(tipo.entidade, chave);
            const auto linha = id ? web.find(std::to_string(*id)) : web.end();
            if (linha == web.end()) {
                c.Divergir(tipo.entidade, chave, ChaveWeb(id), "registro", "agendamento do desktop",
                           "sem agendamento na web");
                continue;
            }
            const std::string idWeb = std::to_string(*id);
            const auto& w = linha->second.front();
            // The link is found through the attendance's unit: an attendance at a
            // unit the desktop does not hold (written with unit 0) is never linked.
            const bool unidade = mapa.Web(entidade::kUnidade, d[0].substr(0, d[0].find('/'))).has_value();
            c.Comparar(tipo.entidade, chave, idWeb, "atendimento",
                       unidade ? ChaveWeb(mapa.Web(tipo.atendimento, d[0])) : "", w[0]);
            c.Comparar(tipo.entidade, chave, idWeb, "profissional", ProfissionalWeb(mapa, d[2]), w[1]);
            const std::string pessoa = PessoaWeb(mapa, d[1]);
            c.Comparar(tipo.entidade, chave, idWeb, "pessoa", pessoa.empty() ? "0" : pessoa,
                       JuntarOrdenados(Coluna(pessoas, idWeb)));
        }
    }
    return c;
}

}  // namespace qor

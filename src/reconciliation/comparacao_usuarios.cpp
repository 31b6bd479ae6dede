// Users of the document-flow database: each professional's user is the one
// the map names, and that user's person is the professional's flow person.

#include "reconciliation/comparacao_linhas.h"

namespace qor {

// Checks each user the map gives a desktop professional. The map's kProfissional entry finds the
// web professional, whose row has w[0] user, w[1] person and w[2] that person's flow person, read
// through a left join. Its user must be the mapped one, and its person must be the map's
// kPessoaProfissional entry. Its flow person must be the user's person in the document-flow base.
// A professional with no web mapping or no web row records one divergence, and the other checks
// are skipped. Then every flow user from the first one the run created on is flagged when the
// map's kUsuarioNovo gives it no desktop origin.
TComparacaoLinhas CompararUsuarios(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{"Usuários do fluxo de documentos (profissional, pessoa do usuário; novos)", "usuarios", 0, {}};
    TProviderConnection& provider = AContexto.provider;
    const TMapaLido& mapa = AContexto.mapa;
    const std::string_view e = entidade::kUsuario;
    const TLinhasPorChave profissionais =
        LerPorChave(provider.ConWeb,
                    "select prf.id_prf, prf.id_usr_prf, prf.id_pes_prf, pes.id_pes_flx from qor_profissional prf "
                    "left join qor_pessoa pes on pes.id_pes = prf.id_pes_prf");
    const TLinhasPorChave usuarios =
        LerPorChave(provider.ConPapyrant, "select usr.id_usr, usr.id_pes_usr from aut_usuario usr");
    for (const auto& [profissional, idUsuario] : mapa.Entradas(e)) {
        ++c.comparados;
        const std::string usuario = std::to_string(idUsuario);
        const auto idPrf = mapa.Web(entidade::kProfissional, profissional);
        const auto prf = idPrf ? profissionais.find(std::to_string(*idPrf)) : profissionais.end();
        if (prf == profissionais.end()) {
            c.Divergir(e, profissional, usuario, "profissional", "profissional do desktop", "sem profissional na web");
            continue;
        }
        const auto& w = prf->second.front();
        c.Comparar(e, profissional, usuario, "usuário do profissional " + std::to_string(*idPrf), usuario, w[0]);
        c.Comparar(e, profissional, usuario, "pessoa do profissional",
                   ChaveWeb(mapa.Web(entidade::kPessoaProfissional, profissional)), w[1]);
        const auto usr = usuarios.find(usuario);
        c.Comparar(e, profissional, usuario, "pessoa do usuário (a pessoa do fluxo do profissional)", w[2],
                   usr == usuarios.end() ? "sem usuário no fluxo" : usr->second.front()[0]);
    }

    // Every user from the first the run made on is one the run made.
    for (const std::int64_t id :
         ChavesDesdeAPrimeira(provider.ConPapyrant, mapa, entidade::kUsuarioNovo, "aut_usuario", "id_usr"))
        if (!mapa.Desktop(entidade::kUsuarioNovo, id))
            c.Divergir(entidade::kUsuarioNovo, "", std::to_string(id), "registro", "",
                       "usuário que nenhum profissional convertido criou");
    return c;
}

}  // namespace qor

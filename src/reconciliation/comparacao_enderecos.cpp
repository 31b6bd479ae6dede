// Dwelling addresses: the address each converted dwelling points at against
// the address of its desktop family, field by field.

#include "reconciliation/comparacao_linhas.h"

namespace qor {
namespace {

// The family's address as the desktop holds it.
constexpr const char* kFamiliasDesktop =
    "select fam.id_familia, lgr.de_logradouro, fam.endereco, bai.descricao, fam.bairro, dis.distrito, fam.numero, "
    "fam.complemento, fam.cep, fam.referencia from familia fam left join logradouro lgr on lgr.id_logradouro = "
    "fam.id_logradouro left join bairro bai on bai.id_bairro = fam.id_bairro left join distrito dis on "
    "dis.id_distrito = fam.id_distrito";
enum { kRuaCadastrada, kEndereco, kBairroCadastrado, kBairro, kDistrito, kNumero, kComplemento, kCep, kReferencia };

// The dwelling's address as the web shows it: the registered street and
// neighbourhood, else (none, or one without description) the names written
// into the address.
constexpr const char* kDomiciliosWeb =
    "select dom.id_dom, coalesce(nullif(lgr.descricao_log, ''), enr.nome_log_enr), coalesce(nullif(bai.descricao_bai, "
    "''), enr.nome_bai_enr), dis.descricao_dis, enr.numero_enr, enr.complemento_enr, enr.cep_enr, "
    "enr.ponto_referencia_enr from qor_domicilio dom join qor_endereco enr on enr.id_enr = dom.id_enr_dom left join "
    "qor_logradouro lgr on lgr.id_log = enr.id_log_enr left join qor_bairro bai on bai.id_bai = enr.id_bai_enr left "
    "join qor_distrito dis on dis.id_dis = enr.id_dis_enr";

constexpr const char* kCampos[] = {"logradouro", "bairro", "distrito", "número", "complemento", "CEP", "referência"};

std::string SemPontuacao(const std::string& ACep) {
    std::string cep;
    for (const char ch : ACep)
        if (ch != '-' && ch != '.') cep += ch;
    return cep;
}

// The address fields in the order of kCampos: the registered street, or
// the street typed on the family when the registered one has no
// description; the registered neighbourhood, or the one typed on the family
// when the registered one has none and the street is a registered one.
std::vector<std::string> Esperado(const std::vector<std::string>& AD) {
    const bool semRua = AD[kRuaCadastrada].empty();
    return {semRua ? AD[kEndereco] : AD[kRuaCadastrada],
            !AD[kBairroCadastrado].empty() ? AD[kBairroCadastrado]
            : semRua                       ? ""
                                           : AD[kBairro],
            AD[kDistrito],
            AD[kNumero],
            AD[kComplemento],
            SemPontuacao(AD[kCep]),
            AD[kReferencia]};
}

}  // namespace

TComparacaoLinhas CompararEnderecosDomicilios(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{"Endereços dos domicílios (logradouro, bairro, distrito, número, complemento, CEP, referência)",
                        "enderecos_domicilios",
                        0,
                        {}};
    TProviderConnection& provider = AContexto.provider;
    const std::string_view e = entidade::kDomicilio;
    const TLinhasPorChave desktop = LerPorChave(provider.ConDesktop, kFamiliasDesktop);
    const TLinhasPorChave web = LerPorChave(provider.ConWeb, kDomiciliosWeb);
    for (const auto& [familia, id] : AContexto.mapa.Entradas(e)) {
        const auto daFamilia = desktop.find(familia);
        if (daFamilia == desktop.end()) continue;  // a family of its own has no address
        ++c.comparados;
        const std::string chave = std::to_string(id);
        const auto doWeb = web.find(chave);
        if (doWeb == web.end()) {
            c.Divergir(e, familia, chave, "endereço", "endereço da família", "sem endereço");
            continue;
        }
        const std::vector<std::string> esperado = Esperado(daFamilia->second.front());
        for (std::size_t k = 0; k < std::size(kCampos); ++k)
            c.Comparar(e, familia, chave, kCampos[k], esperado[k], doWeb->second.front()[k]);
    }
    return c;
}

}  // namespace qor

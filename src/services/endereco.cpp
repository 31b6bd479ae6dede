#include "services/endereco.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "data/bloco_ids.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "db/error.h"
#include "db/value.h"
#include "services/colunas_alvo.h"

namespace qor {
namespace {

constexpr const char* kLogradouros = "select lgr.id_log, lgr.id_tlo_log, lgr.descricao_log from qor_logradouro lgr";
constexpr const char* kBairros = "select bai.id_bai, bai.descricao_bai from qor_bairro bai";
constexpr const char* kDistritos = "select dis.id_dis, dis.descricao_dis from qor_distrito dis";
constexpr const char* kMunicipios = "select mun.id_mun from qor_municipio mun";

// The home country's id in the web database.
constexpr int kPaisBrasil = 35;

struct TColunasEndereco {
    static constexpr TColunasAlvo kAlvo{"qor_endereco",
                                        {"id_enr", "id_log_enr", "id_bai_enr", "id_dis_enr", "id_mun_enr", "id_reg_enr",
                                         "id_pai_enr", "ehnomunicipio_enr", "nome_log_enr", "nome_bai_enr",
                                         "complemento_enr", "numero_enr", "cep_enr", "ponto_referencia_enr"}};
    TParam id, logradouro, bairro, distrito, municipio, regiao, pais, no_municipio, nome_logradouro, nome_bairro,
        complemento, numero, cep, referencia;
};

// Description -> id of the first row with that exact description, in the
// order the lookup returned its rows.
std::unordered_map<std::string, std::int64_t> FirstIdByDescription(TQuery& ALookup, const char* AId,
                                                                   const char* ADescricao) {
    std::unordered_map<std::string, std::int64_t> index;
    index.reserve(ALookup.RecordCount());
    const TField id = ALookup.FieldByName(AId), descricao = ALookup.FieldByName(ADescricao);
    for (; !ALookup.Eof(); ALookup.Next()) index.emplace(descricao.AsString(), id.AsLargeInt());
    return index;
}

// A municipality code read as text and converted; 0 when it is not a number.
std::int64_t CodigoMunicipio(const TField& AField) {
    try {
        return db::Value::Text(AField.AsString()).AsInt64();
    } catch (const db::UsageError&) {
        return 0;
    }
}

// Postal codes are stored as their digits: the hyphen goes, and so do the
// dots of the "12.345-678" spelling, which would otherwise be kept as garbage.
std::string Cep(const std::string& ACep) {
    std::string out;
    for (char c : ACep)
        if (c != '-' && c != '.') out += c;
    return out;
}

}  // namespace

void TEndereco::Converter(TQuery& ACadastro, TQuery& AConsulta) {
    if (AConsulta.IsEmpty()) return;

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    const auto logradouros = FirstIdByDescription(web->OpenQuery(kLogradouros), "id_log", "descricao_log");
    const auto bairros = FirstIdByDescription(web->OpenQuery(kBairros), "id_bai", "descricao_bai");
    const auto distritos = FirstIdByDescription(web->OpenQuery(kDistritos), "id_dis", "descricao_dis");
    std::unordered_set<std::int64_t> municipios;
    for (TQuery& mun = web->OpenQuery(kMunicipios); !mun.Eof(); mun.Next())
        municipios.insert(mun.FieldByName("id_mun").AsLargeInt());

    TBlocoIds ids(FProvider.ConWeb, "qor_endereco", "id_enr", static_cast<std::int64_t>(AConsulta.RecordCount()));

    const TField id_enr = AConsulta.FieldByName("id_enr"), de_logradouro = AConsulta.FieldByName("de_logradouro"),
                 desc_bairro = AConsulta.FieldByName("desc_bairro"), distrito = AConsulta.FieldByName("distrito"),
                 cd_municipio = AConsulta.FieldByName("cd_municipio"),
                 id_localizacao = AConsulta.FieldByName("id_localizacao"), endereco = AConsulta.FieldByName("endereco"),
                 bairro = AConsulta.FieldByName("bairro"), complemento = AConsulta.FieldByName("complemento"),
                 numero = AConsulta.FieldByName("numero"), cep = AConsulta.FieldByName("cep"),
                 referencia = AConsulta.FieldByName("referencia");
    auto enr = Parametros<TColunasEndereco>(ACadastro);

    for (AConsulta.First(); !AConsulta.Eof(); AConsulta.Next()) {
        const std::size_t i = TDataSetUtils::IncArraySize(ACadastro, 1);
        const std::int64_t id = ids.Proximo();
        id_enr.SetValue(db::Value::Int(id));
        enr.id.SetAsInteger(i, id);

        const std::string rua = de_logradouro.AsString(), nome_bairro = desc_bairro.AsString();
        const auto logradouro = logradouros.find(rua);
        if (logradouro != logradouros.end()) enr.logradouro.SetAsInteger(i, logradouro->second);
        if (auto it = bairros.find(nome_bairro); it != bairros.end()) enr.bairro.SetAsInteger(i, it->second);
        if (auto it = distritos.find(distrito.AsString()); it != distritos.end())
            enr.distrito.SetAsInteger(i, it->second);

        if (const std::int64_t codigo = CodigoMunicipio(cd_municipio); municipios.contains(codigo))
            enr.municipio.SetAsInteger(i, codigo);
        if (cd_municipio.IsNull()) enr.municipio.SetAsInteger(i, FProvider.Municipio());

        if (!id_localizacao.IsNull()) enr.regiao.SetAsInteger(i, id_localizacao.AsLargeInt());
        enr.pais.SetAsInteger(i, kPaisBrasil);
        enr.no_municipio.SetAsString(i, "S");

        // The street typed on the record when its registered street has no
        // description, else the neighbourhood typed on it when the
        // registered neighbourhood has none. A registered street the web
        // does not hold (one without a street type is not converted) keeps
        // its name as typed text rather than losing it.
        if (rua.empty()) {
            enr.nome_logradouro.SetAsString(i, endereco.AsString());
        } else {
            if (logradouro == logradouros.end()) enr.nome_logradouro.SetAsString(i, rua);
            if (nome_bairro.empty()) enr.nome_bairro.SetAsString(i, bairro.AsString());
        }

        enr.complemento.SetAsString(i, complemento.AsString());
        enr.numero.SetAsString(i, numero.AsString());
        enr.cep.SetAsString(i, Cep(cep.AsString()));
        enr.referencia.SetAsString(i, referencia.AsString());
    }
}

TWebTarget TEndereco::Alvo() { return qor::Alvo<TColunasEndereco>(); }

}  // namespace qor

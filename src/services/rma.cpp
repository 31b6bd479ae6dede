#include "services/rma.h"

#include <optional>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "data/consultas_web.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/generator_factory.h"
#include "data/identidade.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/atendimento_comum.h"
#include "services/colunas_alvo.h"
#include "services/count_message.h"
#include "services/unidade.h"

namespace qor {
namespace {

// Each phase reads the participations of every unit in one pass, by unit and
// then by family, and takes each unit's rows from it: the participations
// carry no index by unit, so a statement per unit would walk all families
// once for every unit. The joins are inner joins, which give the same rows as
// the outer ones would (the conditions on project and participation drop
// every row those do not match) and let the server start from the projects.

// PAIF participations at a reference centre that started before the run's
// day and are not waiting; one row per participation, a family's rows
// together.
constexpr const char* kFamiliasPaif = R"(  select f.id_familia, pfp.id_unidade, pfp.dt_inicio
  from familia f
  inner join pessoa p on p.id_familia = f.id_familia
  inner join projeto_familia_pessoa pfp on pfp.id_pessoa = p.id_pessoa
  inner join projeto pr on pr.id_projeto = pfp.id_projeto
  where pr.tipo_suas = 1 and
        pfp.id_unidade is not null and
        pfp.dt_inicio < cast(:dia_da_conversao as date) and
        pfp.flag_espera is null
  order by pfp.id_unidade, f.id_familia)";

// PAEFI participations at a specialised centre, whatever their dates.
constexpr const char* kFamiliasPaefi = R"(  select p.id_familia, pfp.id_unidade, pfp.dt_inicio
  from pessoa p
  inner join projeto_familia_pessoa pfp on pfp.id_pessoa = p.id_pessoa
  inner join projeto pr on pr.id_projeto = pfp.id_projeto
  where pr.tipo_suas = 2 and
        p.id_familia is not null and
        pfp.id_unidade is not null
  order by pfp.id_unidade, p.id_familia)";

// Web case records with the family's active reference person.
constexpr const char* kProntuarios = R"(  select pro.id_pro, fam.id_fam, fam.id_dskp, fpe.id_pes_fpe as id_pes
  from qor_prontuario pro
  inner join qor_familia fam on fam.id_fam = pro.id_fam_pro
  inner join qor_familia_pessoa fpe on fpe.id_fam_fpe = fam.id_fam and fpe.referencia_fpe = 'S' and fpe.dta_fim_fpe is null)";

constexpr const char* kPlural = "Familias em Acompanhamentos";
constexpr const char* kRegistro =
    "Este atendimento foi criado para que se mantenha a correta contabilização do RMA, pois no desktop esta família "
    "estava em acompanhamento";
constexpr int kUnidadeEspecializada = 1;  // tipo_uni of a specialised centre

struct TColunasRegistro {
    static constexpr TColunasAlvo kAlvo{"qor_prontuario_unidades",
                                        {"id_pro_pun", "id_uni_pun", "dta_inicio_pun", "status_pun"}};
    TParam prontuario, unidade, inicio, status;
};

// A follow-up's attendance fills fewer columns than a converted one.
struct TColunasAtendimento {
    static constexpr TColunasAlvo kAlvo{"qor_atendimentos",
                                        {"id_ate", "id_uni_ate", "data_ate", "excluido_ate", "sigiloso_ate",
                                         "registro_ate", "id_aac_ate", "nome_ate", "status_avaliacao_ate"}};
    TParam id, unidade, data, excluido, sigiloso, registro, acao, nome, avaliacao;
};

// The five rows of one follow-up, with the parameter handles looked up once.
class TAcompanhamentos {
public:
    explicit TAcompanhamentos(IDataSetFactory& AWeb)
        : registro(NovoInsert(AWeb, "qor_prontuario_unidades", true)),
          atendimento(NovoInsert(AWeb, "qor_atendimentos", false)),
          profissional(NovoInsert(AWeb, "qor_atendimentos_profis", true)),
          pessoa(NovoInsert(AWeb, "qor_atendimentos_pessoas", true)),
          anotacao(NovoInsert(AWeb, "qor_anotacao", true)),
          pun(Parametros<TColunasRegistro>(*registro)),
          ate(Parametros<TColunasAtendimento>(*atendimento)),
          apf(Parametros<atendimento::TColunasProfissionais>(*profissional)),
          ape(Parametros<atendimento::TColunasPessoas>(*pessoa)),
          ano(Parametros<atendimento::TColunasAnotacao>(*anotacao)) {}

    void Incluir(std::int64_t AIdAte, std::int64_t AIdPro, std::int64_t AIdUni, int ATipoUni, std::int64_t AIdPes,
                 db::DateTime AInicio, const std::string& AAjuda) {
        const bool especializada = ATipoUni == kUnidadeEspecializada;
        const std::size_t r = TDataSetUtils::IncArraySize(*registro, 1);
        registro->SetRowHelp(r, AAjuda);
        pun.prontuario.SetAsInteger(r, AIdPro);
        pun.unidade.SetAsInteger(r, AIdUni);
        pun.inicio.SetAsDateTime(r, AInicio);
        pun.status.SetAsInteger(r, 0);

        const std::size_t a = TDataSetUtils::IncArraySize(*atendimento, 1);
        atendimento->SetRowHelp(a, AAjuda);
        ate.id.SetAsInteger(a, AIdAte);
        ate.unidade.SetAsInteger(a, AIdUni);
        ate.data.SetAsDateTime(a, AInicio);
        ate.excluido.SetAsString(a, "N");
        ate.sigiloso.SetAsString(a, "N");
        ate.registro.SetAsString(a, kRegistro);
        ate.acao.SetAsInteger(a, especializada ? 3 : 10);
        ate.nome.SetAsString(a, especializada ? "PAEFI ACOMPANHAMENTO" : "PAIF ACOMPANHAMENTO");
        ate.avaliacao.SetAsInteger(a, 1);

        const std::size_t f = TDataSetUtils::IncArraySize(*profissional, 1);
        apf.atendimento.SetAsInteger(f, AIdAte);
        apf.profissional.SetAsInteger(f, atendimento::kProfissionalConversao);
        apf.tipo.SetAsInteger(f, 0);

        const std::size_t p = TDataSetUtils::IncArraySize(*pessoa, 1);
        ape.atendimento.SetAsInteger(p, AIdAte);
        ape.pessoa.SetAsInteger(p, AIdPes);
        ape.inicio.SetAsDateTime(p, AInicio);

        const std::size_t n = TDataSetUtils::IncArraySize(*anotacao, 1);
        ano.prontuario.SetAsInteger(n, AIdPro);
        ano.tipo.SetAsInteger(n, 0);
        ano.data.SetAsDateTime(n, AInicio);
        ano.atendimento.SetAsInteger(n, AIdAte);
    }

    std::unique_ptr<TQuery> registro, atendimento, profissional, pessoa, anotacao;

    // The web tables a follow-up writes, in the order of their batches.
    static std::vector<TWebTarget> Alvos() {
        return {Alvo<TColunasRegistro>(), Alvo<TColunasAtendimento>(), Alvo<atendimento::TColunasProfissionais>(),
                Alvo<atendimento::TColunasPessoas>(), Alvo<atendimento::TColunasAnotacao>()};
    }

private:
    TColunasRegistro pun;
    TColunasAtendimento ate;
    atendimento::TColunasProfissionais apf;
    atendimento::TColunasPessoas ape;
    atendimento::TColunasAnotacao ano;
};

// The rows [inicio, fim) of one unit in a row set ordered by unit.
struct Trecho {
    std::size_t inicio = 0, fim = 0;
};

std::unordered_map<std::int64_t, Trecho> TrechosPorUnidade(TQuery& AFamilias, const TField& AUnidade) {
    std::unordered_map<std::int64_t, Trecho> trechos;
    for (AFamilias.First(); !AFamilias.Eof(); AFamilias.Next()) {
        Trecho& trecho = trechos.try_emplace(AUnidade.AsLargeInt(), Trecho{AFamilias.RecNo(), 0}).first->second;
        trecho.fim = AFamilias.RecNo() + 1;
    }
    return trechos;
}

// The unit's type as the desktop's SQL compares it ("CRAS " = 'CRAS'):
// trailing blanks do not count, case and leading blanks do.
std::string_view SemBrancosFinais(std::string_view ATexto) {
    while (!ATexto.empty() && ATexto.back() == ' ') ATexto.remove_suffix(1);
    return ATexto;
}

}  // namespace

TRMA::TRMA(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.RMA") {}

TResultadoConversao TRMA::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    TQuery& unidades_desktop = desktop->OpenQuery(TUnidade::kConsultaDesktop);
    TQuery& prontuarios = web->OpenQuery(kProntuarios);
    TQuery& unidades = TConsultasWeb::AbrirUnidades(*web);
    TAcompanhamentos acompanhamentos(*web);

    // N: the first identifier after the attendances converted before.
    std::int64_t n =
        TGenIdFactory::GetInstance(&FProvider.ConWeb)->FindByColumn("qor_atendimentos", "id_ate")->NextValue(1);
    std::size_t sem_prontuario_ou_unidade = 0;

    struct Fase {
        const char* tipo;
        const char* familias;
    };
    const Fase fases[] = {{"CRAS", kFamiliasPaif}, {"CREAS", kFamiliasPaefi}};
    const TField f_tipo = unidades_desktop.FieldByName("tipo"),
                 f_id_unidade = unidades_desktop.FieldByName("id_unidade");
    const std::size_t total = unidades_desktop.RecordCount();
    std::size_t feitas = 0;
    for (const Fase& fase : fases) {
        TQuery& familias = AbrirNoDiaDaConversao(*desktop, fase.familias);
        auto link_prontuarios = CreateMasterDetail(familias, prontuarios, "id_familia", "id_dskp");
        auto link_unidades = CreateMasterDetail(familias, unidades, "id_unidade", TConsultasWeb::kChaveUnidade);
        const TField f_familia = familias.FieldByName("id_familia"), f_unidade = familias.FieldByName("id_unidade"),
                     f_inicio = familias.FieldByName("dt_inicio");
        const TField f_id_pro = prontuarios.FieldByName("id_pro"), f_id_pes = prontuarios.FieldByName("id_pes"),
                     f_id_uni = unidades.FieldByName("id_uni"), f_tipo_uni = unidades.FieldByName("tipo_uni");
        const std::unordered_map<std::int64_t, Trecho> por_unidade = TrechosPorUnidade(familias, f_unidade);

        for (unidades_desktop.First(); !unidades_desktop.Eof(); unidades_desktop.Next()) {
            if (SemBrancosFinais(f_tipo.BytesView()) != fase.tipo) continue;
            ReportarProgresso(++feitas, total * 2);
            const auto trecho = por_unidade.find(f_id_unidade.AsLargeInt());
            if (trecho == por_unidade.end()) continue;
            const std::size_t fim = trecho->second.fim;

            // One follow-up per family at the unit, dated by its earliest
            // participation; family 0 never opens one.
            for (familias.MoveTo(trecho->second.inicio); !familias.Eof() && familias.RecNo() < fim;) {
                const std::int64_t familia = f_familia.AsLargeInt();
                const bool convertida = !prontuarios.IsEmpty() && !unidades.IsEmpty();
                const std::int64_t id_pro = f_id_pro.AsLargeInt(), id_pes = f_id_pes.AsLargeInt(),
                                   id_uni = f_id_uni.AsLargeInt();
                const int tipo_uni = f_tipo_uni.AsInteger();
                // A participation without a start date (PAEFI) counts only
                // when the family has no dated one.
                std::optional<db::DateTime> inicio;
                for (; !familias.Eof() && familias.RecNo() < fim && f_familia.AsLargeInt() == familia; familias.Next())
                    if (!f_inicio.IsNull() && (!inicio || f_inicio.AsDateTime() < *inicio))
                        inicio = f_inicio.AsDateTime();
                if (familia == 0) continue;
                if (!convertida) {
                    ++sem_prontuario_ou_unidade;
                    continue;
                }
                Mapa().Registrar(entidade::kAtendimentoRma, fmt::format("{}/{}", familia, f_id_unidade.AsString()), n);
                acompanhamentos.Incluir(n++, id_pro, id_uni, tipo_uni, id_pes, inicio.value_or(db::DateTime{}),
                                        fmt::format("desktop family {} at unit {}", familia, f_id_unidade.AsString()));
            }
        }
    }
    ReportarProgresso(total * 2, total * 2);

    TDataSetUtils::ExecutarArrayDML(*acompanhamentos.registro, "Acompanhamentos (qor_prontuario_unidades):");
    TDataSetUtils::ExecutarArrayDML({acompanhamentos.atendimento.get(), acompanhamentos.profissional.get(),
                                     acompanhamentos.pessoa.get(), acompanhamentos.anotacao.get()});
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_atendimentos", "id_ate", n - 1);
    TResultadoConversao mensagem = Convertidos(kPlural, acompanhamentos.registro->RowsAffected());
    if (sem_prontuario_ou_unidade > 0)
        mensagem += fmt::format(
            " ({} acompanhamento(s) de família sem prontuário ou de unidade não convertida, "
            "não convertido(s))",
            sem_prontuario_ou_unidade);
    return mensagem;
}

std::vector<TWebTarget> TRMA::WebTargets() const { return TAcompanhamentos::Alvos(); }

}  // namespace qor

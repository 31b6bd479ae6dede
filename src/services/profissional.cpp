/*
 * Converts desktop professionals into web professional rows, each with at most one unit link,
 * built as array batches and written at the end. Three master-detail links keep the current
 * professional's unit links, the web unit of the current link and the professional's web person in
 * step with the loop, so each step reads matched rows without lookups. A fixed conversion
 * professional is added first, then one row for each source professional with a number. Each
 * converted professional is registered in the shared map under its desktop id. Once both batches
 * are written, the id_prf identity is restarted, because the ids here are set by the service.
 */
#include "services/profissional.h"

#include <utility>

#include <fmt/format.h>

#include "data/consultas_web.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/identidade.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/colunas_alvo.h"
#include "services/count_message.h"
#include "text/string_utils.h"

namespace qor {
namespace {

// Only professionals with a taxpayer or company number come back, the cpf column falling back to
// the company number. Ordering by id fixes each row's position, which later becomes its web id.
constexpr const char* kProfissionais =
    "select prf.id_profissional, prf.cd_ibge, prf.nome, prf.endereco, prf.bairro, prf.complemento, prf.fone, "
    "prf.celular, prf.cargo, prf.cress, prf.nim, prf.cnpj, prf.rg, coalesce(prf.cpf, prf.cnpj) as cpf "
    "from profissionais prf where coalesce(prf.cpf, prf.cnpj) is not null order by prf.id_profissional";

// Each professional's links in unit order, so the one converted is always
// the link to the lowest desktop unit id.
constexpr const char* kProfissionalUnidades =
    "select pun.id_profissional, pun.id_unidade from profissional_unidade pun "
    "order by pun.id_profissional, pun.id_unidade";

// Checked in this order; a later match replaces an earlier one.
constexpr std::pair<const char*, const char*> kConselhos[] = {{"oab", "OAB"}, {"cress", "CRESS"}, {"crp", "CRP"}};

constexpr std::int64_t kProfissionalConversao = 1;
constexpr std::int64_t kPessoaConversao = 1;
constexpr int kPerfil = 1;

// The TParam members follow the same order as the column names in kAlvo.
struct TColunasProfissional {
    static constexpr TColunasAlvo kAlvo{
        "qor_profissional",
        {"id_prf", "id_pes_prf", "cargo_prf", "matricula_prf", "perfil_prf", "conselho_prf", "nroconselho_prf"}};
    TParam id, pessoa, cargo, matricula, perfil, conselho, numero_conselho;
};

struct TColunasUnidade {
    static constexpr TColunasAlvo kAlvo{"qor_profissional_unidade", {"id_prf_pun", "id_uni_pun", "dta_inicio_pun"}};
    TParam profissional, unidade, inicio;
};

}  // namespace

TProfissional::TProfissional(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Profissional") {}

// Lowercases the text and looks for each word anywhere in it, with no word boundaries. For
// example, "CRESS/OAB 123" becomes "cress/oab 123": "oab" matches and is then replaced by the
// "cress" match, "crp" does not match, and the result is "CRESS".
std::string TProfissional::Conselho(const std::string& ACress) {
    const std::string texto = TStringUtils::LowerCase(ACress);
    std::string conselho;
    for (const auto& [palavra, nome] : kConselhos)
        if (texto.find(palavra) != std::string::npos) conselho = nome;
    return conselho;
}

TResultadoConversao TProfissional::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    TQuery& profissionais = desktop->OpenQuery(kProfissionais);
    TQuery& vinculos = desktop->OpenQuery(kProfissionalUnidades);
    TQuery& unidades = TConsultasWeb::AbrirUnidades(*web);
    TQuery& pessoas = TConsultasWeb::AbrirPessoasDeProfissionais(*web);

    auto profissional_insert = NovoInsert(*web, "qor_profissional", false);
    auto unidade_insert = NovoInsert(*web, "qor_profissional_unidade", true);

    auto link_vinculos = CreateMasterDetail(profissionais, vinculos, "id_profissional", "");
    auto link_unidades = CreateMasterDetail(vinculos, unidades, "id_unidade", TConsultasWeb::kChaveUnidade);
    auto link_pessoas =
        CreateMasterDetail(profissionais, pessoas, "id_profissional", TConsultasWeb::kChaveProfissional);

    auto prf = Parametros<TColunasProfissional>(*profissional_insert);
    auto pun = Parametros<TColunasUnidade>(*unidade_insert);
    const TField id_profissional = profissionais.FieldByName("id_profissional"),
                 cargo = profissionais.FieldByName("cargo"), cress = profissionais.FieldByName("cress"),
                 cpf = profissionais.FieldByName("cpf"), cnpj = profissionais.FieldByName("cnpj");
    const TField id_pes = pessoas.FieldByName("id_pes"), id_uni = unidades.FieldByName("id_uni");

    // The conversion professional goes into the batch before the loop and takes id 1, which no
    // source row gets because source ids start at 2.
    const std::size_t c = TDataSetUtils::IncArraySize(*profissional_insert, 1);
    profissional_insert->SetRowHelp(c, "conversion professional");
    prf.id.SetAsInteger(c, kProfissionalConversao);
    prf.pessoa.SetAsInteger(c, kPessoaConversao);
    prf.cargo.SetAsString(c, "CONVERSAO DE DADOS");
    prf.matricula.SetAsString(c, "-1");
    prf.perfil.SetAsInteger(c, kPerfil);

    const db::DateTime inicio = FProvider.InicioDaConversao();
    const std::size_t total = profissionais.RecordCount();
    std::size_t com_outras_unidades = 0;
    std::int64_t posicao = 1;
    // posicao counts every source row from 1, including the ones the check below skips.
    for (profissionais.First(); !profissionais.Eof(); profissionais.Next(), ++posicao) {
        ReportarProgresso(static_cast<std::size_t>(posicao), total);
        // A blank taxpayer number gives way to the company number, as a
        // missing one does in the source: the persons service made this
        // professional's web person either way.
        if (TStringUtils::EmBranco(cpf.AsString()) && TStringUtils::EmBranco(cnpj.AsString())) continue;

        // Ids follow the source position, shifted by one for the conversion professional. The
        // third source row gets id 4 even when the second was skipped, which leaves id 3 unused.
        const std::int64_t id_prf = posicao + 1;
        const std::string ajuda = fmt::format("desktop professional {}", id_profissional.AsLargeInt());
        const std::size_t i = TDataSetUtils::IncArraySize(*profissional_insert, 1);
        profissional_insert->SetRowHelp(i, ajuda);
        prf.id.SetAsInteger(i, id_prf);
        Mapa().Registrar(entidade::kProfissional, id_profissional.AsString(), id_prf);
        // When no web person matched this professional, 0 is written as the person id.
        prf.pessoa.SetAsInteger(i, pessoas.IsEmpty() ? 0 : id_pes.AsLargeInt());
        prf.cargo.SetAsString(i, cargo.AsString());
        prf.matricula.SetAsString(i, id_profissional.AsString());
        prf.perfil.SetAsInteger(i, kPerfil);

        // The link written is the current link, which is the one with the lowest desktop unit. It
        // is written only when that unit has a web unit; otherwise the professional is kept with
        // no unit.
        if (!unidades.IsEmpty()) {
            const std::size_t u = TDataSetUtils::IncArraySize(*unidade_insert, 1);
            unidade_insert->SetRowHelp(u, ajuda);
            pun.profissional.SetAsInteger(u, id_prf);
            pun.unidade.SetAsInteger(u, id_uni.AsLargeInt());
            pun.inicio.SetAsDateTime(u, inicio);
        }
        // Through the master-detail link, RecordCount counts only this professional's links. More
        // than one means the extra links are dropped, and the final message reports how many
        // professionals this affected.
        if (vinculos.RecordCount() > 1) ++com_outras_unidades;

        // The council name is set only when one of the words matches. The number extracted from
        // the text is written whenever the text is not empty, even with no council name.
        if (const std::string conselho_texto = cress.AsString(); !conselho_texto.empty()) {
            if (const std::string conselho = Conselho(conselho_texto); !conselho.empty())
                prf.conselho.SetAsString(i, conselho);
            prf.numero_conselho.SetAsString(i, TStringUtils::ExtractNumber(conselho_texto));
        }
    }

    TDataSetUtils::ExecutarArrayDML(*profissional_insert, "Profissionais (qor_profissional):");
    // A unit link lost in writing is a failed run, not a partial success.
    TDataSetUtils::ExecutarArrayDML(*unidade_insert, "Unidades dos profissionais (qor_profissional_unidade):");
    // The ids above were given by the service and not drawn from the identity, so the identity of
    // id_prf is restarted from the written table, using the count of rows written.
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_profissional", "id_prf",
                                    static_cast<std::int64_t>(profissional_insert->RowsAffected()));

    // The count includes the conversion professional row.
    TResultadoConversao mensagem = Convertidos("Profissionais", profissional_insert->RowsAffected());
    if (com_outras_unidades > 0)
        mensagem += fmt::format(
            " {} profissional(is) com mais de uma unidade: convertido só o vínculo com a unidade "
            "de menor código.",
            com_outras_unidades);
    return mensagem;
}

// The two tables and columns this service writes, in the order of the batches.
std::vector<TWebTarget> TProfissional::WebTargets() const {
    return {Alvo<TColunasProfissional>(), Alvo<TColunasUnidade>()};
}

}  // namespace qor

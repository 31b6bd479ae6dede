/*
 * Converts desktop families into web family rows. It opens the desktop families, expenses and
 * expense types, plus the web persons, units, dwellings and professionals and the desktop
 * attachments, and makes each a detail of the family cursor. It then walks the families in id
 * order and queues batch rows on six insert statements and the file importer. A family with no
 * linked web person is skipped and takes no number, so web ids run 1..n with no gaps. Nothing is
 * written until the loop ends; then the inserts run in a fixed order, the files are imported and
 * both identities restart past the ids written.
 */
#include "services/familia.h"

#include <array>

#include <fmt/format.h>

#include "data/consultas_desktop.h"
#include "data/consultas_web.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/file_import.h"
#include "data/identidade.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/colunas_alvo.h"
#include "services/count_message.h"
#include "text/string_utils.h"

namespace qor {
namespace {

// Ordered by id_familia so the web numbering follows ascending desktop id. The iif folds every
// value of ativa except 'N' into 'S', NULL included, since a NULL comparison is not true.
constexpr const char* kFamilias = R"(  select fam.id_familia, fam.cd_municipio, fam.cd_familia, fam.endereco, fam.complemento,
         fam.bairro, fam.cep, fam.renda, fam.dt_atualizacao, fam.id_bairro, fam.numero,
         fam.id_logradouro, fam.renda_percapita, fam.observacao, fam.telefone_familia,
         fam.id_unidade, fam.endereco_fonetico, fam.dt_atualizar, fam.segmento, fam.area,
         fam.microarea, fam.familia, fam.dt_cadastro, fam.id_localizacao, fam.id_distrito,
         fam.id_unidade_saude, fam.id_entrevistador, iif(fam.ativa = 'N', 'N', 'S') as ativa,
         fam.domicilio, fam.data_pesquisa, fam.latitude, fam.longitude, fam.forma_coleta,
         fam.form_principal, fam.form_avulso, fam.form_avulso2, fam.form_suplem, fam.form_suplem1,
         fam.form_suplem2, fam.referencia, fam.fone_contato, fam.contato_fone_contato, fam.email,
         fam.id_subdistrito, fam.unidade_territorial, fam.id_grau_carencia, fam.especificidade,
         fam.obs_especificidade, lgr.de_logradouro, bai.descricao as desc_bairro, dis.distrito
  from familia fam
  left join logradouro lgr on
  lgr.id_logradouro = fam.id_logradouro
  left join bairro bai on
  bai.id_bairro = fam.id_bairro
  left join distrito dis on
  dis.id_distrito = fam.id_distrito
  order by fam.id_familia)";

// Identical expense rows of a family collapse into one.
constexpr const char* kDespesas = R"(  select distinct desp.id_familia, desp.valor, desp.id_tipo_despesa, tpd.de_tipo_despesa
  from despesas desp
  inner join tipo_despesa tpd on
  tpd.id_tipo_despesa = desp.id_tipo_despesa)";

// Every type is copied unfiltered, keeping its desktop id as the web id.
constexpr const char* kTiposDespesa = "select tpd.id_tipo_despesa, tpd.de_tipo_despesa from tipo_despesa tpd";

// Web dwellings; the family link matches inscriimobiliaria_dom against the desktop family id.
constexpr const char* kDomicilios = R"(  select dom.id_dom, dom.inscriimobiliaria_dom, dom.datacadastro_dom, dom.id_enr_dom,
         dom.ativo_dom, dom.tipo_dom, dom.tipo_moradia_dom
  from qor_domicilio dom)";

// Desktop kinship code (index) to web family bond.
constexpr std::array<int, 22> kVinculos = {21, 8, 1, 2, 5, 8, 20, 7, 3, 6, 10, 9, 11, 16, 12, 18, 17, 13, 22, 19, 19, 30};
// Returned for any code outside 1..21; index 0 of the table is never read.
constexpr int kVinculoOutro = 21;

// In each of these structs the TParam members are listed in the same order as the kAlvo columns,
// e.g. pasta sits with id_arq_fam and profissional with id_prf_dskp.
struct TColunasFamilia {
    static constexpr TColunasAlvo kAlvo{"qor_familia",
                                        {"id_fam", "id_dskp", "codigo_fam", "data_atualizacao_fam", "data_cadastro_fam",
                                         "observacao_fam", "ativa_fam", "id_arq_fam", "id_prf_dskp"}};
    TParam id, id_dskp, codigo, atualizacao, cadastro, observacao, ativa, pasta, profissional;
};

// One row per web person of the family; vinculo stays unset for the reference person.
struct TColunasMembro {
    static constexpr TColunasAlvo kAlvo{
        "qor_familia_pessoa", {"id_fam_fpe", "id_pes_fpe", "obs_fpe", "referencia_fpe", "dta_ini_fpe", "id_fvi_fpe"}};
    TParam familia, pessoa, observacao, referencia, inicio, vinculo;
};

// At most one unit link per family, with status 0 and the family's cadastro date as start.
struct TColunasUnidade {
    static constexpr TColunasAlvo kAlvo{"qor_familia_unidades",
                                        {"id_uni_fun", "id_fam_fun", "status_fun", "dta_ini_fun"}};
    TParam unidade, familia, status, inicio;
};

// At most one dwelling link per family, starting on the family's cadastro date.
struct TColunasDomicilio {
    static constexpr TColunasAlvo kAlvo{"qor_familia_domicilio", {"id_fam_fdm", "id_dom_fdm", "dta_ini_fdm"}};
    TParam familia, domicilio, inicio;
};

// One row per distinct expense of the family; tipo carries the desktop type id kept by
// qor_tipodespesa.
struct TColunasDespesa {
    static constexpr TColunasAlvo kAlvo{"qor_familia_despesas", {"id_tde_fde", "id_fam_fde", "valor_fde"}};
    TParam tipo, familia, valor;
};

// Rebuilt from the desktop types, ids unchanged.
struct TColunasTipoDespesa {
    static constexpr TColunasAlvo kAlvo{"qor_tipodespesa", {"id_tde", "descricao_tde"}};
    TParam id, descricao;
};

}  // namespace

TFamilia::TFamilia(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Familia") {}

// Codes below 1 or from 22 up fall back to 21; e.g. Vinculo(0) and Vinculo(22) give 21, while
// Vinculo(2) reads kVinculos[2] and gives 1.
int TFamilia::Vinculo(std::int64_t AParentesco) {
    if (AParentesco < 1 || AParentesco >= static_cast<std::int64_t>(kVinculos.size())) return kVinculoOutro;
    return kVinculos[static_cast<std::size_t>(AParentesco)];
}

// The width is a minimum: 1234567890 gives "F1234567890", ten digits and no truncation.
std::string TFamilia::CodigoFamilia(std::int64_t ANumero) { return fmt::format("F{:09}", ANumero); }

// Returns early with a zero count when the desktop has no families, before any web statement is
// prepared.
TResultadoConversao TFamilia::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& familias = desktop->OpenQuery(kFamilias);
    if (familias.IsEmpty()) return Convertidos("Familias", 0);
    TQuery& despesas = desktop->OpenQuery(kDespesas);
    TQuery& tipos = desktop->OpenQuery(kTiposDespesa);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto familia_insert = NovoInsert(*web, "qor_familia", false);
    auto membro_insert = NovoInsert(*web, "qor_familia_pessoa", true);
    auto unidade_insert = NovoInsert(*web, "qor_familia_unidades", true);
    auto domicilio_insert = NovoInsert(*web, "qor_familia_domicilio", true);
    auto despesa_insert = NovoInsert(*web, "qor_familia_despesas", true);
    auto tipo_insert = NovoInsert(*web, "qor_tipodespesa", false);

    TQuery& pessoas = TConsultasWeb::AbrirPessoas(*web);
    TQuery& unidades = TConsultasWeb::AbrirUnidades(*web);
    TQuery& domicilios = web->OpenQuery(kDomicilios);
    TQuery& profissionais = TConsultasWeb::AbrirProfissionais(*web);
    TQuery& anexos = desktop->OpenQuery(TConsultasDesktop::kAnexos);
    TFileImport arquivos(FProvider);
    arquivos.SetMapa(Mapa());

    {
        // The types are queued before and apart from the family loop, with the description passed
        // through PrimeiraMaiuscula.
        const TField id = tipos.FieldByName("id_tipo_despesa"), descricao = tipos.FieldByName("de_tipo_despesa");
        auto tde = Parametros<TColunasTipoDespesa>(*tipo_insert);
        for (tipos.First(); !tipos.Eof(); tipos.Next()) {
            // IncArraySize grows the batch by one row and returns that row's index, which every
            // SetAs call on the row must use.
            const std::size_t i = TDataSetUtils::IncArraySize(*tipo_insert, 1);
            tde.id.SetAsInteger(i, id.AsLargeInt());
            tde.descricao.SetAsString(i, TStringUtils::PrimeiraMaiuscula(descricao.AsString()));
        }
    }

    // Each link keeps a detail cursor on the rows matching the current family. Units match on the
    // family's id_unidade and professionals on its id_entrevistador; the other four match on
    // id_familia.
    const auto links = {
        CreateMasterDetail(familias, pessoas, "id_familia", TConsultasWeb::kChaveFamilia),
        CreateMasterDetail(familias, unidades, "id_unidade", TConsultasWeb::kChaveUnidade),
        CreateMasterDetail(familias, domicilios, "id_familia", "inscriimobiliaria_dom"),
        CreateMasterDetail(familias, despesas, "id_familia", "id_familia"),
        CreateMasterDetail(familias, profissionais, "id_entrevistador", TConsultasWeb::kChaveProfissional),
        CreateMasterDetail(familias, anexos, "id_familia", "id_familia"),
    };

    // Field and parameter handles are fetched once here and then read on each row of the loop.
    const TField f_id = familias.FieldByName("id_familia"), f_atualizacao = familias.FieldByName("dt_atualizacao"),
                 f_cadastro = familias.FieldByName("dt_cadastro"), f_observacao = familias.FieldByName("observacao"),
                 f_ativa = familias.FieldByName("ativa");
    auto fam = Parametros<TColunasFamilia>(*familia_insert);

    const TField m_pes = pessoas.FieldByName("id_pes"), m_dskp = pessoas.FieldByName("id_dskp"),
                 m_observacao = pessoas.FieldByName("dskp_observacao"),
                 m_responsavel = pessoas.FieldByName("dskp_flg_responsavel"),
                 m_inicio = pessoas.FieldByName("dskp_dt_cadastro"),
                 m_parentesco = pessoas.FieldByName("dskp_id_parentesco");
    auto fpe = Parametros<TColunasMembro>(*membro_insert);

    const TField u_id = unidades.FieldByName("id_uni");
    auto fun = Parametros<TColunasUnidade>(*unidade_insert);

    const TField d_id = domicilios.FieldByName("id_dom");
    auto fdm = Parametros<TColunasDomicilio>(*domicilio_insert);

    const TField e_tipo = despesas.FieldByName("id_tipo_despesa"), e_valor = despesas.FieldByName("valor");
    auto fde = Parametros<TColunasDespesa>(*despesa_insert);

    const TField r_prf = profissionais.FieldByName("id_prf");

    // n is the next web family id and moves only when a family is written; feitas counts every
    // desktop family, skipped ones too, for the progress report.
    std::int64_t n = 1;
    std::size_t feitas = 0;
    for (familias.First(); !familias.Eof(); familias.Next()) {
        ReportarProgresso(++feitas, familias.RecordCount());
        // A family with no web persons gets no row, no number and no files.
        if (pessoas.IsEmpty()) continue;

        // Read once because the unit and dwelling links reuse it as their start date.
        const db::DateTime cadastro = f_cadastro.AsDateTime();
        const std::string ajuda_familia = fmt::format("desktop family {}", f_id.AsLargeInt());
        // Row i of the family insert is also the row PedirPasta and the professional column write
        // into further down.
        const std::size_t i = TDataSetUtils::IncArraySize(*familia_insert, 1);
        familia_insert->SetRowHelp(i, ajuda_familia);
        fam.id.SetAsInteger(i, n);
        fam.id_dskp.SetAsInteger(i, f_id.AsLargeInt());
        // The desktop id, as text, maps to the web number n.
        Mapa().Registrar(entidade::kFamilia, f_id.AsString(), n);
        fam.codigo.SetAsString(i, CodigoFamilia(n));
        fam.atualizacao.SetAsDate(i, f_atualizacao.AsDateTime());
        fam.cadastro.SetAsDate(i, cadastro);
        fam.observacao.SetAsString(i, f_observacao.AsString());
        fam.ativa.SetAsString(i, f_ativa.AsString());

        // Every web person linked to this family becomes a member row of web family n.
        for (pessoas.First(); !pessoas.Eof(); pessoas.Next()) {
            const std::size_t m = TDataSetUtils::IncArraySize(*membro_insert, 1);
            membro_insert->SetRowHelp(m, fmt::format("desktop person {} of {}", m_dskp.AsLargeInt(), ajuda_familia));
            const std::string responsavel = m_responsavel.AsString();
            fpe.familia.SetAsInteger(m, n);
            fpe.pessoa.SetAsInteger(m, m_pes.AsLargeInt());
            fpe.observacao.SetAsString(m, m_observacao.AsString());
            fpe.referencia.SetAsString(m, responsavel);
            // A NULL registration date leaves dta_ini_fpe unset rather than writing a zero date.
            if (!m_inicio.IsNull()) fpe.inicio.SetAsDate(m, m_inicio.AsDateTime());
            // Only a member whose responsible flag is not "S" gets a bond, so the reference person
            // has none.
            if (responsavel != "S") fpe.vinculo.SetAsInteger(m, Vinculo(m_parentesco.AsLargeInt()));
        }

        // Only the detail's current row is used, so a family gets at most one unit link.
        if (!unidades.IsEmpty()) {
            const std::size_t u = TDataSetUtils::IncArraySize(*unidade_insert, 1);
            unidade_insert->SetRowHelp(u, ajuda_familia);
            fun.unidade.SetAsInteger(u, u_id.AsLargeInt());
            fun.familia.SetAsInteger(u, n);
            fun.status.SetAsInteger(u, 0);
            fun.inicio.SetAsDate(u, cadastro);
        }

        if (!domicilios.IsEmpty()) {
            const std::size_t d = TDataSetUtils::IncArraySize(*domicilio_insert, 1);
            domicilio_insert->SetRowHelp(d, ajuda_familia);
            fdm.familia.SetAsInteger(d, n);
            fdm.domicilio.SetAsInteger(d, d_id.AsLargeInt());
            fdm.inicio.SetAsDateTime(d, cadastro);
        }

        // Each expense row of the family becomes its own row, valued as a float.
        for (despesas.First(); !despesas.Eof(); despesas.Next()) {
            const std::size_t e = TDataSetUtils::IncArraySize(*despesa_insert, 1);
            despesa_insert->SetRowHelp(e, ajuda_familia);
            fde.tipo.SetAsInteger(e, e_tipo.AsLargeInt());
            fde.familia.SetAsInteger(e, n);
            fde.valor.SetAsFloat(e, e_valor.AsFloat());
        }

        if (!anexos.IsEmpty()) {
            // Asks for a folder named after n under "QOR_FAMILIAS", tied to id_arq_fam on family
            // row i, and imports the current family's attachment rows into it.
            arquivos.ImportarArquivos(arquivos.PedirPasta(std::to_string(n), "QOR_FAMILIAS", fam.pasta, i), anexos);
        }

        if (!profissionais.IsEmpty()) fam.profissional.SetAsInteger(i, r_prf.AsLargeInt());
        // Advanced only after a family is written, which keeps the numbering gapless.
        ++n;
    }

    // The requested folders are registered before the inserts run, and the files are imported only
    // after them.
    arquivos.RegistrarPastasPedidas();
    const std::string ajuda = "Familias: ";
    TDataSetUtils::ExecutarArrayDML(*familia_insert, ajuda + "qor_familia");
    TDataSetUtils::ExecutarArrayDML(*membro_insert, ajuda + "qor_familia_pessoa");
    TDataSetUtils::ExecutarArrayDML(*unidade_insert, ajuda + "qor_familia_unidades");
    TDataSetUtils::ExecutarArrayDML(*domicilio_insert, ajuda + "qor_familia_domicilio");
    // Types are written before the expense rows that carry their ids.
    TDataSetUtils::ExecutarArrayDML(*tipo_insert, ajuda + "qor_tipodespesa");
    TDataSetUtils::ExecutarArrayDML(*despesa_insert, ajuda + "qor_familia_despesas");
    arquivos.Executar();

    // n - 1 is the highest id written; e.g. three families written leave n at 4, so the identity
    // restarts after 3.
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_familia", "id_fam", n - 1);
    // The preparation restarted the expense types at 0; the web system's
    // next type must come after the desktop ids kept here.
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_tipodespesa", "id_tde");
    // The count is the rows the family insert affected, followed by any warning about files with
    // no content.
    return Convertidos("Familias", familia_insert->RowsAffected()) + arquivos.AvisoSemConteudo();
}

// One target per table written above, each with its column list.
std::vector<TWebTarget> TFamilia::WebTargets() const {
    return {Alvo<TColunasFamilia>(),   Alvo<TColunasMembro>(),  Alvo<TColunasUnidade>(),
            Alvo<TColunasDomicilio>(), Alvo<TColunasDespesa>(), Alvo<TColunasTipoDespesa>()};
}

}  // namespace qor

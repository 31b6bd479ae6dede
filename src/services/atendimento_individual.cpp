/*
 * Converts the desktop attendances and home visits, read together in one row set, into web
 * attendances with their detail rows. Converter first refuses the run when a desktop attendance id
 * reaches the visit offset, or when the referral demand is missing. It then takes one id per row
 * from the attendance block and registers each desktop key in the map. Master-detail links narrow
 * the web unit, professional, person, destination and attachment queries to the current row, and
 * array inserts are filled for the attendance, its professional, person, note, PAEFI or MSE row
 * and referral. Attachment folders are requested per row and registered after the loop;
 * attendances are written before detail rows, and files go last.
 */
#include "services/atendimento_individual.h"

#include <algorithm>

#include <fmt/format.h>

#include "data/bloco_ids.h"
#include "data/consultas_desktop.h"
#include "data/consultas_web.h"
#include "data/dataset_utils.h"
#include "data/file_import.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "db/error.h"
#include "services/atendimento_comum.h"
#include "services/colunas_alvo.h"
#include "services/count_message.h"

namespace qor {
namespace {

using namespace atendimento;

// Attendances and visits in one row set; a visit's id carries the offset.
// A visit names its interviewed person or, failing that, the lowest person
// of the visited family (visits with neither are left out); it has no
// attendance type, and a motive missing from the motive table leaves it
// without motive. "+ 0" keeps the server from walking the whole primary key
// for the lowest person: the family's index finds its few persons.
constexpr const char* kAtendimentos = R"(  select ate.id_unidade, ate.id_atendimento, ate.id_pessoa,
         coalesce(ate.id_profissional, -1) as id_profissional,
         ate.id_atendimento_motivo, ate.data, ate.hora, ate.observacao, ate.parecer,
         ate.encaminhamento, ate.flag_bloqueado, ate.id_unidade_enc,
         ate.id_profissional_enc, ate.id_atendimento_tipo, amt.de_atendimento_motivo,
         0 as flg_visita
  from atendimento ate
  left join atendimento_motivo amt on amt.id_atendimento_motivo = ate.id_atendimento_motivo
  union all
  select vst.id_unidade, vst.id_visita + 1000000 as id_atendimento,
         coalesce(vst.id_entrevistado, (select min(p.id_pessoa + 0)
                                       from pessoa p
                                       where p.id_familia = vst.id_familia)) as id_pessoa,
        coalesce(vst.id_profissional, -1) as id_profissional,
        null as id_atendimento_motivo, vst.data, vst.hora, vst.observacao, vst.parecer,
        vst.encaminhamento, vst.flag_bloqueado, vst.id_unidade_enc, vst.id_profissional_enc,
        null as id_atendimento_tipo, vmt.de_visita_motivo, 1 as flg_visita
  from visitas vst
  left join visita_motivo vmt on vmt.id_visita_motivo = vst.id_visita_motivo
  where coalesce(vst.id_entrevistado,
                (select min(p.id_pessoa + 0)
                 from pessoa p
                 where p.id_familia = vst.id_familia)) is not null)";

// Label of the count message, also returned when there is nothing to convert.
constexpr const char* kPlural = "Atendimentos Individuais";
// id_atendimento_tipo values that add a PAEFI row (8) or an MSE row (12) and change the action
// code.
constexpr int kTipoPaefi = 8;
constexpr int kTipoMse = 12;

// One row per PAEFI-type attendance, holding only its web id.
struct TColunasPaefi {
    static constexpr TColunasAlvo kAlvo{"qor_atendimentos_paefi", {"id_ate_ape"}};
    TParam atendimento;
};

// One row per MSE-type attendance, holding only its web id.
struct TColunasMse {
    static constexpr TColunasAlvo kAlvo{"qor_atendimentos_mse", {"id_ate_mse"}};
    TParam atendimento;
};

// One row per attendance whose destination unit has a web match; tipo and the action code come
// from the origin unit's type.
struct TColunasEncaminhamento {
    static constexpr TColunasAlvo kAlvo{
        "qor_atend_encaminhamento", {"id_ate_aen", "tipo_aen", "id_dmd_aen", "status_aen", "id_uni_aen", "id_prf_aen"}};
    TParam atendimento, tipo, demanda, status, unidade, profissional;
};

// A desktop attendance id in the visits' range would be read back as a
// visit by the services that find attendances by id_cnv.
void RecusarIdsDeVisita(TQuery& AAtendimentos) {
    // Reads stored rows by index, so the cursor position does not matter, and takes the largest id
    // among attendances only, since visit ids already carry the offset.
    const std::size_t id = AAtendimentos.FieldIndex("id_atendimento"), visita = AAtendimentos.FieldIndex("flg_visita");
    std::int64_t maior = 0;
    for (std::size_t r = 0; r < AAtendimentos.StoredRowCount(); ++r)
        if (AAtendimentos.StoredValue(r, visita).AsInteger() == 0)
            maior = std::max(maior, AAtendimentos.StoredValue(r, id).AsInt64());
    // Example: attendance 1000005 would share its id_cnv with visit 5 (5 + 1000000). The throw
    // comes before any insert is built, so nothing is written.
    if (maior >= TAtendimentoIndividual::kDeslocamentoVisitas)
        throw db::Error(fmt::format(
            "O desktop tem atendimento com código {}: códigos a partir de {} se confundiriam com os das visitas "
            "(código da visita + {}). Nenhum atendimento individual foi convertido.",
            maior, TAtendimentoIndividual::kDeslocamentoVisitas, TAtendimentoIndividual::kDeslocamentoVisitas));
}

}  // namespace

TAtendimentoIndividual::TAtendimentoIndividual(TProviderConnection& AProvider)
    : TServiceBase(AProvider, "Services.Atendimentos.Individual") {}

TResultadoConversao TAtendimentoIndividual::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& atendimentos = desktop->OpenQuery(kAtendimentos);
    // Returns before the id-range and demand checks, so an empty desktop never fails on them.
    if (atendimentos.IsEmpty()) return Convertidos(kPlural, 0);
    RecusarIdsDeVisita(atendimentos);
    // Every referral row carries this demand id; the check runs before the loop, so it is required
    // even when no attendance has a destination.
    const std::int64_t demanda = FProvider.DemandaEncaminhamento();
    if (demanda <= 0)
        throw db::UsageError("A demanda \"Encaminhamento\" dos encaminhamentos não foi criada: a preparação da "
                             "conversão não rodou antes dos atendimentos individuais.");

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto atendimento_insert = NovoInsert(*web, "qor_atendimentos", false);
    auto paefi_insert = NovoInsert(*web, "qor_atendimentos_paefi", true);
    auto mse_insert = NovoInsert(*web, "qor_atendimentos_mse", true);
    auto profissional_insert = NovoInsert(*web, "qor_atendimentos_profis", true);
    auto pessoa_insert = NovoInsert(*web, "qor_atendimentos_pessoas", true);
    auto anotacao_insert = NovoInsert(*web, "qor_anotacao", true);
    auto encaminhamento_insert = NovoInsert(*web, "qor_atend_encaminhamento", true);
    TFileImport arquivos(FProvider);
    arquivos.SetMapa(Mapa());

    TQuery& unidades = TConsultasWeb::AbrirUnidades(*web);
    TQuery& profissionais = TConsultasWeb::AbrirProfissionais(*web);
    TQuery& pessoas = TConsultasWeb::AbrirPessoas(*web);
    // Units and professionals are opened a second time so the destination can have its own
    // queries, each linked to a different desktop column.
    TQuery& unidades_destino = TConsultasWeb::AbrirUnidades(*web);
    TQuery& profissionais_destino = TConsultasWeb::AbrirProfissionais(*web);
    TQuery& anexos = desktop->OpenQuery(TConsultasDesktop::kAnexos);
    // Each link keeps its detail query narrowed to the web rows that match the current attendance,
    // so IsEmpty in the loop means no converted match.
    auto link_unidades = CreateMasterDetail(atendimentos, unidades, "id_unidade", TConsultasWeb::kChaveUnidade);
    auto link_profissionais =
        CreateMasterDetail(atendimentos, profissionais, "id_profissional", TConsultasWeb::kChaveProfissional);
    auto link_pessoas = CreateMasterDetail(atendimentos, pessoas, "id_pessoa", TConsultasWeb::kChavePessoa);
    auto link_unidades_destino =
        CreateMasterDetail(atendimentos, unidades_destino, "id_unidade_enc", TConsultasWeb::kChaveUnidade);
    auto link_profissionais_destino = CreateMasterDetail(atendimentos, profissionais_destino,
                                                                 "id_profissional_enc", TConsultasWeb::kChaveProfissional);
    auto link_anexos = CreateMasterDetail(atendimentos, anexos, "id_atendimento;id_unidade", "");

    // The group attendances took their block from the same generator.
    const std::size_t total = atendimentos.RecordCount();
    // Sized by every row, visits included, because each row takes exactly one id with Proximo.
    TBlocoIds ids(FProvider.ConWeb, "qor_atendimentos", "id_ate", static_cast<std::int64_t>(total));

    auto ate = Parametros<TColunasAtendimento>(*atendimento_insert);
    auto paefi = Parametros<TColunasPaefi>(*paefi_insert);
    auto mse = Parametros<TColunasMse>(*mse_insert);
    auto apf = Parametros<TColunasProfissionais>(*profissional_insert);
    auto ape = Parametros<TColunasPessoas>(*pessoa_insert);
    auto ano = Parametros<TColunasAnotacao>(*anotacao_insert);
    auto aen = Parametros<TColunasEncaminhamento>(*encaminhamento_insert);
    const TField f_id = atendimentos.FieldByName("id_atendimento"), f_unidade = atendimentos.FieldByName("id_unidade"),
                 f_data = atendimentos.FieldByName("data"), f_hora = atendimentos.FieldByName("hora"),
                 f_observacao = atendimentos.FieldByName("observacao"), f_parecer = atendimentos.FieldByName("parecer"),
                 f_bloqueado = atendimentos.FieldByName("flag_bloqueado"),
                 f_tipo = atendimentos.FieldByName("id_atendimento_tipo"),
                 f_motivo = atendimentos.FieldByName("de_atendimento_motivo"),
                 f_visita = atendimentos.FieldByName("flg_visita");
    const TField f_id_uni = unidades.FieldByName("id_uni"), f_tipo_uni = unidades.FieldByName("tipo_uni"),
                 f_id_prf = profissionais.FieldByName("id_prf"), f_id_pes = pessoas.FieldByName("id_pes"),
                 f_id_pro = pessoas.FieldByName("id_pro"), f_destino = unidades_destino.FieldByName("id_uni"),
                 f_destino_prf = profissionais_destino.FieldByName("id_prf");

    std::size_t feitos = 0;
    for (atendimentos.First(); !atendimentos.Eof(); atendimentos.Next()) {
        ReportarProgresso(++feitos, total);
        const std::int64_t id_ate = ids.Proximo();
        const bool visita = f_visita.AsInteger() != 0;
        // The map key is unit/desktop id, with the offset taken back off for visits: visit 7 at
        // unit 3 is kVisita "3/7", while its id_cnv below keeps 1000007.
        Mapa().Registrar(visita ? entidade::kVisita : entidade::kAtendimento,
                         fmt::format("{}/{}", f_unidade.AsString(),
                                     visita ? f_id.AsLargeInt() - kDeslocamentoVisitas : f_id.AsLargeInt()),
                         id_ate);
        // The start is the date plus the time of day; the note below takes the bare date.
        const db::DateTime data = f_data.AsDateTime(), inicio = data + f_hora.AsDateTime();
        // This is 0 when the unit was not converted, so such rows get the codes of unit type 0
        // below.
        const int tipo_unidade = unidades.IsEmpty() ? 0 : f_tipo_uni.AsInteger();

        const std::size_t i = TDataSetUtils::IncArraySize(*atendimento_insert, 1);
        // id_cnv takes the raw row id, including the offset for visits; the unit column is 0 when
        // the unit has no web match.
        ate.Comuns(i, id_ate, f_id.AsLargeInt(), unidades.IsEmpty() ? 0 : f_id_uni.AsLargeInt(), inicio,
                   f_motivo.AsString(), "I", f_bloqueado.GetValue());
        // The location type is the visit flag: 0 for attendances, 1 for visits.
        ate.local.SetAsInteger(i, f_visita.AsInteger());
        // The observation and the opinion are always joined by a line break, even when one of them
        // is empty.
        ate.registro.SetAsString(i, f_observacao.AsString() + "\r\n" + f_parecer.AsString());
        atendimento_insert->SetRowHelp(
            i, fmt::format("desktop {} {} at unit {}", f_visita.AsInteger() == 0 ? "attendance" : "visit",
                           f_visita.AsInteger() == 0 ? f_id.AsLargeInt() : f_id.AsLargeInt() - kDeslocamentoVisitas,
                           f_unidade.AsString()));

        const std::size_t k = TDataSetUtils::IncArraySize(*profissional_insert, 1);
        apf.atendimento.SetAsInteger(k, id_ate);
        // Falls back to the conversion professional when the desktop had none (-1) or its
        // professional has no web row.
        apf.profissional.SetAsInteger(k, profissionais.IsEmpty() ? kProfissionalConversao : f_id_prf.AsLargeInt());
        apf.tipo.SetAsInteger(k, 0);

        // The person row is left out when the person was not converted; the attendance and its
        // note are still written.
        if (!pessoas.IsEmpty()) {
            const std::size_t a = TDataSetUtils::IncArraySize(*pessoa_insert, 1);
            ape.atendimento.SetAsInteger(a, id_ate);
            ape.pessoa.SetAsInteger(a, f_id_pes.AsLargeInt());
            ape.inicio.SetAsDateTime(a, inicio);
        }
        // Every attendance gets a note row; its case record is set only when the matched person
        // has one.
        const std::size_t n = TDataSetUtils::IncArraySize(*anotacao_insert, 1);
        if (!f_id_pro.IsNull()) ano.prontuario.SetAsInteger(n, f_id_pro.AsLargeInt());
        ano.tipo.SetAsInteger(n, 0);
        ano.data.SetAsDateTime(n, data);
        ano.atendimento.SetAsInteger(n, id_ate);

        if (!anexos.IsEmpty()) {
            // Asks for a folder named by the web attendance id, passing the folder column and
            // attendance row i, and queues this row's attachments into it.
            arquivos.ImportarArquivos(arquivos.PedirPasta(std::to_string(id_ate), kTabelaPastas, ate.pasta, i), anexos);
        }

        // The action code: by unit type, then by attendance type, then by
        // referral, each overriding the one before.
        int acao = tipo_unidade == 1 ? 18 : 4;
        // Example: at unit type 1, a PAEFI attendance gets action 15 and a PAEFI row. If a
        // destination is found, the referral switch then makes the action 24, and the PAEFI row
        // stays.
        if (const int tipo = f_tipo.AsInteger(); tipo == kTipoPaefi) {
            acao = tipo_unidade == 1 ? 15 : 47;
            paefi.atendimento.SetAsInteger(TDataSetUtils::IncArraySize(*paefi_insert, 1), id_ate);
        } else if (tipo == kTipoMse) {
            acao = 25;
            mse.atendimento.SetAsInteger(TDataSetUtils::IncArraySize(*mse_insert, 1), id_ate);
        }
        if (!unidades_destino.IsEmpty()) {
            // Unit types 2 and up keep referral type 4; type 2 sets action 42, and any other type
            // keeps the action chosen above.
            int tipo_encaminhamento = 4;
            switch (tipo_unidade) {
                case 0: tipo_encaminhamento = 2, acao = 17; break;
                case 1: tipo_encaminhamento = 3, acao = 24; break;
                case 2: acao = 42; break;
                default: break;
            }
            const std::size_t e = TDataSetUtils::IncArraySize(*encaminhamento_insert, 1);
            aen.atendimento.SetAsInteger(e, id_ate);
            aen.tipo.SetAsInteger(e, tipo_encaminhamento);
            aen.demanda.SetAsInteger(e, demanda);
            aen.status.SetAsInteger(e, 0);
            // The destination goes with every referral, from units of any type.
            aen.unidade.SetAsInteger(e, f_destino.AsLargeInt());
            // The destination professional falls back to the conversion professional when it is
            // not found.
            aen.profissional.SetAsInteger(
                e, profissionais_destino.IsEmpty() ? kProfissionalConversao : f_destino_prf.AsLargeInt());
        }
        // Set last so that the referral's override holds.
        ate.acao.SetAsInteger(i, acao);
    }
    // The attachments link is released and the requested folders are registered before any row is
    // written; the files themselves go last, after all the inserts.
    link_anexos.reset();
    arquivos.RegistrarPastasPedidas();

    // Attendances are written first, because every detail row points at their ids.
    TDataSetUtils::ExecutarArrayDML(*atendimento_insert, "Atendimentos individuais (qor_atendimentos):");
    // A detail row lost in writing is a failed run, not a partial success.
    TDataSetUtils::ExecutarArrayDML({profissional_insert.get(), pessoa_insert.get(), anotacao_insert.get(),
                                     encaminhamento_insert.get(), paefi_insert.get(), mse_insert.get()});
    arquivos.Executar();
    // The count is the rows the attendance insert affected, followed by the file import's notice.
    return Convertidos(kPlural, atendimento_insert->RowsAffected()) + arquivos.AvisoSemConteudo();
}

// The seven tables this service fills, matching the inserts built in Converter.
std::vector<TWebTarget> TAtendimentoIndividual::WebTargets() const {
    return {Alvo<TColunasAtendimento>(),   Alvo<TColunasPaefi>(),   Alvo<TColunasMse>(),
            Alvo<TColunasProfissionais>(), Alvo<TColunasPessoas>(), Alvo<TColunasAnotacao>(),
            Alvo<TColunasEncaminhamento>()};
}

}  // namespace qor

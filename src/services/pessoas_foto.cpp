/*
 * Converts desktop profile photos into web files and links each one to its web person. Each photo
 * row is matched through master-detail links to its web person, and that person to its file-server
 * folder. A first pass counts the photos that will really be stored, so a single block of file ids
 * can be drawn. The second pass creates a folder for a person who has none, queues the file import
 * and, through a callback, the person's photo link. Files are written first, then the folder
 * links, then the photo links. The result message adds a note on the photos skipped.
 */
#include "services/pessoas_foto.h"

#include <fmt/format.h>

#include "data/bloco_ids.h"
#include "data/consultas_web.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/file_import.h"
#include "data/generator_factory.h"
#include "data/master_detail.h"
#include "services/count_message.h"

namespace qor {
namespace {

// Shaped like an attachment row for the file import; sem_foto marks a
// photo row whose picture is NULL. The description holds any integer id:
// "Perfil_P" and up to eleven characters.
constexpr const char* kFotos = R"(  select ft.id_pessoa as id_anexo, ft.id_pessoa,
         cast('Perfil_P' || ft.id_pessoa as varchar(19)) as observacao,
         cast(null as varchar(1)) as extensao,
         iif(ft.foto1 is null, 1, 0) as sem_foto
  from fotos ft)";

// A photo's content, found by its person (the source's id_anexo).
const TOrigemConteudo kConteudoFoto{"fotos ft", "ft.foto1", {{"id_anexo", "ft.id_pessoa"}}, ""};

constexpr const char* kPastas = R"(  select pas.cod_pas, pas.descr_pas, pas.cod_cad_pas, pas.raiz_pas, pas.alterar_pas, pas.excluir_pas,
         pas.abrir_pas, pas.criar_pas, pas.upload_pas, pas.file_size_pas, pas.login_inc_pas, pas.dta_inc_pas,
         pas.login_alt_pas, pas.dta_alt_pas, pas.oculto_pas, pas.status_pas
  from gr_pastas pas)";

constexpr const char* kFotoPessoa =
    "update qor_pessoa pes set pes.id_arqfoto_pes = :id_arqfoto_pes where pes.id_pes = :id_pes";
constexpr const char* kPastaPessoa =
    "update qor_pessoa pes set pes.id_arq_pes = :id_arq_pes where pes.id_pes = :id_pes";

constexpr const char* kTabelaPessoas = "QOR_PESSOAS";
constexpr const char* kGeradorArquivos = "gen_gr_arquivos";

// Builds the skipped-photos suffix. Example: 2 empty, 0 without person gives " (não convertidas: 2
// foto(s) vazia(s))". When both counts are zero it gives nothing.
std::string Aviso(std::size_t AVazias, std::size_t ASemPessoa) {
    std::string partes;
    if (AVazias > 0) partes += fmt::format("{} foto(s) vazia(s)", AVazias);
    if (ASemPessoa > 0) partes += fmt::format("{}{} foto(s) sem pessoa", partes.empty() ? "" : ", ", ASemPessoa);
    return partes.empty() ? "" : " (não convertidas: " + partes + ")";
}

}  // namespace

TPessoasFoto::TPessoasFoto(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Pessoas.Foto") {}

TResultadoConversao TPessoasFoto::Converter() {
    auto fotos_factory = TDataSetFactory::GetInstance(&FProvider.ConFotos);
    TQuery& fotos = fotos_factory->OpenQuery(kFotos);
    // With no photo rows, reports zero converted and opens no other connection.
    if (fotos.IsEmpty()) return Convertidos("Fotos de perfil", 0);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto file_server = TDataSetFactory::GetInstance(&FProvider.ConFileServer);
    TFileImport arquivos(FProvider, FProvider.ConFotos, kConteudoFoto, TChaveArquivo::PeloServico);
    arquivos.SetMapa(Mapa());
    auto foto_update = web->NewBatchQuery(kFotoPessoa);
    auto pasta_update = web->NewBatchQuery(kPastaPessoa);
    TQuery& pessoas = TConsultasWeb::AbrirPessoas(*web);
    TQuery& pastas = file_server->OpenQuery(kPastas);
    // While fotos moves, pessoas holds the web person whose key equals id_pessoa; an empty pessoas
    // means that desktop person was not converted.
    auto link_pessoas = CreateMasterDetail(fotos, pessoas, "id_pessoa", TConsultasWeb::kChavePessoa);
    // The person keeps its folder's own key (cod_pas), whatever the key of
    // the folder's registration.
    auto link_pastas = CreateMasterDetail(pessoas, pastas, "id_arq_pes", "cod_pas");
    TParam p_foto = foto_update->ParamByName("id_arqfoto_pes"), p_foto_pessoa = foto_update->ParamByName("id_pes"),
           p_pasta = pasta_update->ParamByName("id_arq_pes"), p_pasta_pessoa = pasta_update->ParamByName("id_pes");
    const TField id_pessoa = fotos.FieldByName("id_pessoa"), sem_foto = fotos.FieldByName("sem_foto"),
                 id_pes = pessoas.FieldByName("id_pes"), cod_pas = pastas.FieldByName("cod_pas");

    // One block of file ids for the photos to store, handed out counting up
    // from its lowest, as drawing them one by one would number them.
    std::int64_t a_gravar = 0;
    // Counts exactly the photos the main loop imports (person found, picture present), so the id
    // block is as large as the ids handed out.
    for (fotos.First(); !fotos.Eof(); fotos.Next())
        if (!pessoas.IsEmpty() && sem_foto.AsInteger() == 0) ++a_gravar;
    auto gerador = TGenIdFactory::GetInstance(&FProvider.ConFileServer)->SetGenerator(kGeradorArquivos);
    // Ids are handed out upward from the block's lowest. Example: three photos and lowest id 500
    // give 500, 501 and 502.
    std::int64_t proximo_arquivo = TBlocoIds(gerador->NextValue(static_cast<std::int32_t>(a_gravar)), a_gravar).Menor();

    const std::size_t total = fotos.RecordCount();
    std::size_t feitas = 0, vazias = 0, sem_pessoa = 0;
    for (fotos.First(); !fotos.Eof(); fotos.Next()) {
        ReportarProgresso(++feitas, total);
        // A missing person is checked first, so a photo that is both empty and without person
        // counts only as without person.
        if (pessoas.IsEmpty()) {
            ++sem_pessoa;
            continue;
        }
        if (sem_foto.AsInteger() != 0) {
            ++vazias;
            continue;
        }
        const std::int64_t pessoa = id_pes.AsLargeInt(), desktop = id_pessoa.AsLargeInt();
        TPasta pasta = cod_pas.AsLargeInt();
        if (pastas.IsEmpty()) {
            // No attachments gave this person a folder: the photo gets one.
            const std::size_t p = TDataSetUtils::IncArraySize(*pasta_update, 1);
            pasta_update->SetRowHelp(p, fmt::format("folder of desktop person {}", desktop));
            p_pasta_pessoa.SetAsInteger(p, pessoa);
            // Passes the folder update's parameter and row p, so the new folder's key can reach
            // that person's row.
            pasta = arquivos.PedirPasta(std::to_string(pessoa), kTabelaPessoas, p_pasta, p);
        }
        const std::int64_t arquivo = proximo_arquivo++;
        // The person points at the photo once its file is queued.
        arquivos.ImportarArquivo(pasta, fotos, arquivo, [&foto_update, p_foto, p_foto_pessoa, arquivo, pessoa,
                                                         desktop]() mutable {
            const std::size_t u = TDataSetUtils::IncArraySize(*foto_update, 1);
            foto_update->SetRowHelp(u, fmt::format("photo of desktop person {}", desktop));
            p_foto.SetAsInteger(u, arquivo);
            p_foto_pessoa.SetAsInteger(u, pessoa);
        });
    }

    arquivos.Executar();
    TDataSetUtils::ExecutarArrayDML(*pasta_update, "Fotos de perfil: pastas das pessoas (qor_pessoa)");
    TDataSetUtils::ExecutarArrayDML(*foto_update, "Fotos de perfil: fotos das pessoas (qor_pessoa)");
    // The count is the number of files the import reports as written, not the number of loop
    // iterations.
    return Convertidos("Fotos de perfil", arquivos.Gravados()) + Aviso(vazias, sem_pessoa);
}

// The two qor_pessoa columns this service updates.
std::vector<TWebTarget> TPessoasFoto::WebTargets() const {
    return {{"qor_pessoa", {"id_arqfoto_pes", "id_arq_pes"}}};
}

}  // namespace qor

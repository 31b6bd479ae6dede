/*
 * Writes a service's files to the file-server database in batches while a separate reader fetches
 * their contents ahead. Folder requests wait in FPedidos, numbered by a running counter, and are
 * registered in blocks by one execute block whose rows come back tagged with their slot. Files
 * wait in FFila until a flush, which registers pending folders, pairs each file with the reader's
 * next content and adds it to the gr_arquivos batch. Each write numbers the rows when the server
 * numbers files, executes the batch, checks the row count and reports each row's desktop key and
 * cod_arq to the map.
 */
#include "data/file_import.h"

#include <algorithm>

#include <fmt/format.h>

#include "crypto/md5.h"
#include "data/bloco_ids.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/generator_factory.h"
#include "data/guid_utils.h"
#include "data/insert_builder.h"
#include "db/error.h"

namespace qor {
namespace {

// A PDF begins with "%PDF", which readers accept anywhere in the first
// 1,024 bytes; "PDF" elsewhere in a picture or a .docx means nothing.
bool EhPdf(std::string_view AConteudo) { return AConteudo.substr(0, 1024).find("%PDF") != std::string_view::npos; }

// One statement registering up to kPastasPorBloco owners: the first
// "quantos" of them, in order, each as kRegistroPasta registers one.
std::string BlocoRegistro() {
    // Declares quantos and one origem/tabela pair per slot, each bound to a parameter of the same
    // name, so RegistrarBloco can fill them by slot.
    std::string entrada = "quantos integer = :quantos", corpo;
    for (std::size_t i = 0; i < TFileImport::kPastasPorBloco; ++i) {
        entrada += fmt::format(
            ",\n      origem_cad{0} varchar(50) = :origem_cad{0}, "
            "tabela_cad{0} varchar(50) = :tabela_cad{0}",
            i);
        // A slot runs only when quantos exceeds its index, so quantos 3 runs slots 0 to 2. cod_pas
        // is reset because a select into that finds no folder leaves the value the previous slot
        // set.
        corpo += fmt::format(R"(
    if (quantos > {0}) then
    begin
      ordem = {0};
      cod_pas = null;
      insert into gr_cadastro (origem_cad, tabela_cad, sistema_cad, excluido_cad)
      values (:origem_cad{0}, :tabela_cad{0}, 'QOR', 'N') returning cod_cad into :cod_cad;
      select pas.cod_pas
      from gr_pastas pas
      where pas.cod_cad_pas = :cod_cad
      into :cod_pas;
      suspend;
    end)",
                             i);
    }
    // The output ordem carries the slot, which RegistrarBloco uses to match each returned row to
    // its request.
    return "  execute block (" + entrada +
           ")\n  returns (ordem integer, cod_pas bigint, cod_cad bigint)\n  as\n  begin" + corpo + "\n  end";
}

// The desktop key of a file in the map: its content's table and key values,
// "anexos/12", "atendimento_grupo/7/3".
std::string OrigemDoArquivo(const TOrigemConteudo& AOrigem, const std::vector<Value>& AChave) {
    // Drops the alias after the first space: "anexos ane" with key 12 gives "anexos/12".
    std::string origem = AOrigem.tabela.substr(0, AOrigem.tabela.find(' '));
    for (const Value& v : AChave) origem += "/" + v.AsString();
    return origem;
}

constexpr const char* kGeradorArquivos = "gen_gr_arquivos";

}  // namespace

// A folder request: the owner to register and, for PedirPasta, the batch row whose parameter
// receives the folder's cod_pas.
struct TFileImport::Pedido {
    std::string origem, tabela;
    std::optional<TParam> destino;
    std::size_t linha = 0;
    std::int64_t cod_pas = 0;
};

// A queued file: its folder, or the pending request that will supply it, plus what was read from
// its source row.
struct TFileImport::Arquivo {
    std::int64_t cod_pas = 0;
    std::optional<std::uint64_t> pedido;  // folder not yet registered
    std::optional<std::int64_t> cod_arq;
    std::string id_anexo, observacao, extensao;
    std::vector<Value> chave;
    std::function<void()> ao_gravar;
};

TOrigemConteudo TFileImport::ConteudoAnexos() {
    return {"anexos ane", "ane.anexo", {{"id_anexo", "ane.id_anexo"}}, ""};
}

TFileImport::TFileImport(TProviderConnection& AProvider)
    : TFileImport(AProvider, AProvider.ConFotos, ConteudoAnexos()) {}

TFileImport::TFileImport(TProviderConnection& AProvider, db::Connection& AConexaoConteudo, TOrigemConteudo AConteudo,
                         TChaveArquivo AChave)
    : FOrigem(std::move(AConteudo)), FChave(AChave), FConexaoConteudo(AConexaoConteudo) {
    // The factory is local and goes out of scope; both statements are made kNotOwned, so they stay
    // with the importer.
    auto file_server = TDataSetFactory::GetInstance(&AProvider.ConFileServer);
    FPastas = file_server->NewQuery(kNotOwned);
    FPastas->SetSQL(BlocoRegistro());
    FPastas->SetKeepPrepared(true);
    for (std::size_t i = 0; i < kPastasPorBloco; ++i) {
        FParamOrigens.push_back(FPastas->ParamByName(fmt::format("origem_cad{}", i)));
        FParamTabelas.push_back(FPastas->ParamByName(fmt::format("tabela_cad{}", i)));
    }
    FArquivos = NovoInsert(*file_server, "gr_arquivos", AChave == TChaveArquivo::PeloServidor);
}

TFileImport::~TFileImport() = default;

// Queues the owner behind any pending requests and registers them all; because the owner is last,
// the last folder registered is its own.
std::int64_t TFileImport::RegistrarPasta(const std::string& AOrigem, const std::string& ATabela) {
    FPedidos.push_back({AOrigem, ATabela, std::nullopt, 0, 0});
    ++FProximoPedido;
    RegistrarPastasPedidas();
    return FUltimaRegistrada->second;
}

TPasta TFileImport::PedirPasta(const std::string& AOrigem, const std::string& ATabela, TParam ADestino,
                               std::size_t ALinha) {
    FPedidos.push_back({AOrigem, ATabela, ADestino, ALinha, 0});
    return TPasta(0, FProximoPedido++);
}

void TFileImport::RegistrarPastasPedidas() {
    if (FPedidos.empty()) return;
    // The number of the first pending request: with the counter at 10 and 3 pending, requests 7 to
    // 9 sit at indexes 0 to 2.
    const std::uint64_t primeiro = FProximoPedido - FPedidos.size();
    for (std::size_t i = 0; i < FPedidos.size(); i += kPastasPorBloco)
        RegistrarBloco(i, std::min(kPastasPorBloco, FPedidos.size() - i));
    // Files queued against a pending request get its folder now, so a flush never writes a file
    // without one.
    for (Arquivo& arquivo : FFila) {
        if (!arquivo.pedido) continue;
        arquivo.cod_pas = FPedidos[*arquivo.pedido - primeiro].cod_pas;
        arquivo.pedido.reset();
    }
    // Remembered so that CodPas can still resolve a TPasta for this last request after the queue
    // is cleared.
    FUltimaRegistrada.emplace(FProximoPedido - 1, FPedidos.back().cod_pas);
    FPedidos.clear();
}

void TFileImport::RegistrarBloco(std::size_t APrimeiro, std::size_t AQuantos) {
    FPastas->ParamByName("quantos").SetAsInteger(static_cast<std::int64_t>(AQuantos));
    for (std::size_t i = 0; i < kPastasPorBloco; ++i) {
        // Slots past the block's owners are never read; they keep one type.
        const Pedido* pedido = i < AQuantos ? &FPedidos[APrimeiro + i] : nullptr;
        FParamOrigens[i].SetAsString(pedido ? pedido->origem : "");
        FParamTabelas[i].SetAsString(pedido ? pedido->tabela : "");
    }
    FPastas->Open();
    // A count other than AQuantos raises, since an unanswered request would keep cod_pas 0.
    if (FPastas->RecordCount() != AQuantos)
        throw db::Error(
            fmt::format("O servidor de arquivos registrou {} de {} pastas", FPastas->RecordCount(), AQuantos),
            FPastas->SQL());
    const TField ordem = FPastas->FieldByName("ordem"), cod_pas = FPastas->FieldByName("cod_pas"),
                 cod_cad = FPastas->FieldByName("cod_cad");
    for (; !FPastas->Eof(); FPastas->Next()) {
        // ordem is the slot within the block; at() raises rather than reach outside the queue.
        Pedido& pedido = FPedidos.at(APrimeiro + static_cast<std::size_t>(ordem.AsInteger()));
        // A NULL folder would file the owner's documents under folder 0,
        // where no one finds them.
        if (cod_pas.IsNull())
            throw db::Error(fmt::format("O servidor de arquivos não criou a pasta de {} {} (cadastro {}): "
                                        "seus arquivos não têm onde ser gravados",
                                        pedido.tabela, pedido.origem, cod_cad.AsString()),
                            FPastas->SQL());
        pedido.cod_pas = cod_pas.AsLargeInt();
        // Requests from PedirPasta also write the folder onto the owner's own batch row.
        if (pedido.destino) pedido.destino->SetAsInteger(pedido.linha, pedido.cod_pas);
    }
    FPastas->Close();
}

std::int64_t TFileImport::CodPas(const TPasta& APasta) const {
    // A known folder answers directly. A requested one answers only if it was the last registered:
    // with requests 7 to 9 pending, request 6 resolves and request 5 raises.
    if (!APasta.FPedido) return APasta.FCodPas;
    if (FUltimaRegistrada && FUltimaRegistrada->first == *APasta.FPedido) return FUltimaRegistrada->second;
    throw db::UsageError("Arquivos enfileirados numa pasta que já não é a última pedida");
}

void TFileImport::ImportarArquivos(const TPasta& APasta, TQuery& AConsulta) {
    for (; !AConsulta.Eof(); AConsulta.Next()) ImportarArquivo(APasta, AConsulta);
}

void TFileImport::ImportarArquivo(const TPasta& APasta, TQuery& AConsulta, std::optional<std::int64_t> ACodArq,
                                  std::function<void()> AAoGravar) {
    Arquivo arquivo;
    // A request still in FPedidos has no cod_pas yet, so the file keeps the request number until
    // registration.
    const bool pendente = APasta.FPedido && *APasta.FPedido >= FProximoPedido - FPedidos.size();
    if (pendente)
        arquivo.pedido = APasta.FPedido;
    else
        arquivo.cod_pas = CodPas(APasta);
    arquivo.cod_arq = ACodArq;
    arquivo.id_anexo = AConsulta.FieldByName("id_anexo").AsString();
    arquivo.observacao = AConsulta.FieldByName("observacao").AsString();
    arquivo.extensao = AConsulta.FieldByName("extensao").AsString();
    arquivo.chave.reserve(FOrigem.chaves.size());
    for (const auto& [coluna, chave] : FOrigem.chaves)
        arquivo.chave.push_back(AConsulta.FieldByName(coluna).GetValue());
    arquivo.ao_gravar = std::move(AAoGravar);
    // Created on the first queued file, so an importer that queues none starts no reader.
    if (!FLeitor) FLeitor = std::make_unique<TLeitorConteudos>(FConexaoConteudo, FOrigem);
    // The key goes to the reader now, so its content can be fetched before the flush.
    FLeitor->Pedir(arquivo.chave);
    FFila.push_back(std::move(arquivo));
    DescarregarSeCheio();
}

void TFileImport::Executar() {
    RegistrarPastasPedidas();
    Descarregar();
}

std::size_t TFileImport::Pendentes() const { return FFila.size(); }

std::string TFileImport::AvisoSemConteudo() const {
    if (FSemConteudo == 0) return {};
    return fmt::format(" ({} anexo(s) sem conteúdo, não importado(s))", FSemConteudo);
}

void TFileImport::DescarregarSeCheio() {
    if (FFila.size() >= kLimiteArquivos) Descarregar();
}

void TFileImport::Descarregar() {
    if (FFila.empty()) return;
    // Folders are registered first, so every queued file has its cod_pas before any row is built.
    RegistrarPastasPedidas();
    FLeitor->Adiantar();
    for (std::size_t i = 0; i < FFila.size(); ++i) {
        Arquivo& arquivo = FFila[i];
        // The i-th content answers the i-th queued file, so the reader must return contents in the
        // order Pedir was called.
        std::optional<Value> conteudo = FLeitor->Proximo();
        // A missing content row adds no batch row, no desktop key and no callback, which keeps
        // FOrigens aligned with the batch.
        if (!conteudo) {
            ++FSemConteudo;
        } else {
            const std::size_t linha = qor::ImportarArquivo(arquivo.cod_pas, *FArquivos, arquivo.id_anexo,
                                                           arquivo.observacao, arquivo.extensao, std::move(*conteudo));
            // Only when the service numbers files; otherwise Gravar fills every row's cod_arq.
            if (arquivo.cod_arq) FArquivos->ParamByName("cod_arq").SetAsInteger(linha, *arquivo.cod_arq);
            FOrigens.push_back(OrigemDoArquivo(FOrigem, arquivo.chave));
            if (arquivo.ao_gravar) arquivo.ao_gravar();
        }
        // Writing mid-loop keeps at most kArquivosPorEscrita whole files in the batch at once.
        if (FArquivos->ArraySize() >= kArquivosPorEscrita) Gravar();
    }
    FFila.clear();
    Gravar();
}

void TFileImport::Gravar() {
    const std::size_t linhas = FArquivos->ArraySize();
    if (linhas == 0) return;
    TParam cod_arq = FArquivos->ParamByName("cod_arq");
    if (FChave == TChaveArquivo::PeloServidor) {
        // Drawn here from the sequence the file server's trigger draws from,
        // so that each file's key is known to the map.
        const std::int64_t menor = TBlocoIds(TGenIdFactory::GetInstance(&FArquivos->Connection())
                                                 ->SetGenerator(kGeradorArquivos)
                                                 ->NextValue(static_cast<std::int32_t>(linhas)),
                                             static_cast<std::int64_t>(linhas))
                                       .Menor();
        // A generator returning 120 for 5 rows gives a lowest id of 116, so rows 0 to 4 get 116 to
        // 120.
        for (std::size_t i = 0; i < linhas; ++i) cod_arq.SetAsInteger(i, menor + static_cast<std::int64_t>(i));
    }
    // A short write raises here, before anything reaches the map.
    TDataSetUtils::ExecutarArrayDML(*FArquivos, "");
    FGravados += FArquivos->RowsAffected();
    for (std::size_t i = 0; i < linhas; ++i)
        FMapa->Registrar(entidade::kArquivo, FOrigens[i], cod_arq.GetValue(i).AsInt64());
    FOrigens.clear();
    FArquivos->SetArraySize(0);
}

void ImportarPasta(const std::string& ATableName, std::int64_t AIdGr, TQuery& ACadastro) {
    const std::size_t i = TDataSetUtils::IncArraySize(ACadastro, 1);
    ACadastro.ParamByName("cod_cad").SetAsInteger(i, AIdGr);
    ACadastro.ParamByName("origem_cad").SetAsString(i, TGUIDUtils::GetNewGUID());
    ACadastro.ParamByName("tabela_cad").SetAsString(i, ATableName);
    ACadastro.ParamByName("sistema_cad").SetAsString(i, "QOR");
}

std::size_t ImportarArquivo(std::int64_t AIdPasta, TQuery& ACadastro, const std::string& AIdAnexo,
                            const std::string& AObservacao, const std::string& AExtensao, db::Value AConteudo) {
    // A NULL content becomes empty bytes, so the file is stored with size 0 and the hash of no
    // bytes.
    if (AConteudo.IsNull()) AConteudo = db::Value::Bytes({});
    const std::string& bytes = AConteudo.RawBytes();
    // Only the exact extension ".docx" decides the type. Anything else is a PDF if "%PDF" appears
    // early in the content, otherwise a JPEG.
    const bool docx = AExtensao == ".docx";
    const bool pdf = EhPdf(bytes);

    const std::size_t i = TDataSetUtils::IncArraySize(ACadastro, 1);
    auto param = [&](const char* AName) { return ACadastro.ParamByName(AName); };
    param("cod_pas_arq").SetAsInteger(i, AIdPasta);
    param("nome_arq").SetAsString(i, "Anexo_" + AIdAnexo);
    param("descricao_arq").SetAsString(i, AObservacao + (docx ? ".docx" : pdf ? ".pdf" : ".jpeg"));
    param("content_type_arq").SetAsString(i, docx ? "application/msword" : pdf ? "application/pdf" : "image/jpeg");
    param("tamanho_arq").SetAsInteger(i, static_cast<std::int64_t>(bytes.size()));
    param("hash_arq").SetAsString(i, GerarHash(bytes));
    param("status_arq").SetAsInteger(i, 0);
    param("uuid_arq").SetAsString(i, TGUIDUtils::GetNewGUID());
    for (const char* flag :
         {"temporario_arq", "oculto_arq", "ocerizar_arq", "ocerizado_arq", "gerou_link_assinatura_arq", "excluido_arq"})
        param(flag).SetAsString(i, "N");
    for (const char* flag : {"download_arq", "alterar_arq", "excluir_arq"}) param(flag).SetAsString(i, "S");
    // Moved last, because bytes refers into AConteudo, which the size and hash above still read.
    param("conteudo_arq").SetValue(i, std::move(AConteudo));
    return i;
}

}  // namespace qor

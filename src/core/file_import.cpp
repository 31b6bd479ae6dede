/*
 * Queues a service's files into a gr_arquivos insert batch on the file-server connection, reading
 * each file's content through a query on the content connection. RegistrarPasta gives each owner
 * its folder. ImportarArquivos and ImportarArquivo add rows and flush the batch once it holds
 * kLimiteArquivos files, and Executar writes what remains. FCompleto remembers whether any flush
 * fell short, so Executar's result covers every batch, not only the last one.
 */
#include "core/file_import.h"

#include <fmt/format.h>

#include "core/dataset_factory.h"
#include "core/dataset_utils.h"
#include "core/insert_builder.h"
#include "core/utils.h"
#include "db/error.h"

namespace qor {

TFileImport::TFileImport(TProviderConnection& AProvider)
    : TFileImport(AProvider, AProvider.ConFotos, kConteudoAnexo) {}

TFileImport::TFileImport(TProviderConnection& AProvider, db::Connection& AConexaoConteudo,
                         const std::string& AConteudoSQL, TChaveArquivo AChave)
    : FConexaoConteudo(AConexaoConteudo) {
    auto file_server = TDataSetFactory::GetInstance(&AProvider.ConFileServer);
    FPasta = file_server->NewQuery(kNotOwned);
    FPasta->SetSQL(kRegistroPasta);
    FArquivos = file_server->NewBatchQuery("");
    // The flag is true only for TChaveArquivo::PeloServidor, the case where cod_arq is left to the
    // database.
    GerarInsert(*FArquivos, "gr_arquivos", AChave == TChaveArquivo::PeloServidor);
    FConteudo = TDataSetFactory::GetInstance(&AConexaoConteudo)->NewQuery(kNotOwned);
    FConteudo->SetSQL(AConteudoSQL);
}

TFileImport::~TFileImport() = default;

void TFileImport::AbrirLeitura() {
    // The read transaction is opened on the first read and kept until the importer is destroyed,
    // so every content read shares it.
    if (!FLeitura) FLeitura.emplace(FConexaoConteudo);
}

std::int64_t TFileImport::RegistrarPasta(const std::string& AOrigem, const std::string& ATabela) {
    FPasta->ParamByName("origem_cad").SetAsString(AOrigem);
    FPasta->ParamByName("tabela_cad").SetAsString(ATabela);
    FPasta->Open();
    // A NULL folder would file the owner's documents under folder 0, where
    // no one finds them.
    const TField cod_pas = FPasta->FieldByName("cod_pas");
    if (cod_pas.IsNull())
        throw db::Error(fmt::format("O servidor de arquivos não criou a pasta de {} {} (cadastro {}): "
                                    "seus arquivos não têm onde ser gravados",
                                    ATabela, AOrigem, FPasta->FieldByName("cod_cad").AsString()),
                        FPasta->SQL());
    const std::int64_t pasta = cod_pas.AsLargeInt();
    // Closing the query lets the next call set its parameters and open it again.
    FPasta->Close();
    return pasta;
}

void TFileImport::ImportarArquivos(std::int64_t AIdPasta, TQuery& AConsulta) {
    AbrirLeitura();
    FSemConteudo += TUtils::ImportarArquivos(AIdPasta, *FArquivos, AConsulta, *FConteudo,
                                             [this](std::size_t) { DescarregarSeCheio(); });
}

bool TFileImport::ImportarArquivo(std::int64_t AIdPasta, TQuery& AConsulta, std::optional<std::int64_t> ACodArq) {
    AbrirLeitura();
    const std::optional<std::size_t> linha = TUtils::ImportarArquivo(AIdPasta, *FArquivos, AConsulta, *FConteudo);
    if (!linha) {
        ++FSemConteudo;
        return false;
    }
    // linha is the row this file took in the batch. cod_arq is set on that row before
    // DescarregarSeCheio can write and empty the batch.
    if (ACodArq) FArquivos->ParamByName("cod_arq").SetAsInteger(*linha, *ACodArq);
    DescarregarSeCheio();
    return true;
}

bool TFileImport::Executar() {
    const bool escrito = Descarregar();
    // Descarregar runs first so that its own result also reaches FCompleto. An empty batch counts
    // as written.
    return FCompleto && escrito;
}

std::size_t TFileImport::Pendentes() const { return FArquivos->ArraySize(); }

std::string TFileImport::AvisoSemConteudo() const {
    if (FSemConteudo == 0) return {};
    return fmt::format(" ({} anexo(s) sem conteúdo, não importado(s))", FSemConteudo);
}

void TFileImport::DescarregarSeCheio() {
    if (FArquivos->ArraySize() >= kLimiteArquivos) Descarregar();
}

bool TFileImport::Descarregar() {
    if (FArquivos->ArraySize() == 0) return true;
    const bool escrito = TDataSetUtils::ExecutarArrayDML(*FArquivos, "");
    FGravados += FArquivos->RowsAffected();
    // The batch is emptied whether or not the execution wrote every row; FCompleto keeps the
    // shortfall for Executar.
    FArquivos->SetArraySize(0);
    FCompleto = FCompleto && escrito;
    return escrito;
}

}  // namespace qor

#pragma once
// A service's stored files on the file-server database: the folder of each
// owner of files (a person, a family, an attendance), the gr_arquivos batch
// its files are queued on, the query that reads each file's content, and the
// flush that keeps the batch, whose rows carry whole files, small.
//
// Writes run on the file-server connection in whatever transaction it has
// open; nothing here commits them. Contents are read in one read
// transaction (a transaction per read would triple the cost of each file),
// the importer's own unless the content connection has one open already; it
// ends with the importer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/provider_connection.h"
#include "core/query.h"
#include "core/read_transaction.h"

namespace qor {

// Who numbers the files: the file server (cod_arq left to the database), or
// the service, which sets cod_arq on each row it queues.
enum class TChaveArquivo { PeloServidor, PeloServico };

class TFileImport {
public:
    // A batch is written as soon as it holds this many files.
    static constexpr std::size_t kLimiteArquivos = 350;

    // Registers an owner (origem_cad, tabela_cad) and returns the folder the
    // file-server database created for it, with the registration.
    static constexpr const char* kRegistroPasta = R"(  execute block (origem_cad varchar(50) = :origem_cad,
      tabela_cad varchar(50) = :tabela_cad)
  returns (cod_pas bigint, cod_cad bigint)
  as
  begin
    insert into gr_cadastro (origem_cad, tabela_cad, sistema_cad, excluido_cad)
    values (:origem_cad, :tabela_cad, 'QOR', 'N') returning cod_cad into :cod_cad;

    select pas.cod_pas
    from gr_pastas pas
    where pas.cod_cad_pas = :cod_cad
    into :cod_pas;
    suspend;
  end;)";

    // Content of a desktop attachment, on the photos database.
    static constexpr const char* kConteudoAnexo = "select ane.anexo from anexos ane where ane.id_anexo = :id_anexo";

    // Desktop attachments: contents read with kConteudoAnexo on the photos
    // database, files numbered by the file server.
    explicit TFileImport(TProviderConnection& AProvider);
    // Contents read with AConteudoSQL (column anexo; its parameters named
    // like the attachment row's columns, id_anexo or a composite key) on
    // AConexaoConteudo.
    TFileImport(TProviderConnection& AProvider, db::Connection& AConexaoConteudo, const std::string& AConteudoSQL,
                TChaveArquivo AChave = TChaveArquivo::PeloServidor);
    ~TFileImport();
    TFileImport(const TFileImport&) = delete;
    TFileImport& operator=(const TFileImport&) = delete;

    // Registers an owner of files and returns its folder (cod_pas). Raises an
    // error naming the owner when the file-server database made no folder.
    std::int64_t RegistrarPasta(const std::string& AOrigem, const std::string& ATabela);

    // Queues the files of AConsulta (columns id_anexo, observacao, extensao)
    // from its current row to its end into the folder AIdPasta; leaves
    // AConsulta at its end. Attachments without content are skipped and
    // counted.
    void ImportarArquivos(std::int64_t AIdPasta, TQuery& AConsulta);
    // Queues the file of AConsulta's current row only, with the key ACodArq
    // when the service numbers the files. False when it has no content.
    bool ImportarArquivo(std::int64_t AIdPasta, TQuery& AConsulta,
                         std::optional<std::int64_t> ACodArq = std::nullopt);

    // Writes the files still queued. True when every file queued since the
    // start was written, in this batch and in the flushes before it.
    bool Executar();

    // Files written so far, over every execution.
    std::uint64_t Gravados() const { return FGravados; }
    // Files queued and not yet written.
    std::size_t Pendentes() const;
    // Attachments skipped because their content row does not exist.
    std::size_t SemConteudo() const { return FSemConteudo; }
    // The note a count message ends with when attachments were skipped:
    // empty when none was.
    std::string AvisoSemConteudo() const;

private:
    void AbrirLeitura();
    void DescarregarSeCheio();
    bool Descarregar();

    std::unique_ptr<TQuery> FPasta;     // folder registration, on the file server
    std::unique_ptr<TQuery> FArquivos;  // gr_arquivos insert batch, on the file server
    db::Connection& FConexaoConteudo;
    std::unique_ptr<TQuery> FConteudo;  // one file's content, reopened per attachment
    std::optional<TTransacaoLeitura> FLeitura;  // from the first read on
    std::uint64_t FGravados = 0;
    std::size_t FSemConteudo = 0;
    bool FCompleto = true;  // no execution has written fewer files than it held
};

}  // namespace qor

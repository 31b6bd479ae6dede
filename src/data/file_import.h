#pragma once
// A service's stored files on the file-server database: the folder of each
// owner of files (a person, a family, an attendance), the gr_arquivos batch
// its files are written with, the reading of each file's content, and the
// flush that keeps the batch, whose rows carry whole files, small.
//
// Files and folders are queued and written in blocks: a file is read and
// becomes a gr_arquivos row when its batch is flushed (350 files queued, or
// Executar), and the folders asked for are registered, in the order asked,
// at that flush or when the service asks for them (RegistrarPastasPedidas).
// The contents of the queued files are read ahead, in blocks, on a
// reader of their own (TLeitorConteudos) while the files before them are
// written; a flush writes its files a block at a time as their contents
// come.
//
// Writes run on the file-server connection in whatever transaction it has
// open; nothing here commits them. The reader attaches to the content
// connection's database on its own, starting with the first file queued,
// and is stopped and waited for when the importer ends, whichever way.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/leitor_conteudos.h"
#include "data/mapa_conversao.h"
#include "data/provider_connection.h"
#include "data/query.h"

namespace qor {

// Who numbers the files: the file server (cod_arq left to the database), or
// the service, which gives each file its cod_arq.
enum class TChaveArquivo { PeloServidor, PeloServico };

// An owner's folder: one already known (cod_pas), or one asked for with
// TFileImport::PedirPasta and registered later.
class TPasta {
public:
    TPasta(std::int64_t ACodPas) : FCodPas(ACodPas) {}  // NOLINT: a known folder reads as its key

private:
    friend class TFileImport;
    TPasta(std::int64_t ACodPas, std::optional<std::uint64_t> APedido) : FCodPas(ACodPas), FPedido(APedido) {}
    std::int64_t FCodPas;
    std::optional<std::uint64_t> FPedido;
};

class TFileImport {
public:
    // A batch is written as soon as this many files are queued.
    static constexpr std::size_t kLimiteArquivos = 350;
    // Folders registered by one statement, at most.
    static constexpr std::size_t kPastasPorBloco = 64;
    // Files written by one execution of the batch, at most: the contents of
    // the next ones are read meanwhile.
    static constexpr std::size_t kArquivosPorEscrita = TLeitorConteudos::kConteudosPorLeitura;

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

    // Contents of the desktop attachments, on the photos database.
    static TOrigemConteudo ConteudoAnexos();

    // Desktop attachments: contents read from ConteudoAnexos on the photos
    // database, files numbered by the file server.
    explicit TFileImport(TProviderConnection& AProvider);
    TFileImport(TProviderConnection& AProvider, db::Connection& AConexaoConteudo, TOrigemConteudo AConteudo,
                TChaveArquivo AChave = TChaveArquivo::PeloServidor);
    ~TFileImport();
    TFileImport(const TFileImport&) = delete;
    TFileImport& operator=(const TFileImport&) = delete;

    // Where each file written is reported, keyed by its content's table and
    // key ("anexos/12"); none unless set.
    void SetMapa(IMapaConversao& AMapa) { FMapa = &AMapa; }

    // Registers an owner of files now, with the folders asked for before it,
    // and returns its folder (cod_pas). Raises an error naming the owner when
    // the file-server database made no folder.
    std::int64_t RegistrarPasta(const std::string& AOrigem, const std::string& ATabela);
    // Asks for an owner's folder: it is registered with the next block, and
    // its cod_pas then written on batch row ALinha of ADestino (the owner's
    // own row, which its batch keeps until then) and on the owner's files.
    TPasta PedirPasta(const std::string& AOrigem, const std::string& ATabela, TParam ADestino, std::size_t ALinha);
    // Registers every folder asked for: call it before the owners' rows are
    // written.
    void RegistrarPastasPedidas();

    // Queues the files of AConsulta (columns id_anexo, observacao, extensao
    // and the content's key columns) from its current row to its end into
    // the folder APasta; leaves AConsulta at its end. A folder asked for
    // takes files until the next one is asked for. Attachments whose content
    // row does not exist are skipped, and counted when their batch is
    // flushed.
    void ImportarArquivos(const TPasta& APasta, TQuery& AConsulta);
    // Queues the file of AConsulta's current row only, with the key ACodArq
    // when the service numbers the files. AAoGravar is called when the file
    // joins the batch, its content found, and never when it has none.
    void ImportarArquivo(const TPasta& APasta, TQuery& AConsulta, std::optional<std::int64_t> ACodArq = std::nullopt,
                         std::function<void()> AAoGravar = {});

    // Registers the folders asked for and writes the files still queued; a
    // batch of files written short raises, here or in the flush that wrote it.
    void Executar();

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
    struct Pedido;
    struct Arquivo;

    std::int64_t CodPas(const TPasta& APasta) const;
    void RegistrarBloco(std::size_t APrimeiro, std::size_t AQuantos);
    void DescarregarSeCheio();
    void Descarregar();
    void Gravar();

    TOrigemConteudo FOrigem;
    TChaveArquivo FChave;
    db::Connection& FConexaoConteudo;
    std::unique_ptr<TQuery> FPastas;                   // block of folder registrations, on the file server
    std::unique_ptr<TQuery> FArquivos;                 // gr_arquivos insert batch, on the file server
    std::vector<TParam> FParamOrigens, FParamTabelas;  // of FPastas, by slot

    std::vector<Pedido> FPedidos;  // asked for, not yet registered
    std::uint64_t FProximoPedido = 0;
    std::optional<std::pair<std::uint64_t, std::int64_t>> FUltimaRegistrada;  // pedido, cod_pas
    std::vector<Arquivo> FFila;                                               // queued, not yet read nor written

    std::uint64_t FGravados = 0;
    std::size_t FSemConteudo = 0;
    IMapaConversao* FMapa = &MapaDescartado();
    std::vector<std::string> FOrigens;  // the desktop key of each row of the batch
    // From the first file queued on; declared last, so that its thread stops
    // before anything above goes.
    std::unique_ptr<TLeitorConteudos> FLeitor;
};

// Queues one gr_cadastro row on ACadastro: the registration AIdGr of an
// owner of kind ATableName, under a new GUID, registered by "QOR".
void ImportarPasta(const std::string& ATableName, std::int64_t AIdGr, TQuery& ACadastro);

// Queues on ACadastro (the gr_arquivos insert) the file of the desktop
// attachment AIdAnexo (its observacao and extensao as given) in the
// folder AIdPasta, with AConteudo, which moves into the batch; a NULL
// content is a file of 0 bytes. Returns the batch row.
std::size_t ImportarArquivo(std::int64_t AIdPasta, TQuery& ACadastro, const std::string& AIdAnexo,
                            const std::string& AObservacao, const std::string& AExtensao, db::Value AConteudo);

}  // namespace qor

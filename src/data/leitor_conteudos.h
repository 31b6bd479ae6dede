#pragma once
// The contents of a service's files, read ahead on a thread and an
// attachment of their own while the service writes the files already read
// into the file-server database: reading and writing then run on two of the
// server's cores instead of one after the other.
//
// Keys are asked for in the order the files are queued, and contents come
// back in that order. The reader takes a block of keys per statement and
// stops reading ahead while the contents read and not yet taken hold
// kBytesAdiante or more, so that a service with gigabytes of documents never
// holds more than that beyond the block it writes.
//
// The reading attachment opens with the parameters of the content
// connection and reads in one read-only snapshot, so it sees what was
// committed when the reader started. Nothing here writes.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/query.h"
#include "db/connection.h"

namespace qor {

// Where the contents of a service's files are read: a table (with its alias),
// the content column, the key columns that find one file's content (each
// paired with the attachment row's column that holds its value) and, when
// some rows never hold a content, the condition of those that do.
struct TOrigemConteudo {
    std::string tabela;                                       // "anexos ane"
    std::string conteudo;                                     // "ane.anexo"
    std::vector<std::pair<std::string, std::string>> chaves;  // {"id_anexo", "ane.id_anexo"}
    std::string condicao;                                     // empty: every row
};

class TLeitorConteudos {
public:
    // Contents read by one statement, at most.
    static constexpr std::size_t kConteudosPorLeitura = 64;
    // Bytes of contents read ahead and not yet taken past which the reader
    // waits (a block already under way is finished).
    static constexpr std::size_t kBytesAdiante = 96u << 20;

    // Attaches to the database of AConexao with its parameters and starts
    // reading from AOrigem on a thread of its own. The attachment is a
    // helper of AConexao: a run watching AConexao for a dead server drops
    // it too.
    TLeitorConteudos(const db::Connection& AConexao, TOrigemConteudo AOrigem);
    // Stops the reader (cancelling a statement under way) and waits for its
    // thread to end; the snapshot ends with the attachment.
    ~TLeitorConteudos();
    TLeitorConteudos(const TLeitorConteudos&) = delete;
    TLeitorConteudos& operator=(const TLeitorConteudos&) = delete;

    // Asks for the content of one more file, by the values of its key
    // columns.
    void Pedir(std::vector<Value> AChave);
    // Reads every key asked for so far without waiting for a full block.
    void Adiantar();
    // The content of the oldest file asked for and not yet taken, waiting
    // for it; nullopt when no content row has its key. Raises what the
    // reader met.
    std::optional<Value> Proximo();

private:
    void Rodar();
    std::vector<std::optional<Value>> Ler(const std::vector<std::vector<Value>>& AChaves);

    TOrigemConteudo FOrigem;
    const db::Connection& FModelo;  // the connection this reader helps; it watches the reader's
    db::Connection FConexao;
    TQuery FConteudos;            // a block of contents, by key; used by the thread only
    std::vector<TParam> FParams;  // of FConteudos, by slot and key column

    std::mutex FTrava;
    std::condition_variable FMudou;
    std::deque<std::vector<Value>> FPedidos;    // asked for, not yet read
    std::deque<std::optional<Value>> FProntos;  // read, not yet taken
    std::size_t FBytesProntos = 0;
    std::size_t FAdiantar = 0;   // of FPedidos, how many to read without waiting for a full block
    std::size_t FEmLeitura = 0;  // keys of the block being read
    bool FParar = false;
    std::exception_ptr FFalha;
    std::thread FThread;  // last: starts once everything above exists
};

}  // namespace qor

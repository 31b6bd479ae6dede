#pragma once
// Helpers shared by the conversion services.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/master_detail.h"
#include "core/query.h"

namespace qor {

class TUtils {
public:
    // Links AQryDetail to the current row of AQryMaster on the key fields
    // (";"-separated; ADetailField empty = named like the master's). The
    // caller owns the link; freeing it ends the link.
    static std::unique_ptr<TMasterDetailLink> CreateMasterDetail(TQuery& AQryMaster, TQuery& AQryDetail,
                                                                 const std::string& AMasterField,
                                                                 const std::string& ADetailField);

    // "Maria da Silva" -> "maria.silva": first and last word, lower case by
    // the pt-BR rules; words are separated by runs of blanks, and blanks
    // around the name are ignored. A one-word name is returned unchanged
    // (without its blanks); a name of blanks only gives an empty login.
    static std::string GerarLoginUsuario(const std::string& ANome);

    // A new GUID as 32 upper-case hexadecimal digits.
    static std::string GetNewGUID();

    // MD5 of the bytes, as 32 upper-case hexadecimal digits.
    static std::string GerarHash(std::string_view ABytes);

    // Queues one gr_cadastro row on ACadastro: the registration AIdGr of an
    // owner of kind ATableName, under a new GUID, registered by "QOR".
    static void ImportarPasta(const std::string& ATableName, std::int64_t AIdGr, TQuery& ACadastro);

    // Queues on ACadastro (the gr_arquivos insert) the file of AConsulta's
    // current attachment (columns id_anexo, observacao, extensao) in the
    // folder AIdPasta. AConFile (column anexo) is reopened for its content,
    // each of its parameters (id_anexo, or the columns of a composite key)
    // set from AConsulta's column of the same name; the content moves into
    // the batch; a NULL content is a file
    // of 0 bytes. Returns the batch row, or nothing when AConFile finds no
    // content row.
    static std::optional<std::size_t> ImportarArquivo(std::int64_t AIdPasta, TQuery& ACadastro, TQuery& AConsulta,
                                                      TQuery& AConFile);
    // The same for every attachment from AConsulta's current row to its end
    // (for a linked detail, the owner's last), calling AAposArquivo with the
    // batch row of each file queued. Returns how many attachments had no
    // content row and were skipped.
    static std::size_t ImportarArquivos(std::int64_t AIdPasta, TQuery& ACadastro, TQuery& AConsulta,
                                        TQuery& AConFile,
                                        const std::function<void(std::size_t)>& AAposArquivo = {});
};

}  // namespace qor

#pragma once
// Helpers shared by the conversion services.

#include <cstddef>
#include <cstdint>
#include <memory>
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

    // Queues on ACadastro (the gr_arquivos insert) the file of the desktop
    // attachment AIdAnexo (its observacao and extensao as given) in the
    // folder AIdPasta, with AConteudo, which moves into the batch; a NULL
    // content is a file of 0 bytes. Returns the batch row.
    static std::size_t ImportarArquivo(std::int64_t AIdPasta, TQuery& ACadastro, const std::string& AIdAnexo,
                                       const std::string& AObservacao, const std::string& AExtensao,
                                       db::Value AConteudo);
};

}  // namespace qor

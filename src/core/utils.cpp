/*
 * Helpers that queue rows for batch inserts. ImportarPasta adds a folder registration.
 * ImportarArquivo adds a file row with its type guessed from the extension and content, its size,
 * its MD5 and fixed flag values. Both grow the query's parameter arrays by one row and fill that
 * row by name. The remaining helpers build logins from names, GUIDs and hex MD5 digests.
 */
#include "core/utils.h"

#include <openssl/evp.h>

#include <stdexcept>
#include <vector>

#include "core/dataset_utils.h"
#include "core/guid_utils.h"
#include "text/string_utils.h"

namespace qor {
namespace {

// A PDF begins with "%PDF", which readers accept anywhere in the first
// 1,024 bytes; "PDF" elsewhere in a picture or a .docx means nothing.
bool EhPdf(std::string_view AConteudo) {
    // substr clamps to the content's length, so a file shorter than 1,024 bytes is searched whole,
    // and empty content is never a PDF.
    return AConteudo.substr(0, 1024).find("%PDF") != std::string_view::npos;
}

}  // namespace

std::unique_ptr<TMasterDetailLink> TUtils::CreateMasterDetail(TQuery& AQryMaster, TQuery& AQryDetail,
                                                              const std::string& AMasterField,
                                                              const std::string& ADetailField) {
    return std::make_unique<TMasterDetailLink>(AQryMaster, AQryDetail, AMasterField, ADetailField);
}

std::string TUtils::GerarLoginUsuario(const std::string& ANome) {
    // Words are cut at runs of blanks, and blanks around the name count for
    // nothing: "MARIA SILVA " gives "maria.silva", not "maria.".
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::vector<std::string_view> words;
    const std::string_view nome(ANome);
    // Skips blanks one at a time, then takes one whole word up to the next blank. For "  ANA  LIMA
    // " the words are "ANA" and "LIMA".
    for (std::size_t at = 0; at < nome.size();) {
        if (blank(nome[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < nome.size() && !blank(nome[end])) ++end;
        words.push_back(nome.substr(at, end - at));
        at = end;
    }
    if (words.empty()) return "";
    // A single word comes back with its original case; only the two-word form goes through
    // LowerCase.
    if (words.size() == 1) return std::string(words.front());
    // Middle words are dropped: "Maria da Silva" keeps only words.front() and words.back().
    return TStringUtils::LowerCase(std::string(words.front()) + "." + std::string(words.back()));
}

std::string TUtils::GetNewGUID() { return TGUIDUtils::GetNewGUID(); }

std::string TUtils::GerarHash(std::string_view ABytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest returns 1 on success and sets size to the digest length, 16 bytes for MD5, which
    // gives 32 hex characters.
    if (EVP_Digest(ABytes.data(), ABytes.size(), digest, &size, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("Não foi possível calcular o MD5 do arquivo (OpenSSL)");
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hash;
    hash.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        // High nibble first, so byte 0xA7 becomes "A7".
        hash.push_back(kHex[digest[i] >> 4]);
        hash.push_back(kHex[digest[i] & 0x0F]);
    }
    return hash;
}

void TUtils::ImportarPasta(const std::string& ATableName, std::int64_t AIdGr, TQuery& ACadastro) {
    // IncArraySize returns the index of the new batch row, and each parameter below is written at
    // that index.
    const std::size_t i = TDataSetUtils::IncArraySize(ACadastro, 1);
    ACadastro.ParamByName("cod_cad").SetAsInteger(i, AIdGr);
    ACadastro.ParamByName("origem_cad").SetAsString(i, GetNewGUID());
    ACadastro.ParamByName("tabela_cad").SetAsString(i, ATableName);
    ACadastro.ParamByName("sistema_cad").SetAsString(i, "QOR");
}

std::size_t TUtils::ImportarArquivo(std::int64_t AIdPasta, TQuery& ACadastro, const std::string& AIdAnexo,
                                    const std::string& AObservacao, const std::string& AExtensao,
                                    db::Value AConteudo) {
    // A NULL content becomes empty bytes, so the row gets size 0 and the MD5 of no bytes instead
    // of a null.
    if (AConteudo.IsNull()) AConteudo = db::Value::Bytes({});
    const std::string& bytes = AConteudo.RawBytes();
    const bool docx = AExtensao == ".docx";
    const bool pdf = EhPdf(bytes);

    const std::size_t i = TDataSetUtils::IncArraySize(ACadastro, 1);
    auto param = [&](const char* AName) { return ACadastro.ParamByName(AName); };
    param("cod_pas_arq").SetAsInteger(i, AIdPasta);
    param("nome_arq").SetAsString(i, "Anexo_" + AIdAnexo);
    // The .docx extension wins over the content test; anything neither docx nor PDF is labelled as
    // a JPEG.
    param("descricao_arq").SetAsString(i, AObservacao + (docx ? ".docx" : pdf ? ".pdf" : ".jpeg"));
    param("content_type_arq").SetAsString(i, docx ? "application/msword" : pdf ? "application/pdf" : "image/jpeg");
    param("tamanho_arq").SetAsInteger(i, static_cast<std::int64_t>(bytes.size()));
    param("hash_arq").SetAsString(i, GerarHash(bytes));
    param("status_arq").SetAsInteger(i, 0);
    param("uuid_arq").SetAsString(i, GetNewGUID());
    for (const char* flag : {"temporario_arq", "oculto_arq", "ocerizar_arq", "ocerizado_arq",
                             "gerou_link_assinatura_arq", "excluido_arq"})
        param(flag).SetAsString(i, "N");
    for (const char* flag : {"download_arq", "alterar_arq", "excluir_arq"}) param(flag).SetAsString(i, "S");
    // bytes is a reference obtained from AConteudo, so the content is moved into the batch only
    // after its last use.
    param("conteudo_arq").SetValue(i, std::move(AConteudo));
    return i;
}

}  // namespace qor

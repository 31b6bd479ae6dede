/*
 * Seeds the file-server database inside one transaction: for each of three owners it inserts a
 * registration, reads its generated key back through the returning clause, and inserts two
 * subfolders that point at it. Any failure, including an insert that returns no row, rolls the
 * whole transaction back and rethrows.
 */
#include "fileserver.h"

#include <string>

#include "db/named_params.h"
#include "db/statement.h"
#include "db/value.h"

namespace qor::sample {
namespace {

constexpr int kOwners = 3;
constexpr const char* kSubfolders[] = {"Digitalizados", "Assinados"};

}  // namespace

void GenerateFileServer(db::Connection& fileserver) {
    const auto registration = db::ParseNamedParams(
        "insert into gr_cadastro (origem_cad, tabela_cad, sistema_cad, excluido_cad) "
        "values (:origem, 'DOC_PROCESSO', 'PAPYRANT', 'N') returning cod_cad");
    const auto subfolder = db::ParseNamedParams(
        "insert into gr_pastas (cod_pas, cod_cad_pas, descr_pas, raiz_pas, alterar_pas, excluir_pas, abrir_pas, "
        "criar_pas, upload_pas, file_size_pas, login_inc_pas, dta_inc_pas, oculto_pas, status_pas) "
        "values (gen_id(gen_gr_pastas, 1), :cadastro, :descricao, 'N', 'S', 'S', 'S', 'S', 'S', 0, 'PAPYRANT', "
        "timestamp '2024-03-01 09:00:00', 'N', 0)");
    fileserver.StartTransaction();
    try {
        // Owners run from 1 to kOwners, giving origins PROCESSO-1 to PROCESSO-3.
        for (int owner = 1; owner <= kOwners; ++owner) {
            const auto inserted =
                db::Select(fileserver, registration, {db::Value::Text("PROCESSO-" + std::to_string(owner))});
            const db::Value cadastro = inserted.rows.at(0).at(0);
            for (const char* name : kSubfolders) db::Execute(fileserver, subfolder, {cadastro, db::Value::Text(name)});
        }
        fileserver.Commit();
    } catch (...) {
        fileserver.Rollback();
        throw;
    }
}

}  // namespace qor::sample

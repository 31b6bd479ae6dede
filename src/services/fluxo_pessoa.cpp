/*
 * Copies the web natural persons into the person tables of the document-flow database and records
 * each flow id back in qor_pessoa.id_pes_flx. The persons are walked twice. The first pass finds,
 * for each person, a flow person with the same upper-cased name and birth date and counts those
 * with none. One block of exactly that many doc_pessoa ids is then reserved, and the second pass
 * queues person, natural-person and contact rows for the new ones and a link update for every
 * person. TCopiador moves the kPessoa and kFisica columns from the current row, and nothing
 * executes until the second pass ends.
 */
#include "services/fluxo_pessoa.h"

#include <span>
#include <vector>

#include <fmt/format.h>

#include "data/bloco_ids.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/count_message.h"

namespace qor {
namespace {

// Ordered by id so that flow ids follow the web numbering run after run.
constexpr const char* kPessoasFisicas =
    "select pes.id_pes, pes.id_pes_flx, pes.tipo_pes, pes.documento_pes, upper(pes.nome_pes) as nome_pes, "
    "pes.nome_fonetico_pes, pes.status_pes, pes.dskp_prf, pes.id_dskp, pfi.id_pes_pfi, pfi.rg_pfi, pfi.orgexprg_pfi, "
    "pfi.sexo_pfi, pfi.estadocivil_pfi, pfi.dtnasc_pfi, pfi.pisnit_pfi, pfi.ccidadao_pfi, pfi.inscreleitor_pfi, "
    "pfi.zonaeleitor_pfi, pfi.secaoeleitor_pfi, pfi.emissaoeleitor_pfi, pfi.reservista_pfi, "
    "pfi.nrocarteiratrab_pfi, pfi.seriecarteiratrab_pfi, pfi.ufcarteiratrab_pfi, pfi.nrohabilitacao_pfi, "
    "pfi.dtvalidhabilitacao_pfi, pfi.categhabilitacao_pfi, pfi.escolaridade_pfi, pfi.tiposanguineo_pfi, "
    "pfi.fatorrh_pfi, pfi.nroregfuncpub_pfi, pfi.cutis_pfi, pfi.nome_social_pfi, pfi.genero_pfi, "
    "pfi.orientacao_sexual_pfi, pfi.nomemae_pfi, pfi.nomepai_pfi, pfi.nis_pfi, pfi.nacionalidade_pfi, "
    "pfi.naturalidade_pfi, pfi.rne_pfi, pfi.sisc_pfi, pfi.refugiado_pfi, mun.descricao_mun, pai.descricao_pai "
    "from qor_pessoa pes inner join qor_pessoa_fisica pfi on pfi.id_pes_pfi = pes.id_pes "
    "left join qor_municipio mun on mun.id_mun = pfi.naturalidade_pfi "
    "left join qor_pais pai on pai.id_pai = pfi.nacionalidade_pfi order by pes.id_pes";
// Flow contact types; a web contact is matched to one by tipo_tco.
constexpr const char* kTiposContatoFluxo =
    "select tco.id_tco, tco.descricao_tco, tco.mascara_tco, tco.tipo_tco from doc_tipo_contato tco";
// Upper-cases the name as kPessoasFisicas does, so the nome_pes;dtnasc_pfi key compares like with
// like.
constexpr const char* kPessoasFluxo =
    "select pes.id_pes, upper(pes.nome_pes) as nome_pes, pes.documento_pes, pfi.dtnasc_pfi from doc_pessoa pes "
    "inner join doc_pessoa_fisica pfi on pfi.id_pes_pfi = pes.id_pes";
// Left join, so a contact whose web type is missing carries a NULL tipo_tco and finds no flow
// type.
constexpr const char* kContatos =
    "select pco.id_pes_pco, pco.id_tco_pco, pco.contato_pco, pco.observacao_pco, tco.tipo_tco from "
    "qor_pessoa_contato pco left join qor_tipo_contato tco on tco.id_tco = pco.id_tco_pco";
// Run on the web connection for every person, new or linked.
constexpr const char* kVinculo = "update qor_pessoa pes set pes.id_pes_flx = :id_pes_flx where pes.id_pes = :id_pes";

constexpr const char* kPlural = "[Fluxo] Pessoas";

// Values are copied through the target column's type: a NULL becomes an
// empty text, 0 or the zero date-time.
enum class TTipoCopia { Texto, Inteiro, DataHora };
// destino names a parameter of the insert, origem a field of the source query, and tipo picks the
// setter.
struct TCopia {
    const char* destino;
    const char* origem;
    TTipoCopia tipo;
};
using enum TTipoCopia;

// Appends a batch row holding the copies of the source's current row.
class TCopiador {
public:
    // Resolves every field and parameter once, keeping the order of ACopias.
    TCopiador(TQuery& AOrigem, TQuery& ADestino, std::span<const TCopia> ACopias) : FDestino(ADestino) {
        for (const TCopia& c : ACopias)
            FColunas.push_back({AOrigem.FieldByName(c.origem), ADestino.ParamByName(c.destino), c.tipo});
    }

    // Appends one batch row from the source's current row and returns its index, so the caller can
    // set the columns the table does not cover, such as the id.
    std::size_t Copiar() {
        const std::size_t i = TDataSetUtils::IncArraySize(FDestino, 1);
        for (Coluna& c : FColunas) switch (c.tipo) {
                case Texto: c.param.SetAsString(i, c.field.AsString()); break;
                case Inteiro: c.param.SetAsInteger(i, c.field.AsLargeInt()); break;
                case DataHora: c.param.SetAsDateTime(i, c.field.AsDateTime()); break;
            }
        return i;
    }

private:
    struct Coluna {
        TField field;
        TParam param;
        TTipoCopia tipo;
    };
    TQuery& FDestino;
    std::vector<Coluna> FColunas;
};

// The id is absent here; the caller writes it on the returned row.
constexpr TCopia kPessoa[] = {
    {"tipo_pes", "tipo_pes", Inteiro},       {"status_pes", "status_pes", Inteiro},
    {"documento_pes", "documento_pes", Texto}, {"nome_pes", "nome_pes", Texto},
    {"nome_fonetico_pes", "nome_fonetico_pes", Texto},
};

// Nationality and birthplace are names in the document-flow database.
constexpr TCopia kFisica[] = {
    {"rg_pfi", "rg_pfi", Texto},
    {"orgexprg_pfi", "orgexprg_pfi", Texto},
    {"sexo_pfi", "sexo_pfi", Inteiro},
    {"nacionalidade_pfi", "descricao_pai", Texto},
    {"estadocivil_pfi", "estadocivil_pfi", Inteiro},
    {"dtnasc_pfi", "dtnasc_pfi", DataHora},
    {"naturalidade_pfi", "descricao_mun", Texto},
    {"pisnit_pfi", "pisnit_pfi", Texto},
    {"ccidadao_pfi", "ccidadao_pfi", Texto},
    {"inscreleitor_pfi", "inscreleitor_pfi", Texto},
    {"zonaeleitor_pfi", "zonaeleitor_pfi", Texto},
    {"secaoeleitor_pfi", "secaoeleitor_pfi", Texto},
    {"emissaoeleitor_pfi", "emissaoeleitor_pfi", DataHora},
    {"reservista_pfi", "reservista_pfi", Texto},
    {"nrocarteiratrab_pfi", "nrocarteiratrab_pfi", Texto},
    {"seriecarteiratrab_pfi", "seriecarteiratrab_pfi", Texto},
    {"ufcarteiratrab_pfi", "ufcarteiratrab_pfi", Texto},
    {"nrohabilitacao_pfi", "nrohabilitacao_pfi", Texto},
    {"dtvalidhabilitacao_pfi", "dtvalidhabilitacao_pfi", DataHora},
    {"categhabilitacao_pfi", "categhabilitacao_pfi", Texto},
    {"escolaridade_pfi", "escolaridade_pfi", Inteiro},
    {"tiposanguineo_pfi", "tiposanguineo_pfi", Inteiro},
    {"nroregfuncpub_pfi", "nroregfuncpub_pfi", Texto},
    {"cutis_pfi", "cutis_pfi", Inteiro},
};

}  // namespace

// Registers under the name "Services.Fluxo.Pessoa".
TFluxoPessoa::TFluxoPessoa(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Fluxo.Pessoa") {}

TResultadoConversao TFluxoPessoa::Converter() {
    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto fluxo = TDataSetFactory::GetInstance(&FProvider.ConPapyrant);
    TQuery& pessoas = web->OpenQuery(kPessoasFisicas);
    // Returns before any insert is prepared or any id reserved when there are no web persons.
    if (pessoas.IsEmpty()) return Inseridos(kPlural, 0);

    auto pessoa_insert = NovoInsert(*fluxo, "doc_pessoa", false);
    auto fisica_insert = NovoInsert(*fluxo, "doc_pessoa_fisica", true);
    auto contato_insert = NovoInsert(*fluxo, "doc_pessoa_contato", true);
    auto vinculo_update = web->NewBatchQuery(kVinculo);

    TQuery& tipos = fluxo->OpenQuery(kTiposContatoFluxo);
    TQuery& existentes = fluxo->OpenQuery(kPessoasFluxo);
    TQuery& contatos = web->OpenQuery(kContatos);
    // Contacts follow the current person by id; existing flow persons follow by upper-cased name
    // and birth date; flow types follow the current contact's tipo_tco.
    auto link_contatos = CreateMasterDetail(pessoas, contatos, "id_pes", "id_pes_pco");
    auto link_existentes = CreateMasterDetail(pessoas, existentes, "nome_pes;dtnasc_pfi", "");
    auto link_tipos = CreateMasterDetail(contatos, tipos, "tipo_tco", "");

    const TField id_pes = pessoas.FieldByName("id_pes"), nascimento = pessoas.FieldByName("dtnasc_pfi"),
                 id_dskp = pessoas.FieldByName("id_dskp"), dskp_prf = pessoas.FieldByName("dskp_prf");
    const TField id_existente = existentes.FieldByName("id_pes"), id_tco = tipos.FieldByName("id_tco"),
                 contato = contatos.FieldByName("contato_pco");
    TParam p_id = pessoa_insert->ParamByName("id_pes"), p_fisica_id = fisica_insert->ParamByName("id_pes_pfi");
    TParam p_contato_pessoa = contato_insert->ParamByName("id_pes_pco"),
           p_contato_tipo = contato_insert->ParamByName("id_tco_pco"),
           p_contato = contato_insert->ParamByName("contato_pco");
    TParam p_flx = vinculo_update->ParamByName("id_pes_flx"), p_vinculo_pessoa = vinculo_update->ParamByName("id_pes");
    // Both copiers read from the person cursor, one feeding doc_pessoa and the other
    // doc_pessoa_fisica.
    TCopiador copia_pessoa(pessoas, *pessoa_insert, kPessoa), copia_fisica(pessoas, *fisica_insert, kFisica);

    // The flow person each web person already has, or 0. A missing birth
    // date (NULL, or the zero date the persons service writes for it) is
    // no date: two namesakes without one are different people.
    std::vector<std::int64_t> existente;
    // existente keeps one entry per person row, in cursor order.
    existente.reserve(pessoas.RecordCount());
    std::int64_t novas = 0;
    for (pessoas.First(); !pessoas.Eof(); pessoas.Next()) {
        // A namesake with a NULL or zero birth date gives false here, so that person gets 0 and a
        // new flow person.
        const bool com_data = !nascimento.IsNull() && !nascimento.AsDateTime().IsZero();
        // When several flow persons match, only the detail's current row is taken.
        existente.push_back(com_data && !existentes.IsEmpty() ? id_existente.AsLargeInt() : 0);
        if (existente.back() == 0) ++novas;
    }
    // One reservation for every new flow person, counted up in row order.
    TBlocoIds ids(FProvider.ConPapyrant, "doc_pessoa", "id_pes", novas);
    // New persons take ids upward from the block's lowest; e.g. with novas at 3 and Menor() at 100
    // they get 100, 101 and 102.
    std::int64_t proximo = ids.Menor();

    const std::size_t total = pessoas.RecordCount();
    std::size_t feitas = 0;
    for (pessoas.First(); !pessoas.Eof(); pessoas.Next()) {
        ReportarProgresso(++feitas, total);
        const std::string ajuda = fmt::format("web person {}", id_pes.AsString());
        // The second pass visits the same rows in the same order, so existente[feitas - 1] is this
        // person's decision from the first pass.
        std::int64_t id_flx = existente[feitas - 1];
        // A NULL dskp_prf gives the desktop id as text, -1 gives kOrigemConversao, and any other
        // value gives e.g. "profissional/57" for 57.
        const std::string origem = dskp_prf.IsNull()             ? id_dskp.AsString()
                                   : dskp_prf.AsLargeInt() == -1 ? std::string(entidade::kOrigemConversao)
                                                                 : "profissional/" + dskp_prf.AsString();
        // Only persons with no flow counterpart get person, natural-person and contact rows; a
        // linked person keeps its flow data untouched.
        if (id_flx == 0) {
            id_flx = proximo++;
            // kPessoaFluxoNova is registered only for persons created in this run.
            Mapa().Registrar(entidade::kPessoaFluxoNova, origem, id_flx);
            const std::size_t i = copia_pessoa.Copiar();
            p_id.SetAsInteger(i, id_flx);
            pessoa_insert->SetRowHelp(i, ajuda);
            const std::size_t f = copia_fisica.Copiar();
            p_fisica_id.SetAsInteger(f, id_flx);
            fisica_insert->SetRowHelp(f, ajuda);
            // Walks the contact rows the link left for this person; a contact whose type has no
            // flow match is skipped.
            for (; !contatos.Eof(); contatos.Next()) {
                if (tipos.IsEmpty()) continue;  // no counterpart in the document-flow database
                const std::size_t c = TDataSetUtils::IncArraySize(*contato_insert, 1);
                p_contato_pessoa.SetAsInteger(c, id_flx);
                p_contato_tipo.SetAsInteger(c, id_tco.AsLargeInt());
                p_contato.SetAsString(c, contato.AsString());
                contato_insert->SetRowHelp(c, ajuda);
            }
        }
        // Every person, new or linked, is registered under kPessoaFluxo and gets an update row.
        Mapa().Registrar(entidade::kPessoaFluxo, origem, id_flx);
        const std::size_t u = TDataSetUtils::IncArraySize(*vinculo_update, 1);
        p_flx.SetAsInteger(u, id_flx);
        p_vinculo_pessoa.SetAsInteger(u, id_pes.AsLargeInt());
        vinculo_update->SetRowHelp(u, ajuda);
    }

    // doc_pessoa runs first, then the natural-person and contact rows that carry its id, and the
    // web update runs last.
    TDataSetUtils::ExecutarArrayDML(*pessoa_insert, "[Fluxo] Pessoas (doc_pessoa):");
    TDataSetUtils::ExecutarArrayDML(*fisica_insert, "[Fluxo] Pessoas (doc_pessoa_fisica):");
    TDataSetUtils::ExecutarArrayDML(*contato_insert, "[Fluxo] Contatos (doc_pessoa_contato):");
    TDataSetUtils::ExecutarArrayDML(*vinculo_update, "[Fluxo] Pessoas (qor_pessoa.id_pes_flx):");
    // Counts only the doc_pessoa rows, so linked persons are not included.
    return Inseridos(kPlural, pessoa_insert->RowsAffected());
}

// The only web column changed is qor_pessoa.id_pes_flx.
std::vector<TWebTarget> TFluxoPessoa::WebTargets() const { return {{"qor_pessoa", {"id_pes_flx"}}}; }

}  // namespace qor

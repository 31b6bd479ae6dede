/*
 * Converts desktop persons and desktop professionals, taken together in one list ordered by
 * desktop id, into web persons and their detail tables. Web person 1 is the person standing for
 * the conversion, and source rows take ids from 2 upward in list order. Addresses are converted
 * first. Master-detail links then keep the address, notary and attachment cursors on the current
 * source row, and one writer per table fills its batch from that row. After the loop, folders are
 * registered and the batches are written persons first. The identity restarts after the rows
 * written, and places are then linked to their responsible persons among the converted
 * non-professionals.
 */
#include "services/pessoa.h"

#include <unordered_set>

#include <fmt/format.h>

#include "data/consultas_desktop.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/file_import.h"
#include "data/identidade.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/colunas_alvo.h"
#include "services/count_message.h"
#include "services/endereco.h"
#include "services/pessoa_detalhes.h"
#include "services/pessoa_locais.h"
#include "text/fonetica.h"
#include "text/string_utils.h"

namespace qor {
namespace {

// Desktop persons and professionals in one numbering, ordered by desktop id.
// Professional rows carry -1 as family and 1 in tp_prf. id_profissional keys
// a professional's own address row (0 on person rows, whose address is their
// family's).
constexpr const char* kPessoas = R"(select * from (
  select pes.id_pessoa, pes.nome, pes.id_familia, pes.data_nascimento, pes.sexo, pes.id_parentesco, pes.pai,
         pes.mae, pes.nis, pes.dt_atualizacao, pes.id_estado_civil, pes.id_raca_cor, pes.observacao, pes.cns,
         pes.data_obito, pes.rg_orgao, pes.carteira_trabalho, pes.carteira_serie, pes.carteira_uf,
         pes.titulo_eleitor, pes.titulo_zona, pes.titulo_secao, pes.renda_aposentadoria, pes.renda_seguro,
         pes.renda_pensao, pes.renda_outras, pes.renda_emprego, pes.renda_pensao_cuidador, pes.renda_doacao,
         pes.renda_bpc, pes.renda_extra, pes.email, pes.livro, pes.folha, pes.termo, pes.data_emissao,
         pes.ncertidao, pes.flag_tipo, pes.nome_cartorio, pes.certidao_obito, pes.id_orientacao, pes.banco,
         pes.agencia, pes.conta, coalesce(pes.id_nacionalidade, 10) as id_nacionalidade, pes.municipio_nascimento,
         coalesce(pes.flag_responsavel, 'N') as flag_responsavel, pes.rg, pes.cpf, cast(null as varchar(20)) as cnpj,
         cast(pes.rg_emissao as date) as rg_emissao, pes.telefone, pes.celular, pes.ativo, pes.nome_social,
         coalesce(pes.dt_cadastro, cast(:dia_da_conversao as date)) as dt_cadastro, cast(null as integer) as tp_prf,
         cast(0 as integer) as id_profissional
  from pessoa pes
  union all
  select prf.id_profissional, prf.nome, cast(-1 as integer), prf.data_nascimento, prf.sexo, cast(null as integer),
         cast(null as varchar(100)), cast(null as varchar(100)), cast(null as varchar(20)),
         cast(null as timestamp), cast(null as integer), cast(null as integer), cast(null as varchar(1000)),
         cast(null as varchar(20)), cast(null as date), cast(null as varchar(20)), cast(null as varchar(20)),
         cast(null as varchar(10)), cast(null as varchar(2)), cast(null as varchar(20)), cast(null as varchar(10)),
         cast(null as varchar(10)), cast(null as numeric(15,2)), cast(null as numeric(15,2)),
         cast(null as numeric(15,2)), cast(null as numeric(15,2)), cast(null as numeric(15,2)),
         cast(null as numeric(15,2)), cast(null as numeric(15,2)), cast(null as numeric(15,2)),
         cast(null as numeric(15,2)), cast(null as varchar(100)), cast(null as varchar(10)),
         cast(null as varchar(10)), cast(null as varchar(10)), cast(null as date), cast(null as varchar(40)),
         cast(null as varchar(40)), cast(null as varchar(150)), cast(null as varchar(40)), cast(null as integer),
         cast(null as varchar(100)), cast(null as varchar(20)), cast(null as varchar(20)), 10, prf.cd_ibge,
         cast(null as varchar(1)), prf.rg, prf.cpf, prf.cnpj, cast(null as date), prf.fone, prf.celular,
         'S', prf.nome, cast(:dia_da_conversao as date), 1, prf.id_profissional
  from profissionais prf
) xpto
order by xpto.id_pessoa)";

// The addresses of every family, then of every professional (family -1,
// keyed by the professional's id so that each finds its own).
constexpr const char* kEnderecos =
    R"(  select fam.id_familia, fam.cd_municipio, fam.endereco, fam.complemento, fam.bairro, fam.cep, fam.numero,
         fam.latitude, fam.longitude, fam.referencia, coalesce(fam.id_localizacao, 1) as id_localizacao,
         lgr.de_logradouro, bai.descricao as desc_bairro, dis.distrito, cast(null as integer) as id_enr,
         cast(0 as integer) as id_profissional
  from familia fam
  left join logradouro lgr on
  lgr.id_logradouro = fam.id_logradouro
  left join bairro bai on
  bai.id_bairro = fam.id_bairro
  left join distrito dis on
  dis.id_distrito = fam.id_distrito
  union all
  select cast(-1 as integer) as id_familia, prof.cd_ibge as cd_municipio, prof.endereco, prof.complemento,
         prof.bairro, cast(null as varchar(1)) as cep, cast(null as varchar(1)) as numero,
         cast(0 as integer) as latitude, cast(0 as integer) as longitude,
         cast(null as varchar(1)) as referencia, cast(1 as integer) as id_localizacao,
         cast(null as varchar(1)) as de_logradouro, cast(null as varchar(1)) as desc_bairro,
         cast(null as varchar(1)) as distrito, cast(null as integer) as id_enr,
         prof.id_profissional
  from profissionais prof)";

// Notaries come from the web database and are matched to a person by notary name.
constexpr const char* kCartorios =
    "select car.id_car, car.id_mun_car, car.codigo_car, car.cartorio_car, car.titular_car from qor_cartorios car";
// The known web municipality ids, handed to the physical-person writer.
constexpr const char* kMunicipios = "select mun.id_mun from qor_municipio mun";

constexpr const char* kNomeConversao = "QOR_CONVERSAO";
constexpr const char* kTabelaPastas = "QOR_PESSOAS";
// The same value the person query substitutes for a missing nationality, so a person without one
// is not marked foreign.
constexpr int kNacionalidadeBrasileira = 10;
// A longer observation is cut to its first 200 places by TStringUtils::Primeiros.
constexpr std::size_t kObservacaoCarregada = 200;

// Names the desktop record of the batch rows queued since the last call, so
// that a refused row is reported with it.
class TAjudaLinhas {
public:
    explicit TAjudaLinhas(TQuery& ABatch) : FBatch(ABatch) {}
    // FMarcadas counts the rows already labelled: if it is 3 and the current record queued 2 more,
    // rows 3 and 4 get the label, and a writer that queued nothing labels nothing.
    void Marcar(const std::string& AAjuda) {
        for (; FMarcadas < FBatch.ArraySize(); ++FMarcadas) FBatch.SetRowHelp(FMarcadas, AAjuda);
    }

private:
    TQuery& FBatch;
    std::size_t FMarcadas = 0;
};

struct TColunasPessoa {
    static constexpr TColunasAlvo kAlvo{
        "qor_pessoa",
        {"id_pes", "tipo_pes", "estrangeiro_pes", "documento_pes", "nome_pes", "nome_fonetico_pes", "status_pes",
         "codigo_pes", "id_arq_pes", "id_dskp", "id_pla", "dskp_prf", "dskp_dt_cadastro", "dskp_observacao",
         "dskp_flg_responsavel", "dskp_id_parentesco", "dskp_id_familia"}};
    TParam id, tipo, estrangeiro, documento, nome, fonetico, status, codigo, pasta, id_dskp, id_pla, dskp_prf,
        dt_cadastro, observacao, responsavel, parentesco, familia;
};

// The qor_pessoa row of each source row, with its carriers; handles looked
// up once.
class TEscritorPessoa {
public:
    // Every writer reads the same person cursor, so Escrever must be called while it stands on the
    // row being converted.
    TEscritorPessoa(TQuery& ABatch, TQuery& APessoas)
        : FBatch(ABatch),
          p(Parametros<TColunasPessoa>(ABatch)),
          f_id(APessoas.FieldByName("id_pessoa")),
          f_nacionalidade(APessoas.FieldByName("id_nacionalidade")),
          f_cpf(APessoas.FieldByName("cpf")),
          f_cnpj(APessoas.FieldByName("cnpj")),
          f_ativo(APessoas.FieldByName("ativo")),
          f_familia(APessoas.FieldByName("id_familia")),
          f_tp_prf(APessoas.FieldByName("tp_prf")),
          f_cadastro(APessoas.FieldByName("dt_cadastro")),
          f_observacao(APessoas.FieldByName("observacao")),
          f_responsavel(APessoas.FieldByName("flag_responsavel")),
          f_parentesco(APessoas.FieldByName("id_parentesco")) {}

    // Only professional rows carry tp_prf, which is null on person rows.
    bool Profissional() const { return !f_tp_prf.IsNull(); }
    std::int64_t IdDesktop() const { return f_id.AsLargeInt(); }

    // Returns the batch row.
    std::size_t Escrever(std::int64_t AIdPes, const std::string& ANome, std::string ATextoFonetico) {
        const std::size_t i = Comum(AIdPes, ANome);
        // Any nationality other than 10 marks the person foreign; otherwise the column is left
        // unset.
        if (f_nacionalidade.AsInteger() != kNacionalidadeBrasileira) p.estrangeiro.SetAsString(i, "S");
        // A professional's blank taxpayer number gives way to the company
        // number, as the professionals service reads it.
        const std::string cpf = f_cpf.AsString();
        // Person rows have a null cnpj, so a person with a blank cpf ends with an empty document
        // and the column stays unset.
        if (std::string documento = TStringUtils::ExtractNumber(TStringUtils::EmBranco(cpf) ? f_cnpj.AsString() : cpf);
            !documento.empty())
            p.documento.SetAsString(i, std::move(documento));
        p.fonetico.SetAsString(i, std::move(ATextoFonetico));
        // Only an explicit "N" makes the person inactive (1); any other value, null included,
        // gives 0.
        p.status.SetAsInteger(i, f_ativo.AsString() == "N" ? 1 : 0);

        const std::int64_t familia = f_familia.AsLargeInt();
        p.id_dskp.SetAsInteger(i, IdDesktop());
        // Professionals carry family -1 here, as the query sets it.
        p.id_pla.SetAsInteger(i, familia);
        if (Profissional()) p.dskp_prf.SetAsInteger(i, IdDesktop());
        // Never null: the query falls back to the conversion day for persons without a
        // registration date, and professionals always take it.
        p.dt_cadastro.SetAsDate(i, f_cadastro.AsDateTime().DatePart());
        p.observacao.SetAsString(i, TStringUtils::Primeiros(f_observacao.AsString(), kObservacaoCarregada));
        p.responsavel.SetAsString(i, f_responsavel.AsString());
        p.parentesco.SetAsInteger(i, f_parentesco.AsLargeInt());
        p.familia.SetAsInteger(i, familia);
        return i;
    }

    // The person's folder column, written when the folder is registered.
    TParam ColunaPasta() const { return p.pasta; }

    // The person that stands for the conversion: its professional carrier
    // is -1, the professional id that desktop statements give a record
    // without professional.
    void EscreverPessoaConversao(std::int64_t AIdPes) {
        // Takes no values from the cursor, so it may be written before the loop starts.
        const std::size_t i = Comum(AIdPes, kNomeConversao);
        p.documento.SetAsString(i, TPessoa::kDocumentoConversao);
        p.status.SetAsInteger(i, 0);
        p.dskp_prf.SetAsInteger(i, -1);
    }

private:
    // Adds the batch row and fills the columns every person shares, with type 0 and the code built
    // from the id.
    std::size_t Comum(std::int64_t AIdPes, const std::string& ANome) {
        const std::size_t i = TDataSetUtils::IncArraySize(FBatch, 1);
        p.id.SetAsInteger(i, AIdPes);
        p.tipo.SetAsInteger(i, 0);
        p.nome.SetAsString(i, ANome);
        p.codigo.SetAsString(i, TPessoa::CodigoPessoa(AIdPes));
        return i;
    }

    TQuery& FBatch;
    TColunasPessoa p;
    TField f_id, f_nacionalidade, f_cpf, f_cnpj, f_ativo, f_familia, f_tp_prf, f_cadastro, f_observacao, f_responsavel,
        f_parentesco;
};

// The text names the table being written, for the batch's messages.
void Executar(TQuery& ABatch, const char* ATabela) {
    TDataSetUtils::ExecutarArrayDML(ABatch, fmt::format("Pessoas: gravando {}", ATabela));
}

}  // namespace

TPessoa::TPessoa(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Pessoa") {}

// Pads the id to at least nine digits after "P": 42 gives "P000000042"; a longer id is not cut.
std::string TPessoa::CodigoPessoa(std::int64_t AIdPes) { return fmt::format("P{:09}", AIdPes); }

TResultadoConversao TPessoa::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    // The query's :dia_da_conversao supplies the registration date of professionals and of persons
    // without one.
    TQuery& pessoas = AbrirNoDiaDaConversao(*desktop, kPessoas);
    if (pessoas.IsEmpty()) return Convertidos("Pessoas", 0);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto pessoa_insert = NovoInsert(*web, "qor_pessoa", false);
    auto fisica_insert = NovoInsert(*web, "qor_pessoa_fisica", false);
    auto fonetico_insert = NovoInsert(*web, "qor_pessoa_fonetico", true);
    auto renda_insert = NovoInsert(*web, "qor_pessoa_renda", true);
    auto contato_insert = NovoInsert(*web, "qor_pessoa_contato", true);
    auto pessoa_endereco_insert = NovoInsert(*web, "qor_pessoa_endereco", true);
    auto certidao_insert = NovoInsert(*web, "qor_pessoa_certidao", true);
    auto conta_insert = NovoInsert(*web, "qor_pessoa_conta", true);
    auto endereco_insert = NovoInsert(*web, "qor_endereco", false);

    // Addresses are converted before the loop, whose address writer reads these rows.
    TQuery& enderecos = desktop->OpenQuery(kEnderecos);
    TEndereco(FProvider).Converter(*endereco_insert, enderecos);

    TFileImport arquivos(FProvider);
    arquivos.SetMapa(Mapa());
    TQuery& anexos = desktop->OpenQuery(TConsultasDesktop::kAnexos);
    TQuery& cartorios = web->OpenQuery(kCartorios);
    std::unordered_set<std::int64_t> municipios;
    for (TQuery& mun = web->OpenQuery(kMunicipios); !mun.Eof(); mun.Next())
        municipios.insert(mun.FieldByName("id_mun").AsLargeInt());
    // Persons carry id_profissional 0 and so match their family's row; professionals carry family
    // -1 and their own id, which matches only their own address row.
    auto link_enderecos = CreateMasterDetail(pessoas, enderecos, "id_familia;id_profissional", "");
    auto link_cartorios = CreateMasterDetail(pessoas, cartorios, "nome_cartorio", "cartorio_car");
    // Keyed by id_pessoa, which on professional rows holds the professional id, hence the
    // person-only check in the loop.
    auto link_anexos = CreateMasterDetail(pessoas, anexos, "id_pessoa", "");

    TEscritorPessoa pessoa(*pessoa_insert, pessoas);
    TEscritorFisica fisica(*fisica_insert, pessoas, municipios);
    TEscritorRenda renda(*renda_insert, pessoas);
    TEscritorContato contato(*contato_insert, pessoas);
    TEscritorFonetico fonetico(*fonetico_insert);
    TEscritorCertidao certidao(*certidao_insert, pessoas, cartorios);
    TEscritorConta conta(*conta_insert, pessoas);
    TEscritorEnderecoPessoa endereco(*pessoa_endereco_insert, pessoas, enderecos);
    const auto fonetica = text::TFonetica::New();
    const TField nome = pessoas.FieldByName("nome");

    // The conversion person takes id 1 and is queued before the loop, whose ids start at 2.
    pessoa.EscreverPessoaConversao(1);
    fisica.EscreverPessoaConversao(1, FProvider.DiaDaConversao());

    // The batches that take desktop texts name the record of a refused row.
    TAjudaLinhas ajudas[] = {TAjudaLinhas(*pessoa_insert), TAjudaLinhas(*fisica_insert), TAjudaLinhas(*contato_insert),
                             TAjudaLinhas(*certidao_insert), TAjudaLinhas(*conta_insert)};
    // Labels the conversion person's rows, already queued above, before any source row adds its
    // own.
    for (TAjudaLinhas& ajuda : ajudas) ajuda.Marcar("conversion person");
    const std::size_t total = pessoas.RecordCount();
    TPessoasConvertidas convertidas;
    convertidas.reserve(total);
    std::int64_t id_pes = 2;
    for (pessoas.First(); !pessoas.Eof(); pessoas.Next(), ++id_pes) {
        const std::string nome_pessoa = nome.AsString();
        // Computed once: the phonetic batch gets it first, then it is moved into the person row,
        // so these two calls must keep their order.
        std::string texto_fonetico = fonetica->ObterTextoFonetico(nome_pessoa);
        fonetico.Escrever(id_pes, texto_fonetico);
        const std::size_t linha = pessoa.Escrever(id_pes, nome_pessoa, std::move(texto_fonetico));
        // Only non-professionals enter convertidas, keyed by desktop id, for the place link at the
        // end.
        if (!pessoa.Profissional()) convertidas.emplace(pessoa.IdDesktop(), id_pes);
        // Persons and professionals are registered under separate kinds, since their desktop ids
        // can coincide.
        Mapa().Registrar(pessoa.Profissional() ? entidade::kPessoaProfissional : entidade::kPessoa,
                         std::to_string(pessoa.IdDesktop()), id_pes);

        fisica.Escrever(id_pes);
        renda.Escrever(id_pes);
        contato.Escrever(id_pes);
        certidao.Escrever(id_pes);
        conta.Escrever(id_pes);
        endereco.Escrever(id_pes);
        // Attachments belong to desktop persons: a professional that shares
        // a person's number never takes that person's documents.
        if (!pessoa.Profissional() && !anexos.IsEmpty()) {
            // The row index lets the folder id be written into this person's folder column once
            // the folder is registered.
            const TPasta pasta =
                arquivos.PedirPasta(std::to_string(id_pes), kTabelaPastas, pessoa.ColunaPasta(), linha);
            arquivos.ImportarArquivos(pasta, anexos);
        }
        const std::string ajuda =
            fmt::format("{} {}", pessoa.Profissional() ? "desktop professional" : "desktop person", pessoa.IdDesktop());
        for (TAjudaLinhas& linhas : ajudas) linhas.Marcar(ajuda);
        // id_pes - 1 is the number of source rows done: the first row, id 2, reports 1.
        ReportarProgresso(static_cast<std::size_t>(id_pes - 1), total);
    }
    link_enderecos.reset();
    link_cartorios.reset();
    link_anexos.reset();
    // Registers the folders requested in the loop, before any batch is written.
    arquivos.RegistrarPastasPedidas();

    // The persons first, then their details, in this order.
    Executar(*pessoa_insert, "qor_pessoa");
    Executar(*fisica_insert, "qor_pessoa_fisica");
    Executar(*fonetico_insert, "qor_pessoa_fonetico");
    Executar(*renda_insert, "qor_pessoa_renda");
    Executar(*contato_insert, "qor_pessoa_contato");
    Executar(*endereco_insert, "qor_endereco");
    Executar(*pessoa_endereco_insert, "qor_pessoa_endereco");
    Executar(*certidao_insert, "qor_pessoa_certidao");
    arquivos.Executar();
    Executar(*conta_insert, "qor_pessoa_conta");

    const std::uint64_t gravadas = pessoa_insert->RowsAffected();
    // The conversion person is counted too: with 3 source rows all written, ids run 1..4, and the
    // count is 4.
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_pessoa", "id_pes", static_cast<std::int64_t>(gravadas));

    TResultadoConversao mensagem = Convertidos("Pessoas", gravadas) + arquivos.AvisoSemConteudo();
    // Vincular returns how many places found no responsible among the converted persons; the
    // message mentions them only when there is at least one.
    if (const std::size_t sem_responsavel = TResponsavelLocais::Vincular(FProvider, convertidas); sem_responsavel > 0)
        mensagem += fmt::format(" Locais sem o responsável entre as pessoas convertidas: {}", sem_responsavel);
    return mensagem;
}

// Lists every web table this service fills, including the addresses and the places' responsible
// link.
std::vector<TWebTarget> TPessoa::WebTargets() const {
    return {Alvo<TColunasPessoa>(),         Alvo<TColunasPessoaFisica>(),  Alvo<TColunasPessoaFonetico>(),
            Alvo<TColunasPessoaRenda>(),    Alvo<TColunasPessoaContato>(), Alvo<TColunasPessoaEndereco>(),
            Alvo<TColunasPessoaCertidao>(), Alvo<TColunasPessoaConta>(),   TEndereco::Alvo(),
            TResponsavelLocais::Alvo()};
}

}  // namespace qor

/*
 * Copies the current desktop person row's civil data, phonetic codes, incomes, contacts, address
 * link, certificates and bank account into queued rows of the web detail tables, and turns desktop
 * codes into web codes. Each writer is built once over its batch statement and the persons row
 * set, caching parameters and fields. Each Escrever call then reads the row set's current row and
 * appends zero or more batch rows keyed by the web person id. Callers must move the persons row
 * set, and any linked address or office row set, to the right person before each call. Executing
 * the batches is left to the caller.
 */
#include "services/pessoa_detalhes.h"

#include <array>

#include "data/dataset_utils.h"
#include "text/string_utils.h"

namespace qor {
namespace {

// The desktop nationality id read as Brazilian; any other id marks the person as a refugee and
// leaves nacionalidade_pfi unset.
constexpr int kNacionalidadeBrasileira = 10;
// The home country's id in the web database (as for addresses).
constexpr int kPaisBrasil = 35;
// This flag_tipo text marks the person deceased even without a death date. It is also the fifth
// entry of the certificate kinds.
constexpr const char* kCertidaoObito = "Certidão de Óbito";
// Equals the position of kCertidaoObito in TipoCertidao's list, so a death certificate from
// certidao_obito gets the same type as one named by flag_tipo.
constexpr int kTipoCertidaoObito = 4;
// modelo_pce values: 0 for book, page and term, 1 for a single registration number.
constexpr int kModeloAntigo = 0;
constexpr int kModeloMatriculaUnica = 1;
// id_tco_pco values for telephone and e-mail contacts.
constexpr int kContatoTelefone = 1;
constexpr int kContatoEmail = 2;
constexpr int kBancoNaoInformado = 1;  // the desktop bank name goes to the observation
// Every account row gets this tipo_pcn, whatever the desktop holds.
constexpr int kContaTipo = 2;

// Keeps only the date, so a stored time of day never reaches date columns.
db::DateTime Data(const TField& AField) { return AField.AsDateTime().DatePart(); }

}  // namespace

// Desktop ids 1 and 6 both become 0. Id 5 and any unknown id give nullopt, and Escrever then
// leaves estadocivil_pfi unset.
std::optional<int> TCodigosPessoa::EstadoCivil(std::int32_t AIdEstadoCivil) {
    switch (AIdEstadoCivil) {
        case 1: return 0;
        case 2: return 1;
        case 3: return 3;
        case 4: return 4;
        case 6: return 0;
        case 7: return 5;
        default: return std::nullopt;
    }
}

// Reorders the desktop race/colour ids, e.g. 3 becomes 4 and 4 becomes 2. Unknown ids leave
// cutis_pfi unset.
std::optional<int> TCodigosPessoa::Cutis(std::int32_t AIdRacaCor) {
    switch (AIdRacaCor) {
        case 1: return 0;
        case 2: return 1;
        case 3: return 4;
        case 4: return 2;
        case 5: return 3;
        default: return std::nullopt;
    }
}

// Shifts 1..6 down by one, e.g. 3 gives 2. Any other id, 0 or 9 included, falls into 5, the same
// code as 6.
int TCodigosPessoa::OrientacaoSexual(std::int32_t AIdOrientacao) {
    return AIdOrientacao >= 1 && AIdOrientacao <= 6 ? AIdOrientacao - 1 : 5;
}

// Matches the exact text, so case or spacing differences give nullopt. Example: "Certidão de
// Casamento" gives 1 and kCertidaoObito gives 4.
std::optional<int> TCodigosPessoa::TipoCertidao(const std::string& AFlagTipo) {
    static constexpr std::array<std::string_view, 7> kTipos = {
        "Certidão de Nascimento", "Certidão de Casamento", "Certidão de Divórcio", "Certidão de Separação Judicial",
        kCertidaoObito, "RANI", ""};
    for (std::size_t i = 0; i < kTipos.size(); ++i)
        if (kTipos[i] == AFlagTipo) return static_cast<int>(i);
    return std::nullopt;
}

// ---------------------------------------------------------------- physical data

TEscritorFisica::TEscritorFisica(TQuery& ABatch, TQuery& APessoas, const std::unordered_set<std::int64_t>& AMunicipios)
    : FBatch(ABatch),
      FMunicipios(AMunicipios),
      p(Parametros<TColunasPessoaFisica>(ABatch)),
      f_nome(APessoas.FieldByName("nome")),
      f_rg(APessoas.FieldByName("rg")),
      f_rg_orgao(APessoas.FieldByName("rg_orgao")),
      f_sexo(APessoas.FieldByName("sexo")),
      f_rg_emissao(APessoas.FieldByName("rg_emissao")),
      f_estado_civil(APessoas.FieldByName("id_estado_civil")),
      f_nascimento(APessoas.FieldByName("data_nascimento")),
      f_titulo(APessoas.FieldByName("titulo_eleitor")),
      f_zona(APessoas.FieldByName("titulo_zona")),
      f_secao(APessoas.FieldByName("titulo_secao")),
      f_carteira(APessoas.FieldByName("carteira_trabalho")),
      f_serie(APessoas.FieldByName("carteira_serie")),
      f_carteira_uf(APessoas.FieldByName("carteira_uf")),
      f_raca_cor(APessoas.FieldByName("id_raca_cor")),
      f_nome_social(APessoas.FieldByName("nome_social")),
      f_orientacao(APessoas.FieldByName("id_orientacao")),
      f_mae(APessoas.FieldByName("mae")),
      f_pai(APessoas.FieldByName("pai")),
      f_nis(APessoas.FieldByName("nis")),
      f_nacionalidade(APessoas.FieldByName("id_nacionalidade")),
      f_municipio_nascimento(APessoas.FieldByName("municipio_nascimento")),
      f_cns(APessoas.FieldByName("cns")),
      f_data_obito(APessoas.FieldByName("data_obito")),
      f_flag_tipo(APessoas.FieldByName("flag_tipo")) {}

// i is the index of the batch row just added. Every parameter set below targets that row, and
// columns not set stay as the batch leaves them.
void TEscritorFisica::Escrever(std::int64_t AIdPes) {
    const std::size_t i = TDataSetUtils::IncArraySize(FBatch, 1);
    p.id.SetAsInteger(i, AIdPes);
    p.rg.SetAsString(i, TStringUtils::ExtractNumber(f_rg.AsString()));
    p.orgexprg.SetAsString(i, f_rg_orgao.AsString());
    // sexo_pfi and genero_pfi code the same answer the opposite way round.
    const bool feminino = f_sexo.AsString() == "F";
    p.sexo.SetAsInteger(i, feminino ? 1 : 0);
    p.genero.SetAsInteger(i, feminino ? 0 : 1);
    // Emission date is written only when present; the birth date below is written unconditionally.
    if (!f_rg_emissao.IsNull()) p.dta_emissaorg.SetAsDate(i, Data(f_rg_emissao));
    if (const auto estado = TCodigosPessoa::EstadoCivil(f_estado_civil.AsInteger()))
        p.estadocivil.SetAsInteger(i, *estado);
    p.dtnasc.SetAsDate(i, Data(f_nascimento));
    p.inscreleitor.SetAsString(i, TStringUtils::ExtractNumber(f_titulo.AsString()));
    p.zonaeleitor.SetAsString(i, f_zona.AsString());
    p.secaoeleitor.SetAsString(i, f_secao.AsString());
    p.nrocarteira.SetAsString(i, f_carteira.AsString());
    p.seriecarteira.SetAsString(i, f_serie.AsString());
    p.ufcarteira.SetAsString(i, f_carteira_uf.AsString());
    if (const auto cutis = TCodigosPessoa::Cutis(f_raca_cor.AsInteger())) p.cutis.SetAsInteger(i, *cutis);
    const std::string nome_social = f_nome_social.AsString();
    // A person without a social name gets the civil name, so nome_social_pfi is filled whenever
    // nome is.
    p.nome_social.SetAsString(i, nome_social.empty() ? f_nome.AsString() : nome_social);
    p.orientacao.SetAsInteger(i, TCodigosPessoa::OrientacaoSexual(f_orientacao.AsInteger()));
    p.nomemae.SetAsString(i, f_mae.AsString());
    p.nomepai.SetAsString(i, f_pai.AsString());
    p.nis.SetAsString(i, TStringUtils::ExtractNumber(f_nis.AsString()));

    const bool brasileiro = f_nacionalidade.AsInteger() == kNacionalidadeBrasileira;
    p.refugiado.SetAsString(i, brasileiro ? "N" : "S");
    if (brasileiro) p.nacionalidade.SetAsInteger(i, kPaisBrasil);
    // The birthplace is kept only when it is a known web municipality id; otherwise
    // naturalidade_pfi stays unset.
    if (const std::int64_t naturalidade = f_municipio_nascimento.AsLargeInt(); FMunicipios.contains(naturalidade))
        p.naturalidade.SetAsInteger(i, naturalidade);
    if (std::string cns = f_cns.AsString(); !cns.empty()) p.cns.SetAsString(i, std::move(cns));

    // Either a death date or a death-certificate flag marks the person deceased.
    const bool falecido = !f_data_obito.IsNull() || f_flag_tipo.AsString() == kCertidaoObito;
    p.falecido.SetAsString(i, falecido ? "S" : "N");
    if (falecido) p.dta_falecimento.SetAsDate(i, Data(f_data_obito));
}

// Adds a bare row for the conversion person: only the id and the run's day as birth date.
void TEscritorFisica::EscreverPessoaConversao(std::int64_t AIdPes, db::DateTime AHoje) {
    const std::size_t i = TDataSetUtils::IncArraySize(FBatch, 1);
    p.id.SetAsInteger(i, AIdPes);
    p.dtnasc.SetAsDate(i, AHoje.DatePart());
}

// ---------------------------------------------------------------- phonetic codes

TEscritorFonetico::TEscritorFonetico(TQuery& ABatch) : FBatch(ABatch), p(Parametros<TColunasPessoaFonetico>(ABatch)) {}

void TEscritorFonetico::Escrever(std::int64_t AIdPes, std::string_view ATextoFonetico) {
    // Adds one row per code returned, in list order; a name yielding no codes adds no rows.
    for (std::string& codigo : FCodigos.generateCodes(ATextoFonetico)) {
        const std::size_t i = TDataSetUtils::IncArraySize(FBatch, 1);
        p.id.SetAsInteger(i, AIdPes);
        p.codigo.SetAsString(i, std::move(codigo));
    }
}

// ---------------------------------------------------------------- incomes

TEscritorRenda::TEscritorRenda(TQuery& ABatch, TQuery& APessoas)
    : FBatch(ABatch), p(Parametros<TColunasPessoaRenda>(ABatch)) {
    // Desktop income column to web income type. renda_outras and renda_doacao share type 10, and
    // both pension columns share type 7, so one person can get two rows of the same type.
    static constexpr std::pair<const char*, int> kRendas[] = {
        {"renda_emprego", 1}, {"renda_extra", 2},   {"renda_aposentadoria", 3}, {"renda_bpc", 5},
        {"renda_seguro", 6},  {"renda_pensao", 7},  {"renda_outras", 10},       {"renda_doacao", 10},
        {"renda_pensao_cuidador", 7}};
    for (const auto& [coluna, tipo] : kRendas) FRendas.push_back({APessoas.FieldByName(coluna), tipo});
}

void TEscritorRenda::Escrever(std::int64_t AIdPes) {
    for (const Renda& renda : FRendas) {
        // The negated comparison skips zero, negative and NaN amounts alike.
        if (!(renda.valor.AsFloat() > 0)) continue;
        const std::size_t i = TDataSetUtils::IncArraySize(FBatch, 1);
        p.id.SetAsInteger(i, AIdPes);
        // The desktop's exact amount, not its floating-point reading.
        p.valor.SetValue(i, renda.valor.GetValue());
        p.tipo.SetAsInteger(i, renda.tipo);
    }
}

// ---------------------------------------------------------------- contacts

TEscritorContato::TEscritorContato(TQuery& ABatch, TQuery& APessoas)
    : FBatch(ABatch),
      f_celular(APessoas.FieldByName("celular")),
      f_telefone(APessoas.FieldByName("telefone")),
      f_email(APessoas.FieldByName("email")),
      p(Parametros<TColunasPessoaContato>(ABatch)) {}

void TEscritorContato::Contato(std::int64_t AIdPes, int ATipo, std::string AContato) {
    const std::size_t i = TDataSetUtils::IncArraySize(FBatch, 1);
    p.id.SetAsInteger(i, AIdPes);
    p.tipo.SetAsInteger(i, ATipo);
    p.contato.SetAsString(i, std::move(AContato));
}

void TEscritorContato::Escrever(std::int64_t AIdPes) {
    // Mobile first, then phone, each reduced to its digits; e.g. "(11) 9876-5432" gives
    // "1198765432". A value with no digits adds no row.
    for (const TField* fone : {&f_celular, &f_telefone})
        if (std::string digitos = TStringUtils::ExtractNumber(fone->AsString()); !digitos.empty())
            Contato(AIdPes, kContatoTelefone, std::move(digitos));
    // The e-mail goes in as read, with no digit filtering.
    if (std::string email = f_email.AsString(); !email.empty()) Contato(AIdPes, kContatoEmail, std::move(email));
}

// ---------------------------------------------------------------- address link

TEscritorEnderecoPessoa::TEscritorEnderecoPessoa(TQuery& ABatch, TQuery& APessoas, TQuery& AEnderecos)
    : FBatch(ABatch),
      FEnderecos(AEnderecos),
      f_atualizacao(APessoas.FieldByName("dt_atualizacao")),
      f_id_enr(AEnderecos.FieldByName("id_enr")),
      p(Parametros<TColunasPessoaEndereco>(ABatch)) {}

void TEscritorEnderecoPessoa::Escrever(std::int64_t AIdPes) {
    // An empty address row set means the person has no address, so no link row is added. Otherwise
    // the current address row's id is used, with tipo_pen 0 and the person's update time as start.
    if (FEnderecos.IsEmpty()) return;
    const std::size_t i = TDataSetUtils::IncArraySize(FBatch, 1);
    p.tipo.SetAsInteger(i, 0);
    p.id.SetAsInteger(i, AIdPes);
    p.enr.SetAsInteger(i, f_id_enr.AsLargeInt());
    p.inicio.SetAsDateTime(i, f_atualizacao.AsDateTime());
}

// ---------------------------------------------------------------- certificates

TEscritorCertidao::TEscritorCertidao(TQuery& ABatch, TQuery& APessoas, TQuery& ACartorios)
    : FBatch(ABatch),
      FCartorios(ACartorios),
      f_folha(APessoas.FieldByName("folha")),
      f_livro(APessoas.FieldByName("livro")),
      f_termo(APessoas.FieldByName("termo")),
      f_emissao(APessoas.FieldByName("data_emissao")),
      f_ncertidao(APessoas.FieldByName("ncertidao")),
      f_flag_tipo(APessoas.FieldByName("flag_tipo")),
      f_certidao_obito(APessoas.FieldByName("certidao_obito")),
      f_data_obito(APessoas.FieldByName("data_obito")),
      f_id_car(ACartorios.FieldByName("id_car")),
      p(Parametros<TColunasPessoaCertidao>(ABatch)) {}

// Appends a certificate row with the columns every model shares and returns its index so the
// caller can fill the model's own columns. The office is set only when the office row set has a
// current row; otherwise the certificate keeps no office.
std::size_t TEscritorCertidao::Certidao(std::int64_t AIdPes, std::optional<int> ATipo, int AModelo,
                                        const TField& AEmissao) {
    const std::size_t i = TDataSetUtils::IncArraySize(FBatch, 1);
    p.id.SetAsInteger(i, AIdPes);
    if (!FCartorios.IsEmpty()) p.car.SetAsInteger(i, f_id_car.AsLargeInt());
    if (ATipo) p.tipo.SetAsInteger(i, *ATipo);
    p.modelo.SetAsInteger(i, AModelo);
    if (!AEmissao.IsNull()) p.emissao.SetAsDate(i, Data(AEmissao));
    return i;
}

void TEscritorCertidao::Escrever(std::int64_t AIdPes) {
    const std::string folha = f_folha.AsString(), livro = f_livro.AsString(), termo = f_termo.AsString(),
                      ncertidao = f_ncertidao.AsString(), obito = f_certidao_obito.AsString();
    // Book and term alone do not trigger a row: a page, a registration number or a death
    // certificate number is needed.
    if (folha.empty() && ncertidao.empty() && obito.empty()) return;  // nothing to write: the common case
    const std::optional<int> tipo = TCodigosPessoa::TipoCertidao(f_flag_tipo.AsString());

    // The old model is left out when the single registration number already
    // spells book, page and term.
    if (!folha.empty() && !livro.empty() && !termo.empty() &&
        ncertidao.find(livro + folha + termo) == std::string::npos) {
        // Example: livro "12", folha "34", termo "567" and a ncertidao containing "1234567" skip
        // this row; a ncertidao without that sequence keeps both rows.
        const std::size_t i = Certidao(AIdPes, tipo, kModeloAntigo, f_emissao);
        p.folha.SetAsString(i, TStringUtils::Primeiros(folha, 3));
        p.livro.SetAsString(i, livro);
        p.termo.SetAsString(i, termo);
    }
    // A person can thus get up to three certificate rows, all with the same office.
    if (!ncertidao.empty())
        p.matricula.SetAsString(Certidao(AIdPes, tipo, kModeloMatriculaUnica, f_emissao), ncertidao);
    // The death certificate always uses type 4 and takes data_obito as its emission date, whatever
    // flag_tipo holds.
    if (!obito.empty())
        p.matricula.SetAsString(Certidao(AIdPes, kTipoCertidaoObito, kModeloMatriculaUnica, f_data_obito), obito);
}

// ---------------------------------------------------------------- bank account

TEscritorConta::TEscritorConta(TQuery& ABatch, TQuery& APessoas)
    : FBatch(ABatch),
      f_banco(APessoas.FieldByName("banco")),
      f_agencia(APessoas.FieldByName("agencia")),
      f_conta(APessoas.FieldByName("conta")),
      p(Parametros<TColunasPessoaConta>(ABatch)) {}

// The desktop bank name is not matched to a web bank: the row gets kBancoNaoInformado and the name
// goes whole into observacao_pcn.
void TEscritorConta::Escrever(std::int64_t AIdPes) {
    std::string banco = f_banco.AsString();
    if (banco.empty()) return;
    const std::size_t i = TDataSetUtils::IncArraySize(FBatch, 1);
    p.id.SetAsInteger(i, AIdPes);
    p.banco.SetAsInteger(i, kBancoNaoInformado);
    // Agency and account keep only their digits and are left unset when none remain.
    if (std::string agencia = TStringUtils::ExtractNumber(f_agencia.AsString()); !agencia.empty())
        p.agencia.SetAsString(i, std::move(agencia));
    if (std::string conta = TStringUtils::ExtractNumber(f_conta.AsString()); !conta.empty())
        p.conta.SetAsString(i, std::move(conta));
    p.tipo.SetAsInteger(i, kContaTipo);
    p.observacao.SetAsString(i, std::move(banco));
}

}  // namespace qor

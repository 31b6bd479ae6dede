/*
 * Checks that each database given to the run is of the kind it was given as, by comparing the
 * tables and columns the conversion reads there with what the server's catalog holds. Fixed lists
 * describe the desktop, photos, file server and Papyrant databases, while the web database's needs
 * come from the web targets passed in. KindRefusal reads one catalog, works out what is missing,
 * and builds a Portuguese message that either says none of the kind's tables exist or lists the
 * first missing names. It then names another kind whose needs that same catalog fully meets, if
 * any. FirstKindRefusal walks kDatabaseKinds in order and stops at the first refusal, so the run
 * is refused over one database at a time.
 */
#include "run/database_kind.h"

#include <algorithm>

#include "run/web_targets.h"

namespace qor {
namespace {

// What the services, the scripts and the reconciliation read of the desktop
// database (and what the preparation updates there).
const std::vector<TTableColumns>& DesktopNeeds() {
    // Built on the first call and kept for the rest of the program. KindNeeds returns it by value,
    // so callers get their own copy and never change this list.
    static const std::vector<TTableColumns> needs = {
        {"agenda_atendimento",
         {"id_agenda_atend", "id_unidade", "id_pessoa", "id_profissional", "id_atendimento_motivo", "data", "hora",
          "flag_ok", "observacao", "id_atendimento"}},
        {"agenda_visita",
         {"id_agenda_visita", "id_unidade", "id_familia", "id_solicitante", "id_profissional", "id_prof_acomp",
          "id_motivo", "data", "hora", "flag_ok", "observacao", "id_visita"}},
        {"atend_mot_canc", {"id_atend_mot_canc", "de_atend_mot_canc"}},
        {"atendimento",
         {"id_unidade", "id_atendimento", "id_pessoa", "id_profissional", "id_atendimento_motivo",
          "id_atendimento_tipo", "data", "hora", "observacao", "parecer", "encaminhamento", "flag_bloqueado",
          "id_unidade_enc", "id_profissional_enc"}},
        {"atendimento_grupo",
         {"id_unidade",
          "id_atendimento_grupo",
          "id_profissional",
          "id_atendimento_motivo",
          "id_atendimento_status",
          "data",
          "hora",
          "hora_fim",
          "observacao",
          "parecer",
          "encaminhamento",
          "flag_bloqueado",
          "usuario_bloqueou",
          "id_grupo_mutirao",
          "id_atend_mot_canc",
          "cancelado",
          "data_cancelamento",
          "id_atend_mot_reat",
          "reativado",
          "data_reativacao",
          "foto1"}},
        {"atendimento_grupo_pessoa",
         {"id_unidade", "id_atendimento_grupo", "id_pessoa", "justificativa", "flag_presente", "flag_trab_inf",
          "flag_expl_s", "flag_ado_droga", "flag_adul_droga", "flag_migrante"}},
        {"atendimento_motivo", {"id_atendimento_motivo", "de_atendimento_motivo"}},
        {"atendimento_status", {"id_atendimento_status", "de_atendimento_status"}},
        {"bairro", {"id_bairro", "descricao"}},
        {"beneficio",
         {"id_beneficio", "descricao", "valor_beneficio", "observacao", "prazo", "tipo", "proxima", "status_proxima",
          "flag_exige_complemento", "qtd_beneficio", "id_beneficio_grupo", "flag_ativo", "id_variavel_preco",
          "tipo_suas"}},
        {"beneficio_pessoa",
         {"id",
          "id_beneficio",
          "id_pessoa",
          "dt_recebeu",
          "valor",
          "id_profissional",
          "id_convenio",
          "id_status",
          "id_requerimento",
          "id_ponto",
          "quantidade",
          "valor_unitario",
          "id_unidade",
          "id_atendimento",
          "complemento",
          "renda_pessoa",
          "renda_familia",
          "renda_percapita_familia",
          "dt_alterou_status",
          "id_projeto",
          "dt_cadastro",
          "dt_solicitacao",
          "hora",
          "origem_solicitacao",
          "id_municipio_origem",
          "id_municipio_destino",
          "tipo_passagem",
          "flag_bloqueado",
          "usuario_bloqueou",
          "usuario",
          "id_unidade_sol",
          "alerta_status",
          "observacao",
          "parecer"}},
        {"cartorio", {"cartorio", "cd_municipio", "titular", "substituto"}},
        {"concessao",
         {"id_concessao", "id_contrato", "data", "origem_recurso", "valor", "competencia", "tipo_concessao"}},
        {"contrato", {"id_contrato", "id_entidade", "id_unidade", "dt_inicio", "dt_fim", "saldo", "quota", "processo"}},
        {"despesas", {"id_familia", "id_tipo_despesa", "valor"}},
        {"distrito", {"id_distrito", "distrito"}},
        {"documento_anexo",
         {"id_anexo", "id_familia", "id_pessoa", "dt_anexou", "id_tipo_anexo", "numero", "pagina", "valor",
          "observacao", "flag_digital", "id_unidade", "id_atendimento", "extensao", "id_encaminhamento"}},
        {"domicilio", {"id_familia", "id_situacao", "dt_cadastro"}},
        {"entidade",
         {"id_entidade", "nome", "fone", "flag_exclusivo", "cd_municipio", "endereco", "complemento", "id_bairro",
          "cep"}},
        {"entidade_pessoa", {"id_entidade", "id_pessoa", "flag_responsavel"}},
        {"familia",
         {"id_familia",
          "cd_municipio",
          "cd_familia",
          "endereco",
          "complemento",
          "bairro",
          "cep",
          "numero",
          "id_bairro",
          "id_logradouro",
          "referencia",
          "id_localizacao",
          "id_distrito",
          "latitude",
          "longitude",
          "renda",
          "dt_atualizacao",
          "renda_percapita",
          "observacao",
          "telefone_familia",
          "id_unidade",
          "endereco_fonetico",
          "dt_atualizar",
          "segmento",
          "area",
          "microarea",
          "familia",
          "dt_cadastro",
          "id_unidade_saude",
          "id_entrevistador",
          "ativa",
          "domicilio",
          "data_pesquisa",
          "forma_coleta",
          "form_principal",
          "form_avulso",
          "form_avulso2",
          "form_suplem",
          "form_suplem1",
          "form_suplem2",
          "fone_contato",
          "contato_fone_contato",
          "email",
          "id_subdistrito",
          "unidade_territorial",
          "id_grau_carencia",
          "especificidade",
          "obs_especificidade"}},
        {"itens", {"id_item", "id_concessao", "nota_fiscal", "data_nota", "obs_nota", "empresa", "valor"}},
        {"localizacao", {"id_localizacao", "localizacao"}},
        {"logradouro", {"id_logradouro", "id_tipo_logradouro", "de_logradouro"}},
        {"pessoa",
         {"id_pessoa",
          "nome",
          "id_familia",
          "data_nascimento",
          "sexo",
          "id_parentesco",
          "pai",
          "mae",
          "nis",
          "dt_atualizacao",
          "id_estado_civil",
          "id_raca_cor",
          "observacao",
          "renda",
          "cns",
          "data_obito",
          "rg",
          "rg_orgao",
          "rg_emissao",
          "carteira_trabalho",
          "carteira_serie",
          "carteira_uf",
          "titulo_eleitor",
          "titulo_zona",
          "titulo_secao",
          "renda_aposentadoria",
          "renda_seguro",
          "renda_pensao",
          "renda_outras",
          "renda_emprego",
          "renda_pensao_cuidador",
          "renda_doacao",
          "renda_bpc",
          "renda_extra",
          "email",
          "responsavel",
          "livro",
          "folha",
          "termo",
          "data_emissao",
          "ncertidao",
          "flag_tipo",
          "nome_cartorio",
          "certidao_obito",
          "id_orientacao",
          "banco",
          "agencia",
          "conta",
          "id_nacionalidade",
          "municipio_nascimento",
          "flag_responsavel",
          "cpf",
          "telefone",
          "celular",
          "nim",
          "ativo",
          "nome_social",
          "dt_cadastro",
          "id_cartorio"}},
        {"profissionais",
         {"id_profissional", "nome", "data_nascimento", "sexo", "cd_ibge", "endereco", "bairro", "complemento", "fone",
          "celular", "cargo", "cress", "nim", "cnpj", "rg", "cpf"}},
        {"profissional_participante",
         {"id_prof_participante", "id_unidade", "id_atendimento", "id_profissional", "id_atendimento_grupo"}},
        {"profissional_unidade", {"id_profissional", "id_unidade"}},
        {"projeto",
         {"id_projeto",
          "projeto",
          "descricao",
          "idade_de",
          "idade_ate",
          "flag_exclusivo",
          "flag_responsavel",
          "tipo",
          "renda_de",
          "renda_ate",
          "flag_considerar_renda",
          "flag_familiar",
          "flag_sexo",
          "flag_freq_escolar",
          "id_beneficio",
          "n_participantes",
          "dias_vigencia",
          "tipo_suas",
          "idade_m_de",
          "idade_m_ate",
          "flag_gerar_remessa"}},
        {"projeto_familia_pessoa",
         {"id_projeto", "id_pessoa", "dt_inicio", "dt_fim", "valor_projeto", "flag_espera", "data_espera",
          "hora_espera", "id_unidade", "id_atendimento", "observacao", "obs_geral", "id_ponto", "dt_ult_revisao",
          "dt_prox_revisao", "num_insc_espera", "id_situacao_lista_espera", "observacao_espera"}},
        {"prontuario_fisico", {"id_unidade", "id_familia", "prontuario_fisico"}},
        {"status", {"id_status", "de_status"}},
        {"tipo_anexo", {"id_tipo_anexo"}},
        {"tipo_despesa", {"id_tipo_despesa", "de_tipo_despesa"}},
        {"tipo_logradouro", {"id_tipo_logradouro", "de_tipo_logradouro"}},
        {"unidade",
         {"id_unidade", "nome", "endereco", "complemento", "bairro", "telefone", "flag_prontuario", "responsavel",
          "cep", "email_unidade", "tipo", "n_identificador", "brasao", "cnpj", "id_municipio", "flag_ativa"}},
        {"usuarios", {"id_profissional"}},
        {"visita_motivo", {"id_visita_motivo", "de_visita_motivo"}},
        {"visitas",
         {"id_unidade", "id_visita", "id_familia", "id_entrevistado", "id_profissional", "id_visita_motivo", "data",
          "hora", "observacao", "parecer", "encaminhamento", "flag_bloqueado", "id_unidade_enc",
          "id_profissional_enc"}},
    };
    return needs;
}

// The photos' and the attachments' contents.
const std::vector<TTableColumns>& FotosNeeds() {
    // Built once like the other lists. With only two tables, a database that lacks both is
    // reported as holding none of the 2 tables rather than by a list of names. This assumes the
    // catalog reports each absent table by its bare name.
    static const std::vector<TTableColumns> needs = {
        {"anexos", {"id_anexo", "anexo"}},
        {"fotos", {"id_pessoa", "foto1"}},
    };
    return needs;
}

// Registrations, folders and files; other products share the database, so
// it may hold more.
const std::vector<TTableColumns>& FileServerNeeds() {
    // Only the columns the conversion touches are listed. Tables and columns that other products
    // add to the same database never cause a refusal; only absences from this list do.
    static const std::vector<TTableColumns> needs = {
        {"gr_arquivos",
         {"cod_arq", "cod_pas_arq", "nome_arq", "descricao_arq", "conteudo_arq", "tamanho_arq", "hash_arq",
          "status_arq", "uuid_arq", "temporario_arq", "oculto_arq", "download_arq", "alterar_arq", "excluir_arq",
          "ocerizar_arq", "ocerizado_arq", "gerou_link_assinatura_arq", "excluido_arq", "content_type_arq"}},
        {"gr_cadastro", {"cod_cad", "origem_cad", "tabela_cad", "sistema_cad", "excluido_cad"}},
        {"gr_pastas",
         {"cod_pas", "cod_cad_pas", "descr_pas", "raiz_pas", "alterar_pas", "excluir_pas", "abrir_pas", "criar_pas",
          "upload_pas", "file_size_pas", "login_inc_pas", "dta_inc_pas", "login_alt_pas", "dta_alt_pas", "oculto_pas",
          "status_pas"}},
    };
    return needs;
}

// The document flow's persons, contacts and users, and the setting the
// finishing scripts change; shared with the Papyrant product as well.
const std::vector<TTableColumns>& PapyrantNeeds() {
    // doc_configuracoes_itens is here for the finishing update of item 47's valor_int_itn. A
    // Papyrant database without that column is therefore refused before the run, not found wanting
    // at its very end.
    static const std::vector<TTableColumns> needs = {
        {"aut_usuario", {"id_usr", "login_usr", "tipo_usr", "id_pes_usr", "senha_usr"}},
        {"doc_configuracoes_itens", {"id_itn", "valor_int_itn"}},
        {"doc_pessoa", {"id_pes", "tipo_pes", "status_pes", "documento_pes", "nome_pes", "nome_fonetico_pes"}},
        {"doc_pessoa_contato", {"id_pes_pco", "id_tco_pco", "contato_pco"}},
        {"doc_pessoa_fisica",
         {"id_pes_pfi",
          "rg_pfi",
          "orgexprg_pfi",
          "sexo_pfi",
          "nacionalidade_pfi",
          "estadocivil_pfi",
          "dtnasc_pfi",
          "naturalidade_pfi",
          "pisnit_pfi",
          "ccidadao_pfi",
          "inscreleitor_pfi",
          "zonaeleitor_pfi",
          "secaoeleitor_pfi",
          "emissaoeleitor_pfi",
          "reservista_pfi",
          "nrocarteiratrab_pfi",
          "seriecarteiratrab_pfi",
          "ufcarteiratrab_pfi",
          "nrohabilitacao_pfi",
          "dtvalidhabilitacao_pfi",
          "categhabilitacao_pfi",
          "escolaridade_pfi",
          "tiposanguineo_pfi",
          "nroregfuncpub_pfi",
          "cutis_pfi"}},
        {"doc_tipo_contato", {"id_tco", "descricao_tco", "mascara_tco", "tipo_tco"}},
    };
    return needs;
}

// No more than this many missing names are listed: a database of another
// kind lacks every one, and the first few say so as well as all of them.
constexpr std::size_t kListed = 10;

// Joins at most kListed names with commas and counts the rest. For example, 13 missing names give
// the first 10 followed by " e mais 3". Ten or fewer names are all listed with no tail, and an
// empty list gives an empty string.
std::string Listed(const std::vector<std::string>& AMissing) {
    std::string text;
    // The separator goes before every name but the first, so no comma trails the list; the loop
    // also stops at kListed even when more names remain.
    for (std::size_t i = 0; i < AMissing.size() && i < kListed; ++i) text += (i ? ", " : "") + AMissing[i];
    if (AMissing.size() > kListed) text += " e mais " + std::to_string(AMissing.size() - kListed);
    return text;
}

// Counts distinct table names, because a need list may name the same table in several entries, as
// the web list built one entry per target can. The linear search is quadratic, but it runs over
// lists of a few dozen tables at most.
std::size_t TablesOf(const std::vector<TTableColumns>& ANeeds) {
    std::vector<std::string> tables;
    for (const auto& need : ANeeds)
        if (std::find(tables.begin(), tables.end(), need.table) == tables.end()) tables.push_back(need.table);
    return tables.size();
}

}  // namespace

// Display name used in the refusal messages, both for the kind being checked and for the kind the
// database seems to be instead.
const char* KindName(TDatabaseKind AKind) {
    switch (AKind) {
        case TDatabaseKind::Desktop:
            return "QOR Desktop";
        case TDatabaseKind::Fotos:
            return "QOR Desktop Fotos";
        case TDatabaseKind::Web:
            return "QOR Web";
        case TDatabaseKind::FileServer:
            return "FileServer";
        case TDatabaseKind::Papyrant:
            return "Papyrant";
    }
    // Reached only by a value outside the enumerators, which falls through the switch. Returning
    // an empty name keeps the function from ending without a value.
    return "";
}

// Maps each kind to the provider's connection for it, so FirstKindRefusal can check every kind
// against its own database.
db::Connection& KindConnection(TProviderConnection& AProvider, TDatabaseKind AKind) {
    switch (AKind) {
        case TDatabaseKind::Desktop:
            return AProvider.ConDesktop;
        case TDatabaseKind::Fotos:
            return AProvider.ConFotos;
        case TDatabaseKind::Web:
            return AProvider.ConWeb;
        case TDatabaseKind::FileServer:
            return AProvider.ConFileServer;
        case TDatabaseKind::Papyrant:
            return AProvider.ConPapyrant;
    }
    // Reached only by a value outside the enumerators; it returns the web connection so that a
    // reference is still produced.
    return AProvider.ConWeb;
}

// Returns a copy: one of the four fixed lists, or for Web one entry per target holding its table
// and columns, in the targets' order. An empty target list gives Web no needs at all.
std::vector<TTableColumns> KindNeeds(TDatabaseKind AKind, const std::vector<TWebTarget>& AWebTargets) {
    switch (AKind) {
        case TDatabaseKind::Desktop:
            return DesktopNeeds();
        case TDatabaseKind::Fotos:
            return FotosNeeds();
        case TDatabaseKind::FileServer:
            return FileServerNeeds();
        case TDatabaseKind::Papyrant:
            return PapyrantNeeds();
        case TDatabaseKind::Web:
            // Web is the only kind that leaves the switch; its needs are built by the loop below,
            // while every other kind returns inside the switch.
            break;
    }
    std::vector<TTableColumns> needs;
    for (const auto& target : AWebTargets) needs.push_back({target.table, target.columns});
    return needs;
}

// Web is checked by MissingWebTargets, not by the catalog's generic Missing that the other kinds
// use with their need list. Both give the names of what the catalog lacks, and KindRefusal treats
// them alike.
std::vector<std::string> MissingForKind(const TWebCatalog& ACatalog, TDatabaseKind AKind,
                                        const std::vector<TWebTarget>& AWebTargets) {
    if (AKind == TDatabaseKind::Web) return MissingWebTargets(ACatalog, AWebTargets);
    return ACatalog.Missing(KindNeeds(AKind, AWebTargets));
}

std::optional<std::string> KindRefusal(db::Connection& AConnection, TDatabaseKind AKind,
                                       const std::vector<TWebTarget>& AWebTargets) {
    // The catalog is read once here and reused both for this kind and for trying every other kind
    // further down.
    const TWebCatalog catalog = TWebCatalog::Read(AConnection);
    const auto missing = MissingForKind(catalog, AKind, AWebTargets);
    // A database that has everything its kind needs gets no message, however many other tables it
    // holds.
    if (missing.empty()) return std::nullopt;

    const std::string name = KindName(AKind);
    // Distinct tables of the kind's needs. These are compared below with the missing entries that
    // hold no dot, which are taken as whole tables; entries with a dot are single columns of
    // tables that do exist.
    const std::size_t tables = TablesOf(KindNeeds(AKind, AWebTargets));
    const std::size_t tablesMissing = std::count_if(
        missing.begin(), missing.end(), [](const std::string& m) { return m.find('.') == std::string::npos; });
    // The path shown is the connection's Database parameter, or empty when it has none, so the
    // user sees which file was checked.
    std::string text = "O banco informado como " + name + " (" + AConnection.Params().Get("Database").value_or("") +
                       ") não é um banco do " + name + ": ";
    // Example: a database that lacks both anexos and fotos, checked as photos, gives 2 missing
    // tables out of 2, so the short "none of the 2 tables" sentence is used. If only fotos.foto1
    // were missing, the listed form would name it instead.
    if (tablesMissing == tables)
        text += "não tem nenhuma das " + std::to_string(tables) + " tabelas que a conversão usa nele.";
    else
        text += "faltam nele " + Listed(missing) + ", que a conversão usa.";
    // Looks for another kind whose needs this same catalog fully meets and names only the first
    // one found, in kDatabaseKinds order. When none matches, the hint is left out and only the
    // closing advice follows.
    for (TDatabaseKind other : kDatabaseKinds)
        if (other != AKind && MissingForKind(catalog, other, AWebTargets).empty()) {
            text += "\nO banco nesse caminho parece ser o do " + std::string(KindName(other)) + ".";
            break;
        }
    return text + "\nVerifique se o caminho aponta para o banco do " + name + ".";
}

// Checks each kind in kDatabaseKinds order against its own connection and returns the first
// refusal. The result is empty only when every kind's database has all it needs.
std::optional<std::string> FirstKindRefusal(TProviderConnection& AProvider,
                                            const std::vector<TWebTarget>& AWebTargets) {
    for (TDatabaseKind kind : kDatabaseKinds)
        if (auto refusal = KindRefusal(KindConnection(AProvider, kind), kind, AWebTargets)) return refusal;
    return std::nullopt;
}

}  // namespace qor

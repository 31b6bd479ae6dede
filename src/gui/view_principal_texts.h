/*
 * Holds the fixed Portuguese texts of the conversion wizard: window and dialog titles, file-dialog
 * filters, the header, one instruction per page, field and button captions, and the questions
 * asked before a running conversion is stopped. Most texts wrap their words in colour, size and
 * emphasis tags. The format texts leave %1 or %2 for the caller to fill. Each is an inline
 * constexpr pointer, so every file that includes the header shares a single definition.
 */
#pragma once
// The wizard's fixed texts, in the markup of gui/markup.h.

namespace qor::gui::texts {

inline constexpr const char* kTitulo = "Conversor QOR (MorvaleqD2W)";
// RunWindowProgram sets this as the application name before the start-up check runs.
inline constexpr const char* kTituloAplicacao = "Conversor Morvaleq";
inline constexpr const char* kTituloDialogoArquivo = "Selecione o arquivo";
inline constexpr const char* kFiltroBancos = "Bancos de dados Firebird (*.fdb *.FDB)";
inline constexpr const char* kFiltroTodos = "Todos os arquivos (*)";
inline constexpr const char* kTituloDialogoConfiguracao = "Selecione a configuração da conversão";
// Unlike kFiltroBancos and kFiltroTodos, this joins two filters with ";;" in a single string.
inline constexpr const char* kFiltroConfiguracao = "Configuração da conversão (*.toml);;Todos os arquivos (*)";

// The texts split across lines are adjacent literals that the compiler joins into one string, so
// no separators are added between the pieces.
inline constexpr const char* kCabecalho =
    "[SIZE=20][COLOR=#4A4A4A]Conversor [/COLOR][COLOR=#006060][B]Desktop[/B][/COLOR]"
    "[COLOR=#4A4A4A] para [/COLOR][COLOR=#006060][B]Web[/B][/COLOR][/SIZE]";
inline constexpr const char* kSubtituloCabecalho =
    "Software para realizar a conversão do sistema desktop para o novo sistema web de Desenvolvimento Social.";
inline constexpr const char* kManual = "Manual de conversão";

// A page heading: bold, size 16, grey.
inline constexpr const char* kFormatoTituloPagina = "[COLOR=#4A4A4A][SIZE=16][B]%1[/B][/SIZE][/COLOR]";

// The five database instructions below share one sentence and differ only in the bold database
// name, and the web one also asks for an empty database. A change to the wording has to be
// repeated in each of them.
inline constexpr const char* kInstrucaoDesktop =
    "[COLOR=#4A4A4A][SIZE=8]Neste passo, informe o caminho do banco do [B]QOR DESKTOP[/B] para realizar a "
    "conversão e preencha os respectivos dados de conexão: [U]usuário[/U], [U]senha[/U] e[U] porta[/U] do "
    "Firebird.[/COLOR][/SIZE]";
inline constexpr const char* kInstrucaoFotos =
    "[COLOR=#4A4A4A][SIZE=8]Neste passo, informe o caminho do banco do [B]QOR DESKTOP FOTOS[/B] para realizar a "
    "conversão e preencha os respectivos dados de conexão: [U]usuário[/U], [U]senha[/U] e[U] porta[/U] do "
    "Firebird.[/COLOR][/SIZE]";
inline constexpr const char* kInstrucaoWeb =
    "[COLOR=#4A4A4A][SIZE=8]Neste passo, informe o caminho do banco do [B]QOR WEB[/B] em [U]branco[/U] e "
    "preencha os respectivos dados de conexão: [U]usuário[/U], [U]senha[/U] e [U]porta[/U] do "
    "Firebird.[/COLOR][/SIZE]";
inline constexpr const char* kInstrucaoFileserver =
    "[COLOR=#4A4A4A][SIZE=8]Neste passo, informe o caminho do banco do [B]FILESERVER [/B]e preencha os "
    "respectivos dados de conexão: [U]usuário[/U], [U]senha[/U] e[U] porta[/U] do Firebird.[/COLOR][/SIZE]";
inline constexpr const char* kInstrucaoPapyrant =
    "[COLOR=#4A4A4A][SIZE=8]Neste passo, informe o caminho do banco do [B]PAPYRANT [/B]e preencha os "
    "respectivos dados de conexão: [U]usuário[/U], [U]senha[/U] e[U] porta[/U] do Firebird.[/COLOR][/SIZE]";
inline constexpr const char* kInstrucaoConversao =
    "[COLOR=#4A4A4A][SIZE=8]Neste passo, selecione o [B]MUNICÍPIO[/B] que deseja realizar a conversão, clique em "
    "converter e aguarde até o final do processo.[/COLOR][/SIZE]";

// The red warning of the file-server and document-flow pages; the shared
// database it names goes in place of %1.
inline constexpr const char* kFormatoAviso =
    "[COLOR=Red][B][SIZE=8]IMPORTANTE![/COLOR][COLOR=#4A4A4A]\r\n"
    "[/B]\r\n"
    "[/COLOR][COLOR=Red]Caso o cliente utilize o [B]PAPYRANT [/B]e/ou o [B]YVRA[/B], é necessário informar o "
    "[U]caminho do banco de dados que está sendo utilizado em produção[/U], pois o QOR compartilha o mesmo "
    "[U]%1[/U] com esses sistemas. \r\n\r\n"
    "Caso contrário, basta utilizar uma base em [U]branco[/U].[/COLOR][/SIZE]";
// These are lower-case database names that fit the sentence of kFormatoAviso where %1 stands.
inline constexpr const char* kBancoArquivos = "banco de arquivos";
inline constexpr const char* kBancoUsuarios = "banco de usuários";

inline constexpr const char* kArquivo = "Arquivo do banco";
inline constexpr const char* kUsuario = "Usuário";
inline constexpr const char* kSenha = "Senha";
inline constexpr const char* kPorta = "Porta";
inline constexpr const char* kMunicipio = "Município";
inline constexpr const char* kConverter = "Converter";
inline constexpr const char* kVoltar = "Voltar";
inline constexpr const char* kProximo = "Próximo";
inline constexpr const char* kInterromper = "Interromper";
inline constexpr const char* kCarregarConfiguracao = "Carregar configuração...";
// "Passo 3 de 6"
inline constexpr const char* kFormatoPasso = "Passo %1 de %2";

// The stop question uses "\n\n" for its paragraph break, where kFormatoAviso uses "\r\n".
inline constexpr const char* kPerguntaInterromper =
    "Deseja interromper a conversão?\n\nO serviço em andamento será desfeito nas bases do QOR Web, do FileServer e "
    "do Papyrant, e os seguintes não rodarão. Os serviços já concluídos ficam gravados.";
inline constexpr const char* kPerguntaFechar =
    "Uma conversão está em andamento.\n\nDeseja interrompê-la e fechar o conversor? O serviço em andamento será "
    "desfeito, e o conversor fecha quando a interrupção terminar.";
// The status line while the stop is under way, with the run's time.
inline constexpr const char* kInterrompendo =
    "Interrompendo a conversão: desfazendo o serviço em andamento (conversão: %1)";

}  // namespace qor::gui::texts

/*
 * Registers the six subcommands that work on the conversion's databases, each with its
 * description, a help footer and the same required --config option. All six options write into the
 * one ConversionCommands::config string. After parsing, RunConversionCommand finds the subcommand
 * the library marked as parsed and runs it on that file with the standard streams. The footers are
 * plain text, so they must be kept in step with the exit codes each command actually returns.
 */
#include "app/conversion_commands.h"

#include <iostream>

#include "app/check_command.h"
#include "app/command_line.h"
#include "app/diagnose_command.h"
#include "app/reconcile_command.h"
#include "app/recover_command.h"
#include "app/run_command.h"

namespace qor::app {
namespace {

// Shown in the help of every subcommand's --config option, and describes the TOML sections that
// LoadConfig reads.
constexpr const char* kConfigHelp =
    "Arquivo TOML com as cinco conexões, como as páginas da janela as pedem (desktop, fotos, web, file server e "
    "fluxo de documentos: seções [desktop], [fotos], [web], [fileserver] e [papyrant], cada uma com path, user, "
    "password e port) e o município (municipio = id_mun, ou o nome como a lista o mostra, \"Bauru - SP\")";

// Raw strings keep their line breaks and indentation, so each footer prints exactly as laid out
// here, below the rest of the subcommand's help.
constexpr const char* kRunFooter = R"(Exemplo:
  qor-conversor run --config conversao.toml

Códigos de saída:
  0  conversão concluída sem erros
  1  configuração, conexão, município ou linha de comando que não pode ser usado
  2  conversão recusada ao iniciar: nenhum município escolhido, base web que não está em branco ou
     pasta atual em que o registro da conversão não pode ser gravado
  3  um serviço falhou e foi desfeito; os serviços seguintes não rodaram
  4  os scripts de preparação ou de finalização falharam
  6  conversão concluída e gravada, mas a conciliação encontrou diferenças sem
     explicação ou condições violadas (ou não pôde ser feita): veja conciliacao.txt
     no registro da conversão
  130  interrompida pelo operador (Ctrl-C): o serviço em andamento foi desfeito)";

// Tells the operator what resume checks before writing anything.
constexpr const char* kResumeFooter = R"(Exemplo:
  qor-conversor resume --config conversao.toml

Continua a última conversão desta base web que falhou ou foi interrompida, a
partir do serviço em que ela parou, sem repetir a preparação e com o dia da
primeira tentativa. Roda na pasta onde a conversão deixou seu registro
(conversao-<início>). Antes de gravar qualquer coisa confere que as cinco bases e
o município são os do registro, que as colunas temporárias estão na base web,
que nenhuma transação da conversão ficou em limbo e que as tabelas têm os
registros que os serviços confirmados deixaram. Corrija antes o que fez a
conversão falhar.

Códigos de saída:
  0  conversão concluída sem erros
  1  configuração, conexão, município ou linha de comando que não pode ser usado
  2  retomada recusada: a mensagem diz o que difere e o que fazer
  3  um serviço falhou e foi desfeito; a conversão pode ser retomada de novo
  4  os scripts de finalização falharam
  6  conversão concluída e gravada, mas a conciliação encontrou diferenças sem
     explicação ou condições violadas (ou não pôde ser feita)
  130  interrompida pelo operador (Ctrl-C): pode ser retomada de novo)";

// Matches RunCheck: 1 for a configuration that cannot be loaded, 5 when any verdict line is
// [FALHA].
constexpr const char* kCheckFooter = R"(Exemplo:
  qor-conversor check --config conversao.toml

Códigos de saída:
  0  tudo pronto para a conversão
  1  configuração ou linha de comando que não pode ser usada
  5  alguma verificação falhou (as linhas [FALHA] dizem qual))";

// Tells the operator that recover ends any chance of resuming.
constexpr const char* kRecoverFooter = R"(Exemplo:
  qor-conversor recover --config conversao.toml

Abandona a conversão que falhou ou foi interrompida: depois dele ela não pode
mais ser retomada (para continuá-la, use "qor-conversor resume"). Roda na pasta
onde a conversão deixou seu registro (conversao-<início>), para dizer quais
tabelas guardam registros convertidos. Não apaga nenhum registro.

Códigos de saída:
  0  a base web está em branco (colunas temporárias removidas, se havia)
  1  configuração, conexão ou linha de comando que não pode ser usada
  2  recusado: a base web tem registros convertidos; restaure-a da cópia de segurança)";

// Explains where reconcile gets the conversion's day: the record of the last conversion of this
// web base in the current folder.
constexpr const char* kReconcileFooter = R"(Exemplo:
  qor-conversor reconcile --config conversao.toml

Roda na pasta onde a conversão deixou seu registro (conversao-<início>). Para
cada entidade, a contagem no desktop, a contagem no web e cada diferença
explicada pela regra que a causou; depois, as condições que toda base
convertida cumpre; depois, cada registro convertido comparado com a sua origem
no desktop pelo mapa da conversão. A última linha é o veredito. Não grava nas
bases: os detalhes (chaves de cada regra, cada divergência) vão para o mapa da
conversão e para a pasta conciliacao do registro, um CSV por regra e por
verificação.

Roda na pasta onde a conversão deixou seu registro (conversao-<início>): o dia
da conversão, que os serviços usaram como "hoje", vem do registro da última
conversão desta base web.

Códigos de saída:
  0  todas as diferenças explicadas e todas as condições cumpridas
  1  configuração, conexão ou linha de comando que não pode ser usada, ou
     nenhum registro de conversão desta base web na pasta atual
  6  há diferenças sem explicação ou uma condição violada)";

// Tells the operator that diagnose only reads the desktop and fotos banks.
constexpr const char* kDiagnoseFooter = R"(Exemplo:
  qor-conversor diagnose --config conversao.toml

Lê só os bancos desktop e fotos, sem gravar nada em banco algum. Diz, por
entidade, quantos registros o desktop tem; os achados que impedem a conversão
ou perdem dados, cada um com seus registros num arquivo CSV; os volumes e a
duração estimada da conversão. Grava tudo numa pasta diagnostico-<início>.
Corrija os dados no desktop e rode o diagnóstico de novo antes de converter.

Códigos de saída:
  0  nada impede a conversão (pode haver achados que perdem dados: leia-os)
  1  configuração, conexão ou linha de comando que não pode ser usada
  7  há dados que impedem a conversão)";

}  // namespace

// The returned pointers belong to AApp. Because AddSubcommand sets the Portuguese help flag on
// each one, the headings and options set up by PrepareCommandLine apply to them too.
void AddConversionCommands(CLI::App& AApp, ConversionCommands& ACommands) {
    ACommands.run = AddSubcommand(
        AApp, "run", "Converte o município configurado, como o botão \"Converter\" da janela; o log sai na tela",
        kRunFooter);
    ACommands.resume = AddSubcommand(
        AApp, "resume", "Continua a conversão que falhou ou foi interrompida, a partir do serviço em que ela parou",
        kResumeFooter);
    ACommands.check = AddSubcommand(
        AApp, "check", "Verifica as cinco bases e o município antes de uma conversão; não grava nada", kCheckFooter);
    ACommands.recover = AddSubcommand(AApp, "recover",
                                      "Remove da base web as colunas temporárias de uma conversão que não terminou e "
                                      "diz se a base pode receber outra",
                                      kRecoverFooter);
    ACommands.reconcile = AddSubcommand(
        AApp, "reconcile",
        "Depois da conversão: compara o desktop com o web entidade por entidade e registro a registro e confere a "
        "base convertida; não grava nas bases",
        kReconcileFooter);
    ACommands.diagnose = AddSubcommand(
        AApp, "diagnose",
        "Antes da conversão: o que o desktop tem, o que impediria a conversão ou perderia dados e quanto ela deve "
        "demorar; não grava em banco algum",
        kDiagnoseFooter);
    // Every subcommand binds the same string, so whichever one is given fills ACommands.config.
    // Without --config the library raises RequiredError, which Explain reports as the missing
    // option.
    for (CLI::App* command : {ACommands.run, ACommands.resume, ACommands.check, ACommands.recover, ACommands.reconcile,
                              ACommands.diagnose})
        command->add_option("--config", ACommands.config, kConfigHelp)->required()->type_name("ARQUIVO");
}

// The checks run in a fixed order and the first parsed subcommand wins. nullopt means none of
// these six was given, which leaves the caller to handle other subcommands.
std::optional<int> RunConversionCommand(const ConversionCommands& ACommands) {
    if (ACommands.run->parsed()) return RunRun(ACommands.config, std::cout, std::cerr);
    if (ACommands.resume->parsed()) return RunResume(ACommands.config, std::cout, std::cerr);
    if (ACommands.check->parsed()) return RunCheck(ACommands.config, std::cout, std::cerr);
    if (ACommands.recover->parsed()) return RunRecover(ACommands.config, std::cout, std::cerr);
    if (ACommands.reconcile->parsed()) return RunReconcile(ACommands.config, std::cout, std::cerr);
    if (ACommands.diagnose->parsed()) return RunDiagnose(ACommands.config, std::cout, std::cerr);
    return std::nullopt;
}

}  // namespace qor::app

#include <gtest/gtest.h>

#include "run/mensagens_conversao.h"

namespace qor {
namespace {

// Where the operator's stop took effect, as the log and the final message
// say it, for every place a run can be stopped.
TEST(MensagensConversao, InterruptionNamesTheStageReached) {
    const struct {
        TEtapa etapa;
        TMomento momento;
        const char* servico;
        const char* texto;
    } cases[] = {
        {TEtapa::Preparacao, TMomento::Durante, "", "nos scripts de preparação"},
        {TEtapa::Servicos, TMomento::Antes, "Familia", "antes do serviço Familia"},
        {TEtapa::Servicos, TMomento::Durante, "Pessoa", "no serviço Pessoa"},
        {TEtapa::Finalizacao, TMomento::Antes, "Fluxo Usuario", "antes dos scripts de finalização"},
        {TEtapa::Finalizacao, TMomento::Durante, "Fluxo Usuario", "nos scripts de finalização"},
    };
    for (const auto& c : cases) {
        TRunReport report;
        report.etapa = c.etapa;
        report.servico = c.servico;
        report.interrupcao = c.momento;
        EXPECT_EQ(TextoInterrupcao(report), std::string("Conversão interrompida pelo operador ") + c.texto);
        EXPECT_EQ(MensagemFinal(report),
                  std::string("Conversão interrompida pelo operador ") + c.texto + ". Veja o log da conversão.");
    }
    // The failure of the service stopped, and of the reconciliation.
    EXPECT_EQ(TextoInterrupcao(TPreposicao::Durante, TEtapa::Servicos, "Pessoa"),
              "Conversão interrompida pelo operador durante o serviço Pessoa");
    EXPECT_EQ(TextoInterrupcao(TPreposicao::Durante, TEtapa::Conciliacao),
              "Conversão interrompida pelo operador durante a conciliação");
}

}  // namespace
}  // namespace qor

/*
 * Checks two helpers. TServiceBase::NomeDoModulo turns a dotted module identifier into the display
 * name shown for a service of the run list. FormatarDuracao renders a duration as hours, minutes
 * and seconds separated by colons.
 */
#include <gtest/gtest.h>

#include "run/conversion_driver.h"
#include "services/service.h"

namespace qor {
namespace {

TEST(Service, DisplayNameOfEveryServiceOfTheRunList) {
    // Each pair is a module identifier and its expected display name. Across the cases, the
    // leading "Services." segment is dropped and any further dots become spaces. For example,
    // "Services.Pessoas.Foto" yields "Pessoas Foto", while "Services.RMA" keeps its capitals as
    // "RMA".
    const std::pair<const char*, const char*> cases[] = {
        {"Services.Bairro", "Bairro"},
        {"Services.Logradouro", "Logradouro"},
        {"Services.Distrito", "Distrito"},
        {"Services.Regiao", "Regiao"},
        {"Services.Unidade", "Unidade"},
        {"Services.Locais", "Locais"},
        {"Services.Contrato", "Contrato"},
        {"Services.Cartorio", "Cartorio"},
        {"Services.Pessoa", "Pessoa"},
        {"Services.Pessoas.Foto", "Pessoas Foto"},
        {"Services.Profissional", "Profissional"},
        {"Services.Domicilio", "Domicilio"},
        {"Services.Familia", "Familia"},
        {"Services.Prontuario", "Prontuario"},
        {"Services.Beneficio", "Beneficio"},
        {"Services.Projeto", "Projeto"},
        {"Services.Atendimentos.Coletivo", "Atendimentos Coletivo"},
        {"Services.Atendimentos.Individual", "Atendimentos Individual"},
        {"Services.Agendamento", "Agendamento"},
        {"Services.RMA", "RMA"},
        {"Services.Fluxo.Pessoa", "Fluxo Pessoa"},
        {"Services.Fluxo.Usuario", "Fluxo Usuario"},
    };
    // EXPECT_EQ keeps the loop going past a failure, so every mismatching entry is reported.
    // Streaming the module identifier labels each report with the case that failed.
    for (const auto& [module, name] : cases) EXPECT_EQ(TServiceBase::NomeDoModulo(module), name) << module;
}


TEST(Duration, HoursKeepCountingPastADay) {
    using std::chrono::hours, std::chrono::minutes, std::chrono::seconds;
    EXPECT_EQ(FormatarDuracao(seconds(0)), "00:00:00");
    EXPECT_EQ(FormatarDuracao(minutes(59) + seconds(59)), "00:59:59");
    // Hours are not wrapped at a day, so 25 hours gives "25:00:00" rather than "01:00:00". The
    // hour field also widens past two digits (100 h 1 min 2 s gives "100:01:02"), while minutes
    // and seconds stay zero-padded to two.
    EXPECT_EQ(FormatarDuracao(hours(25)), "25:00:00");
    EXPECT_EQ(FormatarDuracao(hours(100) + minutes(1) + seconds(2)), "100:01:02");
}

}  // namespace
}  // namespace qor

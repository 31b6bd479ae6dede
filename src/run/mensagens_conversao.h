#pragma once
// What a run tells the operator about where it stopped, composed from the
// stage it reached: the interruption, the failures and the message it ends
// with.

#include <string>
#include <vector>

#include "run/conversion_driver.h"

namespace qor {

inline constexpr const char* kInterrompida = "Conversão interrompida pelo operador";

// How a text places itself against a stage.
enum class TPreposicao { Antes, Em, Durante };

// "Conversão interrompida pelo operador" placed against a stage (among the
// services, the service AServico): "... antes dos scripts de finalização",
// "... no serviço Pessoa", "... durante a conciliação".
std::string TextoInterrupcao(TPreposicao APreposicao, TEtapa AEtapa, const std::string& AServico = {});
// Where the report says the operator's stop took effect: before or in the
// stage it reached.
std::string TextoInterrupcao(const TRunReport& AReport);

// The failure of a service during which connections (their roles) were
// found lost.
std::string FalhaConexaoPerdida(const std::vector<std::string>& APerdidas, const std::string& AServico,
                                const std::string& AErro);

// The message the run ends with.
std::string MensagemFinal(const TRunReport& AReport);

// A run that converted everything but whose reconciliation did not pass:
// the data is committed, and the operator must look at the reconciliation
// before handing the database over.
std::string MensagemConciliacaoReprovada(const TRunReport& AReport);

}  // namespace qor

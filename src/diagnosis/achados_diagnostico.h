#pragma once
// What in the desktop data would stop a run or lose data, each finding with
// the statement that lists its records. Each statement reads one database;
// its first column is the record's desktop key and its second, when it has
// one, the value at fault.

#include <functional>
#include <string>
#include <vector>

#include "reconciliation/entidades_conciliacao.h"

namespace qor {

enum class TGravidade {
    Impede,      // the run would stop at a service, rolling it back
    PerdeDados,  // the run goes on, but records are left out or refused
    CortaTexto,  // the run goes on with a text cut to its web column
};

// One record a finding names: its desktop key and the value at fault.
struct TRegistroAchado {
    std::string chave;
    std::string valor;
};

// A finding that reads both the desktop and the photos databases.
using TListagemAchado = std::function<std::vector<TRegistroAchado>(TContextoConciliacao&)>;

struct TAchadoSpec {
    const char* entidade;
    const char* nome;
    TGravidade gravidade;
    TBaseConciliacao base;  // the desktop or the photos database
    const char* sql;
    const char* consequencia;     // what the run does with these records
    TListagemAchado listar = {};  // instead of the statement
};

const std::vector<TAchadoSpec>& AchadosDiagnostico();

// "impede a conversão", "perde dados", "corta texto".
const char* TextoGravidade(TGravidade AGravidade);

}  // namespace qor

#pragma once
// The address writer: turns a row set of desktop addresses (one per owner:
// unit, family, professional or place) into rows of qor_endereco queued on
// the caller's insert statement, and writes each allocated id back into the
// caller's row (column id_enr). It never executes the insert.

#include "data/provider_connection.h"
#include "data/query.h"
#include "services/service.h"

namespace qor {

class TEndereco {
public:
    explicit TEndereco(TProviderConnection& AProvider) : FProvider(AProvider) {}

    // ACadastro: the caller's insert statement for qor_endereco (key column
    // included); AConsulta: the caller's open address rows. The ids come from
    // one block of the qor_endereco identity, handed out from the highest down.
    void Converter(TQuery& ACadastro, TQuery& AConsulta);

    // qor_endereco with the columns the writer fills.
    static TWebTarget Alvo();

private:
    TProviderConnection& FProvider;
};

}  // namespace qor

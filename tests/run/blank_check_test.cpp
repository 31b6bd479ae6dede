#include <gtest/gtest.h>

#include "run/blank_check.h"
#include "run/web_targets.h"

namespace qor {
namespace {

// The tables a blank database must hold no row of: those a target fills,
// once each and in order, less those whose rows a blank database may hold
// even when a service lists them (the expense types the preparation
// empties) and those the run only reads.
TEST(BlankCheck, TablesOfConvertedRowsComeFromTheTargets) {
    std::vector<TWebTarget> targets = ScriptWebTargets();
    targets.push_back({"qor_bairro", {"descricao_bai"}});
    targets.push_back({"qor_familia", {"id_fam"}});
    targets.push_back({"qor_tipodespesa", {"id_tde", "descricao_tde"}});
    targets.push_back({"qor_bairro", {"id_bai"}});
    EXPECT_EQ(ConvertedRowTables(targets),
              (std::vector<std::string>{"qor_prontuario", "qor_domicilio", "qor_familia_domicilio", "qor_bairro",
                                        "qor_familia"}));
}

}  // namespace
}  // namespace qor

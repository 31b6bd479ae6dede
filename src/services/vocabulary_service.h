#pragma once
// Neighbourhoods, districts and regions share one shape: one desktop column
// copied, row by row in source order, into one column of a web table.

#include <string>
#include <string_view>
#include <vector>

#include "services/service.h"

namespace qor {

struct TVocabularyMapping {
    const char* source_sql;
    const char* source_column;
    const char* table;
    const char* column;
    const char* plural;         // "Bairros"
    const char* empty_message;  // returned when the source has no row
    // When set, the web key is the desktop key (key column included) and the
    // identity restarts past the highest one.
    const char* source_key = nullptr;
    const char* key = nullptr;
    // When set, each row written is recorded in the run's map under its
    // text, its web key (this column, numbered by the database) read back.
    const char* mapped_key = nullptr;
    std::string_view entity = {};
};

class TVocabularyService : public TServiceBase {
public:
    TVocabularyService(TProviderConnection& AProvider, std::string AModule, const TVocabularyMapping& AMapping);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;

private:
    const TVocabularyMapping& FMapping;
};

}  // namespace qor

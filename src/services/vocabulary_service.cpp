/*
 * Copies one desktop column into one column of a web table, as a TVocabularyMapping describes it.
 * Converter reads the source query and fills one array insert with a slot per source row. It runs
 * that insert in a single execution, then may record the written rows in the run's map and move
 * the identity past the copied keys. WebTargets names the same table and columns that Converter
 * writes, including the key column exactly when Converter copies it.
 */
#include "services/vocabulary_service.h"

#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/identidade.h"
#include "data/insert_builder.h"
#include "services/count_message.h"

namespace qor {

TVocabularyService::TVocabularyService(TProviderConnection& AProvider, std::string AModule,
                                       const TVocabularyMapping& AMapping)
    : TServiceBase(AProvider, std::move(AModule)), FMapping(AMapping) {}

TResultadoConversao TVocabularyService::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& source = desktop->OpenQuery(FMapping.source_sql);
    // An empty source writes nothing and reports zero converted rows with the mapping's own
    // message.
    if (source.IsEmpty()) return {FMapping.empty_message, 0};

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    const bool keyed = FMapping.key != nullptr;
    // Without a desktop key the primary key is left out of the insert, so the database numbers the
    // rows itself.
    auto insert = NovoInsert(*web, FMapping.table, /*AIgnorePK=*/!keyed);

    const TField text = source.FieldByName(FMapping.source_column);
    TParam column = insert->ParamByName(FMapping.column);
    for (std::size_t done = 0; !source.Eof(); source.Next()) {
        // Each source row adds one slot to the array and i is that slot's index; the text field
        // handle taken before the loop is read again for every row.
        const std::size_t i = TDataSetUtils::IncArraySize(*insert, 1);
        column.SetAsString(i, text.AsString());
        if (keyed) {
            const std::int64_t id = source.FieldByName(FMapping.source_key).AsLargeInt();
            insert->ParamByName(FMapping.key).SetAsInteger(i, id);
        }
        ReportarProgresso(++done, source.RecordCount());
    }
    TDataSetUtils::ExecutarArrayDML(*insert, "");
    // Reads back every row of the table, not only this run's, so each text is registered under the
    // key the database gave it.
    if (FMapping.mapped_key) {
        TQuery& written = web->OpenQuery(std::string("select ") + FMapping.mapped_key + ", " + FMapping.column +
                                         " from " + FMapping.table);
        const TField id = written.FieldByName(FMapping.mapped_key), written_text = written.FieldByName(FMapping.column);
        for (; !written.Eof(); written.Next())
            Mapa().Registrar(FMapping.entity, written_text.AsString(), id.AsLargeInt());
    }
    // Runs after the insert, so the next key handed out lies past the highest copied one.
    if (keyed) TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, FMapping.table, FMapping.key);
    return Convertidos(FMapping.plural, insert->RowsAffected());
}

std::vector<TWebTarget> TVocabularyService::WebTargets() const {
    TWebTarget target{FMapping.table, {FMapping.column}};
    if (FMapping.key) target.columns.push_back(FMapping.key);
    return {target};
}

}  // namespace qor

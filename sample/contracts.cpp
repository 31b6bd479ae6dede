// Contracts with partner entities, the concessions made under them and the
// expense documents behind each concession.

#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "context.h"
#include "names.h"
#include "table_writer.h"

namespace qor::sample {
namespace {

// Resource origins and concession kinds as typed, with and without accents.
constexpr const char* kOrigins[] = {"Federal", "ESTADUAL", "Municipal", "Recurso Próprio", "RECURSO PROPRIO",
                                    "Emenda parlamentar"};
// The same kinds are spelled with and without accents and in different cases.
constexpr const char* kConcessionKinds[] = {"AUXILIO", "Auxilio", "Subvenção", "CONTRIBUIÇÃO", "Auxílio", "Termo de fomento"};
constexpr const char* kCompanies[] = {"Supermercado Confiança Ltda", "Padaria Pão Nosso ME", "Papelaria Central Ltda",
                                      "Farmácia Popular de Bauru", "Auto Posto Jaraguá", "Construtora Alvorada S/A"};

const std::vector<std::string> kContractColumns = {"id_contrato", "id_entidade", "id_unidade", "dt_inicio", "dt_fim",
                                                   "saldo",       "quota",       "processo"};
const std::vector<std::string> kConcessionColumns = {"id_concessao", "id_contrato", "data", "origem_recurso",
                                                     "valor",        "competencia", "tipo_concessao"};
const std::vector<std::string> kItemColumns = {"id_item",  "id_concessao", "nota_fiscal", "data_nota",
                                               "obs_nota", "empresa",      "valor"};

// Passing every column as never NULL keeps the writer from blanking any value.
std::set<std::string> AllOf(const std::vector<std::string>& columns) { return {columns.begin(), columns.end()}; }

// Cases 1 to 7 give fixed or prefixed forms. Rolls 8 to 10, 30% of them, give a six-digit number.
std::string DocumentNumber(Random& r) {
    switch (r.Int(1, 10)) {
        case 1: return "Recibo " + r.Digits(2, true);
        case 2: return "GUIA DARF";
        case 3: return "S/N";
        case 4: return "0";
        case 5: return "GPS 03/2024";
        case 6: return "FGTS";
        case 7: return "NF " + r.Digits(4, true);
        default: return r.Digits(6, true);
    }
}

}  // namespace

void GenerateContracts(Context& ctx) {
    Random& r = ctx.random;
    // Only the id columns are kept from random NULLs, so dates, values and texts may be blanked.
    TableWriter contracts(ctx.desktop, r, "contrato", kContractColumns, {"id_contrato"});
    TableWriter concessions(ctx.desktop, r, "concessao", kConcessionColumns, {"id_concessao", "id_contrato"});
    TableWriter items(ctx.desktop, r, "itens", kItemColumns, {"id_item", "id_concessao"});
    int concession_id = 0, item_id = 0;
    // Adds 1 to 3 items per concession, dated between the given day and kAsOf. It shares item_id
    // with the fixed rows below, so ids never repeat.
    auto add_items = [&](int concession, const db::DateTime& day) {
        for (int k = static_cast<int>(r.Int(1, 3)); k > 0; --k)
            items.Add({Int(++item_id), Int(concession), Text(DocumentNumber(r)), Date(r.Day(day, kAsOf)),
                       ctx.Maybe(Text(Note(r, 1)), 0.3), Text(r.Pick(kCompanies)), Money(r.Int(1000, 500000))});
    };
    // The competence comes from the payment day, so a payment on 2024-04-10 gives "04/2024".
    auto add_concession = [&](int contract, const db::DateTime& day) {
        const db::DateTime paid = r.Day(day, kAsOf);
        int year, month, dd;
        paid.Decode(year, month, dd);
        concessions.Add({Int(++concession_id), Int(contract), Date(paid), Text(r.Pick(kOrigins)),
                         Money(r.Int(100000, 5000000)), Text(fmt::format("{:02}/{}", month, year)),
                         Text(r.Pick(kConcessionKinds))});
        add_items(concession_id, paid);
    };
    int contract_id = 0;
    for (int n = 0; n < ctx.size.contracts; ++n) {
        // Ids step by 5 to 15 from 0, for example 7, 19 and 24, so gaps are common.
        contract_id += static_cast<int>(r.Int(5, 15));
        const db::DateTime start = ctx.RecordDay();
        // Ends exactly 365 days after the start, with zero ticks.
        const db::DateTime end{start.days + 365, 0};
        const std::string process = r.Digits(3, true);
        const std::int64_t process_year = 2010 + r.Int(0, 15);
        // 5% of contracts name entity 999 instead of a real entity.
        contracts.Add({Int(contract_id),
                       Int(r.Chance(0.05) ? 999 : r.Pick(std::span<const int>(ctx.entities))),
                       Int(ctx.AnyUnit()), Date(start), Date(end), Money(r.Int(0, 2000000)), Money(r.Int(100000, 5000000)),
                       Text(fmt::format("{}/{}", process, process_year))});
        for (int k = static_cast<int>(r.Int(1, 4)); k > 0; --k) add_concession(contract_id, start);
    }
    // A contract on entity 3, which has two responsible persons (two places),
    // whose documents carry invoice numbers past the 32-bit range. Written
    // without stray NULLs and without drawing from the random source, so
    // that every seed has them and the rest of the sample stays as it was.
    {
        // Separate writers, each with every column listed as never NULL, so these rows are
        // complete.
        TableWriter contract(ctx.desktop, r, "contrato", kContractColumns, AllOf(kContractColumns));
        TableWriter concession(ctx.desktop, r, "concessao", kConcessionColumns, AllOf(kConcessionColumns));
        TableWriter item(ctx.desktop, r, "itens", kItemColumns, AllOf(kItemColumns));
        const db::DateTime signed_on = db::DateTime::FromDate(2024, 3, 1), paid = db::DateTime::FromDate(2024, 4, 10);
        // ctx.units must not be empty. The ids continue the shared counters.
        contract.Add({Int(++contract_id), Int(kEntityWithTwoResponsibles), Int(ctx.units.front().id), Date(signed_on),
                      Date(db::DateTime{signed_on.days + 365, 0}), Money(0), Money(2400000), Text("101/2024")});
        concession.Add({Int(++concession_id), Int(contract_id), Date(paid), Text("Municipal"), Money(1250000),
                        Text("04/2024"), Text("Subvenção")});
        // "2147483648" is one above the largest signed 32-bit value.
        item.Add({Int(++item_id), Int(concession_id), Text("2147483648"), Date(paid), Text("Nota eletrônica"),
                  Text(kCompanies[0]), Money(750000)});
        item.Add({Int(++item_id), Int(concession_id), Text("352404123456"), Date(paid), Text("Nota de serviço"),
                  Text(kCompanies[2]), Money(500000)});
        for (TableWriter* w : {&contract, &concession, &item}) w->Flush();
    }
    // A concession whose contract was deleted, and an item whose concession was.
    add_concession(contract_id + 1000, kFirstRecord);
    // The concession id lies 1000 past the last concession written.
    items.Add({Int(++item_id), Int(concession_id + 1000), Text("123"), Date(kAsOf), Null(), Text(kCompanies[0]),
               Money(1000)});
    // The main writers are flushed only here, after the fixed and orphan rows were added.
    for (TableWriter* w : {&contracts, &concessions, &items}) w->Flush();
}

}  // namespace qor::sample

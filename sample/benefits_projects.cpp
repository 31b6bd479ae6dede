// Benefits and their grants; projects and their participants.

#include <algorithm>

#include <fmt/format.h>

#include "context.h"
#include "names.h"
#include "table_writer.h"

namespace qor::sample {
namespace {

// One fixed row of the benefit list. Benefits writes each field into a column of "beneficio",
// turning zero cents, a zero suas and null pointers into NULL.
struct BenefitKind {
    int id;
    const char* name;
    // Written through Money, a two-decimal value, so 15000 is stored as 150.00.
    std::int64_t cents;  // 0: no set value
    const char* kind;    // "FAMILIAR" and the like, nullptr for none
    int suas;            // 1 PAIF, 2 PAEFI, 0 none
    const char* active;  // nullptr for NULL
};

// Ids are not contiguous and keep this order in ctx.benefits, which Grants picks from. Grants
// gives id 7 the trip columns, and Benefits writes a NULL note for id 12.
constexpr BenefitKind kBenefits[] = {
    {2, "Cesta Básica", 15000, "FAMILIAR", 1, "S"},
    {3, "Auxílio Funeral", 120000, "FAMILIAR", 2, "S"},
    {5, "Auxílio Natalidade", 50000, "INDIVIDUAL", 1, "S"},
    {7, "Passagem Rodoviária", 0, "INDIVIDUAL", 0, "S"},
    {9, "Aluguel Social", 50000, "familiar", 2, "S"},
    {11, "Kit Enxoval", 20000, "INDIVIDUAL", 1, "N"},
    {12, "Fotografia 3x4", 1500, nullptr, 0, nullptr},
    {15, "Segunda Via de Documentos", 3000, "INDIVIDUAL", 1, "S"},
    {18, "Cobertor", 4000, "FAMILIAR", 1, "S"},
    {21, "Leite Especial", 9000, "INDIVIDUAL", 3, "S"},
};

// One fixed project row. The -1 sentinels pass through OptionalInt and the null pointers through
// OptionalText, so each becomes NULL in "projeto".
struct ProjectKind {
    const char* name;
    const char* sphere;  // nullptr for NULL
    int suas;
    const char* familiar;
    const char* exclusive;
    const char* responsible;
    const char* school;
    const char* sex;
    const char* income_basis;
    int age_from, age_to;      // -1: NULL
    // Also decides renda_de. When this is -1, renda_de is 0 and nothing is drawn; otherwise a
    // random 0 to 5000 cents is drawn, which shifts every later draw.
    std::int64_t income_to;    // cents, -1: NULL
    int places;                // -1: NULL
    int validity_days;         // -1: NULL
    int benefit;               // 0: NULL
};

// Projects cycles through these rows by index modulo their count. Their suas values 1 and 2 steer
// Participations' unit choice. An empty sphere is written as text and a null one as NULL. Benefit
// 999 matches no id in kBenefits.
constexpr ProjectKind kProjects[] = {
    {"PAIF - Acompanhamento Familiar", "MUNICIPAL", 1, "S", "N", "N", "N", nullptr, "F", -1, -1, -1, 200, 365, 0},
    {"PAEFI - Acompanhamento Especializado", "Municipal", 2, "S", "N", "N", "N", nullptr, nullptr, -1, -1, -1, 60, -1, 0},
    {"Serviço de Convivência - Idosos", "MUNICIPAL", 0, "N", "S", "N", "N", nullptr, nullptr, 60, -1, -1, 80, 365, 0},
    {"Programa Renda Cidadã", "ESTADUAL", 0, "S", "N", "S", "N", nullptr, "F", -1, -1, 17800, 120, 730, 9},
    {"Ação Jovem", "Estadual", 0, "N", "N", "N", "S", nullptr, "P", 15, 24, -1, 40, 365, 0},
    {"Bolsa Família", "FEDERAL", 0, "S", "N", "S", "N", "F", "C", -1, -1, 21800, -1, -1, 2},
    {"Curso de Corte e Costura", "", 0, "N", "N", "N", "N", "F", nullptr, 16, -1, -1, 0, 90, 0},
    {"Horta Comunitária", nullptr, 0, nullptr, nullptr, nullptr, nullptr, "f", nullptr, -1, -1, -1, -1, -1, 999},
};

// Traps the tests pin, each on a fixed row so that every sample holds it:
// grant 1 names a benefit the desktop no longer holds, grant 2 has neither
// value nor quantity, the first participant row names a project the desktop
// no longer holds; two projects after the others have places but no
// participant, one of them a sphere outside the web's table.
constexpr int kMissingBenefit = 999, kMissingProject = 999;
// The first two are grant ids, and grants are numbered from 1. kOrphanParticipation is the loop
// index n, which starts at 0, so it hits the first participation row.
constexpr int kOrphanGrant = 1, kGrantWithoutValue = 2, kOrphanParticipation = 0;

// Name, sphere, places and validity days, with -1 meaning NULL.
struct LoneProject {
    const char* name;
    const char* sphere;
    int places;
    int validity_days;
};
constexpr LoneProject kLoneProjects[] = {
    {"Oficina de Artesanato", "MUNICIPAL", 25, 180},
    {"Programa Viva Leite", "Intermunicipal", 50, -1},
};

// Only nullptr gives NULL; an empty string stays an empty text.
db::Value OptionalText(const char* text) { return text ? Text(text) : Null(); }
// Any negative value gives NULL, while 0 stays 0, as with the sewing course's 0 places.
db::Value OptionalInt(std::int64_t value) { return value < 0 ? Null() : Int(value); }

// Must run before Grants, which picks from ctx.benefits. Columns outside the second list may be
// made NULL at random by the writer, which draws from ctx.random.
void Benefits(Context& ctx) {
    TableWriter writer(ctx.desktop, ctx.random, "beneficio",
                       {"id_beneficio", "descricao", "valor_beneficio", "observacao", "prazo", "tipo", "proxima",
                        "status_proxima", "flag_exige_complemento", "qtd_beneficio", "id_beneficio_grupo", "flag_ativo",
                        "id_variavel_preco", "tipo_suas"},
                       {"id_beneficio", "descricao", "tipo", "flag_ativo", "tipo_suas", "observacao"});
    for (const BenefitKind& b : kBenefits) {
        // Odd ids get a long note and even ids a short one, except id 12, which gets NULL. For
        // example, id 3 gets LongNote, id 2 gets Note and id 12 gets Null.
        const db::Value note = b.id % 2 ? Text(LongNote(ctx.random)) : b.id == 12 ? Null() : Text(Note(ctx.random));
        // Elements of a braced list are evaluated left to right, so the draws follow column order.
        // Adding or moving a drawn column changes every later value for a seed.
        writer.Add({Int(b.id), Text(b.name), b.cents ? Money(b.cents) : Null(), note, Int(ctx.random.Int(0, 60)),
                    OptionalText(b.kind), Int(ctx.random.Int(0, 3)), Int(ctx.random.Int(0, 1)), Flag(ctx.random, 0.2),
                    Money(ctx.random.Int(1, 5) * 100), Int(ctx.random.Int(1, 3)), OptionalText(b.active),
                    Int(ctx.random.Int(1, 4)), b.suas ? Int(b.suas) : Null()});
        ctx.benefits.push_back(b.id);
    }
    writer.Flush();
}

// Writes grants 1 to ctx.size.grants. It needs ctx.benefits, persons, professionals, cras_units
// and grant_statuses to be filled already.
void Grants(Context& ctx) {
    Random& r = ctx.random;
    TableWriter writer(
        ctx.desktop, r, "beneficio_pessoa",
        {"id", "id_beneficio", "id_pessoa", "dt_recebeu", "valor", "id_profissional", "id_convenio", "id_status",
         "id_requerimento", "id_ponto", "quantidade", "valor_unitario", "id_unidade", "id_atendimento", "complemento",
         "renda_pessoa", "renda_familia", "renda_percapita_familia", "dt_alterou_status", "id_projeto", "dt_cadastro",
         "dt_solicitacao", "hora", "origem_solicitacao", "id_municipio_origem", "id_municipio_destino",
         "tipo_passagem", "flag_bloqueado", "usuario_bloqueou", "usuario", "id_unidade_sol", "alerta_status",
         "observacao", "parecer"},
        {"id", "id_beneficio", "id_pessoa", "valor", "quantidade"});
    for (int id = 1; id <= ctx.size.grants; ++id) {
        // Chance is always drawn, but Pick runs only when it fails, so 0.5% of rows draw one value
        // fewer.
        const int drawn = r.Chance(0.005) ? kMissingBenefit : r.Pick(std::span<const int>(ctx.benefits));
        // Grant 1 is overwritten only after the draw, so the random stream is unchanged. The
        // ticket test uses drawn, so grant 1 can still get trip columns.
        const int benefit = id == kOrphanGrant ? kMissingBenefit : drawn;
        const int person = r.Chance(0.01) ? 9999999 : ctx.AnyPerson();
        const db::DateTime asked = ctx.RecordDay();
        const db::DateTime asked_at = asked + r.Hour();
        // The receipt falls between the request day and 30 days later, capped at kAsOf. A request
        // 10 days before kAsOf can therefore only be received by kAsOf, not 20 days past it.
        const db::DateTime received = r.Day(asked, std::min(kAsOf, db::DateTime{asked.days + 30, 0}));
        // One roll decides both columns. Rolls 1–2 leave both NULL, rolls 3–10 NULL only the
        // value, and rolls 11–100 keep both. Each Money draw happens only when its column is kept.
        const int value_roll = static_cast<int>(r.Int(1, 100));
        db::Value value = value_roll <= 10 ? Null() : Money(r.Int(1500, 120000));
        db::Value quantity = value_roll <= 2 ? Null() : Money(r.Int(1, 4) * 100);
        // Forced after the draws, so grant 2 consumes the same random values as any other grant.
        if (id == kGrantWithoutValue) value = quantity = Null();
        // 15% of rows have no professional. Of the rest, 2% name id 99999 and the others a real
        // professional.
        const db::Value professional = r.Chance(0.15) ? Null() : r.Chance(0.02) ? Int(99999) : Int(ctx.AnyProfessional());
        // 2% of rows get unit 999. Of the others, 80% get a CRAS unit and 20% any unit.
        const db::Value unit = r.Chance(0.02) ? Int(999) : Int(r.Chance(0.8) ? r.Pick(std::span<const int>(ctx.cras_units))
                                                                            : ctx.AnyUnit());
        // Only benefit 7 fills the trip columns. The origin is kHomeMunicipality, the destination
        // is picked from kOtherMunicipalities, and the trip kind is drawn.
        const bool ticket = drawn == 7;
        // Maybe's second argument is the NULL share, so 0.7 leaves the column empty 70% of the
        // time. Its value is built, and drawn, before Maybe's own Chance, whatever the outcome.
        // The hour column keeps only asked_at's ticks, with zero days.
        writer.Add({Int(id), Int(benefit), Int(person), Date(received), value, professional, ctx.Maybe(Int(r.Int(1, 5)), 0.7),
                    Int(r.Pick(std::span<const int>(ctx.grant_statuses))), ctx.Maybe(Int(r.Int(1, 9999)), 0.6),
                    ctx.Maybe(Int(r.Int(1, 20)), 0.7), quantity, ctx.Maybe(Money(r.Int(1500, 15000)), 0.5), unit, Null(),
                    ctx.Maybe(Text("Entrega no domicílio"), 0.9), Money(r.Int(0, 200000)), Money(r.Int(0, 400000)),
                    Money(r.Int(0, 100000)), ctx.Maybe(Date(r.Day(asked, kAsOf)), 0.5), Null(), Date(asked),
                    Stamp(asked_at), Time(db::DateTime{0, asked_at.ticks}),
                    ctx.Maybe(Text(r.Chance(0.5) ? "Balcão" : "Visita domiciliar"), 0.3),
                    ticket ? Int(kHomeMunicipality) : Null(), ticket ? Int(r.Pick(kOtherMunicipalities)) : Null(),
                    ticket ? Text(r.Chance(0.5) ? "IDA" : "IDA E VOLTA") : Null(), Flag(r, 0.05),
                    ctx.Maybe(Text("admin"), 0.95), Text("usuario" + r.Digits(2)), ctx.Maybe(Int(ctx.AnyUnit()), 0.7),
                    ctx.Maybe(Text("S"), 0.9), ctx.Maybe(Text(Note(r, 2)), 0.3), ctx.Maybe(Text(Note(r, 2)), 0.4)});
    }
    writer.Flush();
}

// Fills project_ids and project_suas in step, so one index addresses both in Participations.
void Projects(Context& ctx, std::vector<int>& project_ids, std::vector<int>& project_suas) {
    Random& r = ctx.random;
    TableWriter writer(ctx.desktop, r, "projeto",
                       {"id_projeto", "projeto", "descricao", "idade_de", "idade_ate", "flag_exclusivo",
                        "flag_responsavel", "tipo", "renda_de", "renda_ate", "flag_considerar_renda", "flag_familiar",
                        "flag_sexo", "flag_freq_escolar", "id_beneficio", "n_participantes", "dias_vigencia",
                        "tipo_suas", "idade_m_de", "idade_m_ate", "flag_gerar_remessa"},
                       {"id_projeto", "projeto", "tipo", "tipo_suas", "flag_familiar", "flag_exclusivo",
                        "flag_responsavel", "flag_freq_escolar", "flag_sexo", "flag_considerar_renda", "idade_de",
                        "idade_ate", "renda_ate", "n_participantes", "dias_vigencia", "id_beneficio"});
    int id = 0;
    for (int n = 0; n < ctx.size.projects; ++n) {
        // Rows past the table's end reuse it. With eight kinds, n = 8 uses the PAIF row again and
        // is named "PAIF - Acompanhamento Familiar - Turma 8".
        const ProjectKind& p = kProjects[static_cast<std::size_t>(n) % std::size(kProjects)];
        // Ids start at 1 and step by 1 or, 20% of the time, by 2. The gaps leave ids with no
        // project.
        id += r.Chance(0.2) ? 2 : 1;
        const std::string name = n < static_cast<int>(std::size(kProjects)) ? std::string(p.name)
                                                                             : fmt::format("{} - Turma {}", p.name, n);
        writer.Add({Int(id), Text(name), Text(LongNote(r)), OptionalInt(p.age_from), OptionalInt(p.age_to),
                    OptionalText(p.exclusive), OptionalText(p.responsible), OptionalText(p.sphere),
                    Money(p.income_to < 0 ? 0 : r.Int(0, 5000)), p.income_to < 0 ? Null() : Money(p.income_to),
                    OptionalText(p.income_basis), OptionalText(p.familiar), OptionalText(p.sex), OptionalText(p.school),
                    p.benefit ? Int(p.benefit) : Null(), OptionalInt(p.places), OptionalInt(p.validity_days),
                    p.suas ? Int(p.suas) : Null(), ctx.Maybe(Int(r.Int(0, 5)), 0.8), ctx.Maybe(Int(r.Int(6, 11)), 0.8),
                    Flag(r, 0.1)});
        // Stores the id actually written, gaps included. A suas of 0 is stored for projects with
        // none.
        project_ids.push_back(id);
        project_suas.push_back(p.suas);
    }
    writer.Flush();
}

// Written apart, with no value left NULL by chance and no draw from the
// random source, so that the rows after them stay as they were.
void LoneProjects(Context& ctx, int after_id) {
    // Every column is listed as never NULL and every value is fixed, so these rows draw nothing.
    // Ids continue from after_id: after project 12 they are 13 and 14. They are not added to
    // project_ids, so Participations never picks them.
    TableWriter writer(ctx.desktop, ctx.random, "projeto",
                       {"id_projeto", "projeto", "descricao", "tipo", "flag_familiar", "flag_exclusivo",
                        "flag_responsavel", "flag_freq_escolar", "n_participantes", "dias_vigencia"},
                       {"id_projeto", "projeto", "descricao", "tipo", "flag_familiar", "flag_exclusivo",
                        "flag_responsavel", "flag_freq_escolar", "n_participantes", "dias_vigencia"});
    int id = after_id;
    for (const LoneProject& p : kLoneProjects)
        writer.Add({Int(++id), Text(p.name), Text(std::string("Turma ainda sem inscritos: ") + p.name), Text(p.sphere),
                    Text("N"), Text("N"), Text("N"), Text("N"), Int(p.places), OptionalInt(p.validity_days)});
    writer.Flush();
}

// project_ids must not be empty. A family with at least one member must exist, since
// AnyHouseholdIndex retries until it finds one.
void Participations(Context& ctx, const std::vector<int>& project_ids, const std::vector<int>& project_suas) {
    Random& r = ctx.random;
    TableWriter writer(ctx.desktop, r, "projeto_familia_pessoa",
                       {"id_projeto", "id_pessoa", "dt_inicio", "dt_fim", "valor_projeto", "flag_espera",
                        "data_espera", "hora_espera", "id_unidade", "id_atendimento", "observacao", "obs_geral",
                        "id_ponto", "dt_ult_revisao", "dt_prox_revisao", "num_insc_espera",
                        "id_situacao_lista_espera", "observacao_espera"},
                       {"id_projeto", "id_pessoa", "id_unidade", "flag_espera"});
    for (int n = 0; n < ctx.size.participations; ++n) {
        // k indexes both vectors, so the unit rule follows the drawn project even when the trap id
        // replaces it.
        const std::size_t k = static_cast<std::size_t>(r.Int(0, static_cast<std::int64_t>(project_ids.size()) - 1));
        const int drawn = r.Chance(0.005) ? kMissingProject : project_ids[k];
        // Row 0 is forced to 999 after the draw, and project_suas[k] still applies to it.
        const int project = n == kOrphanParticipation ? kMissingProject : drawn;
        // Follow-up projects run at the family's reference centre (PAIF) or
        // at a specialised centre (PAEFI).
        const std::size_t family = ctx.AnyHouseholdIndex();
        const int person = r.Pick(std::span<const int>(ctx.members[family]));
        // AnyUnit is always drawn, even when PAIF or PAEFI overrides it, so the draw count does
        // not depend on the project kind.
        int unit = ctx.AnyUnit();
        if (project_suas[k] == 1) unit = ctx.family_unit[family];
        // A PAEFI row takes one extra draw to pick a CREAS unit.
        if (project_suas[k] == 2) unit = r.Pick(std::span<const int>(ctx.creas_units));
        const db::DateTime start = ctx.RecordDay();
        const int waiting_roll = static_cast<int>(r.Int(1, 100));
        // Rolls 1–85 give NULL, 86–95 give "S" and 96–100 give "N".
        const db::Value waiting = waiting_roll <= 85 ? Null() : waiting_roll <= 95 ? Text("S") : Text("N");
        // Drawn even when waiting is NULL, which keeps the stream fixed. The waiting columns after
        // it draw only when waiting is set.
        const db::DateTime waiting_since = r.Day(kFirstRecord, start);
        // The start date is NULL in 3% of rows, and an end date is set in 30%.
        writer.Add({Int(project), Int(person), ctx.Maybe(Date(start), 0.03),
                    r.Chance(0.3) ? Date(r.Day(start, kAsOf)) : Null(), ctx.Maybe(Money(r.Int(0, 30000)), 0.5),
                    waiting, waiting.IsNull() ? Null() : Date(waiting_since),
                    waiting.IsNull() ? Null() : Time(r.Hour()), Int(unit), Null(), ctx.Maybe(Text(Note(r, 2)), 0.5),
                    ctx.Maybe(Text(Note(r, 1)), 0.8), ctx.Maybe(Int(r.Int(1, 20)), 0.8),
                    ctx.Maybe(Date(r.Day(start, kAsOf)), 0.6), ctx.Maybe(Date(r.Day(start, kAsOf)), 0.6),
                    waiting.IsNull() ? Null() : Int(r.Int(1, 500)), waiting.IsNull() ? Null() : Int(r.Int(1, 3)),
                    waiting.IsNull() ? Null() : Text("Aguardando vaga")});
    }
    // Follow-up traps placed without drawing: the first household in PAIF
    // at two reference centres, and a PAIF participation starting after any
    // run's day (it does not count yet).
    const auto paif = std::find(project_suas.begin(), project_suas.end(), 1);
    // The traps need a project with suas 1 and two CRAS units, and are skipped otherwise.
    if (paif != project_suas.end() && ctx.cras_units.size() >= 2) {
        // The position in project_suas is also the position of the matching id in project_ids.
        const int project = project_ids[static_cast<std::size_t>(paif - project_suas.begin())];
        std::size_t family = 0;
        while (ctx.members[family].empty()) ++family;
        const int person = ctx.members[family].front();
        // Every column listed as never NULL: these rows draw nothing.
        TableWriter traps(ctx.desktop, r, "projeto_familia_pessoa", {"id_projeto", "id_pessoa", "dt_inicio", "id_unidade"},
                          {"id_projeto", "id_pessoa", "dt_inicio", "id_unidade"});
        // All four columns are listed as never NULL, so the writer draws nothing for these rows.
        auto add = [&](db::DateTime start, int unit) { traps.Add({Int(project), Int(person), Date(start), Int(unit)}); };
        // The same person starts at two different CRAS units a month apart.
        add(db::DateTime::FromDate(2020, 1, 15), ctx.cras_units[0]);
        add(db::DateTime::FromDate(2020, 2, 15), ctx.cras_units[1]);
        // This start lies after kAsOf.
        add(db::DateTime::FromDate(2099, 12, 31), ctx.cras_units[0]);
        traps.Flush();
    }
    writer.Flush();
}

}  // namespace

// Order matters. Grants needs ctx.benefits, LoneProjects takes the last project id, and
// Participations uses both vectors. Each step also consumes ctx.random in turn, so reordering
// changes all values for a seed.
void GenerateBenefitsAndProjects(Context& ctx) {
    Benefits(ctx);
    Grants(ctx);
    std::vector<int> project_ids, project_suas;
    Projects(ctx, project_ids, project_suas);
    // .back() requires ctx.size.projects to be at least 1.
    LoneProjects(ctx, project_ids.back());
    Participations(ctx, project_ids, project_suas);
}

}  // namespace qor::sample

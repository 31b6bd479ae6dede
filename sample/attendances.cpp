// Group attendances with their participants, further professionals and
// photos; individual attendances; home visits.

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "context.h"
#include "files.h"
#include "names.h"
#include "table_writer.h"

namespace qor::sample {
namespace {

// Every other unit numbers its records from 1 on its own, as the desktop
// does for units that came from another installation; the others share one
// numbering. So the same id names records of several units, and only the
// pair (unit, id) tells them apart.
class AttendanceNumbering {
public:
    // Gives each unit at an odd index of ctx.units (the second, fourth, ...) its own counter. With
    // units A, B, C, D in that order, Next(B) gives 1, Next(A) gives 1, Next(C) gives 2, and
    // Next(B) gives 2.
    explicit AttendanceNumbering(const Context& ctx) {
        for (std::size_t i = 1; i < ctx.units.size(); i += 2) own_.emplace(ctx.units[i].id, 0);
    }
    int Next(int unit) {
        const auto own = own_.find(unit);
        const int id = own != own_.end() ? ++own->second : ++shared_;
        // Highest covers both kinds of counter, so any id above it is unused at every unit.
        highest_ = std::max(highest_, id);
        return id;
    }
    int Highest() const { return highest_; }

private:
    // Counters of the units that number on their own, keyed by unit id.
    std::map<int, int> own_;
    // The counter shared by all remaining units.
    int shared_ = 0;
    int highest_ = 0;
};

// Two keys whose digits run together the same way: id a at a two-digit unit
// 10t + d, and id 10a + t at unit d ("5" "12" and "51" "2" both read 512).
// Both ids are past every id numbered so far. None when no unit's id ends in
// the id of another unit.
std::optional<std::pair<AttendanceKey, AttendanceKey>> DigitCollision(const Context& ctx, int highest) {
    // Returns for the first two-digit unit whose last digit is itself a unit id. With units 12 and
    // 2 and highest 40 it gives (12, 41) and (2, 411): 41 then 12, and 411 then 2, both read 4112.
    for (const Unit& two_digits : ctx.units) {
        if (two_digits.id < 10 || two_digits.id > 99) continue;
        const int tens = two_digits.id / 10, last = two_digits.id % 10;
        for (const Unit& one_digit : ctx.units)
            if (one_digit.id == last)
                return std::pair{AttendanceKey{two_digits.id, highest + 1}, AttendanceKey{last, (highest + 1) * 10 + tens}};
    }
    return std::nullopt;
}

// Rolls 1..100: 1..80 gives "S", 81..90 gives "N", 91..95 gives empty text, and 96..100 gives
// null.
db::Value PresenceFlag(Random& r) {
    const int roll = static_cast<int>(r.Int(1, 100));
    return roll <= 80 ? Text("S") : roll <= 90 ? Text("N") : roll <= 95 ? Text("") : Null();
}

// Writes the group sessions, their participants and further professionals, and leaves the session
// keys in ctx.group_sessions for the appointments. All keys are numbered before any row is
// written, so Highest is final when the colliding keys are chosen.
void GroupAttendances(Context& ctx) {
    Random& r = ctx.random;
    TableWriter groups(ctx.desktop, r, "atendimento_grupo",
                       {"id_unidade", "id_atendimento_grupo", "id_profissional", "id_atendimento_motivo",
                        "id_atendimento_status", "data", "hora", "hora_fim", "observacao", "parecer", "encaminhamento",
                        "flag_bloqueado", "usuario_bloqueou", "id_grupo_mutirao", "id_atend_mot_canc", "cancelado",
                        "data_cancelamento", "id_atend_mot_reat", "reativado", "data_reativacao", "foto1"},
                       {"id_unidade", "id_atendimento_grupo", "foto1"});
    TableWriter participants(ctx.desktop, r, "atendimento_grupo_pessoa",
                             {"id_unidade", "id_atendimento_grupo", "id_pessoa", "justificativa", "flag_presente",
                              "flag_trab_inf", "flag_expl_s", "flag_ado_droga", "flag_adul_droga", "flag_migrante"},
                             {"id_unidade", "id_atendimento_grupo", "id_pessoa", "flag_presente"});
    TableWriter helpers(ctx.desktop, r, "profissional_participante",
                        {"id_prof_participante", "id_unidade", "id_atendimento", "id_profissional",
                         "id_atendimento_grupo"},
                        {"id_prof_participante", "id_unidade", "id_atendimento_grupo"});
    AttendanceNumbering numbering(ctx);
    std::vector<AttendanceKey> keys;
    for (int k = 0; k < ctx.size.group_attendances; ++k) {
        const int unit = ctx.AnyUnit();
        keys.push_back({unit, numbering.Next(unit)});
    }
    // The last two sessions have photos whose keys read as the same digits;
    // the one before takes the first one's id at the other unit.
    const auto collision = DigitCollision(ctx, numbering.Highest());
    // The last three drawn keys are replaced and their ids left unused. In the example, the
    // third-last becomes (2, 41), so id 41 appears both at unit 12 and at unit 2.
    if (collision && keys.size() >= 3) {
        keys[keys.size() - 3] = {collision->second.unit, collision->first.id};
        keys[keys.size() - 2] = collision->first;
        keys[keys.size() - 1] = collision->second;
    }
    ctx.group_sessions = keys;
    int helper_id = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto [unit, id] = keys[k];
        // True only for the last two sessions, the colliding pair, e.g. k 8 and 9 of 10. They
        // always get a photo, while the others get one 20% of the time.
        const bool photo_trap = collision && keys.size() >= 3 && k + 2 >= keys.size();
        const int leader = ctx.AnyProfessional();
        const db::DateTime day = ctx.RecordDay();
        const db::DateTime start = r.Hour(8, 16);
        // Sessions last one or two whole hours.
        const db::DateTime end = start + db::DateTime::FromTime(static_cast<int>(r.Int(1, 2)), 0, 0);
        const bool cancelled = r.Chance(0.1);
        // Only a cancelled session can be reopened, so about 3% of all sessions are reopened.
        const bool reopened = cancelled && r.Chance(0.3);
        groups.Add({Int(unit), Int(id), r.Chance(0.05) ? Null() : Int(leader),
                    Int(r.Pick(std::span<const int>(ctx.attendance_motives))),
                    Int(r.Pick(std::span<const int>(ctx.attendance_statuses))), Date(day), Time(start), Time(end),
                    Text(Note(r)), ctx.Maybe(Text(Note(r, 2)), 0.3), ctx.Maybe(Text(Note(r, 1)), 0.7), Flag(r, 0.05),
                    ctx.Maybe(Text("coordenacao"), 0.95), ctx.Maybe(Int(r.Int(1, 10)), 0.9),
                    cancelled ? Int(r.Pick(std::span<const int>(ctx.cancel_motives))) : Null(),
                    Text(cancelled ? "S" : "N"), cancelled ? Date(day) : Null(), reopened ? Int(1) : Null(),
                    Text(reopened ? "S" : "N"), reopened ? Date(r.Day(day, kAsOf)) : Null(),
                    r.Chance(0.2) || photo_trap ? Bytes(ctx.Photo(r)) : Null()});

        // 15% of sessions have no participants and the rest have 3..15 distinct persons; a
        // repeated draw is discarded and drawn again.
        const int count = r.Chance(0.15) ? 0 : static_cast<int>(r.Int(3, 15));
        std::vector<int> chosen;
        while (static_cast<int>(chosen.size()) < count) {
            const int person = ctx.AnyPerson();
            if (std::find(chosen.begin(), chosen.end(), person) != chosen.end()) continue;
            chosen.push_back(person);
            const db::Value present = PresenceFlag(r);
            // Any flag other than "S", empty text and null included, counts as absent and may get
            // a justification.
            const bool absent = present.IsNull() || present.AsString() != "S";
            participants.Add({Int(unit), Int(id), Int(person),
                              absent ? ctx.Maybe(Text("Não justificou a ausência."), 0.5) : Null(), present,
                              Flag(r, 0.02), Flag(r, 0.01), Flag(r, 0.02), Flag(r, 0.03), Flag(r, 0.02)});
        }
        // Sometimes the leader is listed again among the further professionals;
        // the first session always has further professionals, the leader first.
        if (k == 0 || r.Chance(0.3)) {
            const int extra = static_cast<int>(r.Int(1, 2));
            for (int j = 0; j < extra; ++j) {
                const int professional = (k == 0 && j == 0) || r.Chance(0.2) ? leader : ctx.AnyProfessional();
                // helper_id runs across all sessions, so id_prof_participante is unique in the
                // table.
                helpers.Add({Int(++helper_id), Int(unit), Null(), Int(professional), Int(id)});
            }
        }
    }
    // Each writer is flushed once, after all sessions are added.
    for (TableWriter* w : {&groups, &participants, &helpers}) w->Flush();
}

// Writes size.attendances individual attendances and appends each key to ctx.attendances in table
// order; the appointments and attachments read that list later.
void IndividualAttendances(Context& ctx) {
    Random& r = ctx.random;
    TableWriter writer(ctx.desktop, r, "atendimento",
                       {"id_unidade", "id_atendimento", "id_pessoa", "id_profissional", "id_atendimento_motivo",
                        "id_atendimento_tipo", "data", "hora", "observacao", "parecer", "encaminhamento",
                        "flag_bloqueado", "id_unidade_enc", "id_profissional_enc"},
                       {"id_unidade", "id_atendimento", "id_unidade_enc"});
    // A numbering of its own, so individual ids start again at 1 and can repeat the group
    // sessions' keys.
    AttendanceNumbering numbering(ctx);
    for (int k = 0; k < ctx.size.attendances; ++k) {
        const std::size_t family = ctx.AnyHouseholdIndex();
        // 70% of attendances are at the unit of the drawn household.
        const int unit = r.Chance(0.7) ? ctx.family_unit[family] : ctx.AnyUnit();
        const int id = numbering.Next(unit);
        const int person_roll = static_cast<int>(r.Int(1, 100));
        // Roll 1 gives null, 2 gives the id 9999999, 3..8 gives any person, and 9..100 gives a
        // member of the household, so about 92% point into the household.
        const db::Value person = person_roll == 1   ? Null()
                                 : person_roll == 2 ? Int(9999999)
                                 : person_roll <= 8 ? Int(ctx.AnyPerson())
                                                    : Int(r.Pick(std::span<const int>(ctx.members[family])));
        // The nested chance is drawn only when the first one fails: 5% null, then 1% of the rest
        // get 99999, about 0.95% overall.
        const db::Value professional = r.Chance(0.05) ? Null() : r.Chance(0.01) ? Int(99999) : Int(ctx.AnyProfessional());
        const db::Value motive = r.Chance(0.03) ? Null() : r.Chance(0.01) ? Int(999)
                                                         : Int(r.Pick(std::span<const int>(ctx.attendance_motives)));
        const int type_roll = static_cast<int>(r.Int(1, 100));
        // Rolls 1..3 give type 8, 4..5 give type 12, 6..10 give null, and 11..100 give a type in
        // 1..7.
        const db::Value type = type_roll <= 3 ? Int(8) : type_roll <= 5 ? Int(12) : type_roll <= 10 ? Null()
                                                                                   : Int(r.Int(1, 7));
        // 5% are referred; only then is id_unidade_enc set, to 999 in 10% of those cases, and half
        // of the referred rows name a professional.
        const bool referred = r.Chance(0.05);
        const db::Value to_unit = !referred ? Null() : r.Chance(0.1) ? Int(999) : Int(ctx.AnyUnit());
        const db::Value to_professional = referred && r.Chance(0.5) ? Int(ctx.AnyProfessional()) : Null();
        const db::DateTime day = ctx.RecordDay();
        writer.Add({Int(unit), Int(id), person, professional, motive, type, Date(day), Time(r.Hour()),
                    ctx.Maybe(Text(Note(r)), 0.1), ctx.Maybe(Text(Note(r, 2)), 0.4), ctx.Maybe(Text(Note(r, 1)), 0.8),
                    r.Chance(0.05) ? Text("S") : ctx.Maybe(Text("N"), 0.3), to_unit, to_professional});
        ctx.attendances.push_back({unit, id});
    }
    writer.Flush();
}

// Each visit is placed at its own family's unit.
void Visits(Context& ctx) {
    Random& r = ctx.random;
    TableWriter writer(ctx.desktop, r, "visitas",
                       {"id_unidade", "id_visita", "id_familia", "id_entrevistado", "id_profissional",
                        "id_profissional_sec", "id_visita_motivo", "data", "hora", "observacao", "parecer",
                        "encaminhamento", "flag_bloqueado", "id_unidade_enc", "id_profissional_enc"},
                       {"id_unidade", "id_visita", "id_familia", "id_entrevistado", "id_visita_motivo"});
    AttendanceNumbering numbering(ctx);
    for (int k = 0; k < ctx.size.visits; ++k) {
        const std::size_t family = ctx.AnyFamilyIndex();
        const int unit = ctx.family_unit[family];
        const int id = numbering.Next(unit);
        // Usually the person interviewed is recorded; else the conversion takes
        // a member of the family, and a family without members is left out.
        const db::Value interviewed = ctx.members[family].empty() || r.Chance(0.3)
                                          ? Null()
                                          : Int(r.Pick(std::span<const int>(ctx.members[family])));
        const db::Value motive = r.Chance(0.03) ? Int(999) : Int(r.Pick(std::span<const int>(ctx.visit_motives)));
        const bool referred = r.Chance(0.03);
        const db::DateTime day = ctx.RecordDay();
        writer.Add({Int(unit), Int(id), Int(ctx.families[family]), interviewed,
                    r.Chance(0.05) ? Null() : Int(ctx.AnyProfessional()),
                    r.Chance(0.2) ? Int(ctx.AnyProfessional()) : Null(), motive, Date(day), Time(r.Hour()),
                    ctx.Maybe(Text(Note(r)), 0.1), ctx.Maybe(Text(Note(r, 2)), 0.4), ctx.Maybe(Text(Note(r, 1)), 0.8),
                    Flag(r, 0.05), referred ? Int(ctx.AnyUnit()) : Null(),
                    referred && r.Chance(0.5) ? Int(ctx.AnyProfessional()) : Null()});
        // Pushed in step with visit_families below, so one index reaches both lists.
        ctx.visits.push_back({unit, id});
        ctx.visit_families.push_back(ctx.families[family]);
    }
    writer.Flush();
}

}  // namespace

// Individual attendances must run before anything that picks from ctx.attendances, and visits
// before VisitAppointments reads ctx.visits.
void GenerateAttendances(Context& ctx) {
    GroupAttendances(ctx);
    IndividualAttendances(ctx);
    Visits(ctx);
}

}  // namespace qor::sample

// Appointments for attendances and for home visits; some led to the
// attendance or visit they were made for.

#include <algorithm>

#include "context.h"
#include "names.h"
#include "table_writer.h"

namespace qor::sample {
namespace {

// Ids of the two pinned appointments, above any drawn one at every size.
constexpr int kAppointmentAtOtherUnit = 900001;
constexpr int kAppointmentOfGroupSession = 900002;

// Rolls 1..100: up to 60 gives "S", 61..90 gives "N", and 91..100 gives null, so about 60, 30 and
// 10 percent.
db::Value Done(Random& r) {
    const int roll = static_cast<int>(r.Int(1, 100));
    return roll <= 60 ? Text("S") : roll <= 90 ? Text("N") : Null();
}

// Draws size.attendance_appointments rows with ids from 1 upward. It picks from ctx.attendances on
// every row, so that list must already be filled, as IndividualAttendances does.
void AttendanceAppointments(Context& ctx) {
    Random& r = ctx.random;
    TableWriter writer(ctx.desktop, r, "agenda_atendimento",
                       {"id_agenda_atend", "id_unidade", "id_pessoa", "id_profissional", "id_atendimento_motivo",
                        "data", "hora", "flag_ok", "observacao", "id_atendimento"},
                       {"id_agenda_atend", "id_unidade", "id_atendimento_motivo", "id_atendimento"});
    for (int id = 1; id <= ctx.size.attendance_appointments; ++id) {
        const bool led_to_attendance = r.Chance(0.4);
        const AttendanceKey attendance = r.Pick(std::span<const AttendanceKey>(ctx.attendances));
        // An appointment that led to an attendance takes that attendance's unit, because only the
        // pair of unit and id names an attendance; the others get any unit and a null
        // id_atendimento.
        const int unit = led_to_attendance ? attendance.unit : ctx.AnyUnit();
        // 2% of rows carry 999 instead of a motive drawn from ctx.attendance_motives.
        const db::Value motive = r.Chance(0.02) ? Int(999) : Int(r.Pick(std::span<const int>(ctx.attendance_motives)));
        writer.Add({Int(id), Int(unit), Int(ctx.AnyPerson()), r.Chance(0.1) ? Null() : Int(ctx.AnyProfessional()),
                    motive, Date(ctx.RecordDay()), Time(r.Hour(7, 22)), Done(r), ctx.Maybe(Text(Note(r, 1)), 0.5),
                    led_to_attendance ? Int(attendance.id) : Null()});
    }
    writer.Flush();
}

// Draws size.visit_appointments rows and needs at least one entry in ctx.visits, since the index
// is drawn in 0..size-1.
void VisitAppointments(Context& ctx) {
    Random& r = ctx.random;
    TableWriter writer(ctx.desktop, r, "agenda_visita",
                       {"id_agenda_visita", "id_unidade", "id_familia", "id_solicitante", "id_profissional",
                        "id_prof_acomp", "id_motivo", "data", "hora", "flag_ok", "observacao", "id_visita"},
                       {"id_agenda_visita", "id_unidade", "id_familia", "id_motivo", "id_visita"});
    for (int id = 1; id <= ctx.size.visit_appointments; ++id) {
        const bool led_to_visit = r.Chance(0.4);
        // k indexes ctx.visits and ctx.visit_families together; Visits pushes to both in step, so
        // entry k of each belongs to the same visit.
        const std::size_t k = static_cast<std::size_t>(r.Int(0, static_cast<std::int64_t>(ctx.visits.size()) - 1));
        const std::size_t family = ctx.AnyFamilyIndex();
        // Unit and family follow the visit when the appointment led to one; otherwise they come
        // from the drawn family and its own unit, so the two always agree.
        const int unit = led_to_visit ? ctx.visits[k].unit : ctx.family_unit[family];
        const int family_id = led_to_visit ? ctx.visit_families[k] : ctx.families[family];
        const db::Value motive = r.Chance(0.03) ? Int(999) : Int(r.Pick(std::span<const int>(ctx.visit_motives)));
        writer.Add({Int(id), Int(unit), Int(family_id), ctx.Maybe(Int(ctx.AnyPerson()), 0.3),
                    r.Chance(0.1) ? Null() : Int(ctx.AnyProfessional()),
                    r.Chance(0.3) ? Int(ctx.AnyProfessional()) : Null(), motive, Date(ctx.RecordDay()),
                    Time(r.Hour(7, 22)), Done(r), ctx.Maybe(Text(Note(r, 1)), 0.5),
                    led_to_visit ? Int(ctx.visits[k].id) : Null()});
    }
    writer.Flush();
}

// Linear scan of ctx.attendances for the exact (unit, id) pair.
bool IsIndividualAttendance(const Context& ctx, int unit, int id) {
    return std::any_of(ctx.attendances.begin(), ctx.attendances.end(),
                       [&](const AttendanceKey& a) { return a.unit == unit && a.id == id; });
}

// Two appointments whose attendance the conversion cannot link, placed after
// the drawn ones without drawing: one made at another unit than the
// attendance it led to, one that led to a group session.
void UnlinkableAppointments(Context& ctx) {
    TableWriter writer(ctx.desktop, ctx.random, "agenda_atendimento",
                       {"id_agenda_atend", "id_unidade", "id_pessoa", "id_profissional", "id_atendimento_motivo",
                        "data", "hora", "flag_ok", "observacao", "id_atendimento"},
                       {"id_agenda_atend", "id_unidade", "id_pessoa", "id_profissional", "id_atendimento_motivo",
                        "data", "hora", "flag_ok", "observacao", "id_atendimento"});
    // Every column except the id, unit and attendance is fixed, taken from the first entries of
    // the context lists, so persons, professionals and motives must be nonempty.
    auto add = [&](int id, int unit, int attendance) {
        writer.Add({Int(id), Int(unit), Int(ctx.persons.front()), Int(ctx.professionals.front()),
                    Int(ctx.attendance_motives.front()), Date(db::DateTime::FromDate(2024, 5, 6)),
                    Time(db::DateTime::FromTime(14, 0, 0)), Text("S"), Text("Agendamento fixo"), Int(attendance)});
    };
    const AttendanceKey led_to = ctx.attendances.front();
    // Takes the first unit at which the first attendance's id is not an individual attendance; if
    // every unit has one with that id, no row 900001 is written.
    for (const Unit& unit : ctx.units)
        if (!IsIndividualAttendance(ctx, unit.id, led_to.id)) {
            add(kAppointmentAtOtherUnit, unit.id, led_to.id);
            break;
        }
    // Takes the first group session whose (unit, id) is not also the key of an individual
    // attendance; the two kinds are numbered separately, so the same pair can name both.
    for (const AttendanceKey& group : ctx.group_sessions)
        if (!IsIndividualAttendance(ctx, group.unit, group.id)) {
            add(kAppointmentOfGroupSession, group.unit, group.id);
            break;
        }
    writer.Flush();
}

}  // namespace

// The pinned rows come last, after both drawn sets, and go into the same table as the rows from
// AttendanceAppointments.
void GenerateAppointments(Context& ctx) {
    AttendanceAppointments(ctx);
    VisitAppointments(ctx);
    UnlinkableAppointments(ctx);
}

}  // namespace qor::sample

// Families with their members, dwellings, expenses and paper files; persons
// without a family; the persons linked to partner entities; profile photos.

#include <algorithm>

#include <fmt/format.h>

#include "context.h"
#include "documents.h"
#include "files.h"
#include "names.h"
#include "table_writer.h"

namespace qor::sample {
namespace {

// Fills the family side of the desktop database and the photos database from one shared random
// source. FamilyWriter hands out ascending person ids until the target size is met: it writes
// families with their members, dwellings, expenses and paper files, and now and then a person
// without a family, through one TableWriter per table. The family and person ids it records in the
// context are then read by EntityPersons, which links persons to entities, and by ProfilePhotos.
// Every draw advances the same source, so the order of the draws fixes what a seed yields.
constexpr const char* kDeathCertificate = "Certidão de Óbito";
// The other kinds: a death certificate is drawn apart, for about 1% of persons.
constexpr const char* kCertificates[] = {"Certidão de Nascimento", "Certidão de Casamento", "Certidão de Divórcio",
                                         "Certidão de Separação Judicial", "RANI", "Certidão de Nascimento (2ª via)"};
// A family id no family has.
constexpr int kNoSuchFamily = 900000000;
constexpr const char* kBanks[] = {"Caixa Econômica Federal", "Banco do Brasil", "Bradesco", "Itaú", "Santander"};

// Members of one household: 20% live alone, few have more than five.
int HouseholdSize(Random& random) {
    // The roll is reduced by each size's share until it drops to zero or below; the shares add up
    // to 100. For a roll of 50: 50−20=30, 30−22=8, 8−24=−16, so the size is 3.
    static constexpr int kShare[] = {20, 22, 24, 17, 9, 5, 3};  // sizes 1 to 7, in percent
    int roll = static_cast<int>(random.Int(1, 100));
    for (int size = 1; size <= 7; ++size)
        if ((roll -= kShare[size - 1]) <= 0) return size;
    return 7;
}

// "1234-5": digits and a check digit, as banks print them.
std::string BankNumber(Random& random, int digits) {
    // The check digit is one more drawn digit placed after the hyphen, so four digits give a text
    // shaped like the one above.
    std::string number = random.Digits(digits);
    return random.Digits(number + "-", 1);
}

// The bounds become cents before the draw, so amounts carry cents: 20 to 900 reais gives 2000 to
// 90000.
std::int64_t Cents(Random& random, int from_reais, int to_reais) { return random.Int(from_reais * 100, to_reais * 100); }

// Run drives the whole generation, Family writes one family and its members, Person writes one
// person row, and NextPersonId hands out the ids that every other step records in the context.
class FamilyWriter {
public:
    // All six writers draw from ctx.random; central_files_ writes the same table as paper_files_,
    // through a writer of its own.
    explicit FamilyWriter(Context& ctx)
        : ctx_(ctx),
          families_(ctx.desktop, ctx.random, "familia",
                    {"id_familia", "cd_municipio", "cd_familia", "endereco", "complemento", "bairro", "cep", "numero",
                     "id_bairro", "id_logradouro", "referencia", "id_localizacao", "id_distrito", "latitude",
                     "longitude", "renda", "dt_atualizacao", "renda_percapita", "observacao", "telefone_familia",
                     "id_unidade", "endereco_fonetico", "dt_atualizar", "segmento", "area", "microarea", "familia",
                     "dt_cadastro", "id_unidade_saude", "id_entrevistador", "ativa", "domicilio", "data_pesquisa",
                     "forma_coleta", "form_principal", "form_avulso", "form_avulso2", "form_suplem", "form_suplem1",
                     "form_suplem2", "fone_contato", "contato_fone_contato", "email", "id_subdistrito",
                     "unidade_territorial", "id_grau_carencia", "especificidade", "obs_especificidade"},
                    {"id_familia", "id_unidade"}),
          persons_(ctx.desktop, ctx.random, "pessoa",
                   {"id_pessoa", "nome", "id_familia", "data_nascimento", "sexo", "id_parentesco", "pai", "mae", "nis",
                    "dt_atualizacao", "id_estado_civil", "id_raca_cor", "observacao", "renda", "nmatricula", "cns",
                    "flag_obito", "data_obito", "rg", "rg_orgao", "rg_uf", "rg_emissao", "carteira_trabalho",
                    "carteira_serie", "carteira_emissao", "carteira_uf", "titulo_eleitor", "titulo_zona",
                    "titulo_secao", "renda_aposentadoria", "renda_seguro", "renda_pensao", "renda_outras",
                    "renda_emprego", "renda_pensao_cuidador", "renda_doacao", "renda_bpc", "renda_extra", "email",
                    "id_tipo_responsavel", "responsavel", "livro", "folha", "termo", "data_emissao", "ncertidao",
                    "flag_tipo", "nome_cartorio", "certidao_obito", "id_orientacao", "banco", "agencia", "conta",
                    "id_nacionalidade", "municipio_nascimento", "flag_responsavel", "cpf", "telefone", "celular",
                    "nim", "ativo", "nome_social", "dt_cadastro", "id_cartorio"},
                   {"id_pessoa", "nome", "id_familia", "data_obito", "flag_tipo", "nome_cartorio", "id_cartorio"}),
          dwellings_(ctx.desktop, ctx.random, "domicilio", {"id_familia", "id_situacao", "dt_cadastro"},
                     {"id_familia"}),
          expenses_(ctx.desktop, ctx.random, "despesas", {"id_familia", "id_tipo_despesa", "valor"},
                    {"id_familia", "id_tipo_despesa"}),
          paper_files_(ctx.desktop, ctx.random, "prontuario_fisico", {"id_unidade", "id_familia", "prontuario_fisico"},
                       {"id_unidade", "id_familia"}),
          // Never NULL, so that these rows draw nothing from the random source.
          central_files_(ctx.desktop, ctx.random, "prontuario_fisico", {"id_unidade", "id_familia", "prontuario_fisico"},
                         {"id_unidade", "id_familia", "prontuario_fisico"}) {}

    // Builds families and persons until the target count is reached. It then writes 1 +
    // persons/1000 dwellings for ids no family has, starting at the last family id plus 1000: 200
    // persons give one such row, 100000 give 101.
    void Run() {
        int family_id = 0;
        // The target counts persons, not families; NextPersonId adds to ctx_.persons in both
        // branches, so each pass moves toward it.
        while (static_cast<int>(ctx_.persons.size()) < ctx_.size.persons) {
            // A family must exist first, so the very first person always starts a family.
            if (!ctx_.families.empty() && ctx_.random.Chance(0.1)) {
                const int id = NextPersonId();
                ctx_.persons_without_family.push_back(id);
                const bool female = ctx_.random.Chance(0.5);
                // The first one names a family the desktop does not hold; the
                // next ones are professionals who are desktop persons too
                // (about 5% of the professionals).
                const std::size_t k = ctx_.persons_without_family.size();
                // One in twenty professionals, at least one, lend their identity. With 60
                // professionals twins is 3, so the second, third and fourth persons without family
                // take identities 0, 1 and 2; the check against the list's size keeps an empty
                // list from being indexed.
                const std::size_t twins = std::max<std::size_t>(1, ctx_.professional_identities.size() / 20);
                const Identity* as = k >= 2 && k - 2 < twins && k - 2 < ctx_.professional_identities.size()
                                         ? &ctx_.professional_identities[k - 2]
                                         : nullptr;
                // Family 0 and kinship 0 become NULL columns in Person, and the responsible flag
                // is NULL.
                Person(id, k == 1 ? kNoSuchFamily : 0, 0, false, female, Null(), as);
                continue;
            }
            // Ids grow by 1, or in one family of ten by 2 to 5, leaving gaps no family holds.
            family_id += ctx_.random.Chance(0.1) ? static_cast<int>(ctx_.random.Int(2, 5)) : 1;
            // Now and then a family record is left without members.
            const int wanted = ctx_.families.empty() || !ctx_.random.Chance(0.02) ? HouseholdSize(ctx_.random) : 0;
            // The size is cut to the persons still wanted, so the last family never pushes the
            // count past ctx_.size.persons; it may get fewer members than drawn.
            Family(family_id, std::min(wanted, ctx_.size.persons - static_cast<int>(ctx_.persons.size())));
        }
        // Dwellings of families the desktop no longer holds.
        for (int i = 0; i < 1 + ctx_.size.persons / 1000; ++i)
            dwellings_.Add({Int(family_id + 1000 + i), Int(ctx_.random.Int(0, 7)), Date(ctx_.RecordDay())});
        // Each writer is flushed once, after every row has been added.
        for (TableWriter* w : {&families_, &persons_, &dwellings_, &expenses_, &paper_files_, &central_files_}) w->Flush();
    }

private:
    // Ids ascend; one call in twenty skips 1 to 3 ids. The id is pushed before it is returned, so
    // ctx_.persons.size() already counts the person being written.
    int NextPersonId() {
        next_person_ += ctx_.random.Chance(0.05) ? static_cast<int>(ctx_.random.Int(2, 4)) : 1;
        ctx_.persons.push_back(next_person_);
        return next_person_;
    }

    void Family(int id, int size) {
        Random& r = ctx_.random;
        const db::DateTime registered = ctx_.RecordDay();
        // Most families take a unit from ctx_.cras_units; of the rest, most take any unit and the
        // others 999.
        const int unit = r.Chance(0.85) ? r.Pick(std::span<const int>(ctx_.cras_units))
                         : r.Chance(0.8) ? ctx_.AnyUnit() : 999;
        // families, family_unit and members are parallel: one index describes one family, so all
        // three are pushed together, and members gets its list before the member loop appends to
        // back().
        ctx_.families.push_back(id);
        ctx_.family_unit.push_back(unit);
        ctx_.members.emplace_back();

        const std::string street = StreetName(r);
        const std::string surname = PersonName(r, false);
        // Rolls 1 to 5 leave the municipality NULL, 6 and 7 pick another municipality, 8 to 100
        // give the home one.
        const int municipality_roll = static_cast<int>(r.Int(1, 100));
        const db::Value municipality = municipality_roll <= 5 ? Null()
                                       : municipality_roll <= 7 ? Int(r.Pick(kOtherMunicipalities))
                                                                : Int(kHomeMunicipality);
        const db::Value interviewer = r.Chance(0.15)  ? Null()
                                      : r.Chance(0.05) ? Int(99999)
                                                       : Int(ctx_.AnyProfessional());
        const db::Value active = r.Chance(0.1) ? Text("N") : r.Chance(0.05) ? Null() : Text("S");
        const db::Value paper_number = r.Chance(0.05) ? Text("   ") : ctx_.Maybe(Text(r.Digits(6)), 0.4);
        // Values go in the column order given to families_ in the constructor. A braced list is
        // evaluated left to right, so the draws follow that order too; adding, removing or moving
        // a value shifts every later column and every later draw.
        families_.Add({Int(id), municipality, paper_number, Text(fmt::format("Rua {}", street)), ctx_.Maybe(Text("Casa 2"), 0.8),
                       Text(r.Pick(std::span<const std::string>(ctx_.neighbourhood_names))), Text(Cep(r)),
                       r.Chance(0.05) ? Text("S/N") : Text(r.Digits(3, true)),
                       ctx_.Maybe(Int(r.Pick(std::span<const int>(ctx_.neighbourhoods))), 0.1),
                       ctx_.Maybe(Int(r.Pick(std::span<const int>(ctx_.streets))), 0.1),
                       ctx_.Maybe(Text(r.Chance(0.5) ? "Próximo à escola" : "Próximo à igreja"), 0.5),
                       ctx_.Maybe(Int(r.Pick(std::span<const int>(ctx_.regions))), 0.2),
                       Int(r.Chance(0.9) ? 1 : r.Pick(std::span<const int>(ctx_.districts))),
                       ctx_.Maybe(db::Value::Float(-22.3 - r.Int(0, 9999) / 100000.0), 0.3),
                       ctx_.Maybe(db::Value::Float(-49.0 - r.Int(0, 9999) / 100000.0), 0.3),
                       Money(Cents(r, 0, 4000)), Date(r.Day(registered, kAsOf)), Money(Cents(r, 0, 1500)),
                       ctx_.Maybe(Text(Note(r)), 0.4), ctx_.Maybe(Text(Phone(r)), 0.5), Int(unit),
                       Text(UpperPortuguese(AsciiWords(street))), ctx_.Maybe(Date(r.Day(kAsOf, kAsOf)), 0.5),
                       Text(r.Digits("0", 1)), Text(r.Digits(2)), Text(r.Digits(2)), Text(r.Digits("F", 5)),
                       Date(registered), ctx_.Maybe(Int(r.Int(1, 30)), 0.3), interviewer, active,
                       ctx_.Maybe(Text(r.Digits("D", 5)), 0.5), ctx_.Maybe(Date(registered), 0.3),
                       Int(r.Int(1, 2)), Text(r.Digits("A-", 7)), ctx_.Maybe(Text(r.Digits(7)), 0.8),
                       ctx_.Maybe(Text(r.Digits(7)), 0.9), ctx_.Maybe(Text(r.Digits(7)), 0.9),
                       ctx_.Maybe(Text(r.Digits(7)), 0.9), ctx_.Maybe(Text(r.Digits(7)), 0.95),
                       ctx_.Maybe(Text(MobilePhone(r)), 0.6), ctx_.Maybe(Text(PersonName(r, true)), 0.6),
                       ctx_.Maybe(Text(Email(r, surname)), 0.8), ctx_.Maybe(Int(r.Int(1, 5)), 0.5),
                       ctx_.Maybe(Text(fmt::format("Território {}", r.Int(1, 9))), 0.6), ctx_.Maybe(Int(r.Int(1, 4)), 0.4),
                       ctx_.Maybe(Int(r.Int(1, 10)), 0.8), ctx_.Maybe(Text("Família quilombola"), 0.97)});

        // The first member is the reference person: usually flagged, now and
        // then not, and in a few families a second member is flagged too.
        const bool flag_first = !r.Chance(0.05);
        const bool flag_second = r.Chance(0.03);
        for (int k = 0; k < size; ++k) {
            const int person = NextPersonId();
            ctx_.members.back().push_back(person);
            const bool responsible = (k == 0 && flag_first) || (k == 1 && flag_second);
            // Kinship follows position: the first member gets 1, the second 2, the others 3 in
            // seven cases of ten and 4 to 22 otherwise.
            const int kinship = k == 0 ? 1 : k == 1 ? 2 : r.Chance(0.7) ? 3 : static_cast<int>(r.Int(4, 22));
            // Members from the third on are always children; the second is a child in about a
            // fifth of families.
            const bool child = k >= 2 || (k == 1 && r.Chance(0.2));
            const bool female = r.Chance(k == 0 ? 0.75 : 0.5);
            // Unflagged members get N or NULL in equal shares.
            db::Value flag = responsible ? Text("S") : r.Chance(0.5) ? Text("N") : Null();
            Person(person, id, kinship, child, female, std::move(flag));
        }

        // 7% of families get no dwelling row; of the rest, 3% get two.
        const int dwellings = r.Chance(0.07) ? 0 : r.Chance(0.03) ? 2 : 1;
        for (int k = 0; k < dwellings; ++k)
            dwellings_.Add({Int(id), r.Chance(0.01) ? Int(9) : Int(r.Int(0, 7)), Date(registered)});

        const int expenses = static_cast<int>(r.Int(0, 3));
        for (int k = 0; k < expenses; ++k) {
            // A repeated row below keeps the same type and value, so that (family, type) pair
            // appears twice.
            const db::Value type = Int(r.Pick(std::span<const int>(ctx_.expense_types)));
            const db::Value value = Money(Cents(r, 20, 900));
            expenses_.Add({Int(id), type, value});
            if (r.Chance(0.03)) expenses_.Add({Int(id), type, value});  // typed twice
        }

        // Four in ten families get a paper file at their own unit, one in ten of them holding only
        // a space. For the first family, filed decides below whether the central row at its own
        // unit is skipped, so no (unit, family) pair repeats; that step reads cras_units[0] and
        // [1], so both must exist.
        const bool filed = r.Chance(0.4);
        if (filed) {
            const std::int64_t cabinet = r.Int(1, 9);
            const std::int64_t drawer = r.Int(1, 20);
            paper_files_.Add({Int(unit), Int(id),
                              r.Chance(0.1) ? Text(" ") : Text(fmt::format("Arquivo {}, gaveta {}", cabinet, drawer))});
        }
        // The first family's paper files are kept at two units.
        if (ctx_.families.size() == 1)
            for (int other : {ctx_.cras_units[0], ctx_.cras_units[1]})
                if (!filed || other != unit) central_files_.Add({Int(other), Int(id), Text("Arquivo central")});
    }

    // kinship 0 and family 0: a person without family. `as` gives the
    // person a professional's name, birth date and taxpayer number.
    void Person(int id, int family, int kinship, bool child, bool female, db::Value responsible,
                const Identity* as = nullptr) {
        Random& r = ctx_.random;
        // Counted, not drawn, so that every sample holds each of these traps.
        const std::size_t n = ctx_.persons.size();
        // One name in a hundred comes from CarelessName.
        std::string name = r.Chance(0.01) ? CarelessName(r, female) : PersonName(r, female);
        // Children are born from 2005 to kAsOf, adults from 1935 through 2004.
        db::DateTime born = child ? r.Day(db::DateTime::FromDate(2005, 1, 1), kAsOf)
                                  : r.Day(db::DateTime::FromDate(1935, 1, 1), db::DateTime::FromDate(2004, 12, 31));
        // Name and birth date are drawn before being replaced, so the draws happen whether or not
        // as is set and the sequence stays the same.
        if (as) {
            name = as->name;
            born = as->born;
        }
        const bool adult = !child;
        const bool dead = r.Chance(0.01);
        // Rolls 1 to 4 give a registry office with name and id, 5 and 6 its name only, 7
        // kUnlinkedRegistryOffice, 8 to 10 neither.
        const int office = static_cast<int>(r.Int(1, 10));
        db::Value office_name = Null(), office_id = Null();
        if (office <= 6) {
            // registry_offices and registry_office_names are read at the same index, so they must
            // be of equal length and not empty.
            const std::size_t k = static_cast<std::size_t>(r.Int(0, static_cast<std::int64_t>(ctx_.registry_offices.size()) - 1));
            office_name = Text(ctx_.registry_office_names[k]);
            if (office <= 4) office_id = Int(ctx_.registry_offices[k]);
        } else if (office == 7) {
            office_name = Text(kUnlinkedRegistryOffice);  // named without a link to the registry-office table
        }
        // book, page and term are drawn once and used both in the single number and in their own
        // columns.
        const std::string book = r.Digits(3, true), page = r.Digits(3, true), term = r.Digits(5, true);
        // Rolls 1 to 3 join registration, book, page and term into one number; 4 to 6 draw 32
        // digits; 7 to 10 leave it NULL.
        const int certificate_roll = static_cast<int>(r.Int(1, 10));
        const std::string registration = r.Digits(20);
        const db::Value single_number = certificate_roll <= 3   ? Text(registration + book + page + term)
                                        : certificate_roll <= 6 ? Text(r.Digits(32))
                                                                : Null();
        // An amount between the bounds in reais with chance share, else NULL; children pass a
        // share of 0 for the adult-only kinds.
        auto income = [&](double share, int from, int to) { return r.Chance(share) ? Money(Cents(r, from, to)) : Null(); };
        // Incomes of nothing and below nothing, as typed by hand.
        const db::Value employment = n % 53 == 5 ? Money(0) : income(adult ? 0.3 : 0, 600, 4500);
        // Money takes cents here as elsewhere, so -5000 is minus 50 reais.
        const db::Value other_income = n % 53 == 6 ? Money(-5000) : income(0.03, 50, 600);
        // Half of the dead get the death certificate as their kind, and so does the 42nd person;
        // everyone else draws from kCertificates.
        const db::Value certificate_kind = (dead && r.Chance(0.5)) || n % 200 == 42 ? Text(kDeathCertificate)
                                                                                     : Text(r.Pick(kCertificates));
        const db::Value sex = n % 97 == 13 ? Text("I") : r.Chance(0.02) ? Null() : Text(female ? "F" : "M");
        db::Value phone = n % 89 == 7 ? Text("sem telefone") : ctx_.Maybe(Text(Phone(r)), 0.7);
        // One in a hundred get a CPF of punctuation only; the rest go through ctx_.Maybe with a
        // share that differs between children and adults.
        db::Value cpf = r.Chance(0.01) ? Text("...-") : ctx_.Maybe(Text(Cpf(r)), child ? 0.6 : 0.2);
        if (as) cpf = Text(as->cpf);
        // Nationality: up to 85 gives 10, up to 95 NULL, above a value from 20 to 40. Birthplace:
        // up to 70 home, up to 95 another municipality, above NULL.
        const int nationality_roll = static_cast<int>(r.Int(1, 100));
        const int birthplace_roll = static_cast<int>(r.Int(1, 100));
        const db::DateTime registered = r.Day(kFirstRecord, kAsOf);
        // The update day falls between registration and kAsOf, and then gets an hour added.
        const db::DateTime updated_day = r.Day(registered, kAsOf);
        const db::DateTime updated = updated_day + r.Hour();
        // As in Family, values follow the column order of persons_ and are drawn left to right.
        // Where adult is false the conditional never evaluates the document draws, so children use
        // fewer draws than adults.
        persons_.Add({
            Int(id), Text(name), family ? Int(family) : Null(), ctx_.Maybe(Date(born), 0.03),
            sex, kinship ? Int(kinship) : Null(),
            ctx_.Maybe(Text(PersonName(r, false)), 0.4), ctx_.Maybe(Text(PersonName(r, true)), 0.2),
            ctx_.Maybe(Text(Nis(r)), 0.3), Stamp(updated),
            ctx_.Maybe(Int(r.Int(1, 7)), 0.2), r.Chance(0.02) ? Int(9) : ctx_.Maybe(Int(r.Int(1, 5)), 0.15),
            r.Chance(0.05) ? Text(LongNote(r)) : ctx_.Maybe(Text(Note(r)), 0.5), Money(Cents(r, 0, 3000)),
            ctx_.Maybe(Text(r.Digits(8)), 0.8), ctx_.Maybe(Text(Cns(r)), 0.5), dead ? Text("S") : Text("N"),
            dead && r.Chance(0.7) ? Date(r.Day(born, kAsOf)) : Null(), ctx_.Maybe(Text(Rg(r)), 0.4),
            ctx_.Maybe(Text("SSP"), 0.4), ctx_.Maybe(Text("SP"), 0.4),
            ctx_.Maybe(Stamp(r.Day(born, kAsOf)), 0.5), adult ? ctx_.Maybe(Text(r.Digits(7, true)), 0.7) : Null(),
            adult ? ctx_.Maybe(Text(r.Digits(4)), 0.7) : Null(), adult ? ctx_.Maybe(Date(r.Day(born, kAsOf)), 0.8) : Null(),
            adult ? ctx_.Maybe(Text("SP"), 0.7) : Null(), adult ? ctx_.Maybe(Text(r.Digits(12)), 0.6) : Null(),
            adult ? ctx_.Maybe(Text(r.Digits(3)), 0.6) : Null(), adult ? ctx_.Maybe(Text(r.Digits(4)), 0.6) : Null(),
            income(adult ? 0.12 : 0, 1412, 3500), income(adult ? 0.03 : 0, 1412, 2300),
            income(adult ? 0.05 : 0, 800, 2500), other_income, employment,
            income(0.01, 300, 1412), income(0.02, 50, 300), income(0.05, 1412, 1412), income(adult ? 0.1 : 0, 100, 900),
            ctx_.Maybe(Text(Email(r, name)), 0.8), ctx_.Maybe(Int(r.Int(1, 4)), 0.7),
            child ? ctx_.Maybe(Text(PersonName(r, true)), 0.5) : Null(), ctx_.Maybe(Text(book), 0.5),
            ctx_.Maybe(Text(page), 0.5), ctx_.Maybe(Text(term), 0.5), ctx_.Maybe(Date(r.Day(born, kAsOf)), 0.4),
            single_number, certificate_kind,
            office_name, dead ? Text(r.Digits(32)) : Null(), ctx_.Maybe(Int(r.Int(1, 7)), 0.4),
            r.Chance(0.1) ? Text(r.Pick(kBanks)) : Null(), r.Chance(0.1) ? Text(BankNumber(r, 4)) : Null(),
            r.Chance(0.1) ? Text(BankNumber(r, 6)) : Null(),
            nationality_roll <= 85 ? Int(10) : nationality_roll <= 95 ? Null() : Int(r.Int(20, 40)),
            birthplace_roll <= 70 ? Int(kHomeMunicipality)
            : birthplace_roll <= 95 ? Int(r.Pick(kOtherMunicipalities))
                                    : Null(),
            responsible, cpf, phone, ctx_.Maybe(Text(MobilePhone(r)), 0.4), ctx_.Maybe(Text(r.Digits(11)), 0.8),
            r.Chance(0.05) ? Text("N") : ctx_.Maybe(Text("S"), 0.2),
            r.Chance(0.02) ? Text(PersonName(r, !female)) : Null(), ctx_.Maybe(Date(registered), 0.05), office_id});
    }

    Context& ctx_;
    TableWriter families_, persons_, dwellings_, expenses_, paper_files_, central_files_;
    // The last id handed out; starting at 0, the first person gets at least 1.
    int next_person_ = 0;
};

// Entity 1 has one person (the preparation script marks the responsible),
// entity 2 two with one responsible, entity 3 two responsible; the others
// have none to three.
void EntityPersons(Context& ctx) {
    TableWriter writer(ctx.desktop, ctx.random, "entidade_pessoa", {"id_entidade", "id_pessoa", "flag_responsavel"},
                       {"id_entidade", "id_pessoa"});
    for (int entity : ctx.entities) {
        // Entity 1 gets one person, entities 2 and 3 two, any other zero to three.
        const int wanted = entity == 1 ? 1 : entity <= 3 ? 2 : static_cast<int>(ctx.random.Int(0, 3));
        // Clamped to the person count so that the loop below, which needs distinct persons, can
        // end.
        const int count = std::min(wanted, static_cast<int>(ctx.persons.size()));
        std::vector<int> chosen;
        while (static_cast<int>(chosen.size()) < count) {
            const int person = ctx.AnyPerson();
            // A repeated person is dropped and drawn again, so each (entity, person) pair is
            // written once.
            if (std::find(chosen.begin(), chosen.end(), person) != chosen.end()) continue;
            chosen.push_back(person);
            const std::size_t k = chosen.size();
            // k is the person's place within the entity: entity 2 flags its first person S and its
            // second N.
            const db::Value flag = entity == 1   ? Null()
                                   : entity == 2 ? Text(k == 1 ? "S" : "N")
                                   : entity == kEntityWithTwoResponsibles ? Text("S")
                                                 : Flag(ctx.random, 0.4);
            writer.Add({Int(entity), Int(person), flag});
        }
    }
    writer.Flush();
}

void ProfilePhotos(Context& ctx) {
    TableWriter writer(ctx.fotos, ctx.random, "fotos", {"id_pessoa", "foto1"}, {"id_pessoa"});
    int without_photo = 0;
    for (int person : ctx.persons) {
        // About 15% of persons get a photo; the first one passed over is kept for the
        // cleared-photo row.
        if (ctx.random.Chance(0.15)) writer.Add({Int(person), Bytes(ctx.Photo(ctx.random))});
        else if (without_photo == 0) without_photo = person;
    }
    writer.Flush();
    // A photo row whose picture was cleared, and the photo of a person the
    // desktop no longer holds. Their own random source leaves the rest of
    // the sample as it was.
    Random own(static_cast<std::uint64_t>(ctx.persons.size()));
    // Seeded with the person count, so these rows are the same for samples of equal size.
    TableWriter traps(ctx.fotos, own, "fotos", {"id_pessoa", "foto1"}, {"id_pessoa", "foto1"});
    // If every person got a photo, without_photo is still 0 and this row names person 0.
    traps.Add({Int(without_photo), Null()});
    // Ids ascend, so 1000 past the last one is past every person written.
    traps.Add({Int(ctx.persons.back() + 1000), Bytes(ctx.Photo(own))});
    traps.Flush();
}

}  // namespace

void GenerateFamilies(Context& ctx) {
    // The order matters: EntityPersons and ProfilePhotos read the persons and families
    // FamilyWriter recorded in ctx.
    FamilyWriter(ctx).Run();
    EntityPersons(ctx);
    ProfilePhotos(ctx);
}

}  // namespace qor::sample

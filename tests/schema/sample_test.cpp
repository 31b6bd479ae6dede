// The sample generator's databases: sizes that follow the number of persons,
// every desktop table filled, and the same data for the same seed.

#include <gtest/gtest.h>

#ifdef QOR_SAMPLE

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "db/connection.h"
#include "support/rows.h"
#include "support/test_db.h"
#include "text/login_usuario.h"

namespace qor {
namespace {

// The five databases of one run of qor-sample, dropped at the end.
class Sample {
public:
    // Turns a person count into the size string, so Sample(tag, 60, 1) runs with --size 60.
    Sample(const std::string& tag, int persons, int seed) : Sample(tag, std::to_string(persons), seed) {}
    // The name joins the tag and the process id, so samples of different tests or runs do not
    // share files. The generator's output is discarded. A non-zero exit throws before any database
    // is opened, which fails the test.
    Sample(const std::string& tag, const std::string& size, int seed, const std::string& options = "")
        : name_("sample-test-" + tag + "-" + std::to_string(::getpid())), dir_(test::Env("QOR_FB_DATA", "/tmp")) {
        const std::string command = std::string(QOR_SAMPLE) + " --size " + size + " --seed " + std::to_string(seed) +
                                    " " + options + " --name " + name_ + " --dir " + dir_ + " > /dev/null";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    }
    // Drops all five databases unless QOR_KEEP_TEST_DB is set. Drop errors are swallowed, so the
    // destructor never throws during stack unwinding.
    ~Sample() {
        if (std::getenv("QOR_KEEP_TEST_DB")) return;
        for (const char* kind : {"desktop", "fotos", "web", "fileserver", "papyrant"}) {
            try {
                db::Connection::DropDatabase(test::ServerParams(File(kind)));
            } catch (...) {
                // Left behind when still attached; harmless.
            }
        }
    }
    // Builds dir/name-kind.fdb, the file the generator writes under the --name and --dir it was
    // given.
    std::string File(const char* kind) const { return dir_ + "/" + name_ + "-" + kind + ".fdb"; }
    // Each accessor opens a new connection with its own user and character-set flags. Callers own
    // it, and it closes when the pointer is destroyed.
    std::unique_ptr<db::Connection> Desktop() const { return Open("desktop", false, true); }
    std::unique_ptr<db::Connection> Fotos() const { return Open("fotos", true, false); }
    std::unique_ptr<db::Connection> FileServer() const { return Open("fileserver", true, true); }
    std::unique_ptr<db::Connection> Papyrant() const { return Open("papyrant", true, true); }

private:
    std::unique_ptr<db::Connection> Open(const char* kind, bool as_sysdba, bool utf8) const {
        auto c = std::make_unique<db::Connection>(kind, test::ServerParams(File(kind), as_sysdba, utf8));
        c->Open();
        return c;
    }
    std::string name_, dir_;
};

// Rows come back as text and are parsed with stoll. at() throws if the query returned no row.
std::int64_t Count(db::Connection& c, const std::string& sql) { return std::stoll(test::Rows(c, sql).at(0).at(0)); }

// Lists user tables only: the system flag must be 0 or null. Names are trimmed of padding and
// sorted.
std::vector<std::string> Tables(db::Connection& c) {
    std::vector<std::string> tables;
    for (const auto& row : test::Rows(c, "select trim(rdb$relation_name) from rdb$relations "
                                         "where coalesce(rdb$system_flag, 0) = 0 order by 1"))
        tables.push_back(row[0]);
    return tables;
}

// Every row of every table, each table's rows sorted.
std::map<std::string, std::vector<std::string>> Contents(db::Connection& c) {
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string& table : Tables(c)) {
        auto& rows = out[table];
        for (const auto& row : test::Rows(c, "select * from " + table)) {
            std::string line;
            for (const auto& value : row) line += value + '\x1f';
            rows.push_back(line);
        }
        std::sort(rows.begin(), rows.end());
    }
    return out;
}

TEST(SampleMunicipality, CountsFollowTheNumberOfPersons) {
    const struct {
        int persons;
        std::int64_t professionals, attendances, visits, grants, participations;
    } cases[] = {{60, 10, 150, 30, 18, 12}, {300, 11, 750, 150, 90, 60}};
    for (const auto& c : cases) {
        // Putting the size in the tag keeps the names distinct. Each sample is dropped when the
        // loop iteration ends.
        Sample sample("size" + std::to_string(c.persons), c.persons, 1);
        auto desktop = sample.Desktop();
        EXPECT_EQ(Count(*desktop, "select count(*) from pessoa"), c.persons);
        EXPECT_EQ(Count(*desktop, "select count(*) from profissionais"), c.professionals);
        EXPECT_EQ(Count(*desktop, "select count(*) from atendimento"), c.attendances);
        EXPECT_EQ(Count(*desktop, "select count(*) from visitas"), c.visits);
        EXPECT_EQ(Count(*desktop, "select count(*) from beneficio_pessoa"), c.grants);
        // The drawn participations and three placed ones (the follow-up traps).
        EXPECT_EQ(Count(*desktop, "select count(*) from projeto_familia_pessoa"), c.participations + 3);
        // About three persons per family, one in ten without a family.
        const std::int64_t families = Count(*desktop, "select count(*) from familia");
        // The bounds allow two to five persons per family: 60 persons need 12 to 24 families, and
        // 300 need 60 to 120.
        EXPECT_GE(families, c.persons / 5);
        EXPECT_LE(families, c.persons * 2 / 5);
        const std::int64_t alone = Count(*desktop, "select count(*) from pessoa where id_familia is null");
        EXPECT_GT(alone, 0);
        // At least one person lives alone but fewer than a quarter do: for 60 persons, between 1
        // and 14.
        EXPECT_LT(alone, c.persons / 4);
    }
}

// Every user table in both the desktop and the photo database must hold a row. The streamed name
// shows which table is empty.
TEST(SampleMunicipality, FillsEveryTableWithTheKindsTheConversionTellsApart) {
    Sample sample("kinds", 300, 2);
    auto desktop = sample.Desktop();
    auto fotos = sample.Fotos();
    for (auto* c : {desktop.get(), fotos.get()})
        for (const std::string& table : Tables(*c)) EXPECT_GT(Count(*c, "select count(*) from " + table), 0) << table;

    // Each pair holds a label and a count query whose result must be positive. The label is
    // printed when its case is missing.
    const std::pair<const char*, const char*> kinds[] = {
        {"CRAS units", "select count(*) from unidade where tipo = 'CRAS'"},
        {"CREAS units", "select count(*) from unidade where tipo = 'CREAS'"},
        {"a Pop centre", "select count(*) from unidade where upper(nome) containing 'POP'"},
        {"other units", "select count(*) from unidade where coalesce(tipo, '') not in ('CRAS', 'CREAS')"},
        {"professionals with a login",
         "select count(*) from profissionais p where exists (select 1 from usuarios u where u.id_profissional = p.id_profissional)"},
        {"professionals without a login",
         "select count(*) from profissionais p where not exists (select 1 from usuarios u where u.id_profissional = p.id_profissional)"},
        {"one-member families",
         "select count(*) from (select id_familia from pessoa group by id_familia having count(*) = 1)"},
        {"families of several", "select count(*) from (select id_familia from pessoa group by id_familia having count(*) > 2)"},
        {"names with accents", "select count(*) from pessoa where nome similar to '%[ÁÂÃÉÊÍÓÔÕÚÇáâãéêíóôõúç]%'"},
        {"names with particles", "select count(*) from pessoa where nome containing ' da ' or nome containing ' dos '"},
        {"repeated neighbourhoods", "select count(*) from (select descricao from bairro group by 1 having count(*) > 1)"},
        {"repeated street types",
         "select count(*) from (select de_tipo_logradouro from tipo_logradouro group by 1 having count(*) > 1)"},
        {"repeated streets", "select count(*) from (select de_logradouro from logradouro group by 1 having count(*) > 1)"},
        {".docx attachments", "select count(*) from documento_anexo where extensao = '.docx'"},
        {"visits' attachments", "select count(*) from documento_anexo where id_atendimento > 1000000"},
        {"attendance ids repeated across units",
         "select count(*) from (select id_atendimento from atendimento group by 1 having count(*) > 1)"},
        {"visit ids repeated across units",
         "select count(*) from (select id_visita from visitas group by 1 having count(*) > 1)"},
        {"persons without nationality", "select count(*) from pessoa where id_nacionalidade is null"},
        {"an expense type no family uses",
         "select count(*) from tipo_despesa t where not exists (select 1 from despesas d where d.id_tipo_despesa = "
         "t.id_tipo_despesa)"},
        {"expense-type ids with gaps",
         "select count(*) from rdb$database where (select max(id_tipo_despesa) from tipo_despesa) > "
         "(select count(*) from tipo_despesa)"},
        {"a family with paper files at two units",
         "select count(*) from (select id_familia from prontuario_fisico where prontuario_fisico is not null "
         "group by id_familia having count(*) > 1)"},
        {"an interviewer past the small-integer range",
         "select count(*) from familia f join profissionais p on p.id_profissional = f.id_entrevistador "
         "where p.id_profissional > 32767 and coalesce(p.cpf, p.cnpj) is not null"},
        {"professionals who are desktop persons too",
         "select count(*) from profissionais p join pessoa s on s.nome = p.nome and "
         "s.data_nascimento = p.data_nascimento and s.cpf = p.cpf"},
        {"a person whose family is not held",
         "select count(*) from pessoa p where p.id_familia is not null and "
         "not exists (select 1 from familia f where f.id_familia = p.id_familia)"},
        {"death certificates without a date of death",
         "select count(*) from pessoa where flag_tipo = 'Certidão de Óbito' and data_obito is null"},
        {"incomes of 0", "select count(*) from pessoa where renda_emprego = 0"},
        {"incomes below 0", "select count(*) from pessoa where renda_outras < 0"},
        {"a phone without digits", "select count(*) from pessoa where telefone not similar to '%[0-9]%'"},
        {"sex other than F, M or none", "select count(*) from pessoa where sexo not in ('F', 'M')"},
        {"an invoice number past 2,147,483,647",
         "select count(*) from itens where nota_fiscal similar to '[0-9]+' and (char_length(nota_fiscal) > 10 or "
         "(char_length(nota_fiscal) = 10 and nota_fiscal > '2147483647'))"},
        {"a contract on an entity with two responsible persons",
         "select count(*) from contrato con where (select count(*) from entidade_pessoa epe where "
         "epe.id_entidade = con.id_entidade and epe.flag_responsavel = 'S') = 2"},
        {"a registry office without a name", "select count(*) from cartorio where cartorio = ''"},
        {"a registry office without municipality, holder or substitute that persons also name unlinked",
         "select count(*) from cartorio car where car.cd_municipio is null and car.titular is null and "
         "car.substituto is null and exists (select 1 from pessoa pes where pes.id_cartorio is null and "
         "pes.nome_cartorio = car.cartorio)"},
    };
    // Structured bindings split each pair. Every query runs against the desktop database only.
    for (const auto& [what, sql] : kinds) EXPECT_GT(Count(*desktop, sql), 0) << what;
    // About 1% of persons hold a death certificate.
    EXPECT_LE(Count(*desktop, "select count(*) from pessoa where flag_tipo = 'Certidão de Óbito'"), 300 * 2 / 100);
    // JPEG, PDF and .docx (zip) contents.
    for (const char* start : {"\xFF\xD8\xFF", "%PDF", "PK\x03\x04"}) {
        // rfind(start, 0) == 0 is a starts-with test. found becomes true as soon as any attachment
        // has that prefix.
        bool found = false;
        for (const auto& row : test::Rows(*fotos, "select anexo from anexos"))
            found = found || row[0].rfind(start, 0) == 0;
        EXPECT_TRUE(found) << start;
    }
    // Attendance ids stay under 1000000, while the visits' attachments checked above use
    // id_atendimento above it, so the two ranges cannot meet.
    EXPECT_LT(Count(*desktop, "select max(id_atendimento) from atendimento"), 1000000);
}

// Traps of the photos and professionals services.
TEST(SampleMunicipality, HoldsThePhotoCouncilAndFolderTraps) {
    Sample sample("traps", 60, 3);
    auto desktop = sample.Desktop();
    auto fotos = sample.Fotos();
    std::set<std::string> persons;
    // Desktop person ids are kept as text so they compare directly with the photo rows' text ids.
    for (const auto& row : test::Rows(*desktop, "select id_pessoa from pessoa")) persons.insert(row[0]);
    std::size_t without_person = 0, cleared = 0;
    // The iif yields "1" for a cleared photo. Photos whose person id is not in the set count as
    // orphans.
    for (const auto& row : test::Rows(*fotos, "select id_pessoa, iif(foto1 is null, 1, 0) from fotos")) {
        without_person += persons.count(row[0]) == 0;
        cleared += row[1] == "1";
    }
    EXPECT_GT(without_person, 0u) << "a photo of a person the desktop does not hold";
    EXPECT_GT(cleared, 0u) << "a cleared (NULL) photo";
    // Exactly one professional's council field mentions both 'oab' and 'cress'.
    EXPECT_EQ(Count(*desktop, "select count(*) from profissionais "
                              "where lower(cress) containing 'oab' and lower(cress) containing 'cress'"),
              1);
    // The next registration's folder is not numbered like the registration.
    auto fileserver = sample.FileServer();
    // Inserting a registration should create its folder by itself. The count of 1 requires that
    // folder's key to differ from the registration's key.
    fileserver->ExecSQL("insert into gr_cadastro (origem_cad, tabela_cad, sistema_cad, excluido_cad) "
                        "values ('1', 'QOR_PESSOAS', 'QOR', 'N')");
    EXPECT_EQ(Count(*fileserver, "select count(*) from gr_pastas pas join gr_cadastro cad on "
                                 "cad.cod_cad = pas.cod_cad_pas where cad.origem_cad = '1' and pas.cod_pas <> cad.cod_cad"),
              1);
}

TEST(SampleMunicipality, ACityHoldsFiftyTimesTheGroupSessionsAndRealFileSizes) {
    // Both samples use seed 3 and 300 persons. The city runs with city sizing and real file sizes;
    // the town runs with the plain size.
    Sample city("city", "city:300", 3, "--file-sizes real"), town("town", "300", 3);
    auto city_desktop = city.Desktop(), town_desktop = town.Desktop();
    for (const char* table : {"pessoa", "atendimento", "visitas"})
        EXPECT_EQ(Count(*city_desktop, std::string("select count(*) from ") + table),
                  Count(*town_desktop, std::string("select count(*) from ") + table))
            << table;
    // Group sessions are the only count checked to differ: the city holds exactly fifty times the
    // town's.
    EXPECT_EQ(Count(*city_desktop, "select count(*) from atendimento_grupo"),
              50 * Count(*town_desktop, "select count(*) from atendimento_grupo"));

    // Every stored file between 20 KB and 2 MB, still a file of its kind.
    auto fotos = city.Fotos();
    std::map<std::string, int> kinds;
    for (const char* sql : {"select anexo from anexos", "select foto1 from fotos", "select foto1 from atendimento_grupo"}) {
        // Group-session photos are stored in the desktop database, while attachments and person
        // photos are stored in the photo database.
        auto& db = std::string(sql).find("atendimento_grupo") != std::string::npos ? *city_desktop : *fotos;
        for (const auto& row : test::Rows(db, std::string(sql) + " where 1 = 1")) {
            const std::string& bytes = row[0];
            // Empty values, such as cleared photos, are skipped before the size and kind checks.
            if (bytes.empty()) continue;
            // 20u << 10 is 20480 bytes. (2u << 20) + 4096 is 2101248 bytes, 2 MiB with 4 KiB of
            // slack.
            EXPECT_GE(bytes.size(), 20u << 10) << sql;
            EXPECT_LE(bytes.size(), (2u << 20) + 4096) << sql;
            // A JPEG must also end with its closing marker, and a PDF must contain %%EOF. A zip
            // only needs its opening bytes. Anything else fails.
            if (bytes.starts_with("\xFF\xD8\xFF") && bytes.ends_with("\xFF\xD9")) ++kinds["jpeg"];
            else if (bytes.starts_with("%PDF") && bytes.find("%%EOF") != std::string::npos) ++kinds["pdf"];
            else if (bytes.starts_with("PK\x03\x04")) ++kinds["docx"];
            else ADD_FAILURE() << sql << ": a file of no known kind";
        }
    }
    for (const char* kind : {"jpeg", "pdf", "docx"}) EXPECT_GT(kinds[kind], 0) << kind;
}

// Traps of the document-flow services.
TEST(SampleMunicipality, HoldsTheDocumentFlowTraps) {
    Sample sample("flow", 60, 3);
    auto desktop = sample.Desktop();
    auto papyrant = sample.Papyrant();
    // This subquery fragment limits professionals to those who have a desktop login. It is reused
    // by the queries below.
    const char* with_login = "exists (select 1 from usuarios u where u.id_profissional = p.id_profissional)";
    // Both the one-word case and the trailing-blank case must have a CPF and a login.
    EXPECT_GT(Count(*desktop, std::string("select count(*) from profissionais p where trim(p.nome) not containing ' ' "
                                          "and p.cpf is not null and ") + with_login),
              0) << "a one-word name";
    EXPECT_GT(Count(*desktop, std::string("select count(*) from profissionais p where p.nome like '% ' and "
                                          "p.cpf is not null and ") + with_login),
              0) << "a name ending in blanks";

    // Professionals known to the document-flow product by name and birth
    // date, with their own login, another one or no user.
    std::set<std::string> professionals, logins;
    // Professionals are keyed by upper-cased name and birth date. Each one's expected login is
    // generated from that upper-cased name.
    for (const auto& row : test::Rows(*desktop, std::string("select upper(p.nome), p.data_nascimento from "
                                                            "profissionais p where ") + with_login)) {
        professionals.insert(row[0] + '|' + row[1]);
        logins.insert(GerarLoginUsuario(row[0]));
    }
    std::size_t own_login = 0, other_login = 0, no_user = 0, someone_elses = 0;
    // The left join keeps document-flow persons who have no user. Their login reads as empty text
    // and counts as no user.
    for (const auto& row : test::Rows(*papyrant, "select upper(pes.nome_pes), cast(pfi.dtnasc_pfi as date), "
                                                 "usr.login_usr from doc_pessoa pes join doc_pessoa_fisica pfi on "
                                                 "pfi.id_pes_pfi = pes.id_pes left join aut_usuario usr on "
                                                 "usr.id_pes_usr = pes.id_pes")) {
        const std::string& login = row[2];
        // A person who matches no professional counts only if it is the named other user and holds
        // a login generated for some professional.
        if (!professionals.count(row[0] + '|' + row[1])) {
            someone_elses += row[0] == "OUTRO USUARIO DO FLUXO" && logins.count(login);
            continue;
        }
        // A matched person either has no login, the login its own name generates, or some other
        // login.
        if (login.empty()) ++no_user;
        else if (login == GerarLoginUsuario(row[0])) ++own_login;
        else ++other_login;
    }
    EXPECT_GT(own_login, 0u) << "a user holding exactly the login its name gives";
    EXPECT_GT(other_login, 0u) << "a user under another login";
    EXPECT_GT(no_user, 0u) << "a flow person without a user";
    EXPECT_GT(someone_elses, 0u) << "someone else's user holding a professional's login";

    // A namesake without a birth date on both sides.
    std::set<std::string> undated;
    // Undated desktop persons are matched by exact name against document-flow persons whose birth
    // date is stored as 1899-12-30.
    for (const auto& row : test::Rows(*desktop, "select nome from pessoa where data_nascimento is null"))
        undated.insert(row[0]);
    std::size_t namesakes = 0;
    for (const auto& row : test::Rows(*papyrant, "select pes.nome_pes from doc_pessoa pes join doc_pessoa_fisica "
                                                 "pfi on pfi.id_pes_pfi = pes.id_pes where pfi.dtnasc_pfi = "
                                                 "'1899-12-30'"))
        namesakes += undated.count(row[0]);
    EXPECT_GT(namesakes, 0u);
}

TEST(SampleMunicipality, SameSeedSameDataOtherSeedOtherData) {
    // Two samples share seed 5 and one uses seed 6. Distinct tags keep their files apart.
    Sample first("seed-a", 60, 5), again("seed-b", 60, 5), other("seed-c", 60, 6);
    // Whole contents are compared for both the desktop and the photo databases. For the other
    // seed, only the desktop is required to differ.
    const auto first_desktop = Contents(*first.Desktop());
    EXPECT_EQ(first_desktop, Contents(*again.Desktop()));
    EXPECT_EQ(Contents(*first.Fotos()), Contents(*again.Fotos()));
    EXPECT_NE(first_desktop, Contents(*other.Desktop()));
}

}  // namespace
}  // namespace qor

#endif  // QOR_SAMPLE

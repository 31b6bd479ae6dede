#pragma once
// Small databases for the attendance services: the web side holds what the
// services before them leave (units with their desktop ids, professionals,
// persons with families and case records), the file server takes folders
// and files, the photos database holds attachment contents.

#include <string>

#include <fmt/format.h>

#include "people_fixture.h"

namespace qor::test {

class AttendanceFixture : public PeopleFixture {
protected:
    void SetUp() override {
        PeopleFixture::SetUp();
        fotos_ = NewSchemaDatabase(SchemaKind::Fotos, "attendance-fotos");
        fileserver_ = NewSchemaDatabase(SchemaKind::FileServer, "attendance-fileserver");
        Attach(provider_.ConFotos, *fotos_);
        Attach(provider_.ConFileServer, *fileserver_);
        // The conversion person and professional.
        WebPersons({{1, {}, -1, {}}});
        WebExec({"insert into qor_profissional (id_prf, id_pes_prf) values (1, 1)"});
    }

    // The provider outlives these databases: let go of them before they are
    // dropped.
    void TearDown() override {
        provider_.ConFotos.Close();
        provider_.ConFileServer.Close();
    }

    // A web unit made from desktop unit ADesktop.
    void Unit(int AIdUni, int ADesktop, int ATipo) {
        WebExec({Fmt("insert into qor_unidades (id_uni, nome_uni, sigla_uni, tipo_uni) values ({}, 'Unidade {}', "
                     "'{}', {})",
                     AIdUni, AIdUni, ADesktop, ATipo)});
    }
    // A web professional made from desktop professional ADesktop.
    void Professional(int AIdPrf, int AIdPes, int ADesktop) {
        WebPersons({{AIdPes, ADesktop, ADesktop, -1}});
        WebExec({Fmt("insert into qor_profissional (id_prf, id_pes_prf) values ({}, {})", AIdPrf, AIdPes)});
    }
    // A web person made from desktop person ADesktop; with AIdPro, a member
    // of web family AIdPro whose case record is AIdPro too.
    void Person(int AIdPes, int ADesktop, int AIdPro = 0) {
        WebPersons({{AIdPes, ADesktop, {}, AIdPro}});
        if (AIdPro == 0) return;
        WebExec({Fmt("update or insert into qor_familia (id_fam, codigo_fam) values ({}, 'F{}') matching (id_fam)",
                     AIdPro, AIdPro),
                 Fmt("insert into qor_familia_pessoa (id_fam_fpe, id_pes_fpe) values ({}, {})", AIdPro, AIdPes),
                 Fmt("update or insert into qor_prontuario (id_pro, id_fam_pro) values ({}, {}) matching (id_pro)",
                     AIdPro, AIdPro)});
    }

    TextRows Files(const std::string& sql) { return Rows(provider_.ConFileServer, sql); }

    template <typename... Args>
    static std::string Fmt(fmt::format_string<Args...> f, Args&&... args) {
        return fmt::format(f, std::forward<Args>(args)...);
    }

    std::unique_ptr<TempDatabase> fotos_, fileserver_;
};

}  // namespace qor::test

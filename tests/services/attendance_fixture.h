#pragma once
// The web rows the attendance services find, as the services before them
// leave them: units with their desktop ids, professionals, persons with
// families and case records.

#include <string>

#include <fmt/format.h>

#include "support/service_fixture.h"

namespace qor::test {

class AttendanceFixture : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // The conversion person and professional.
        WebPersons({{1, {}, -1, {}}});
        WebExec({"insert into qor_profissional (id_prf, id_pes_prf) values (1, 1)"});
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

    template <typename... Args>
    static std::string Fmt(fmt::format_string<Args...> f, Args&&... args) {
        return fmt::format(f, std::forward<Args>(args)...);
    }
};

}  // namespace qor::test

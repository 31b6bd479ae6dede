#pragma once
// Desktop row sets that several services read, each linking them to its own
// rows; no service keeps a copy of these statements.

namespace qor {

class TConsultasDesktop {
public:
    // Every desktop attachment, in id order: persons link them on id_pessoa,
    // families on id_familia, individual attendances on id_atendimento and
    // id_unidade. Their contents stay in the photos database until the file
    // import reads them one by one.
    static constexpr const char* kAnexos =
        R"(  select ane.id_anexo, ane.id_familia, ane.id_pessoa, ane.dt_anexou, ane.id_tipo_anexo,
         ane.numero, ane.pagina, ane.valor, ane.observacao, ane.flag_digital,
         ane.id_unidade, ane.id_atendimento, ane.extensao, ane.id_encaminhamento
  from documento_anexo ane
  left join tipo_anexo tpa on tpa.id_tipo_anexo = ane.id_tipo_anexo
  order by ane.id_anexo)";
};

}  // namespace qor

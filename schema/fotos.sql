-- QOR Desktop photos database: attachment contents and profile photos.
-- It holds no text, so the connection that reads it names no character set.

create table anexos (
  id_anexo integer not null primary key,
  anexo blob sub_type binary
);

-- foto1 may be NULL (a cleared photo): the conversion skips it.
create table fotos (
  id_pessoa integer not null primary key,
  foto1 blob sub_type binary
);

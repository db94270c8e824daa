// The text of an error that reached the component as an exception: always inside a catalogue
// text, so a driver's or the engine's own wording is only the detail on its second part.
#pragma once

#include "db/DbError.h"

#include <QString>
#include <QStringList>

#include <exception>

namespace ledgerwick {

// The text a box shows for `e`. Refusals of the module carry a catalogue text already and come
// back unchanged; a database error is framed as one; anything else as an unexpected error.
QString ErrorText(const std::exception &e);

// A refusal of the module: a usage error whose text is the catalogue text of `key`.
db::DbError Refusal(const char *key, const QStringList &args = {}, db::DbError::Kind kind = db::DbError::Kind::Usage);

} // namespace ledgerwick

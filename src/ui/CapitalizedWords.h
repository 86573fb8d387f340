#pragma once

#include <QString>

namespace quelm {

// Each word's first letter upper case and the rest lower case, a word starting after any
// character that is neither a letter nor a digit: "ADMIN" reads "Admin", "co-owner" "Co-Owner".
// Every screen that shows a role writes it this way, so a role reads the same everywhere.
QString capitalizedWords(const QString& text);

} // namespace quelm

#pragma once
#include "database.h"

namespace ui {

// Tells the operator that the database refused a statement, instead of
// letting the error end the program. Writers that make a whole of several
// statements go through jet::storeAtomically and pass this as its `failed`.
void reportDbFailure(const jet::DbError& error);

}  // namespace ui

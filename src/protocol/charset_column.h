// Copyright (c) 2026 Kestra workbench developers.
// The conversion table's column of a printer character set (the two are numbered differently).
#pragma once

#include "protocol/charset.h"

namespace kestra::protocol {

CharsetColumn ColumnOf(CharacterSet set);

}  // namespace kestra::protocol

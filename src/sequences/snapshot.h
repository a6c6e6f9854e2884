// Copyright (c) 2026 Kestra workbench developers.
// The page snapshot: the state of a sheet's inputs, to edit a recorded operation in its page.
#pragma once

#include <QString>

#include "protocol/errors.h"
#include "sequences/sequence.h"

class QWidget;

namespace kestra::sequences {

// A stored state text that cannot be read.
KESTRA_DECLARE_ERROR(ESnapshotError, protocol::EKestraError);

// One entry per input of `sheet`, walked in child order: a grid is one entry
// (its cells in Values); a container is walked, not recorded; any other named
// control is recorded. Controls without a name (and the toolkit's own parts)
// cannot be found again and are left out.
TSequenceControls CaptureSnapshot(QWidget* sheet);

// Puts the stored state back onto the controls of `sheet` found by name (the
// first match, depth first); entries whose control is gone are skipped, and
// properties this workbench does not know are ignored. A list's change
// handler and a radio button's click handler run, so the page updates what
// depends on them. ESnapshotError for a state text that cannot be read.
void RestoreSnapshot(QWidget* sheet, int sheetNumber, const TSequenceControls& controls);

// The quoted-string form of the state texts: 'It''s'#10'ok', characters
// outside printable ASCII as #<code>.
QString QuoteText(const QString& text);

}  // namespace kestra::sequences

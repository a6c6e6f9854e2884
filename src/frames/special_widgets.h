// Copyright (c) 2026 Kestra workbench developers.
// The grid files of the specialised families' pages as the window loads them.
#pragma once

#include <QString>

#include <string>

class QTableWidget;

namespace kestra::frames::special {

// Loads a grid file into `grid`: what can be placed is placed, and `skippedMessage` tells what
// was skipped (empty when nothing was). False when the file cannot be read at all.
bool LoadSpecialGridFile(QTableWidget* grid, const QString& fileName, std::string* skippedMessage);

}  // namespace kestra::frames::special

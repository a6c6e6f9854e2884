// Copyright (c) 2026 Kestra workbench developers.
// The printer state of the periodic report readout and the electronic copy and protected memory
// pages (model_ecopy.cpp).
#pragma once

#include <string>
#include <vector>

#include "emulator/paper_roll.h"

namespace kestra::emulator {

struct TEcopyState {
  // A printed document as the electronic copy and the protected memory keep it:
  // its JPK id (the printout number here), when it was printed and its lines.
  struct TStoredDocument {
    int jpkId = 0;
    TDocumentKind kind = TDocumentKind::Receipt;
    std::string time;  // YYYY-MM-DD HH:MM:SS
    std::vector<TPrintLine> lines;
  };
  std::vector<TStoredDocument> protectedMemory;  // the latest kProtectedMemoryKept
};

}  // namespace kestra::emulator

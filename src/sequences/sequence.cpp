// Copyright (c) 2026 Kestra workbench developers.
// Recorded operations: cutting recorded bytes into whole packets.
#include "sequences/sequence.h"

namespace kestra::sequences {

std::vector<ByteString> CompletePackets(const ByteString& bytes) {
  static const ByteString kStart("\x1BP");
  static const ByteString kEnd("\x1B\\");
  std::vector<ByteString> packets;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = bytes.find(kStart, pos);
    if (start == ByteString::npos) {
      break;
    }
    const std::size_t end = bytes.find(kEnd, start + kStart.size());
    if (end == ByteString::npos) {
      break;
    }
    packets.push_back(bytes.substr(start, end + kEnd.size() - start));
    pos = end + kEnd.size();
  }
  return packets;
}

}  // namespace kestra::sequences

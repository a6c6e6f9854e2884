// Copyright (c) 2026 Kestra workbench developers.
// Tests of the record stream reader and writer.
#include <gtest/gtest.h>

#include "rendering/record_stream.h"

namespace kr = kestra::rendering;

TEST(RecordStream, EmptyStreamHasNoRecords) {
  std::vector<uint8_t> none;
  kr::TRecordReader reader(none, 82);
  kr::TRecord rec;
  EXPECT_FALSE(reader.Next(rec));
}

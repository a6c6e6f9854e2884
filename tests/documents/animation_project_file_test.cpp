// Copyright (c) 2026 Kestra workbench developers.
// Tests of the display animation project folder.
#include "documents/animation_project.h"

#include "documents/document_file_test_util.h"
#include "documents/xml_document.h"

namespace kestra::documents {
namespace {

class AnimationProjectTest : public testing::ScratchDirTest {};

// Every value comes from the seed and the process index, so all attributes differ. For seed 1,
// process 4 (k = 3) has b = 133, values 134 to 143 and an attribute of -144, and processCount is 1
// + 1 % 4 = 2.
TAnimationObject Object(int seed) {
  TAnimationObject o;
  o.processCount = 1 + seed % 4;
  for (int k = 0; k < kProcessesPerObject; ++k) {
    const int b = seed * 100 + k * 11;
    o.processes[static_cast<std::size_t>(k)] = {b + 1, b + 2, b + 3, b + 4,  b + 5,    b + 6,
                                                b + 7, b + 8, b + 9, b + 10, -(b + 11)};
  }
  o.pictureBytes = "BM picture " + std::to_string(seed);
  return o;
}

TEST_F(AnimationProjectTest, ProjectRoundTripsWithEveryAttribute) {
  const std::vector<TAnimationObject> objects = {Object(1), Object(2), Object(3)};
  ASSERT_TRUE(WriteAnimationProject(dir_, objects));
  // Each object becomes one picture and one process file, numbered from 1. Entries sorts the
  // names, so any stray temporary file would show up here.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Picture1.BMP", "Picture2.BMP", "Picture3.BMP",
                                                 "Process1.xml", "Process2.xml", "Process3.xml"}));
  EXPECT_EQ(ReadRaw(Path("Picture2.BMP")), "BM picture 2");
  // The attribute names of the format, for process 4 of object 1.
  TXML xml("Data");
  ASSERT_TRUE(xml.LoadFromFile(Path("Process1.xml")));
  // These are the values Object(1) gives process 4. They are read back by name with 12345 as a
  // default that no written value equals, so a misnamed attribute fails.
  const std::pair<const char*, int> attributes[] = {
      {"ProcessCount", 2}, {"ShowTime4", 134}, {"HideTime4", 135},  {"Repeats4", 136},
      {"PauseTime4", 137}, {"ZOrder4", 138},   {"StartPosX4", 139}, {"StartPosY4", 140},
      {"EndPosX4", 141},   {"EndPosY4", 142},  {"StepCount4", 143}, {"Attrib4", -144},
  };
  for (const auto& [name, value] : attributes) {
    EXPECT_EQ(xml.GetAttribute(name, 12345), value) << name;
  }
  // The process file must begin with the XML declaration, followed directly by the Data root
  // element.
  EXPECT_EQ(ReadRaw(Path("Process1.xml")).rfind("<?xml version=\"1.0\"?>\n<Data ", 0), 0u);

  const auto read = ReadAnimationProject(dir_);
  ASSERT_EQ(read.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(read[i].processFileRead);
    EXPECT_EQ(read[i].processCount, objects[i].processCount);
    EXPECT_EQ(read[i].processes, objects[i].processes);
    // Reading gives each object the path of its numbered picture in the project folder.
    EXPECT_EQ(read[i].picturePath, Path("Picture" + std::to_string(i + 1) + ".BMP"));
  }
}

TEST_F(AnimationProjectTest, ReadingStopsAtTheFirstMissingPicture) {
  ASSERT_TRUE(WriteAnimationProject(dir_, {Object(1), Object(2), Object(3)}));
  // Objects are read in order until a picture is missing. Removing the second therefore keeps only
  // the first, although the third is still there.
  std::filesystem::remove(Path("Picture2.BMP"));
  EXPECT_EQ(ReadAnimationProject(dir_).size(), 1u);
  EXPECT_TRUE(ReadAnimationProject(Path("no such folder")).empty());
}

TEST_F(AnimationProjectTest, MissingOrBrokenProcessFilesReadAsZero) {
  // Object 1 has no process file and object 2 a truncated one. Neither stops the reading, since
  // both pictures exist.
  WriteRaw(Path("Picture1.BMP"), "BM");
  WriteRaw(Path("Picture2.BMP"), "BM");
  WriteRaw(Path("Process2.xml"), "<Data ShowTime1=");
  WriteRaw(Path("Picture3.BMP"), "BM");
  WriteRaw(Path("Process3.xml"), "<?xml version=\"1.0\"?><Data ShowTime1=\"7\"/>");
  const auto read = ReadAnimationProject(dir_);
  ASSERT_EQ(read.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_FALSE(read[i].processFileRead);
    EXPECT_EQ(read[i].processCount, 0);
    EXPECT_EQ(read[i].processes, (std::array<TAnimationProcess, kProcessesPerObject>{}));
  }
  EXPECT_TRUE(read[2].processFileRead);
  EXPECT_EQ(read[2].processCount, 0);  // a missing attribute is 0
  EXPECT_EQ(read[2].processes[0].showTime, 7);
}

TEST_F(AnimationProjectTest, SavingFewerObjectsRemovesTheOldSlotsAndPicturesMayComeFromTheFolder) {
  ASSERT_TRUE(WriteAnimationProject(dir_, {Object(1), Object(2), Object(3)}));
  // Keep objects 3 and 1 in that order, their pictures taken from the folder itself.
  auto loaded = ReadAnimationProject(dir_);
  // The loaded objects name pictures in this same folder. Writing must therefore copy the old
  // Picture1.BMP into slot 2 before slot 1 is overwritten with the old Picture3.BMP.
  std::vector<TAnimationObject> kept = {loaded[2], loaded[0]};
  ASSERT_TRUE(WriteAnimationProject(dir_, kept));
  // The third slot's picture and process file must be gone after the smaller save.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Picture1.BMP", "Picture2.BMP", "Process1.xml",
                                                 "Process2.xml"}));
  EXPECT_EQ(ReadRaw(Path("Picture1.BMP")), "BM picture 3");
  EXPECT_EQ(ReadRaw(Path("Picture2.BMP")), "BM picture 1");
  const auto read = ReadAnimationProject(dir_);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].processes, Object(3).processes);
}

TEST_F(AnimationProjectTest, UnwritableProjectsAnswerFalse) {
  WriteRaw(Path("file"), "x");
  // A write fails in three cases: the project path is a plain file, an object has neither picture
  // bytes nor an existing picture file, or there are 41 objects.
  EXPECT_FALSE(WriteAnimationProject(Path("file"), {Object(1)}));
  TAnimationObject noPicture = Object(1);
  noPicture.pictureBytes.clear();
  noPicture.picturePath = Path("missing.bmp");
  EXPECT_FALSE(WriteAnimationProject(Path("p"), {noPicture}));
  EXPECT_FALSE(WriteAnimationProject(Path("q"), std::vector<TAnimationObject>(41, Object(1))));
}

}  // namespace
}  // namespace kestra::documents

// Copyright (c) 2026 Kestra workbench developers.
// Tests of TXML: attributes of the root, loading and saving without exceptions.
#include "documents/xml_document.h"

#include <sys/stat.h>

#include "documents/document_file_test_util.h"

namespace kestra::documents {
namespace {

class XmlDocumentTest : public testing::ScratchDirTest {};

TEST_F(XmlDocumentTest, AttributesWithDefaults) {
  TXML xml("Data");
  EXPECT_EQ(xml.RootName(), "Data");
  xml.SetAttribute("ShowTime1", 120);
  xml.SetAttribute("StartPosX1", -8);
  xml.SetAttribute("Name", "Zażółć <&\">");
  xml.SetAttribute("ShowTime1", 130);  // set again: replaced, not doubled
  EXPECT_EQ(xml.GetAttribute("ShowTime1", 0), 130);
  EXPECT_EQ(xml.GetAttribute("StartPosX1", 0), -8);
  EXPECT_EQ(xml.GetAttribute("Missing", 7), 7);
  // A value that is not a number makes the integer overload answer its default, so 5 comes back
  // for the text stored under Name.
  EXPECT_EQ(xml.GetAttribute("Name", 5), 5);  // not a number
  EXPECT_EQ(xml.GetAttribute("Name", ""), "Zażółć <&\">");
  EXPECT_EQ(xml.GetAttribute("Missing", "def"), "def");
  // Attributes stay in the order they were first set, and ShowTime1 keeps its place after being
  // replaced. Inside the quotes, <, & and " are escaped while > and the Polish letters are written
  // as they are.
  EXPECT_EQ(xml.ToText(),
            "<?xml version=\"1.0\"?>\n"
            "<Data ShowTime1=\"130\" StartPosX1=\"-8\" Name=\"Zażółć &lt;&amp;&quot;>\" />\n");
}

TEST_F(XmlDocumentTest, SaveCreatesTheFoldersAndLoadReadsItBack) {
  // None of the folders a, b and c exist yet, so SaveToFile has to create all three before it
  // writes the file.
  const auto path = Path("a") / "b" / "c" / "Process1.xml";
  TXML xml("Data");
  xml.SetAttribute("ProcessCount", 3);
  ASSERT_TRUE(xml.SaveToFile(path));
  TXML back("Data");
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.GetAttribute("ProcessCount", 0), 3);
}

TEST_F(XmlDocumentTest, LoadFailuresAnswerFalseAndLeaveAnEmptyDocument) {
  WriteRaw(Path("garbage.xml"), "<Data ShowTime1=\"5\"");  // cut short
  WriteRaw(Path("binary.xml"), std::string("\0\x01\x02\xFF", 4));
  WriteRaw(Path("other.xml"), "<?xml version=\"1.0\"?><Other ShowTime1=\"5\"/>");
  // The attribute value alone is kMaxFileBytes long, so with the text around it the file goes past
  // the limit.
  WriteRaw(Path("huge.xml"), "<Data A=\"" + std::string(TXML::kMaxFileBytes, 'x') + "\"/>");
  WriteRaw(Path("empty.xml"), "");
  // A named pipe and a folder stand under .xml names so that paths which are not regular files are
  // tried as well.
  ASSERT_EQ(::mkfifo(Path("pipe.xml").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder.xml"));
  for (const char* name : {"missing.xml", "garbage.xml", "binary.xml", "other.xml", "huge.xml",
                           "empty.xml", "pipe.xml", "folder.xml"}) {
    TXML xml("Data");
    xml.SetAttribute("ShowTime1", 9);
    EXPECT_FALSE(xml.LoadFromFile(Path(name))) << name;
    // The value set before the failed load is gone, so a failure empties the document rather than
    // keeping its old content.
    EXPECT_EQ(xml.GetAttribute("ShowTime1", 0), 0) << name;
  }
}

TEST_F(XmlDocumentTest, SaveFailuresAnswerFalseAndKeepTheOldFile) {
  WriteRaw(Path("plain file"), "x");
  std::filesystem::create_directory(Path("dir.xml"));
  TXML xml("Data");
  xml.SetAttribute("A", 1);
  EXPECT_FALSE(xml.SaveToFile(Path("plain file") / "sub" / "p.xml"));  // a file in the way
  EXPECT_FALSE(xml.SaveToFile(Path("dir.xml")));                       // a folder in the way
  EXPECT_FALSE(xml.SaveToFile(""));
  EXPECT_EQ(ReadRaw(Path("plain file")), "x");
  // Only the two entries the test made remain, so the failed saves left no folders or other files
  // behind.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dir.xml", "plain file"}));
}

}  // namespace
}  // namespace kestra::documents

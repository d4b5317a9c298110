#include "toolkit/core/inifile.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using toolkit::TIniFile;

namespace {

TIniFile IniWith(const TempDir& dir, const std::string& text) {
    WriteFile(dir / "x.ini", text);
    return TIniFile(dir / "x.ini");
}

TEST(IniRead, NamesBlanksQuotesAndLineEnds) {
    TempDir dir;
    TIniFile ini = IniWith(dir,
                           "; a comment = not a key\r\n"
                           "[General]\r\n"
                           "StatusFilePath=c:\\status.ini\r\n"
                           "  Settings Path  =   \"quoted value\"   \r\n"
                           "[ s_consistency ]\n"
                           "S1=30\n"
                           "s1=99\n"
                           "NoEquals line\n"
                           "Empty=\n"
                           "[General]\n"
                           "Late=in a second section of the same name\n");
    EXPECT_EQ(ini.ReadString("GENERAL", "statusfilepath", "-"), "c:\\status.ini");
    EXPECT_EQ(ini.ReadString("general", "settings path", "-"), "\"quoted value\"");
    EXPECT_EQ(ini.ReadInteger("S_Consistency", "S1", 0), 30);  // the first of two wins
    // A key with nothing after its '=' is present and answers "", not the default; a line without
    // '=' is no key.
    EXPECT_EQ(ini.ReadString("S_Consistency", "Empty", "-"), "");
    EXPECT_EQ(ini.ReadString("S_Consistency", "NoEquals line", "-"), "-");
    // Only the first of two sections with the same name is searched.
    EXPECT_EQ(ini.ReadString("General", "Late", "-"), "-");
    EXPECT_EQ(ini.ReadString("General", "; a comment", "-"), "-");
    EXPECT_EQ(ini.ReadString("Nowhere", "S1", "def"), "def");
}

// A section is there with keys or without; its name matches regardless of
// case and blanks; a key's text or a comment that looks like one is not it.
TEST(IniRead, SectionExists) {
    TempDir dir;
    TIniFile ini = IniWith(dir,
                           "; [Commented]\r\n"
                           "[General]\r\n"
                           "Key=[Inside]\r\n"
                           "[ publish ]\r\n");
    const struct {
        const char* section;
        bool exists;
    } cases[] = {{"General", true},    {"Publish", true}, {"PUBLISH", true},
                 {"Commented", false}, {"Inside", false}, {"Archive", false}};
    for (const auto& c : cases) EXPECT_EQ(ini.SectionExists(c.section), c.exists) << c.section;
    EXPECT_FALSE(TIniFile(dir / "missing.ini").SectionExists("General"));
}

TEST(IniRead, IntegersFallBackToTheirDefault) {
    struct Case {
        const char* value;
        int32_t expected;
    };
    // Blanks around the number and one sign are accepted; a value that is not wholly a decimal
    // number gives the default, 100. So does one outside int32, with no wrapping or clamping:
    // 2147483647 is kept, 2147483648 gives 100.
    const Case cases[] = {
        {"42", 42},
        {"  -7  ", -7},
        {"+5", 5},
        {"", 100},
        {"4.5", 100},
        {"12abc", 100},
        {"abc", 100},
        {"0x10", 100},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 100},
        {"\"5\"", 100},
        {"+-5", 100},
        {"- 5", 100},
    };
    TempDir dir;
    for (const Case& c : cases) {
        TIniFile ini = IniWith(dir, std::string("[S]\r\nK=") + c.value + "\r\n");
        EXPECT_EQ(ini.ReadInteger("S", "K", 100), c.expected) << "value '" << c.value << "'";
    }
    EXPECT_EQ(IniWith(dir, "[S]\r\n").ReadInteger("S", "K", 100), 100) << "absent key";
}

TEST(IniRead, MissingOrBinaryFileGivesDefaults) {
    TempDir dir;
    TIniFile missing(dir / "none.ini");
    EXPECT_EQ(missing.ReadInteger("Position", "Left", 100), 100);
    EXPECT_EQ(missing.ReadString("General", "StatusFilePath", ""), "");

    std::string binary;
    // 131 is odd, so 256 steps pass through each byte value once; the 4096 bytes hold each of them
    // 16 times, zero bytes and line ends among them.
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 131 + 7) % 256));
    TIniFile junk = IniWith(dir, binary);
    EXPECT_EQ(junk.ReadInteger("Position", "Left", 100), 100);
}

TEST(IniWrite, KeepsEverythingElseAndUsesCrLf) {
    TempDir dir;
    TIniFile ini = IniWith(dir,
                           "[General]\n"
                           "StatusFilePath = status.ini \n"
                           "; keep me\n"
                           "\n"
                           "[Position]\n"
                           "LEFT=5\n"
                           "\n"
                           "[Other]\n"
                           "x=\"q\"\n");
    ini.WriteInteger("position", "Left", 300);     // replaced in place, name kept
    ini.WriteInteger("Position", "Top", -20);      // added to its section
    ini.WriteString("S_Consistency", "S1", "30");  // new section at the end
    ASSERT_TRUE(ini.UpdateFile());
    // The input had bare "\n" ends and comes out with "\r\n", while the blank after status.ini
    // stays. Top goes right after the last key of its section, before the blank line that parts it
    // from [Other].
    EXPECT_EQ(ReadFile(dir / "x.ini"),
              "[General]\r\n"
              "StatusFilePath = status.ini \r\n"
              "; keep me\r\n"
              "\r\n"
              "[Position]\r\n"
              "LEFT=300\r\n"
              "Top=-20\r\n"
              "\r\n"
              "[Other]\r\n"
              "x=\"q\"\r\n"
              "\r\n"
              "[S_Consistency]\r\n"
              "S1=30\r\n");
    TIniFile again(dir / "x.ini");
    EXPECT_EQ(again.ReadInteger("Position", "Left", 0), 300);
    EXPECT_EQ(again.ReadInteger("Position", "Top", 0), -20);
}

TEST(IniWrite, NewFileAndFailedRewrite) {
    TempDir dir;
    // An absent file is no error: UpdateFile makes it, and its first section gets no blank line
    // before it.
    TIniFile fresh(dir / "new.ini");
    fresh.WriteInteger("General", "Status", 1);
    ASSERT_TRUE(fresh.UpdateFile());
    EXPECT_EQ(ReadFile(dir / "new.ini"), "[General]\r\nStatus=1\r\n");

    // A folder that is not there: false, nothing left behind.
    TIniFile lost(dir / "missing" / "x.ini");
    lost.WriteInteger("General", "Status", 2);
    EXPECT_FALSE(lost.UpdateFile());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    // A rewrite that cannot rename over the old file leaves it whole and
    // removes its temporary file: the target is a folder here.
    std::filesystem::create_directory(dir / "folder.ini");
    TIniFile onFolder(dir / "folder.ini");
    onFolder.WriteInteger("General", "Status", 3);
    EXPECT_FALSE(onFolder.UpdateFile());
    EXPECT_FALSE(std::filesystem::exists(dir / "folder.ini.tmp~"));
}

TEST(IniFile, ByteOrderMarkIsSkippedAndKept) {
    TempDir dir;
    TIniFile ini = IniWith(dir, "\xEF\xBB\xBF[General]\r\nStatusFilePath=status.ini\r\n");
    // With the three bytes of the mark left on, the first line would not begin with '[' and the
    // section would not be found.
    EXPECT_EQ(ini.ReadString("General", "StatusFilePath", ""), "status.ini");
    ini.WriteInteger("Position", "Left", 7);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadFile(dir / "x.ini"),
              "\xEF\xBB\xBF[General]\r\nStatusFilePath=status.ini\r\n\r\n[Position]\r\nLeft=7\r\n");
}

}  // namespace

#include "platform/cp932_text.h"

#include <gtest/gtest.h>

#include <string>

namespace rovanta {
namespace {

// The lead bytes are Windows's own for code page 932; FD, FE and FF are single bytes, as 80
// and A0 are, so that none of them swallows the byte after it.
TEST(Cp932TextTest, LeadBytesAreThoseOfCodePage932) {
  const struct {
    unsigned char byte;
    bool lead, trail;
  } cases[] = {{0x3F, false, false}, {0x40, false, true},  {0x5C, false, true}, {0x7E, false, true},
               {0x7F, false, false}, {0x80, false, true},  {0x81, true, true},  {0x9F, true, true},
               {0xA0, false, true},  {0xDF, false, true},  {0xE0, true, true},  {0xFC, true, true},
               {0xFD, false, false}, {0xFE, false, false}, {0xFF, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsLeadByte932(c.byte), c.lead) << int{c.byte};
    EXPECT_EQ(ScriptTextLeadBytes().IsLead(static_cast<char>(c.byte)), c.lead) << int{c.byte};
    EXPECT_EQ(IsTrailByte932(c.byte), c.trail) << int{c.byte};
  }
  // A trail byte that is no lead byte ends a character there; FD does too.
  EXPECT_TRUE(ContainsMultibyte("\xFD\\x", "\\x", ScriptTextLeadBytes()));
}

TEST(Cp932TextTest, FindNonShiftJis) {
  struct Case {
    std::string text;
    std::size_t bad;
  } cases[] = {{"plain", std::string::npos},
               {"\x95\x5C\x83\x41\xB1", std::string::npos},  // 表 ア ｱ
               {"\x81\x40\xFC\xFC", std::string::npos},
               {"", std::string::npos},
               {"a\x81", 1},
               {"a\x81\x39", 1},
               {"\x80", 0},
               {"ab\xA0", 2},
               {"\xFD\x40", 0},
               {"a\xFE", 1},
               {"\x95\x5C\xFF", 2},
               {"\x81\xFD", 0},
               {"\x81\x7F", 0}};
  for (const Case& c : cases) EXPECT_EQ(FindNonShiftJis(c.text), c.bad) << c.text;
}

TEST(Cp932TextTest, SniffsAByteOrderMarkAtTheFrontOnly) {
  using E = TextEncoding;
  const struct {
    std::string_view bytes;
    TextEncoding encoding;
  } cases[] = {{"", E::kShiftJis},         {"\xEF\xBB", E::kShiftJis},
               {"\xEF\xBB\xBF", E::kUtf8}, {"\xEF\xBB\xBF[Rovanta]", E::kUtf8},
               {"\xFF\xFE", E::kUtf16},    {"\xFE\xFF\x00#", E::kUtf16},
               {"\xFE", E::kShiftJis},     {"x\xEF\xBB\xBF", E::kShiftJis},
               {"\x81\x40", E::kShiftJis}};
  for (const auto& c : cases) EXPECT_EQ(SniffByteOrderMark(c.bytes), c.encoding) << c.bytes;
}

// The scan's reasons and the history's verdicts both give these bytes; `check` prints them.
TEST(Cp932TextTest, WordsForAWrongEncodingAreOneSpellingWithOrWithoutNotShiftJis) {
  using E = TextEncoding;
  const struct {
    TextEncoding encoding;
    const char* plain;
    const char* saying_not;
  } cases[] = {
      {E::kUtf8, "saved as UTF-8", "saved as UTF-8, not Shift-JIS"},
      {E::kUtf16, "saved as UTF-16", "saved as UTF-16, not Shift-JIS"},
      {E::kNotShiftJis, "not Shift-JIS text", "not Shift-JIS text"},
      {E::kShiftJis, "not Shift-JIS text", "not Shift-JIS text"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(WrongEncodingWords(c.encoding, SayNotShiftJis::kNo), c.plain);
    EXPECT_STREQ(WrongEncodingWords(c.encoding, SayNotShiftJis::kYes), c.saying_not);
  }
}

TEST(Cp932TextTest, TrimsBlanksAndTellsACharacterOfItsOwnAtTheEnd) {
  EXPECT_EQ(TrimBlanks(" \t a b \t"), "a b");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(TrimBlanks(""), "");
  EXPECT_EQ(TrimBlanks("\x81\x40\r"), "\x81\x40\r");  // A CR is no blank.

  const struct {
    std::string_view text;
    bool own;
  } cases[] = {{"", false},         {"]", true},
               {"a]", true},        {"\x83]", false},  // ゾ: its trail byte is the bracket's.
               {"\x83\x83]", true}, {"\x81\x81\x81]", false},
               {"\x95\x5C", false}, {"\xFD]", true},  // FD pairs with nothing.
               {"ab\x95", true}};  // A lone lead byte at the end starts a character.
  for (const auto& c : cases) EXPECT_EQ(EndsInOwnCharacter(c.text), c.own) << c.text;
}

}  // namespace
}  // namespace rovanta

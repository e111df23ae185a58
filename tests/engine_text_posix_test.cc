// What a listing shows on Linux: code page 932 text in UTF-8, byte for byte as iconv makes it.
#include "cli/engine_text_posix.h"

#include <errno.h>
#include <iconv.h>

#include <gtest/gtest.h>

#include <string>

namespace rovanta {
namespace {

// The text as iconv makes it of the whole, given up a byte at a time where it stops.
std::string ByIconv(std::string_view text) {
  static iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out;
  char* src = const_cast<char*>(text.data());
  std::size_t src_left = text.size();
  char chunk[256];
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (src_left > 0) {
    char* dst = chunk;
    std::size_t dst_left = sizeof(chunk);
    const std::size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(chunk, dst - chunk);
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out.push_back('?');
      ++src;
      --src_left;
    }
  }
  return out;
}

std::string Converted(EngineTextToUtf8& converter, std::string_view text) {
  std::string out = "kept:";
  converter.Append(text, &out);
  EXPECT_EQ(out.substr(0, 5), "kept:") << "what the text is put after stays";
  return out.substr(5);
}

TEST(EngineTextTest, ShowsCharactersAndStrayBytesAsIconvDoes) {
  EngineTextToUtf8 converter;
  const struct {
    std::string cp932;
    std::string utf8;
  } cases[] = {
      {"\x93\xFA\x96\x7B\x8C\xEA", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},  // 日本語
      {"script\\\x95\x5C\\a.txt", "script\\\xE8\xA1\xA8\\a.txt"},            // 表, its 5C kept
      {"\xB1\xB2", "\xEF\xBD\xB1\xEF\xBD\xB2"},  // Half-width katakana, one byte each.
      {"", ""},
      {"title\x82", "title?"},  // A title cut inside a character.
      {"\x82\x09x", "?\tx"},    // A lead byte before no trail byte: the next is read again.
      {"\x93\xFA\x82", "\xE6\x97\xA5?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Converted(converter, c.cp932), c.utf8) << c.cp932;
  }
}

// Each byte and each pair of bytes, alone, at the end and between others, twice: once when
// the converter learns what it is, once from what it learnt.
TEST(EngineTextTest, EveryByteAndPairIsWhatIconvMakesOfIt) {
  EngineTextToUtf8 converter;
  for (int round = 0; round < 2; ++round) {
    for (int lead = 0; lead < 256; ++lead) {
      const std::string one(1, static_cast<char>(lead));
      ASSERT_EQ(Converted(converter, one), ByIconv(one)) << lead;
      ASSERT_EQ(Converted(converter, "a" + one + "b"), ByIconv("a" + one + "b")) << lead;
      for (int trail = 0; trail < 256; ++trail) {
        const std::string two = one + static_cast<char>(trail);
        ASSERT_EQ(Converted(converter, two), ByIconv(two)) << lead << " " << trail;
        const std::string around = "\x93\xFA" + two + "\x82";
        ASSERT_EQ(Converted(converter, around), ByIconv(around)) << lead << " " << trail;
      }
    }
  }
}

// Text longer than the converter gathers before it appends, in every mix: long ASCII runs,
// long runs of characters, the two taking turns, stray bytes, each cut around the sizes where
// what is gathered is appended.
TEST(EngineTextTest, LongTextIsWhatIconvMakesOfIt) {
  EngineTextToUtf8 converter;
  auto repeated = [](std::string_view piece, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text.append(piece);
    return text;
  };
  const std::string pieces[] = {"a",        "\x93\xFA", "a\x93\xFA", "abcdefghi\x93\xFA\xB1",
                                "\x82\x09", "\xB1"};
  for (const std::string& piece : pieces) {
    for (std::size_t bytes : {300, 341, 342, 343, 512, 1023, 1024, 1025, 2049, 5000}) {
      const std::string text = repeated(piece, bytes);
      for (const std::string& around : {text, "x" + text, text + "\x93\xFA" + text}) {
        ASSERT_EQ(Converted(converter, around), ByIconv(around))
            << piece << " " << bytes << " " << around.size();
      }
    }
  }
}

}  // namespace
}  // namespace rovanta

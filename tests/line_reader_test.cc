#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/memory_file_system.h"

namespace rovanta {
namespace {

// Reads `contents` whole; the last element is the result that ended the reading.
std::vector<std::string> ReadAll(const std::string& contents, LineReader::Result* last) {
  MemoryFileSystem fs;
  fs.AddFile("/f", contents);
  std::unique_ptr<FileReader> file;
  EXPECT_TRUE(fs.OpenForReading("/f", &file).ok());
  LineReader reader;
  reader.Reset(file.get());
  std::vector<std::string> lines;
  std::string_view line;
  while ((*last = reader.Next(&line)) == LineReader::Result::kLine) lines.emplace_back(line);
  return lines;
}

TEST(LineReaderTest, DeliversLinesAsATextModeFileDoes) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string contents;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"\n\r\n\n", {"", "", ""}},
      {"a\rb\r\r\n", {"a\rb\r"}},  // Only a CR right before the LF goes.
      {"x\r", {"x\r"}},
  };
  for (const Case& c : cases) {
    LineReader::Result last;
    EXPECT_EQ(ReadAll(c.contents, &last), c.lines) << c.contents;
    EXPECT_EQ(last, LineReader::Result::kEnd);
    // Bytes already in memory split the same.
    ByteLines lines(c.contents);
    std::vector<std::string> split;
    std::string_view line;
    while (lines.Next(&line)) split.emplace_back(line);
    EXPECT_EQ(split, c.lines) << c.contents;
  }
}

// Rovanta.ini's rule: CR alone ends a line too, and CR LF is one line end, not two.
TEST(ByteLinesTest, EndsLinesAtAnyBreakWhenAsked) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string_view bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"\r\r\n\n\n\r", {"", "", "", "", ""}},
      {"x\r", {"x"}},
      {"\x82\xa0\r\x82\xa0\r\n", {"\x82\xa0", "\x82\xa0"}},
  };
  for (const auto& c : cases) {
    ByteLines lines(c.bytes, LineEnds::kAnyBreak);
    Lines split;
    std::string_view line;
    while (lines.Next(&line)) {
      split.emplace_back(line);
      EXPECT_EQ(c.bytes.substr(lines.OffsetOf(line), line.size()), line);
    }
    EXPECT_EQ(split, c.lines) << c.bytes;
  }
  // Cut, a last line without a line end is left out; one that ends in CR is whole.
  ByteLines cut("a\rb\r\nc", true, LineEnds::kAnyBreak);
  Lines split;
  std::string_view line;
  while (cut.Next(&line)) split.emplace_back(line);
  EXPECT_EQ(split, (Lines{"a", "b"}));
}

// The front of a file: a last line without a line feed is not whole, and is not given.
TEST(ByteLinesTest, LeavesOutALastLineThatIsCutOff) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string_view bytes;
    Lines lines;
  } cases[] = {{"", {}},         {"a", {}},           {"a\nb", {"a"}},
               {"a\r\n", {"a"}}, {"a\r\nb\r", {"a"}}, {"\n\n", {"", ""}}};
  for (const auto& c : cases) {
    ByteLines lines(c.bytes, true);
    Lines split;
    std::string_view line;
    while (lines.Next(&line)) {
      split.emplace_back(line);
      EXPECT_EQ(c.bytes.substr(lines.OffsetOf(line), line.size()), line);
    }
    EXPECT_EQ(split, c.lines) << c.bytes;
  }
  ByteLines lines("ab\r\ncd");
  std::string_view line;
  ASSERT_TRUE(lines.Next(&line) && lines.Next(&line));
  EXPECT_EQ(lines.OffsetOf(line), 4u);
}

TEST(LineReaderTest, BoundsTheLengthOfALine) {
  const std::size_t max = LineReader::kMaxLineBytes;
  LineReader::Result last;
  // The longest line allowed, with either line end, is a line.
  EXPECT_EQ(ReadAll(std::string(max, 'x') + "\r\nend", &last).size(), 2u);
  EXPECT_EQ(last, LineReader::Result::kEnd);
  EXPECT_EQ(ReadAll(std::string(max, 'x'), &last).size(), 1u);
  EXPECT_EQ(last, LineReader::Result::kEnd);
  // One byte more, with or without a line end after it, is refused.
  for (const std::string& tail : {std::string(), std::string("\n"), std::string("\r\n")}) {
    const std::vector<std::string> lines =
        ReadAll("first\n" + std::string(max + 1, 'x') + tail, &last);
    EXPECT_EQ(lines, std::vector<std::string>{"first"});
    EXPECT_EQ(last, LineReader::Result::kLineTooLong);
  }
}

TEST(LineReaderTest, StopsReadingAHugeLineAtTheBound) {
  MemoryFileSystem fs;
  fs.AddFile("/f", std::string(64 * 1024 * 1024, 'x'));
  std::size_t read_calls = 0;
  fs.SetHook([&](MemoryFileSystem::Op op, const std::string&) {
    if (op == MemoryFileSystem::Op::kRead) ++read_calls;
  });
  std::unique_ptr<FileReader> file;
  ASSERT_TRUE(fs.OpenForReading("/f", &file).ok());
  LineReader reader;
  reader.Reset(file.get());
  std::string_view line;
  EXPECT_EQ(reader.Next(&line), LineReader::Result::kLineTooLong);
  EXPECT_LE(read_calls, 8u);
}

TEST(LineReaderTest, ReportsAReadError) {
  MemoryFileSystem fs;
  fs.AddFile("/f", "a\nb\n");
  fs.FailOn(MemoryFileSystem::Op::kRead, "/f", ErrorKind::kOther);
  std::unique_ptr<FileReader> file;
  ASSERT_TRUE(fs.OpenForReading("/f", &file).ok());
  LineReader reader;
  reader.Reset(file.get());
  std::string_view line;
  EXPECT_EQ(reader.Next(&line), LineReader::Result::kError);
  EXPECT_NE(reader.error().message().find("/f"), std::string::npos);
}

}  // namespace
}  // namespace rovanta

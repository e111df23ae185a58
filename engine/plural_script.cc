#include "engine/plural_script.h"

#include "platform/line_reader.h"
#include "platform/multibyte.h"

namespace rovanta {

namespace {

constexpr std::string_view kPlural = "Plural";
constexpr std::string_view kChained = "\x98\x41\x91\xB1\x8D\xC4\x90\xB6";  // 連続再生
constexpr std::string_view kHeaderEnd = "[Plural]\r\n";
constexpr std::string_view kArrow = " \x81\xA8 ";  // " → "
constexpr std::string_view kMiddle =
    "]\r\n"
    "#Image[]\r\n"
    "#BGM[]\r\n"
    "#BackGround[Default]\r\n"
    "#ScriptVersion[2]\r\n"
    "#ScriptPathData\r\n";

constexpr std::string_view kDataBegin = "#ScriptPathData";
constexpr std::string_view kDataEnd = "#EndScriptPathData";
constexpr std::string_view kPathFront = "#ScriptPath[";

// Whether `line` holds a CR before its last byte: lines that end in CR alone, run together as
// the engine reads them. A CR at the very end may be a CR LF cut short.
bool HoldsInnerCr(std::string_view line) {
  const std::size_t cr = line.find('\r');
  return cr != std::string_view::npos && cr + 1 < line.size();
}

}  // namespace

std::string FormatPluralScript(const std::vector<int>& selection, const Catalogue& catalogue) {
  std::size_t size = kEngineHeader.size() + kHeaderEnd.size() + 64 + kMiddle.size();
  for (int index : selection) {
    size += catalogue[index].title.size() + catalogue[index].path.size() + 40;
  }
  std::string out;
  out.reserve(size);
  out.append(kEngineHeader).append(kHeaderEnd);
  out.append("#Title[random - ").append(std::to_string(selection.size())).append("]\r\n");
  out.append("#Text[");
  for (std::size_t k = 0; k < selection.size(); ++k) {
    if (k > 0) out.append(kArrow);
    out.append(catalogue[selection[k]].title);
  }
  out.append(kMiddle);
  for (std::size_t k = 0; k < selection.size(); ++k) {
    if (k > 0) out.append("#ScriptNextStep\r\n");
    out.append("#ScriptPath[").append(catalogue[selection[k]].path).append("]\r\n");
  }
  out.append("#EndScriptPathData\r\n");
  return out;
}

bool IsPluralHeaderLine(std::string_view first_line) {
  const LeadByteTable& lead = ScriptTextLeadBytes();
  return ContainsMultibyte(first_line, kEngineHeader, lead) &&
         (ContainsMultibyte(first_line, kPlural, lead) ||
          ContainsMultibyte(first_line, kChained, lead));
}

PluralScriptRead ReadPluralScriptPaths(std::string_view bytes, bool cut,
                                       std::vector<std::string_view>* paths,
                                       PluralScriptFault* fault) {
  paths->clear();
  const TextEncoding mark = SniffByteOrderMark(bytes);
  if (mark != TextEncoding::kShiftJis) {
    if (fault != nullptr) *fault = {mark, 0};
    return PluralScriptRead::kWrongEncoding;
  }
  ByteLines lines(bytes, cut);
  std::string_view line;
  if (!lines.Next(&line)) {
    // Cut inside its first line: lines ending in CR alone, in a file too large to read whole.
    return cut && HoldsInnerCr(bytes) && IsPluralHeaderLine(bytes)
               ? PluralScriptRead::kCrOnlyLineEnds
               : PluralScriptRead::kNotPlural;
  }
  if (!IsPluralHeaderLine(line)) return PluralScriptRead::kNotPlural;
  // The file is its first line: told as what it is before its titles' bytes are looked at.
  std::string_view next;
  if (ByteLines rest = lines; HoldsInnerCr(line) && !rest.Next(&next)) {
    return PluralScriptRead::kCrOnlyLineEnds;
  }
  auto not_shift_jis = [&](std::string_view text) {
    const std::size_t bad = FindNonShiftJis(text);
    if (bad == std::string_view::npos) return false;
    if (fault != nullptr) *fault = {TextEncoding::kNotShiftJis, lines.OffsetOf(text) + bad};
    paths->clear();
    return true;
  };
  if (not_shift_jis(line)) return PluralScriptRead::kWrongEncoding;

  bool in_data = false;
  bool merged = HoldsInnerCr(line);  // A line read holds lines ended by CR alone.
  while (lines.Next(&line)) {
    merged |= HoldsInnerCr(line);
    const std::string_view text = TrimBlanks(line);
    if (!in_data) {
      in_data = text == kDataBegin;
      continue;
    }
    if (not_shift_jis(line)) return PluralScriptRead::kWrongEncoding;
    if (text == kDataEnd) return PluralScriptRead::kWhole;
    if (text.size() > kPathFront.size() && text.starts_with(kPathFront) && text.ends_with(']') &&
        EndsInOwnCharacter(text)) {
      const std::string_view path =
          text.substr(kPathFront.size(), text.size() - kPathFront.size() - 1);
      if (!path.empty()) paths->push_back(path);
    }
  }
  return merged && paths->empty() ? PluralScriptRead::kCrOnlyLineEnds : PluralScriptRead::kCutShort;
}

}  // namespace rovanta

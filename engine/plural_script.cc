#include "engine/plural_script.h"

#include <string_view>

namespace rovanta {

namespace {

constexpr std::string_view kHeader = "#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97[Plural]\r\n";
constexpr std::string_view kArrow = " \x81\xA8 ";  // " → "
constexpr std::string_view kMiddle =
    "]\r\n"
    "#Image[]\r\n"
    "#BGM[]\r\n"
    "#BackGround[Default]\r\n"
    "#ScriptVersion[2]\r\n"
    "#ScriptPathData\r\n";

}  // namespace

std::string FormatPluralScript(const std::vector<int>& selection, const Catalogue& catalogue) {
  std::size_t size = kHeader.size() + 64 + kMiddle.size();
  for (int index : selection) {
    size += catalogue[index].title.size() + catalogue[index].path.size() + 40;
  }
  std::string out;
  out.reserve(size);
  out.append(kHeader);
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

}  // namespace rovanta

#include "shell/settings_text.h"

#include "shell/ui_text.h"
#include "shell/win/application.h"

namespace rovanta {

namespace {

// A settings file gone wrong throughout would fill the screen; a few lines show what to mend.
constexpr std::size_t kMaxProblemsShown = 8;

std::wstring Line(const SettingsProblem& problem, Face face) {
  const std::wstring key = win::WideFromCodePage932(problem.key);
  const std::wstring value = win::WideFromCodePage932(problem.value);
  const std::wstring allowed = win::WideFromCodePage932(problem.allowed);
  const std::wstring at = std::to_wstring(problem.line);
  switch (problem.kind) {
    case SettingsProblemKind::kUnknownKey:
      return Say(Words::kSettingUnknownKey, face, {at, key, allowed});
    case SettingsProblemKind::kBadValue:
      return Say(Words::kSettingBadValue, face, {at, key, value, allowed});
    case SettingsProblemKind::kNotASetting:
      return Say(Words::kSettingNotASetting, face, {at, key});
    case SettingsProblemKind::kBadSection:
      return Say(Words::kSettingBadSection, face, {at, key});
    case SettingsProblemKind::kPatternNotRepresentable:
      // As the player wrote it, 〜 and all: the '?' of its code page 932 form is a wildcard.
      return Say(
          Words::kSettingPatternNotRepresentable, face,
          {at, key, problem.shown_value.empty() ? value : win::WideFromUtf8(problem.shown_value)});
    case SettingsProblemKind::kWrongEncoding:
      // UTF-16 is all a settings file is refused for; UTF-8 is read as Shift-JIS is.
      return Say(Words::kSettingsUtf16, face);
    case SettingsProblemKind::kUnreadable:
      return Say(Words::kSettingsUnreadable, face,
                 {DescribeReason(problem.failure, win::WideFromCodePage932, face)});
    case SettingsProblemKind::kTooLarge:
      return Say(Words::kSettingsTooLarge, face, {std::to_wstring(kMaxSettingsFileBytes)});
  }
  return L"";
}

}  // namespace

std::wstring DescribeSettingsProblems(const std::vector<SettingsProblem>& problems,
                                      MessageRoom room, Face face) {
  // A pattern Shift-JIS cannot hold is kept, as written, and matches no path: it is told
  // apart from the lines that were ignored, under words that say what was done with it.
  std::vector<const SettingsProblem*> ordered;
  for (const SettingsProblem& problem : problems) {
    if (problem.kind != SettingsProblemKind::kPatternNotRepresentable) ordered.push_back(&problem);
  }
  const std::size_t ignored = ordered.size();
  for (const SettingsProblem& problem : problems) {
    if (problem.kind == SettingsProblemKind::kPatternNotRepresentable) ordered.push_back(&problem);
  }
  if (ordered.empty()) return L"";
  // As many lines as the room holds, the first always: the "more" line says how many are left.
  std::wstring text;
  std::size_t told = 0;
  for (; told < ordered.size() && told < kMaxProblemsShown; ++told) {
    std::wstring next = text;
    if (told == 0 && ignored > 0) next += Say(Words::kSettingsIgnoredHead, face);
    if (told == ignored) {
      next += (told > 0 ? L"\n" : L"") + Say(Words::kSettingsKeptHead, face);
    }
    next += Line(*ordered[told], face) + L"\n";
    const std::wstring more =
        told + 1 < ordered.size() ? Say(Words::kMoreProblems, face, {L"99"}) : L"";
    if (told > 0 && MessageLines(next + more, room.columns) > room.lines) break;
    text = std::move(next);
  }
  if (ordered.size() > told) {
    text += Say(Words::kMoreProblems, face, {std::to_wstring(ordered.size() - told)});
  }
  return text;
}

}  // namespace rovanta

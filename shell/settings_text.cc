#include "shell/settings_text.h"

#include "shell/ui_text.h"
#include "shell/win/application.h"

namespace rovanta {

namespace {

// A settings file gone wrong throughout would fill the screen; a few lines show what to mend.
constexpr std::size_t kMaxProblemsShown = 8;

std::wstring Line(const SettingsProblem& problem) {
  const std::wstring key = win::WideFromCodePage932(problem.key);
  const std::wstring value = win::WideFromCodePage932(problem.value);
  const std::wstring allowed = win::WideFromCodePage932(problem.allowed);
  const std::wstring at = std::to_wstring(problem.line) + L" 行目：";
  switch (problem.kind) {
    case SettingsProblemKind::kUnknownKey:
      return at + L"キー「" + key + L"」は使えません（使えるキー：" + allowed + L"）";
    case SettingsProblemKind::kBadValue:
      return at + key + L" の値「" + value + L"」は使えません（使える値：" + allowed + L"）";
    case SettingsProblemKind::kNotASetting:
      return at + L"「" + key + L"」は キー=値 の形ではありません";
    case SettingsProblemKind::kBadSection:
      return at + L"「" + key + L"」はセクション名の書き方が正しくありません（例：[Rovanta]）";
    case SettingsProblemKind::kPatternNotRepresentable:
      // As the player wrote it, 〜 and all: the '?' of its code page 932 form is a wildcard.
      return at + key + L" のパターン「" +
             (problem.shown_value.empty() ? value : win::WideFromUtf8(problem.shown_value)) +
             L"」には\nShift-JIS で表せない文字があるため、\nどのスクリプトにも合いません";
    case SettingsProblemKind::kWrongEncoding:
      // UTF-16 is all a settings file is refused for; UTF-8 is read as Shift-JIS is.
      return L"UTF-16 で保存されているため読み込めません。\nShift-JIS か UTF-8 で保存してください";
    case SettingsProblemKind::kUnreadable: {
      // The system's own reason, after the words of the core.
      const std::size_t reason = allowed.find(L": ");
      return L"読み込めません（" +
             (reason == std::wstring::npos ? allowed : allowed.substr(reason + 2)) + L"）";
    }
    case SettingsProblemKind::kTooLarge:
      return L"大きすぎるため読み込めません（" + std::to_wstring(kMaxSettingsFileBytes) +
             L" バイトまで）";
  }
  return L"";
}

}  // namespace

std::wstring DescribeSettingsProblems(const std::vector<SettingsProblem>& problems,
                                      MessageRoom room) {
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
    if (told == 0 && ignored > 0) next += L"Rovanta.ini の次の設定は使えないため無視しました：\n";
    if (told == ignored) {
      next += (told > 0 ? L"\n" : L"") +
              std::wstring(L"Rovanta.ini の次のパターンは、書かれたとおり使いました：\n");
    }
    next += Line(*ordered[told]) + L"\n";
    const std::wstring more = told + 1 < ordered.size() ? L"ほか 99 件\n" : L"";
    if (told > 0 && MessageLines(next + more, room.columns) > room.lines) break;
    text = std::move(next);
  }
  if (ordered.size() > told) {
    text += L"ほか " + std::to_wstring(ordered.size() - told) + L" 件\n";
  }
  return text;
}

}  // namespace rovanta

#include "shell/ui_text.h"

#include <algorithm>

#include "shell/win/application.h"

namespace rovanta {

namespace {

// A long list would not fit on the screen; the companion's check command lists them all.
constexpr std::size_t kMaxProblemsShown = 10;

// The widest line, in columns (a half-width character one, any other two), that a message
// box shows on one line on an 800 x 600 screen: a longer one wraps, and ten wrapped paths
// push the box's caption and button off the screen.
constexpr int kLineColumns = 44;
// What a shortened path keeps at least, so that its start and its file name both show.
constexpr int kLeastPathColumns = 16;

int Columns(wchar_t ch) {
  if (ch < 0x80 || (ch >= 0xFF61 && ch <= 0xFF9F)) return 1;
  // The two halves of a surrogate pair together make one wide character.
  return ch >= 0xD800 && ch <= 0xDFFF ? 1 : 2;
}

int Columns(const std::wstring& text) {
  int columns = 0;
  for (wchar_t ch : text) columns += Columns(ch);
  return columns;
}

// `text` in at most `columns` columns: its start and its end, which for a path is the file
// name, with "…" in place of the middle.
std::wstring ShortenMiddle(const std::wstring& text, int columns) {
  if (Columns(text) <= columns) return text;
  const int room = columns - 2;  // "…" is a wide character.
  const int head_room = room / 3;
  std::size_t head = 0;
  for (int used = 0; head < text.size() && used + Columns(text[head]) <= head_room; ++head) {
    used += Columns(text[head]);
  }
  // Never between the halves of a surrogate pair.
  if (head > 0 && text[head - 1] >= 0xD800 && text[head - 1] <= 0xDBFF) --head;
  std::size_t tail = text.size();
  for (int used = Columns(text.substr(0, head)); tail > head;) {
    const int w = Columns(text[tail - 1]);
    if (used + w > room) break;
    used += w;
    --tail;
  }
  if (tail < text.size() && text[tail] >= 0xDC00 && text[tail] <= 0xDFFF) ++tail;
  return text.substr(0, head) + L"…" + text.substr(tail);
}

const wchar_t* ReasonInJapanese(ScanReason reason) {
  switch (reason) {
    case ScanReason::kNoHeader:
      return L"ヘッダーがありません";
    case ScanReason::kPlural:
      return L"連続再生用のスクリプトです";
    case ScanReason::kNoVersionLine:
      return L"2～11 行目に #ScriptVersion[2] がありません";
    case ScanReason::kCrOnlyLineEnds:
      return L"改行が CR だけです";
    case ScanReason::kSavedAsUtf8:
      return L"UTF-8 で保存されています";
    case ScanReason::kSavedAsUtf16:
      return L"UTF-16 で保存されています";
    case ScanReason::kLineTooLong:
      return L"長すぎる行があります";
    case ScanReason::kUnreadable:
      return L"読み込めません";
    case ScanReason::kNotRegularFile:
      return L"通常のファイルではありません";
    case ScanReason::kNameNotRepresentable:
      return L"ファイル名を扱えません";
    case ScanReason::kFolderLoop:
      return L"フォルダーが循環しています";
    case ScanReason::kFolderUnlistable:
      return L"フォルダーを読み込めません";
  }
  return L"";
}

// One problem on one line: the path shortened to leave room for the reason, and the detail
// only where it still fits (the check command gives it whole).
std::wstring ProblemLine(const ScanProblem& problem) {
  const std::wstring reason = L"：" + std::wstring(ReasonInJapanese(problem.reason));
  const std::wstring detail =
      problem.detail.empty() ? L"" : L"（" + win::WideFromCodePage932(problem.detail) + L"）";
  const std::wstring path = win::WideFromCodePage932(problem.path);
  const int room = std::max(kLeastPathColumns, kLineColumns - Columns(reason));
  std::wstring line = ShortenMiddle(path, room) + reason;
  if (Columns(line) + Columns(detail) <= kLineColumns) line += detail;
  return line;
}

// A failure on a file as the player reads it: which file, and the system's own reason, which
// a Japanese system gives in Japanese.
std::wstring Explain(const Status& status) {
  if (status.path().empty()) return win::WideFromCodePage932(status.message());
  return L"ファイル：" + win::WideFromCodePage932(status.path()) + L"\n理由：" +
         win::WideFromCodePage932(status.reason());
}

}  // namespace

const wchar_t kCreatedMessage[] = L"作成しますた。";

std::wstring DescribeBuildProblems(const BuildReport& report) {
  std::wstring text;
  if (!report.fatal.ok()) {
    text += L"起動時の準備ができませんでした。\n" +
            win::WideFromCodePage932(report.fatal.message()) + L"\n";
  }
  for (const Status& error : report.write_errors) {
    text += L"書き込めませんでした：\n" + win::WideFromCodePage932(error.message()) + L"\n";
  }
  const auto& problems = report.scan.problems;
  if (!problems.empty()) {
    if (!text.empty()) text += L"\n";
    text += L"次のスクリプトは一覧に入っていません：\n";
    for (std::size_t i = 0; i < problems.size() && i < kMaxProblemsShown; ++i) {
      text += ProblemLine(problems[i]) + L"\n";
    }
    if (problems.size() > kMaxProblemsShown) {
      text += L"ほか " + std::to_wstring(problems.size() - kMaxProblemsShown) + L" 件\n";
    }
    text += L"全件は rovanta-cli check で確認できます。\n";
  }
  return text;
}

std::wstring DescribePressFailure(const PressResult& press, int count) {
  const Status& status = press.status;
  if (press.outcome == PressOutcome::kNoFreeName) {
    const std::wstring n = std::to_wstring(count);
    return L"作成できませんでした。\n" + n + L"_0.txt から " + n +
           L"_32767.txt までの名前がすべて使われています。いくつか削除してください。\n"
           L"フォルダー：" +
           win::WideFromCodePage932(status.path());
  }
  return L"作成できませんでした。\n" + Explain(status);
}

std::wstring DescribeInvalidCount(int max_count) {
  return L"ファイル数は 0 から " + std::to_wstring(max_count) + L" までの整数で入力してください。";
}

}  // namespace rovanta

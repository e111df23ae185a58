#include "shell/ui_text.h"

#include "platform/win_application.h"

namespace rovanta {

namespace {

// A long list would not fit on the screen; the companion's check command lists them all.
constexpr std::size_t kMaxProblemsShown = 10;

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
      text +=
          win::WideFromCodePage932(problems[i].path) + L"：" + ReasonInJapanese(problems[i].reason);
      if (!problems[i].detail.empty())
        text += L"（" + win::WideFromCodePage932(problems[i].detail) + L"）";
      text += L"\n";
    }
    if (problems.size() > kMaxProblemsShown) {
      text += L"ほか " + std::to_wstring(problems.size() - kMaxProblemsShown) + L" 件\n";
    }
  }
  return text;
}

std::wstring DescribePressFailure(const Status& status, int count) {
  if (status.kind() == ErrorKind::kAlreadyExists) {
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

#include "shell/ui_text.h"

#include <algorithm>
#include <vector>

namespace rovanta {

namespace {

// A long list would not fit on the screen; the companion's check command lists them all.
constexpr std::size_t kMaxProblemsShown = 10;

int Columns(wchar_t ch) {
  if (ch < 0x80 || (ch >= 0xFF61 && ch <= 0xFF9F)) return 1;
  // The two halves of a surrogate pair together make one wide character.
  return ch >= 0xD800 && ch <= 0xDFFF ? 1 : 2;
}

// `text` in at most `columns` columns: its start and its end, which for a path is the file
// name, with "…" in place of the middle.
std::wstring ShortenMiddle(const std::wstring& text, int columns) {
  if (TextColumns(text) <= columns) return text;
  const int room = columns - 2;  // "…" is a wide character.
  const int head_room = room / 3;
  std::size_t head = 0;
  for (int used = 0; head < text.size() && used + Columns(text[head]) <= head_room; ++head) {
    used += Columns(text[head]);
  }
  // Never between the halves of a surrogate pair.
  if (head > 0 && text[head - 1] >= 0xD800 && text[head - 1] <= 0xDBFF) --head;
  std::size_t tail = text.size();
  for (int used = TextColumns(text.substr(0, head)); tail > head;) {
    const int w = Columns(text[tail - 1]);
    if (used + w > room) break;
    used += w;
    --tail;
  }
  if (tail < text.size() && text[tail] >= 0xDC00 && text[tail] <= 0xDFFF) ++tail;
  return text.substr(0, head) + L"…" + text.substr(tail);
}

std::wstring ReasonInJapanese(const ScanProblem& problem) {
  switch (problem.reason) {
    case ScanReason::kAccepted:
    case ScanReason::kNotCandidate:
      break;  // Never a problem: neither is reported.
    case ScanReason::kNoHeader:
      return L"ヘッダーがありません";
    case ScanReason::kPlural:
      return L"連続再生用のスクリプトです";
    case ScanReason::kNoVersionLine:
      return L"2～11 行目に #ScriptVersion[2] がない";
    case ScanReason::kCrOnlyLineEnds:
      return L"改行が CR だけ";
    case ScanReason::kWrongEncoding:
      // The scan tells UTF-8 and UTF-16 apart, and no other encoding.
      return problem.encoding == TextEncoding::kUtf16 ? L"UTF-16 で保存されています"
                                                      : L"UTF-8 で保存されています";
    case ScanReason::kLineTooLong:
      return L"長すぎる行があります";
    case ScanReason::kUnreadable:
      return L"読み込めません";
    case ScanReason::kNotRegularFile:
      return L"通常のファイルではありません";
    case ScanReason::kNameNotRepresentable:
      switch (problem.name) {
        case NameVerdict::kNotRepresentable:
          return L"名前を Shift-JIS で表せません";
        case NameVerdict::kForbiddenCharacter:
          return L"名前に使えない文字があります";
        case NameVerdict::kReservedDeviceName:
          return L"装置と同じ名前です";
        case NameVerdict::kTrailingDotOrSpace:
          return L"名前の最後が点か空白です";
        case NameVerdict::kOk:
          break;
      }
      return L"名前を扱えません";
    case ScanReason::kFolderLoop:
      return L"フォルダーが循環しています";
    case ScanReason::kFolderUnlistable:
      return L"フォルダーを読み込めません";
    case ScanReason::kPathTooLong:
      return L"パスが長すぎてエンジンが開けません";
  }
  // A reason this text does not know yet.
  return L"一覧に入れられません";
}

// The path as the player finds it from the program's own folder, where that is its start.
std::wstring ShownPath(const std::string& path, const std::string& folder, TextFromBytes text) {
  if (!folder.empty() && path.size() > folder.size() &&
      path.compare(0, folder.size(), folder) == 0) {
    return text(path.substr(folder.size()));
  }
  return text(path);
}

// One problem's path on one line, indented under its reason, shortened in the middle where
// it is too long.
std::wstring ProblemLine(const ScanProblem& problem, const std::string& folder,
                         TextFromBytes text) {
  const std::wstring indent = L"\u3000";
  return indent + ShortenMiddle(ShownPath(problem.path, folder, text),
                                kMessageLineColumns - TextColumns(indent));
}

bool HasHighByte(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
}

// Why a file operation failed, in Japanese. The system's own reason is taken where it is in
// the system's language (a Japanese system says it in Japanese); this program's own reasons
// and a system's English ones give way to words of the kind.
std::wstring ReasonWords(const Status& status, TextFromBytes text) {
  switch (status.kind()) {
    case ErrorKind::kReadOnly:
      return L"読み取り専用になっています。";
    case ErrorKind::kInUse:
      return L"ほかのプログラムが使用中です。";
    default:
      break;
  }
  if (HasHighByte(status.reason())) return text(status.reason());
  switch (status.kind()) {
    case ErrorKind::kNotFound:
      return L"ファイルかフォルダーがありません。";
    case ErrorKind::kAlreadyExists:
      return L"同じ名前のものがすでにあります。";
    case ErrorKind::kAccessDenied:
      return L"アクセスが拒否されました。";
    case ErrorKind::kDiskFull:
      return L"ディスクがいっぱいです。";
    case ErrorKind::kInvalidArgument:
      return L"名前かパスが正しくありません。";
    default:
      return L"読み書きに失敗しました。";
  }
}

// What the player can do about a failure of this kind; empty when there is nothing.
std::wstring Remedy(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kReadOnly:
      return L"「読み取り専用」を外してください。\n";
    case ErrorKind::kInUse:
      return L"開いているプログラムを閉じてください。\n";
    case ErrorKind::kAccessDenied:
      // The system does not say why: these are the causes a player can look for.
      return L"読み取り専用か、ほかのプログラムで\n"
             L"開いていないか確かめてください。\n";
    case ErrorKind::kDiskFull:
      return L"ディスクの空きを増やしてください。\n";
    default:
      return L"";
  }
}

// A failure on a file as the player reads it: which file (`label`), why, and what to do.
std::wstring Explain(const Status& status, const std::wstring& label, TextFromBytes text) {
  std::wstring out;
  if (!status.path().empty()) out += label + text(status.path()) + L"\n";
  out += L"理由：" + ReasonWords(status, text) + L"\n";
  return out + Remedy(status.kind());
}

// A start that could not be made at all: why, and what to do.
std::wstring DescribeRefusal(const StartReport& report, TextFromBytes text) {
  std::wstring out = L"起動時の準備ができませんでした。\n";
  switch (report.outcome) {
    case StartOutcome::kNotSpellable:
      return out +
             L"Rovanta.exe の場所がわかりません。\n"
             L"パスに Shift-JIS で表せない文字があり、\n"
             L"エンジンもそのフォルダーを使えません。\n"
             L"その文字のない名前に変えてください。\n";
    case StartOutcome::kFolderTooLong:
      return out + L"エンジンのフォルダーのパスが長すぎます。\nフォルダー：" +
             text(report.full_program_folder) + L"\nこのパスは " +
             std::to_wstring(report.folder_bytes) + L" バイトですが、\n" +
             std::to_wstring(report.folder_room) +
             L" バイトまでしか使えません。\n"
             L"エンジンを、もっと短いパスの\nフォルダーに移してください。\n";
    default:
      return out + L"Rovanta.exe の場所がわかりません。\n理由：" +
             ReasonWords(report.refusal, text) + L"\n";
  }
}

std::wstring DescribeProblems(const std::vector<ScanProblem>& problems, const std::string& folder,
                              TextFromBytes text) {
  std::wstring out = L"次のスクリプトは一覧に入っていません：\n";
  // The first problems the walk met, each under its reason, the reasons in the order they
  // first came: a path then has the whole line.
  const std::size_t shown = std::min(problems.size(), kMaxProblemsShown);
  std::vector<bool> told(shown, false);
  for (std::size_t i = 0; i < shown; ++i) {
    if (told[i]) continue;
    const std::wstring reason = ReasonInJapanese(problems[i]);
    out += reason + L"：\n";
    for (std::size_t j = i; j < shown; ++j) {
      if (told[j] || ReasonInJapanese(problems[j]) != reason) continue;
      out += ProblemLine(problems[j], folder, text) + L"\n";
      told[j] = true;
    }
  }
  if (problems.size() > kMaxProblemsShown) {
    out += L"ほか " + std::to_wstring(problems.size() - kMaxProblemsShown) + L" 件\n";
  }
  // What to do, once for each fault the player can put right, the hidden ones included.
  bool encoding = false, code_page = false, forbidden = false, device = false, trailing = false;
  for (const ScanProblem& problem : problems) {
    encoding = encoding || problem.reason == ScanReason::kWrongEncoding;
    if (problem.reason != ScanReason::kNameNotRepresentable) continue;
    code_page = code_page || problem.name == NameVerdict::kNotRepresentable;
    forbidden = forbidden || problem.name == NameVerdict::kForbiddenCharacter;
    device = device || problem.name == NameVerdict::kReservedDeviceName;
    trailing = trailing || problem.name == NameVerdict::kTrailingDotOrSpace;
  }
  if (encoding) {
    out +=
        L"UTF-8 や UTF-16 のスクリプトは、\n"
        L"エンジンも読めません。\n"
        L"Shift-JIS で保存し直してください。\n";
  }
  if (code_page) {
    out +=
        L"名前に Shift-JIS で表せない文字が\n"
        L"あるものは、エンジンも開けません。\n"
        L"名前を変えてください。\n";
  }
  if (forbidden) out += L"使えない文字のある名前は変えてください。\n";
  if (device) {
    out +=
        L"装置と同じ名前のものは、\n"
        L"エンジンも開けません。\n"
        L"名前を変えてください。\n";
  }
  if (trailing) {
    out +=
        L"名前の最後が点か空白のものは、\n"
        L"エンジンも開けません。\n"
        L"名前を変えてください。\n";
  }
  return out + L"全件は rovanta-cli check で見られます。\n";
}

}  // namespace

int TextColumns(const std::wstring& text) {
  int columns = 0;
  for (wchar_t ch : text) columns += Columns(ch);
  return columns;
}

const wchar_t kCreatedMessage[] = L"作成しますた。";

std::wstring DescribeStartProblems(const StartReport& report, TextFromBytes text) {
  std::vector<std::wstring> parts;
  switch (report.outcome) {
    case StartOutcome::kStarted:
      break;
    case StartOutcome::kProgramFolderUnknown:
    case StartOutcome::kNotSpellable:
    case StartOutcome::kFolderTooLong:
      parts.push_back(DescribeRefusal(report, text));
      break;
    case StartOutcome::kNoScriptFolder:
      parts.push_back(
          L"script フォルダーが見つかりません。\n"
          L"Rovanta.exe は、script フォルダーのある\n"
          L"エンジンのフォルダーに置いてください。\n"
          L"探したフォルダー：" +
          text(report.program_folder) + L"\n");
      break;
  }
  const Status& output = report.output_folder_error;
  // Without a script folder the output folder below it cannot be made: that is told above.
  if (!output.ok() &&
      !(report.outcome == StartOutcome::kNoScriptFolder && output.kind() == ErrorKind::kNotFound)) {
    parts.push_back(L"出力フォルダーを作成できませんでした。\n" +
                    Explain(output, L"フォルダー：", text));
  }
  if (!report.list_file_error.ok()) {
    parts.push_back(L"list.txt を書き込めませんでした。\n" +
                    Explain(report.list_file_error, L"ファイル：", text));
  }
  if (report.outcome == StartOutcome::kStarted && report.catalogue_size == 0) {
    parts.push_back(
        L"script フォルダーに使えるスクリプトが\nありません。\n"
        L"調べた .txt と .c のファイル：" +
        std::to_wstring(report.scan.candidates_seen) +
        L" 件\n"
        L"使えるのは、Shift-JIS で保存された\n"
        L".txt か .c のファイルで、\n"
        L"1 行目に #東方弾幕風、2～11 行目に\n"
        L"#ScriptVersion[2] のあるものです。\n");
  }
  if (!report.scan.problems.empty()) {
    parts.push_back(DescribeProblems(report.scan.problems, report.program_folder, text));
  }
  std::wstring out;
  for (const std::wstring& part : parts) out += (out.empty() ? L"" : L"\n") + part;
  return out;
}

std::wstring DescribePressFailure(const PressResult& press, int count, TextFromBytes text) {
  const Status& status = press.status;
  if (press.outcome == PressOutcome::kNoFreeName) {
    const std::wstring n = std::to_wstring(count);
    return L"作成できませんでした。\n" + n + L"_0.txt から " + n +
           L"_32767.txt までの\n名前がすべて使われています。\nいくつか削除してください。\n"
           L"フォルダー：" +
           text(status.path());
  }
  std::wstring out = L"作成できませんでした。\n" + Explain(status, L"ファイル：", text);
  out.pop_back();  // The box adds no line after the last.
  return out;
}

std::wstring DescribeInvalidCount(int max_count) {
  return L"ファイル数は 0 から " + std::to_wstring(max_count) + L" までの整数で入力してください。";
}

std::wstring DescribeStartProgress(std::size_t files, std::size_t scripts) {
  return L"スクリプトを探しています…\n調べたファイル：" + std::to_wstring(files) +
         L"\n見つかったスクリプト：" + std::to_wstring(scripts);
}

}  // namespace rovanta

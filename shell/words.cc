/*
 * Holds the texts of the dialog's messages in Japanese and English and fills in their slots. A
 * Words value doubles as a row number in kRows, and a check at build time ties the table's order
 * to the enum, so WordsOf can index the table without a search. Say fetches a text through WordsOf
 * and copies it into a new string, putting the caller's texts where the slots stand. The table is
 * constant and the functions keep no other state, so calls need no order or locking.
 */
#include "shell/words.h"

#include <iterator>

namespace rovanta {

namespace {

// Both texts of a row must give a slot number the same meaning, because a caller passes one list
// of slots whatever the language. Their order in the sentence is free: with the slots "2" and "5",
// kOtherKindsInOneLine names 2 before 5 in Japanese but reads "And 5 more, of 2 other kinds." in
// English.
struct Row {
  // Read only by the check at build time. A lookup goes by the row's position and does not compare
  // this field.
  Words key;
  const wchar_t* japanese;
  // A row written with only two initialisers compiles and leaves this null, since the check looks
  // at keys alone. WordsOf then gives an empty view.
  const wchar_t* english;
};

// Each English line keeps within the columns of a Japanese one (kMessageLineColumns), so that
// a message fits the screen in either language. Where the dialog and rovanta-cli tell the same
// fact, the English words are the companion's (its reasons a script is left out for, "has no
// script folder"), made sentences.
constexpr Row kRows[] = {
    {Words::kReasonNoHeader, L"ヘッダーがありません", L"No header"},
    {Words::kReasonPlural, L"連続再生用のスクリプトです", L"A plural script"},
    {Words::kReasonNoVersionLine, L"2～11 行目に #ScriptVersion[2] がない",
     L"No version line among lines 2 to 11"},
    {Words::kReasonCrOnlyLineEnds, L"改行が CR だけ", L"Line ends are CR only"},
    {Words::kReasonUtf16, L"UTF-16 で保存されています", L"Saved as UTF-16"},
    {Words::kReasonUtf8, L"UTF-8 で保存されています", L"Saved as UTF-8"},
    {Words::kReasonLineTooLong, L"長すぎる行があります", L"A line is too long"},
    {Words::kReasonInUse, L"ほかのプログラムが使用中です", L"Another program is using it"},
    {Words::kReasonUnreadable, L"読み込めません", L"Cannot be read"},
    {Words::kReasonNotRegularFile, L"通常のファイルではありません", L"Not a regular file"},
    {Words::kReasonNameCodePage, L"名前を Shift-JIS で表せません",
     L"Its name cannot be written in Shift-JIS"},
    {Words::kReasonNameForbidden, L"名前に使えない文字があります",
     L"The name has a character not allowed"},
    {Words::kReasonNameDevice, L"装置と同じ名前です", L"The name is a device name"},
    {Words::kReasonNameTrailing, L"名前の最後が点か空白です", L"The name ends in a dot or a space"},
    {Words::kReasonName, L"名前を扱えません", L"Its name cannot be used"},
    {Words::kReasonFolderLoop, L"フォルダーが循環しています", L"The folder loops back on itself"},
    {Words::kReasonFolderUnlistable, L"フォルダーを読み込めません", L"The folder cannot be listed"},
    {Words::kReasonPathTooLong, L"パスが長すぎてエンジンが開けません",
     L"The path is too long for the engine"},
    {Words::kReasonUnknown, L"一覧に入れられません", L"It cannot be listed"},
    {Words::kWhyReadOnly, L"読み取り専用になっています。", L"It is read-only."},
    {Words::kWhyInUse, L"ほかのプログラムが使用中です。", L"Another program is using it."},
    {Words::kWhyNotAFolder, L"フォルダーではなくファイルです。", L"It is a file, not a folder."},
    {Words::kWhyNotFound, L"ファイルかフォルダーがありません。",
     L"The file or folder does not exist."},
    {Words::kWhyAlreadyExists, L"同じ名前のものがすでにあります。",
     L"Something of that name already exists."},
    {Words::kWhyAccessDenied, L"アクセスが拒否されました。", L"Access is denied."},
    {Words::kWhyDiskFull, L"ディスクがいっぱいです。", L"The disk is full."},
    {Words::kWhyInvalidName, L"名前かパスが正しくありません。", L"The name or path is not valid."},
    {Words::kWhyFailed, L"読み書きに失敗しました。", L"Reading or writing failed."},
    {Words::kDoReadOnly, L"「読み取り専用」を外してください。\n",
     L"Clear its Read-only attribute.\n"},
    {Words::kDoInUse, L"開いているプログラムを閉じてください。\n",
     L"Close the program that has it open.\n"},
    {Words::kDoAccessDenied,
     L"読み取り専用か、ほかのプログラムで\n"
     L"開いていないか確かめてください。\n",
     L"Check that it is not read-only and\n"
     L"not open in another program.\n"},
    {Words::kDoDiskFull, L"ディスクの空きを増やしてください。\n",
     L"Free some space on the disk.\n"},
    {Words::kDoNotAFolder,
     L"そのファイルの名前を変えるか移してから、\nもう一度起動してください。\n",
     L"Rename or move that file, then start\nRovanta again.\n"},
    {Words::kFolderLine, L"フォルダー：{0}\n", L"Folder: {0}\n"},
    {Words::kFileLine, L"ファイル：{0}\n", L"File: {0}\n"},
    {Words::kWhyLine, L"理由：{0}\n", L"Reason: {0}\n"},
    {Words::kRefusalHead, L"起動時の準備ができませんでした。\n",
     L"Rovanta could not get ready to start.\n"},
    {Words::kRefusalNotSpellable,
     L"Rovanta.exe の場所がわかりません。\n"
     L"パスに Shift-JIS で表せない文字があり、\n"
     L"エンジンもそのフォルダーを使えません。\n"
     L"その文字のない名前に変えてください。\n",
     L"Rovanta.exe cannot tell its own folder.\n"
     L"Its path has characters Shift-JIS\n"
     L"cannot hold, so the engine cannot use\n"
     L"that folder either. Rename it without\n"
     L"those characters.\n"},
    {Words::kRefusalFolderTooLong,
     L"エンジンのフォルダーのパスが長すぎます。\nフォルダー：{0}\nこのパスは {1} バイトですが、\n"
     L"{2} バイトまでしか使えません。\n"
     L"エンジンを、もっと短いパスの\nフォルダーに移してください。\n",
     L"The path of the engine's folder is too\nlong.\nFolder: {0}\nThe path is {1} bytes, but "
     L"only\n"
     L"{2} bytes can be used.\n"
     L"Move the engine to a folder with a\nshorter path.\n"},
    {Words::kRefusalFolderUnknown, L"Rovanta.exe の場所がわかりません。\n理由：{0}\n",
     L"Rovanta.exe cannot tell its own folder.\nReason: {0}\n"},
    {Words::kFixSaveShiftJis,
     L"UTF-8 や UTF-16 のスクリプトは、\n"
     L"エンジンも読めません。\n"
     L"Shift-JIS で保存し直してください。\n",
     L"The engine cannot read scripts saved as\n"
     L"UTF-8 or UTF-16 either. Save them again\n"
     L"as Shift-JIS.\n"},
    {Words::kFixVersionLine, L"#ScriptVersion[2] の行を、\n2～11 行目に入れてください。\n",
     L"Put a #ScriptVersion[2] line on one of\nlines 2 to 11.\n"},
    {Words::kFixCrLf,
     L"改行が CR だけのものは、エンジンには\n"
     L"1 行に見えます。改行を CR LF にして\n"
     L"保存し直してください。\n",
     L"The engine reads a file whose lines end\n"
     L"in CR only as one line. Save it again\n"
     L"with CR LF line ends.\n"},
    {Words::kFixCloseProgram, L"そのプログラムを閉じてから、\nもう一度起動してください。\n",
     L"Close that program, then start Rovanta\nagain.\n"},
    {Words::kFixRenameCodePage,
     L"名前に Shift-JIS で表せない文字が\n"
     L"あるものは、エンジンも開けません。\n"
     L"名前を変えてください。\n",
     L"The engine cannot open names that have\n"
     L"characters Shift-JIS cannot hold\n"
     L"either. Rename them.\n"},
    {Words::kFixRenameForbidden, L"使えない文字のある名前は変えてください。\n",
     L"Rename names with characters that are\nnot allowed.\n"},
    {Words::kFixRenameDevice,
     L"装置と同じ名前のものは、\n"
     L"エンジンも開けません。\n"
     L"名前を変えてください。\n",
     L"The engine cannot open files named as\n"
     L"a device is either. Rename them.\n"},
    {Words::kFixRenameTrailing,
     L"名前の最後が点か空白のものは、\n"
     L"エンジンも開けません。\n"
     L"名前を変えてください。\n",
     L"The engine cannot open names that end\n"
     L"in a dot or a space either. Rename\n"
     L"them.\n"},
    {Words::kFixRename, L"扱えない名前のものは、\n名前を変えてください。\n",
     L"Rename what has a name that cannot be\nused.\n"},
    {Words::kFixCheckReading,
     L"読み込めないものは、読み取りの権限が\n"
     L"あるか、リンク先があるか確かめて\n"
     L"ください。\n",
     L"For what cannot be read, check that you\n"
     L"may read it and that a link's target\n"
     L"exists.\n"},
    {Words::kFixNotAFile,
     L"ファイルではないもの（パイプなど）は\n"
     L"エンジンも読めません。別の場所へ\n"
     L"移してください。\n",
     L"The engine cannot read what is not a\n"
     L"file (a pipe, say) either. Move it\n"
     L"somewhere else.\n"},
    {Words::kFixSplitLines,
     L"{0} バイトを超える行のあるものは、\n"
     L"行を分けて保存し直してください。\n",
     L"Split lines longer than {0} bytes\n"
     L"and save the file again.\n"},
    {Words::kFixRemoveLoop,
     L"循環しているフォルダーのリンクを\n"
     L"削除してください。\n",
     L"Delete the link that makes the folder\n"
     L"loop.\n"},
    {Words::kFixCheckFolder,
     L"読み込めないフォルダーは、読み取りの\n"
     L"権限を確かめてください。\n",
     L"For folders that cannot be read, check\n"
     L"that you may read them.\n"},
    {Words::kFixShortenPath,
     L"パスが長すぎるものは、エンジンの\n"
     L"フォルダーをもっと短いパスに移すか、\n"
     L"フォルダー名を短くしてください。\n",
     L"For paths that are too long, move the\n"
     L"engine's folder to a shorter path or\n"
     L"shorten the folder names.\n"},
    {Words::kProblemsHead, L"次のスクリプトは一覧に入っていません：\n",
     L"These scripts are not in the list:\n"},
    {Words::kWholeList, L"全件は rovanta-cli check で見られます。\n",
     L"rovanta-cli check lists them all.\n"},
    {Words::kKindHead, L"{0}：\n", L"{0}:\n"},
    {Words::kPathIndent, L"\u3000", L"    "},
    {Words::kMoreProblems, L"ほか {0} 件\n", L"{0} more\n"},
    {Words::kMoreOfKind, L"\u3000ほか {0} 件\n", L"    {0} more\n"},
    {Words::kKindCount, L"\u3000{0}：{1} 件\n", L"    {0}: {1}\n"},
    {Words::kKindCountBelow, L"\u3000{0}：\n\u3000\u3000{1} 件\n", L"    {0}:\n        {1}\n"},
    {Words::kOtherKindsInOneLine, L"ほかに {0} 種類、{1} 件あります。\n",
     L"And {1} more, of {0} other kinds.\n"},
    {Words::kOtherKindsHead, L"ほかに一覧に入っていないもの：\n", L"Others not in the list:\n"},
    {Words::kFilterOnly, L"Only=", L"Only="},
    {Words::kFilterExclude, L"Exclude=", L"Exclude="},
    {Words::kFilterBoth, L"Only= と Exclude=", L"Only= and Exclude="},
    {Words::kEmptyPool,
     L"Rovanta.ini の {0} で、\n一覧の {1} 件のスクリプトのうち、\n残ったのは {2} 件です。\n"
     L"このままでは作成できません。\n"
     L"{0} を見直してください。\n",
     L"Rovanta.ini's {0} left\n{2} of the {1} scripts in the list.\n"
     L"Nothing can be created this way.\n"
     L"Check {0}.\n"},
    {Words::kNoScriptFolder,
     L"script フォルダーが見つかりません。\n"
     L"Rovanta.exe は、script フォルダーのある\n"
     L"エンジンのフォルダーに置いてください。\n"
     L"探したフォルダー：{0}\n",
     L"The folder has no script folder.\n"
     L"Put Rovanta.exe in the engine's folder,\n"
     L"the one that holds the script folder.\n"
     L"Folder searched: {0}\n"},
    {Words::kOutputFolderFailed, L"出力フォルダーを作成できませんでした。\n",
     L"The output folder could not be created.\n"},
    {Words::kListFileFailed, L"list.txt を書き込めませんでした。\n",
     L"list.txt could not be written.\n"},
    {Words::kEmptyCatalogue,
     L"script フォルダーに使えるスクリプトが\nありません。\n"
     L"調べた .txt と .c のファイル：{0} 件\n"
     L"使えるのは、Shift-JIS で保存された\n"
     L".txt か .c のファイルで、\n"
     L"1 行目に #東方弾幕風、2～11 行目に\n"
     L"#ScriptVersion[2] のあるものです。\n",
     L"The script folder has no usable scripts.\n"
     L".txt and .c files looked at: {0}\n"
     L"A usable script is a .txt or .c file\n"
     L"saved as Shift-JIS, with the engine's\n"
     L"header #東方弾幕風 on line 1 and\n"
     L"#ScriptVersion[2] on one of lines 2\n"
     L"to 11 (see README-en.txt).\n"},
    {Words::kCreated, L"作成しますた。", L"Created."},
    {Words::kNoFreeName,
     L"作成できませんでした。\n{0}_0.txt から {0}_32767.txt までの\n"
     L"名前がすべて使われています。\nいくつか削除してください。\n"
     L"フォルダー：{1}",
     L"The file could not be created.\nThe names {0}_0.txt to {0}_32767.txt\n"
     L"are all taken. Delete some of them.\n"
     L"Folder: {1}"},
    {Words::kPressFailed, L"作成できませんでした。\n", L"The file could not be created.\n"},
    {Words::kInvalidCount, L"ファイル数は 0 から {0} までの整数で入力してください。",
     L"Enter a whole number of files from 0 to {0}."},
    {Words::kStartProgress,
     L"スクリプトを探しています…\n調べたファイル：{0}\n見つかったスクリプト：{1}",
     L"Looking for scripts…\nFiles looked at: {0}\nScripts found: {1}"},
    {Words::kSettingUnknownKey, L"{0} 行目：キー「{1}」は使えません（使えるキー：{2}）",
     L"Line {0}: There is no key \"{1}\"\n(keys: {2})"},
    {Words::kSettingBadValue, L"{0} 行目：{1} の値「{2}」は使えません（使える値：{3}）",
     L"Line {0}: {1} cannot be \"{2}\"\n(values: {3})"},
    {Words::kSettingNotASetting, L"{0} 行目：「{1}」は キー=値 の形ではありません",
     L"Line {0}: \"{1}\" is not key=value"},
    {Words::kSettingBadSection,
     L"{0} 行目：「{1}」はセクション名の書き方が正しくありません（例：[Rovanta]）",
     L"Line {0}: \"{1}\" is not a section name\n(such as [Rovanta])"},
    {Words::kSettingPatternNotRepresentable,
     L"{0} 行目：{1} のパターン「{2}」には\nShift-JIS で表せない文字があるため、\n"
     L"どのスクリプトにも合いません",
     L"Line {0}: The {1} pattern \"{2}\"\nhas characters Shift-JIS cannot hold,\n"
     L"so it matches no script"},
    {Words::kSettingsUtf16,
     L"UTF-16 で保存されているため読み込めません。\nShift-JIS か UTF-8 で保存してください",
     L"It is saved as UTF-16 and cannot be read.\nSave it as Shift-JIS or UTF-8"},
    {Words::kSettingsUnreadable, L"読み込めません（{0}）", L"It cannot be read ({0})"},
    {Words::kSettingsTooLarge, L"大きすぎるため読み込めません（{0} バイトまで）",
     L"It is too large to read (at most {0}\nbytes)"},
    {Words::kSettingsIgnoredHead, L"Rovanta.ini の次の設定は使えないため無視しました：\n",
     L"These lines of Rovanta.ini were not\nunderstood and were ignored:\n"},
    {Words::kSettingsKeptHead, L"Rovanta.ini の次のパターンは、書かれたとおり使いました：\n",
     L"These patterns of Rovanta.ini were used\nas written:\n"},
    {Words::kCannotGoOn, L"処理を続けられませんでした：\n{0}", L"Rovanta could not go on:\n{0}"},
    {Words::kCannotGoOnAtAll, L"処理を続けられませんでした。", L"Rovanta could not go on."},
};

// A key without its row, or rows out of the keys' order, would make a lookup find the wrong
// words: the build stops instead.
constexpr bool RowsInKeyOrder() {
  // The enumerators count up from 0 and kCount stands last, so its value is the number of real
  // keys. Comparing the sizes first catches rows missing from the end of the table, which the loop
  // would not notice because it visits only the rows that exist.
  if (std::size(kRows) != static_cast<std::size_t>(Words::kCount)) return false;
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    // With the sizes equal, this finds rows that are swapped, doubled or out of place. If the row
    // of kReasonPlural (1) stood before that of kReasonNoHeader (0), kRows[0].key would be 1 at i
    // = 0 and the check would fail at once.
    if (static_cast<std::size_t>(kRows[i].key) != i) return false;
  }
  return true;
}
// A new message therefore needs two edits that match: an enumerator before kCount, without an
// explicit value, and a row at the same position in kRows. Moving a key means moving its row too.
static_assert(RowsInKeyOrder(), "every key has one row, in the order of the keys");

}  // namespace

// The view points into a string literal, so it stays valid for the whole run and nobody has to
// free it. The slots are still in it as written; Say is the function that replaces them.
std::wstring_view WordsOf(Words key, Face face) {
  const std::size_t i = static_cast<std::size_t>(key);
  // Words::kCount is itself a value of the enum but has no row: its index equals the table's size,
  // and it gets an empty view here. So does a number cast to Words from outside the range, a
  // negative one included, as it turns into a huge unsigned index.
  if (i >= std::size(kRows)) return {};
  // Japanese is the fallback: a Face other than kEnglish gets it, in keeping with the initial face
  // of ModalDialog.
  const wchar_t* words = face == Face::kEnglish ? kRows[i].english : kRows[i].japanese;
  // Building a view from a null pointer is undefined behaviour, hence the test.
  return words != nullptr ? std::wstring_view(words) : std::wstring_view();
}

// Makes one pass over the text, copying characters and swapping each slot for the caller's text.
// The slots are views, so what they refer to must live until the call returns; a temporary string
// in the argument list does, and the result holds copies. For example, kKindCount in English with
// the slots "A" and "3" gives "    A: 3" and a line end. A key without words gives an empty
// string.
std::wstring Say(Words key, Face face, std::initializer_list<std::wstring_view> slots) {
  const std::wstring_view words = WordsOf(key, face);
  std::wstring out;
  // The extra 32 characters are room for the slots' texts, to spare reallocations. They are no
  // limit: longer texts make the string grow.
  out.reserve(words.size() + 32);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // A slot is exactly three characters, a brace, one digit and a brace, so a message can number
    // ten slots, {0} to {9}. The length is tested before the characters after the brace are read,
    // so a brace near the end of the text is not read past. A slot that ends the text, like {1} in
    // kNoFreeName, still passes, as i + 2 is then the last index.
    if (words[i] == L'{' && i + 2 < words.size() && words[i + 2] == L'}' && words[i + 1] >= L'0' &&
        words[i + 1] <= L'9') {
      const std::size_t slot = static_cast<std::size_t>(words[i + 1] - L'0');
      // A slot the caller gave no text for vanishes from the message, and texts beyond the slots
      // used are ignored. The same slot may occur twice, as {0} does in kEmptyPool. The inserted
      // text is not scanned again, so a folder whose name contains {1} is shown as it is.
      if (slot < slots.size()) out += *(slots.begin() + slot);
      // Moves to the closing brace, and the loop's own increment then steps past it. In "{0} more"
      // the slot is found at i = 0, i becomes 2, and copying resumes at 3, the space.
      i += 2;
      continue;
    }
    // A brace that does not open a slot lands here too and is copied literally; there is no escape
    // for writing a slot's own three characters in the table.
    out += words[i];
  }
  return out;
}

}  // namespace rovanta

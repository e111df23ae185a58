#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace rovanta {

/// Code page 932 text as a console shows it: wide, each byte that is no character of the code
/// page a '?' of its own (the byte after it is read again, so a lone lead byte never takes
/// a line end with it), and '\n' as CR LF.
std::wstring ConsoleTextFrom932(std::string_view cp932);

/// A name in UTF-8 as code page 932 text: each character the code page holds both ways as its
/// bytes, each other one spelled <U+00E9> (<U+1F3B5> beyond the Basic Multilingual Plane), and
/// each byte that is no UTF-8 <U+FFFD>.
std::string NameFor932Text(std::string_view utf8);

/// Text bound for the console, gathered into large pieces and written by the wide call. The
/// wide call shows every character whatever the console's code page, where the C library's
/// byte writes cut characters in two (under Wine each Japanese character came out as two
/// wrong ones); and each console call is a trip to the console, under Wine to its server, so
/// a listing of thousands of lines takes a few calls rather than one a line.
class ConsoleText {
 public:
  /// Writes wide text to standard output (1) or standard error (2); false when it cannot,
  /// as when the console went away.
  using Sink = std::function<bool(int stream, std::wstring_view text)>;

  /// The most wide characters one call is given; text is held until this much is waiting
  /// or Flush is called. Old consoles refuse a call of more than 64 KiB.
  static constexpr std::size_t kPiece = 16384;

  explicit ConsoleText(Sink sink) : sink_(std::move(sink)) {}
  ~ConsoleText() { Flush(); }
  ConsoleText(const ConsoleText&) = delete;
  ConsoleText& operator=(const ConsoleText&) = delete;

  /// Adds code page 932 text whose lines end in '\n', bound for `stream`. Text held for the
  /// other stream is written first, so that both appear in the order they were written.
  void Add(int stream, std::string_view cp932);

  /// Adds wide text as it is, bound for `stream`, as Add does.
  void AddWide(int stream, std::wstring_view wide);

  /// One write of the program's: Add, and then, for standard error, Flush. Warnings and
  /// progress are for now; standard output's text waits to go out in large pieces.
  void Write(int stream, std::string_view cp932);

  /// Write of `before`, then `name` (UTF-8) wide as it is, then `after`, as one write.
  void WriteWithName(int stream, std::string_view before, std::string_view name,
                     std::string_view after);

  /// Writes everything held. Text the sink refuses is dropped, not tried again.
  void Flush();

 private:
  void Wrote(int stream);

  Sink sink_;
  int stream_ = 0;
  std::wstring held_;
};

}  // namespace rovanta

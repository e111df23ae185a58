// Makes a synthetic engine folder for the benchmarks: a tree of folders below script/ holding
// usable single scripts, scripts that must be left out for each reason the catalogue knows,
// and the images and sounds that fill a real engine folder. One seed always gives the same
// folder, byte for byte, so that timings of two builds compare like with like.
//
// Usage: rovanta-bench-folder --out DIR [--seed S] [--folders N] [--files N]
//            [--candidates N] [--usable N] [--depth N] [--ascii W] [--japanese W] [--long W]
//            [--large N] [--large-mib N] [--random N] [--body-kib N]
//
// It prints what it made and writes the same summary to DIR/bench-folder.txt, beside script/,
// where no scan looks. Every file's path as the engine opens it (the full path of DIR below
// Wine's drive Z:, in code page 932) stays within the engine's 259 bytes: each name is cut to
// the room its folder leaves, so that every usable script made is one a start catalogues, and
// `usable=` is the count a bench compares the catalogue with.

#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// splitmix64: tiny, fast, and the same on every compiler, unlike the standard distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0..n-1; the slight bias of a modulo does not matter for test data.
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }
  bool Chance(double p) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 < p; }

 private:
  std::uint64_t state_;
};

struct Params {
  std::string out;
  std::uint64_t seed = 1;
  std::size_t folders = 2000;
  std::size_t files = 50000;
  std::size_t candidates = 12000;
  std::size_t usable = 8000;
  std::size_t depth = 6;
  double ascii = 6, japanese = 3, long_names = 1;  // Weights of the name kinds.
  std::size_t large = 4;                           // Files of `large_mib` MiB each.
  std::size_t large_mib = 3;
  std::size_t random_plural = 20;  // Plural scripts of earlier runs in script/random.
  std::size_t body_kib = 12;       // Script bodies are 0..body_kib KiB long.
};

// The longest path the engine opens, in bytes of code page 932 (MAX_PATH less its NUL).
constexpr std::size_t kEngineMaxPath = 259;
// What a name below a folder is kept short enough to leave: the longest extension the
// generator gives and a serial number of up to 8 digits for a file, and for each level of
// folders that may still be made below it, a separator and a name of 10 bytes.
constexpr std::size_t kFileReserve = 8 + 9;
constexpr std::size_t kFolderReserve = 11;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "rovanta-bench-folder: %s\n", what.c_str());
  std::exit(1);
}

// Words that code page 932 carries both ways, so that every name made of them is one the
// engine can open.
constexpr const char* kJapaneseWords[] = {
    "星",       "雨",   "風", "花", "月", "夜", "空", "海", "山", "川", "桜", "雪", "の", "と",
    "ステージ", "ボス", "春", "夏", "秋", "冬", "町", "道", "石", "木", "水", "紅", "蒼", "螺旋",
    "流星",     "夢",   "鏡", "光", "影", "森", "竹", "炎", "氷", "雷", "蝶", "鳥", "狐",
};
constexpr const char* kAsciiWords[] = {
    "stage", "boss",    "extra", "wave",   "spiral", "bloom", "gate",  "rain",    "star",  "moon",
    "night", "dream",   "hard",  "normal", "easy",   "test",  "old",   "new",     "final", "mid",
    "sub",   "pattern", "laser", "bullet", "river",  "storm", "quiet", "morning", "ring",  "arc",
};
constexpr const char* kOtherExtensions[] = {".png", ".bmp", ".jpg", ".wav", ".ogg", ".mp3",
                                            ".png", ".png", ".wav", ".ogg", ".dat", ".txt.bak",
                                            ".TXT", ".cpp", ".h",   ".text"};

std::string ToCp932(iconv_t cd, const std::string& utf8) {
  std::string out(utf8.size() * 2 + 4, '\0');
  char* src = const_cast<char*>(utf8.data());
  std::size_t src_left = utf8.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
    Die("cannot convert \"" + utf8 + "\" to code page 932");
  }
  out.resize(out.size() - dst_left);
  return out;
}

class Maker {
 public:
  explicit Maker(const Params& p) : p_(p), rng_(p.seed) {
    to_cp932_ = iconv_open("CP932", "UTF-8");
    if (to_cp932_ == reinterpret_cast<iconv_t>(-1)) Die("iconv has no CP932");
  }
  ~Maker() { iconv_close(to_cp932_); }

  void Run();

 private:
  enum class Kind {
    kUsable,
    kUsableLarge,
    kPlural,
    kUtf8,
    kLaterVersion,
    kNoVersion,
    kNoHeader,
    kOther,
    kOtherLarge,
  };
  struct Folder {
    std::string path;
    std::size_t depth;
    std::size_t engine_bytes;  // Its path as the engine names it, drive and all.
  };

  // The room a name below the folder `parent` has, where `below` more bytes must still fit
  // after it (the deeper folders' names and a file's): the engine's 259 less the folder's
  // path and the separator after it.
  std::size_t Room(const Folder& parent, std::size_t below) const {
    const std::size_t used = parent.engine_bytes + 1 + below;
    return used >= kEngineMaxPath ? 0 : kEngineMaxPath - used;
  }

  std::string Word(bool japanese) {
    return japanese ? kJapaneseWords[rng_.Below(std::size(kJapaneseWords))]
                    : kAsciiWords[rng_.Below(std::size(kAsciiWords))];
  }

  // A name of the weighted kinds, made unique by its serial number, of at most `room` bytes
  // in code page 932 (the words are cut, never the serial number).
  std::string Name(std::size_t serial, std::size_t room) {
    const double total = p_.ascii + p_.japanese + p_.long_names;
    const double pick = static_cast<double>(rng_.Below(1u << 20)) / (1u << 20) * total;
    std::string name;
    if (pick < p_.ascii) {
      name = Word(false);
      if (rng_.Chance(0.5)) name.append(rng_.Chance(0.5) ? "_" : "-").append(Word(false));
    } else if (pick < p_.ascii + p_.japanese) {
      name = Word(true) + Word(true);
      if (rng_.Chance(0.3)) name.append(" ").append(Word(false));
    } else {
      // Long names, mixed scripts, well inside the 255 bytes a Linux name may take.
      while (name.size() < 120 + rng_.Below(60)) {
        name += Word(rng_.Chance(0.4));
        name += ' ';
      }
    }
    std::string suffix(1, '_');
    suffix += std::to_string(serial);
    if (suffix.size() > room) Die("no room for a name below " + p_.out + ": --out is too long");
    while (Cp932Bytes(name) + suffix.size() > room) {
      // Back to the start of the last UTF-8 character.
      std::size_t cut = name.size() - 1;
      while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
      name.resize(cut);
    }
    return name + suffix;
  }

  std::size_t Cp932Bytes(const std::string& utf8) { return ToCp932(to_cp932_, utf8).size(); }

  // A title, in the engine's bytes unless the file is saved as UTF-8.
  std::string Title(bool cp932 = true) {
    std::string utf8;
    const std::size_t words = 1 + rng_.Below(4);
    for (std::size_t i = 0; i < words; ++i) {
      if (i > 0) utf8 += rng_.Chance(0.5) ? " " : "";
      const bool japanese = rng_.Chance(0.5);
      std::string w = Word(japanese);
      if (!japanese && rng_.Chance(0.5)) w[0] = static_cast<char>(w[0] - 'a' + 'A');
      utf8 += w;
    }
    return cp932 ? ToCp932(to_cp932_, utf8) : utf8;
  }

  std::string Body(std::size_t bytes, bool cp932);
  std::string Script(Kind kind, std::size_t body_bytes);
  std::string OtherFile(std::size_t bytes);

  void MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
      Die("cannot create " + path + ": " + std::strerror(errno));
    }
  }
  void WriteFile(const std::string& path, const std::string& bytes);

  const Params& p_;
  Rng rng_;
  iconv_t to_cp932_;
  std::size_t bytes_written_ = 0;
  std::size_t root_bytes_ = 0;      // "Z:" and the full path of --out, in code page 932.
  std::size_t longest_engine_ = 0;  // The longest path below script/ as the engine opens it.
};

std::string Maker::Body(std::size_t bytes, bool cp932) {
  static const char* const kLines[] = {
      "task Main {",        "    let frame = 0;",
      "    let angle = 0;", "    loop(36) { Fire(angle, 3, 0); angle += 10; }",
      "    wait(60);",      "    if (frame % 120 == 0) { Move(frame / 120); }",
      "    frame++;",       "}",
  };
  std::string body;
  body.reserve(bytes + 128);
  while (body.size() < bytes) {
    if (rng_.Chance(0.1)) {
      // A comment in the script's own encoding, so that multibyte text runs through it.
      const std::string words = Word(true) + Word(true) + Word(true);
      body += "// " + (cp932 ? ToCp932(to_cp932_, words) : words);
    } else {
      body += kLines[rng_.Below(std::size(kLines))];
    }
    body += "\r\n";
  }
  return body;
}

std::string Maker::Script(Kind kind, std::size_t body_bytes) {
  const bool utf8 = kind == Kind::kUtf8;
  // The engine's header, in the bytes the engine looks for, or as an editor saving UTF-8 has it.
  std::string header = utf8 ? "#\xE6\x9D\xB1\xE6\x96\xB9\xE5\xBC\xBE\xE5\xB9\x95\xE9\xA2\xA8"
                            : "#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97";
  if (utf8 && rng_.Chance(0.5)) header = "\xEF\xBB\xBF" + header;
  const std::string eol = rng_.Chance(0.9) ? "\r\n" : "\n";

  if (kind == Kind::kNoHeader) {
    // A readme or a note saved beside the scripts.
    std::string text = ToCp932(to_cp932_, "説明: このフォルダの" + Word(true) + "について") + eol;
    text += "version 1.0" + eol;
    return text + Body(body_bytes / 4, true);
  }
  if (kind == Kind::kPlural) {
    std::string text = header + "[Plural]" + eol + "#Title[random - 3]" + eol;
    text += "#ScriptVersion[2]" + eol + "#ScriptPathData" + eol;
    for (int i = 0; i < 3; ++i) text += "#ScriptPath[script\\" + Word(false) + ".txt]" + eol;
    return text + "#EndScriptPathData" + eol;
  }

  std::string text = header;
  if (rng_.Chance(0.5)) text += "[Single]";
  text += eol;
  // Meta lines in any order; the version line somewhere in lines 2 to 11.
  std::vector<std::string> meta = {
      "#Text[" + Title(!utf8) + "]", "#Image[.\\img\\boss.png]", "#BackGround[Default]",
      "#BGM[.\\bgm\\theme.ogg]",     "#PlayLevel[Hard]",         "#Player[FREE]"};
  const std::string title = Title(!utf8);
  meta.push_back("#Title[" + title + "]");
  for (std::size_t i = meta.size(); i > 1; --i) std::swap(meta[i - 1], meta[rng_.Below(i)]);
  meta.resize(1 + rng_.Below(meta.size()));
  if (std::find_if(meta.begin(), meta.end(),
                   [](const std::string& m) { return m.starts_with("#Title["); }) == meta.end() &&
      rng_.Chance(0.9)) {
    meta.back() = "#Title[" + title + "]";
  }
  for (const std::string& m : meta) text += m + eol;
  switch (kind) {
    case Kind::kLaterVersion:
      text += "#ScriptVersion[3]" + eol;
      break;
    case Kind::kNoVersion:
      // The version line comes, but too late: after line 11.
      for (int i = 0; i < 11; ++i) text += "// ----" + eol;
      text += "#ScriptVersion[2]" + eol;
      break;
    default:
      text += "#ScriptVersion[2]" + eol;
      break;
  }
  return text + Body(body_bytes, !utf8);
}

std::string Maker::OtherFile(std::size_t bytes) {
  static const char* const kMagic[] = {"\x89PNG\r\n\x1A\n", "BM", "RIFF", "OggS", "ID3"};
  std::string data = kMagic[rng_.Below(std::size(kMagic))];
  while (data.size() < bytes) {
    const std::uint64_t v = rng_.Next();
    data.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  data.resize(std::max<std::size_t>(bytes, 4));
  return data;
}

void Maker::WriteFile(const std::string& path, const std::string& bytes) {
  if (path.starts_with(p_.out + "/script/")) {
    const std::size_t engine = root_bytes_ + Cp932Bytes(path.substr(p_.out.size()));
    // A file the engine could not open would be one the catalogue leaves out.
    if (engine > kEngineMaxPath) Die(path + " is too long for the engine");
    longest_engine_ = std::max(longest_engine_, engine);
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Die("cannot create " + path + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) Die("cannot write " + path + ": " + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) Die("cannot write " + path + ": " + std::strerror(errno));
  bytes_written_ += bytes.size();
}

void Maker::Run() {
  if (p_.usable + p_.random_plural > p_.candidates) Die("more usable scripts than candidates");
  if (p_.candidates > p_.files) Die("more candidates than files");
  if (p_.folders < 2) Die("at least 2 folders: script and script/random");

  MakeFolder(p_.out);
  char full[PATH_MAX];
  if (realpath(p_.out.c_str(), full) == nullptr) Die("cannot resolve " + p_.out);
  // "Z:" and the full path, as Wine gives the engine a Unix folder; then "\script".
  root_bytes_ = 2 + Cp932Bytes(full);
  const std::size_t root_bytes = root_bytes_;
  std::vector<Folder> folders = {{p_.out + "/script", 0, root_bytes + 7},
                                 {p_.out + "/script/random", 1, root_bytes + 14}};
  for (const Folder& f : folders) MakeFolder(f.path);
  // Parents are drawn among the folders made so far that may still grow deeper; the random
  // folder only ever holds plural scripts.
  std::vector<std::size_t> open_parents = {0};
  while (folders.size() < p_.folders) {
    const std::size_t parent = open_parents[rng_.Below(open_parents.size())];
    const Folder& up = folders[parent];
    const std::size_t depth = up.depth + 1;
    const std::size_t deeper = depth < p_.depth ? p_.depth - depth : 0;
    const std::string name =
        Name(folders.size(), Room(up, kFolderReserve * deeper + 1 + kFileReserve));
    Folder f{up.path + "/" + name, depth, up.engine_bytes + 1 + Cp932Bytes(name)};
    MakeFolder(f.path);
    if (f.depth < p_.depth) open_parents.push_back(folders.size());
    folders.push_back(std::move(f));
  }

  std::vector<Kind> kinds;
  auto add = [&](Kind kind, std::size_t n) { kinds.insert(kinds.end(), n, kind); };
  const std::size_t large_usable = std::min(p_.large - p_.large / 2, p_.usable);
  add(Kind::kUsableLarge, large_usable);
  add(Kind::kUsable, p_.usable - large_usable);
  const std::size_t rejected = p_.candidates - p_.usable - p_.random_plural;
  const std::size_t plural = rejected / 4, utf8 = rejected / 4, later = rejected / 5,
                    no_version = rejected / 5;
  add(Kind::kPlural, plural);
  add(Kind::kUtf8, utf8);
  add(Kind::kLaterVersion, later);
  add(Kind::kNoVersion, no_version);
  add(Kind::kNoHeader, rejected - plural - utf8 - later - no_version);
  const std::size_t others = p_.files - p_.candidates;
  const std::size_t large_others = std::min(p_.large / 2, others);
  add(Kind::kOtherLarge, large_others);
  add(Kind::kOther, others - large_others);
  for (std::size_t i = kinds.size(); i > 1; --i) std::swap(kinds[i - 1], kinds[rng_.Below(i)]);

  std::size_t serial = 0;
  for (std::size_t i = 0; i < p_.random_plural; ++i) {
    WriteFile(folders[1].path + "/3_" + std::to_string(rng_.Below(32768)) + "-" +
                  std::to_string(i) + ".txt",
              Script(Kind::kPlural, 0));
  }
  const std::size_t large_bytes = p_.large_mib << 20;
  std::size_t counts[9] = {};
  for (Kind kind : kinds) {
    ++counts[static_cast<int>(kind)];
    std::size_t at = rng_.Below(folders.size() - 1);
    if (at >= 1) ++at;  // Never script/random.
    const std::string base = folders[at].path + "/" + Name(++serial, Room(folders[at], 8));
    switch (kind) {
      case Kind::kOther:
        WriteFile(base + kOtherExtensions[rng_.Below(std::size(kOtherExtensions))],
                  OtherFile(64 + rng_.Below(2048)));
        break;
      case Kind::kOtherLarge:
        WriteFile(base + ".bmp", OtherFile(large_bytes));
        break;
      default: {
        const bool large = kind == Kind::kUsableLarge;
        const std::size_t body = large ? large_bytes : rng_.Below(p_.body_kib * 1024 + 1);
        WriteFile(base + (rng_.Chance(0.8) ? ".txt" : ".c"),
                  Script(large ? Kind::kUsable : kind, body));
      }
    }
  }

  char summary[512];
  std::snprintf(summary, sizeof summary,
                "seed=%llu folders=%zu files=%zu candidates=%zu usable=%zu plural=%zu utf8=%zu "
                "later_version=%zu no_version=%zu no_header=%zu large=%zu bytes=%zu root_bytes=%zu "
                "longest_path=%zu\n",
                static_cast<unsigned long long>(p_.seed), folders.size(),
                kinds.size() + p_.random_plural, p_.candidates, p_.usable,
                plural + p_.random_plural, utf8, later, no_version,
                counts[static_cast<int>(Kind::kNoHeader)], large_usable + large_others,
                bytes_written_, root_bytes_, longest_engine_);
  WriteFile(p_.out + "/bench-folder.txt", summary);
  std::fputs(summary, stdout);
}

bool ParseSize(const char* text, std::size_t* out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  *out = static_cast<std::size_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Params p;
  std::size_t seed = p.seed;
  struct Option {
    std::string_view name;
    std::size_t* size;
    double* weight;
  };
  const Option options[] = {
      {"--seed", &seed, nullptr},
      {"--folders", &p.folders, nullptr},
      {"--files", &p.files, nullptr},
      {"--candidates", &p.candidates, nullptr},
      {"--usable", &p.usable, nullptr},
      {"--depth", &p.depth, nullptr},
      {"--ascii", nullptr, &p.ascii},
      {"--japanese", nullptr, &p.japanese},
      {"--long", nullptr, &p.long_names},
      {"--large", &p.large, nullptr},
      {"--large-mib", &p.large_mib, nullptr},
      {"--random", &p.random_plural, nullptr},
      {"--body-kib", &p.body_kib, nullptr},
  };
  for (int i = 1; i < argc; i += 2) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) Die("missing value after " + std::string(arg));
    const char* value = argv[i + 1];
    if (arg == "--out") {
      p.out = value;
      continue;
    }
    const Option* option = nullptr;
    for (const Option& o : options) {
      if (o.name == arg) option = &o;
    }
    if (option == nullptr) Die("unknown option " + std::string(arg));
    if (option->size != nullptr && !ParseSize(value, option->size)) {
      Die("bad number for " + std::string(arg));
    }
    if (option->weight != nullptr) {
      char* end = nullptr;
      *option->weight = std::strtod(value, &end);
      if (end == value || *end != '\0' || *option->weight < 0) {
        Die("bad weight for " + std::string(arg));
      }
    }
  }
  p.seed = seed;
  if (p.out.empty()) Die("--out DIR is needed");
  if (p.ascii + p.japanese + p.long_names <= 0) Die("the name weights are all zero");
  struct stat st;
  if (stat((p.out + "/script").c_str(), &st) == 0) Die(p.out + "/script exists already");
  Maker(p).Run();
  return 0;
}

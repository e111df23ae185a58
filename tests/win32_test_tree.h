#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace rovanta::testing {

/// Whether this runs under Wine rather than Windows.
inline bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

/// A test's code page 932 path in the wide form, whatever the system's code page: the
/// program's own names are 932 on every Windows, and so must the fixtures be.
inline std::wstring Wide932(const std::string& cp932) {
  if (cp932.empty()) return std::wstring();
  const int n =
      MultiByteToWideChar(932, 0, cp932.data(), static_cast<int>(cp932.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    MultiByteToWideChar(932, 0, cp932.data(), static_cast<int>(cp932.size()), wide.data(), n);
  }
  return wide;
}

/// A wide name from a listing in code page 932.
inline std::string Narrow932(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n = WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), n,
                        nullptr, nullptr);
  }
  return narrow;
}

/// Removes a test's folder with everything in it. Wide, so that names the system's code page
/// cannot spell go too.
inline void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

/// The path of a new, empty folder of a test's own under the temporary folder, named from
/// `tag`, the process and a count, so that tests running side by side never share one;
/// empty when it could not be made.
inline std::string NewTestFolder(std::string_view tag) {
  char temp[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof temp, temp);
  if (n == 0 || n >= sizeof temp) return std::string();
  static int made = 0;
  std::string folder = std::string(temp, n) + "rovanta-" + std::string(tag) + "-" +
                       std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(GetTickCount()) + "-" + std::to_string(++made);
  return CreateDirectoryW(Wide932(folder).c_str(), nullptr) ? folder : std::string();
}

/// The whole of a file, or "<missing>" when it cannot be opened.
inline std::string ReadWholeFile(const std::wstring& path) {
  const HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string all;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) all.append(buffer, got);
  CloseHandle(h);
  return all;
}

/// The system's clock `seconds` ago, as a file's time.
inline FILETIME SecondsAgo(std::int64_t seconds) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t;
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  t.QuadPart -= static_cast<ULONGLONG>(seconds) * 10000000;
  return FILETIME{t.LowPart, t.HighPart};
}

}  // namespace rovanta::testing

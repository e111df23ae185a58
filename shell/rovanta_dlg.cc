#include "shell/rovanta_dlg.h"

#include <ctime>

#include "catalogue/catalogue_build.h"
#include "catalogue/exe_folder.h"
#include "catalogue/script_check.h"
#include "generator/create_plural_script.h"
#include "generator/pick_random_scripts.h"
#include "platform/msvc_random.h"
#include "platform/native_file_system.h"
#include "platform/win_application.h"
#include "resources/resource.h"
#include "shell/icon_position.h"
#include "shell/ui_text.h"

using rovanta::win::MessageMapEntry;
using rovanta::win::ModalDialog;

namespace {

// The one random sequence of the run: seeded once at start-up, drawn by every press.
rovanta::MsvcRandom g_random;

// Posted to itself at start-up, so that problems are told over the dialog, not before it.
constexpr UINT kShowStartupProblems = WM_APP + 1;

CRovantaDlg& Self(ModalDialog& dialog) { return static_cast<CRovantaDlg&>(dialog); }

}  // namespace

const MessageMapEntry CRovantaDlg::kMessageMap[] = {
    {WM_PAINT, 0, 0, [](ModalDialog& d, WPARAM, LPARAM, INT_PTR*) { return Self(d).OnPaint(); }},
    {WM_QUERYDRAGICON, 0, 0,
     [](ModalDialog& d, WPARAM, LPARAM, INT_PTR* result) {
       *result = reinterpret_cast<INT_PTR>(Self(d).OnQueryDragIcon());
       return true;
     }},
    {WM_COMMAND, BN_CLICKED, IDC_BUTTON_CREATE,
     [](ModalDialog& d, WPARAM, LPARAM, INT_PTR*) {
       Self(d).OnBnClickedCreate();
       return true;
     }},
    {kShowStartupProblems, 0, 0,
     [](ModalDialog& d, WPARAM, LPARAM, INT_PTR*) {
       Self(d).OnShowStartupProblems();
       return true;
     }},
    {0, 0, 0, nullptr},
};

CRovantaDlg::CRovantaDlg(HWND parent)
    : ModalDialog(IDD_MAIN_DIALOG, parent),
      m_hIcon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      file_system_(rovanta::MakeNativeFileSystem()) {}

CRovantaDlg::~CRovantaDlg() = default;

const MessageMapEntry* CRovantaDlg::GetMessageMap() const { return kMessageMap; }

void CRovantaDlg::DoDataExchange(rovanta::win::DataExchange& dx) {
  ModalDialog::DoDataExchange(dx);
  rovanta::win::DDX_Control(dx, IDC_SPIN_COUNT, m_spinCount);
}

BOOL CRovantaDlg::OnInitDialog() {
  ModalDialog::OnInitDialog();
  SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  g_random.Seed(static_cast<std::uint32_t>(std::time(nullptr)));

  rovanta::BuildReport report;
  std::string executable_name;
  report.fatal = rovanta::GetExeFolder(*file_system_, &program_folder_, &executable_name);
  int size = 0;
  if (report.fatal.ok()) {
    size = rovanta::BuildCatalogue(*file_system_, program_folder_, m_scriptPaths,
                                   rovanta::g_scriptTitles, rovanta::ScanOptions(), &report);
  }
  // The box offers no count that the catalogue, or the generator, could not meet.
  max_count_ = report.fatal.ok() ? rovanta::MaxRequestCount(size) : 0;
  m_spinCount.SetRange(0, max_count_);
  m_spinCount.SetPos(0);

  startup_problems_ = rovanta::DescribeBuildProblems(report);
  if (!startup_problems_.empty()) PostMessageW(hwnd(), kShowStartupProblems, 0, 0);
  return TRUE;
}

void CRovantaDlg::OnShowStartupProblems() {
  rovanta::win::ShowMessageBox(hwnd(), startup_problems_, MB_OK | MB_ICONWARNING);
}

bool CRovantaDlg::OnPaint() {
  if (!IsIconic(hwnd())) return false;  // The default painting of the dialog.
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd(), &paint);
  SendMessageW(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  const int cx = GetSystemMetrics(SM_CXICON);
  const int cy = GetSystemMetrics(SM_CYICON);
  RECT rect;
  GetClientRect(hwnd(), &rect);
  const int x = CenteredIconOffset(rect.right - rect.left, cx);
  const int y = CenteredIconOffset(rect.bottom - rect.top, cy);
  DrawIcon(dc, x, y, m_hIcon);
  EndPaint(hwnd(), &paint);
  return true;
}

HCURSOR CRovantaDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CRovantaDlg::OnBnClickedCreate() {
  const DWORD position = m_spinCount.GetPos();
  // Text in the box that is no valid count: the control keeps its last position, which is
  // not what the player typed, so nothing is written.
  if (HIWORD(position) != 0) {
    rovanta::win::ShowMessageBox(hwnd(), rovanta::DescribeInvalidCount(max_count_),
                                 MB_OK | MB_ICONWARNING);
    return;
  }
  const int count = LOWORD(position);
  if (count == 0) return;
  const rovanta::PressResult press = rovanta::CreatePluralScript(
      *file_system_, program_folder_, m_scriptPaths, rovanta::g_scriptTitles, count, g_random);
  if (!press.status.ok()) {
    rovanta::win::ShowMessageBox(hwnd(), rovanta::DescribePressFailure(press.status, count),
                                 MB_OK | MB_ICONWARNING);
    return;
  }
  rovanta::win::ShowMessageBox(hwnd(), rovanta::kCreatedMessage, MB_OK);
}

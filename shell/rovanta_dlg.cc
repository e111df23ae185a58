#include "shell/rovanta_dlg.h"

#include <algorithm>

#include "app/start_seed.h"
#include "concurrency/thread_lock.h"
#include "platform/native_file_system.h"
#include "platform/process.h"
#include "resources/resource.h"
#include "shell/dialog_fit.h"
#include "shell/face.h"
#include "shell/icon_position.h"
#include "shell/settings_text.h"
#include "shell/ui_text.h"
#include "shell/win/application.h"

using rovanta::win::MessageMapEntry;
using rovanta::win::ModalDialog;

namespace {

// Posted to itself at start, so that problems are told over the dialog, not before it.
constexpr UINT kShowStartProblems = WM_APP + 1;

CRovantaDlg& Self(ModalDialog& dialog) { return static_cast<CRovantaDlg&>(dialog); }

// The label's id, IDC_STATIC in the 16 bits a control id has.
constexpr int kLabelId = 0xFFFF;

int TextWidth(HWND control, const std::wstring& text) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

wchar_t WidestDigit(HWND control) {
  wchar_t widest = L'0';
  int width = 0;
  for (wchar_t digit = L'0'; digit <= L'9'; ++digit) {
    const int w = TextWidth(control, std::wstring(1, digit));
    if (w > width) {
      width = w;
      widest = digit;
    }
  }
  return widest;
}

// The separator the up-down control puts between groups of digits: the user's own.
std::wstring ThousandsSeparator() {
  wchar_t separator[8] = {};
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8);
  return length > 1 ? std::wstring(separator, static_cast<std::size_t>(length - 1)) : L",";
}

ControlBox BoxOf(HWND dialog, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

void Place(HWND control, const ControlBox& was, const ControlBox& box) {
  if (box == was) return;
  SetWindowPos(control, nullptr, box.left, box.top, box.width(), box.bottom - box.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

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
    {kShowStartProblems, 0, 0,
     [](ModalDialog& d, WPARAM, LPARAM, INT_PTR*) {
       Self(d).OnShowStartProblems();
       return true;
     }},
    {0, 0, 0, nullptr},
};

CRovantaDlg::CRovantaDlg(HWND parent)
    : ModalDialog(IDD_MAIN_DIALOG, parent),
      m_hIcon(nullptr),
      file_system_(rovanta::MakeNativeFileSystem()),
      session_(*file_system_, random_) {}

CRovantaDlg::~CRovantaDlg() = default;

const MessageMapEntry* CRovantaDlg::GetMessageMap() const { return kMessageMap; }

void CRovantaDlg::DoDataExchange(rovanta::win::DataExchange& dx) {
  ModalDialog::DoDataExchange(dx);
  rovanta::win::DDX_Control(dx, IDC_SPIN_COUNT, m_spinCount);
}

void CRovantaDlg::BeginStart() {
  const rovanta::Process& process = rovanta::ThisProcess();
  // What the start asks of the system's loader is asked here, before the common controls
  // load beside the start: under Wine that load holds the loader's lock for tens of
  // milliseconds, which the start would spend waiting.
  std::string executable;
  (void)process.ExecutablePath(&executable);
  (void)rovanta::SystemThreadLocksExist();
  random_.Seed(rovanta::StartSeed(process.Id()));

  // The engine folder is the one the program sits in; Rovanta.ini beside it, when there is
  // one, sets how the presses draw.
  rovanta::StartRequest request;
  request.executable_of = &process;
  request.use_settings_file = true;
  // A script saved in another encoding is no usable one, but its player wants to hear why.
  request.scan.record_encodings = true;
  // Nor is a file with the header that the engine could not play, which was meant as one.
  request.scan.record_meant_as_scripts = true;
  // What the last start learned of the scripts, in the user's own folder (none where the
  // system tells none): the engine folder gets no file of it.
  if (!process.UserCacheFolder(&request.cache_folder).ok()) request.cache_folder.clear();
  request.scan.progress = [this](std::size_t, std::size_t files, std::size_t scripts) {
    progress_.Tell(files, scripts);
  };
  // The interface language is the user's, not the system's code page: players outside Japan
  // often run programs that are not Unicode with code page 932 and their own language.
  const rovanta::Face of_interface = rovanta::FaceForInterfaceLanguage(GetUserDefaultUILanguage());
  face_ = of_interface;
  request.settings_read = [this, of_interface](rovanta::LanguageChoice language) {
    face_ = rovanta::ChosenFace(language, of_interface);
    start_.Ready();
  };
  start_.Begin([this, request] { start_report_ = session_.Start(request); });
}

void CRovantaDlg::AwaitLanguage() {
  // Rovanta.ini is read first of all, so this wait is short; then no text is ever shown in one
  // language and changed to the other.
  start_.AwaitReady();
  set_face(face_);
  set_template_id(face_ == rovanta::Face::kEnglish ? IDD_MAIN_DIALOG_ENGLISH : IDD_MAIN_DIALOG);
  progress_.SetFace(face_);
}

BOOL CRovantaDlg::OnInitDialog() {
  ModalDialog::OnInitDialog();
  // Loaded here, not with the object: an icon is the first thing that needs the display's
  // driver, whose loading then runs beside the start rather than before it.
  m_hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
  SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  start_.Finish(progress_);
  const rovanta::StartReport& report = start_report_;
  // The box offers no count that the pool, or the generator, could not meet.
  m_spinCount.SetRange(0, session_.MaxCount());
  m_spinCount.SetPos(0);
  FitLayoutToTexts();

  // Rovanta.ini's lines take at most a third of what fits on the screen, what the start met
  // the rest: a box taller than the screen would hide its first lines and its button.
  const rovanta::MessageRoom room = MessageRoomOnScreen();
  start_problems_ = rovanta::DescribeSettingsProblems(report.settings_problems,
                                                      {room.lines / 3, room.columns}, face_);
  rovanta::MessageRoom left = room;
  if (!start_problems_.empty()) left.lines -= rovanta::MessageLines(start_problems_, room.columns);
  const std::wstring found =
      rovanta::DescribeStartProblems(report, rovanta::win::WideFromCodePage932, left, face_);
  if (!start_problems_.empty() && !found.empty()) start_problems_ += L"\n";
  start_problems_ += found;
  if (!start_problems_.empty()) PostMessageW(hwnd(), kShowStartProblems, 0, 0);
  return TRUE;
}

// The template's sizes suit the font it names; another font (Wine without a mapping for it
// falls back to a wider one) or a count of four digits and more, which the up-down control
// writes with separators, can need more room than they give.
void CRovantaDlg::FitLayoutToTexts() {
  HWND dialog = hwnd();
  HWND label = GetDlgItem(dialog, kLabelId);
  HWND edit = GetDlgItem(dialog, IDC_EDIT_COUNT);
  HWND spin = m_spinCount.hwnd();
  HWND button = GetDlgItem(dialog, IDC_BUTTON_CREATE);
  if (label == nullptr || edit == nullptr || spin == nullptr || button == nullptr) return;
  RECT client{};
  GetClientRect(dialog, &client);
  const MainLayout was{BoxOf(dialog, label), BoxOf(dialog, edit), BoxOf(dialog, spin),
                       BoxOf(dialog, button), client.right};

  const int length = GetWindowTextLengthW(label);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(label, text.data(), length + 1)));
  // Centred text touching the box's edges is cut there: a pixel's room each side.
  const int label_width = TextWidth(label, text) + 4;

  // The box's text area is its window less the border and the margins; the caret after the
  // last digit needs a pixel too.
  RECT format{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const int count_width = TextWidth(
      edit, WidestCountText(session_.MaxCount(), WidestDigit(edit), ThousandsSeparator()));
  const int edit_width = count_width + 2 + (was.edit.width() - (format.right - format.left));

  RECT margin{0, 0, 7, 0};  // The usual margin of a dialog's edge, in dialog units.
  MapDialogRect(dialog, &margin);
  const MainLayout fitted = FitMainLayout(was, label_width, edit_width, margin.right);
  if (fitted == was) return;
  Place(label, was.label, fitted.label);
  Place(edit, was.edit, fitted.edit);
  Place(spin, was.spin, fitted.spin);
  Place(button, was.button, fitted.button);
  if (fitted.client_width != was.client_width) {
    // Wider by as much on both sides, so that it stays centred, and on the work area.
    RECT window{}, work{};
    GetWindowRect(dialog, &window);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int grow = fitted.client_width - was.client_width;
    const int width = window.right - window.left + grow;
    const int left =
        std::max<int>(work.left, std::min<int>(window.left - grow / 2, work.right - width));
    SetWindowPos(dialog, nullptr, left, window.top, width, window.bottom - window.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

rovanta::MessageRoom CRovantaDlg::MessageRoomOnScreen() const {
  // The work area of the screen the dialog is on, which the box comes up on too.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST), &monitor);
  const int width = monitor.rcWork.right - monitor.rcWork.left;
  const int height = monitor.rcWork.bottom - monitor.rcWork.top;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HDC dc = GetDC(hwnd());
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW text{};
  GetTextMetricsW(dc, &text);
  SelectObject(dc, old);
  ReleaseDC(hwnd(), dc);
  DeleteObject(font);
  const int line = std::max<int>(1, text.tmHeight + text.tmExternalLeading);
  // Besides its lines the box has its caption and frame, the margins around the text, and the
  // row of its button: four lines' height covers those at any resolution. Two more are kept
  // free, since the lines are counted, not measured as the box will wrap them.
  const int frame = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFIXEDFRAME);
  rovanta::MessageRoom room;
  room.lines = std::max(8, (height - frame) / line - 6);
  // A box grows as wide as half the screen at least before it wraps a line: as many columns
  // as fill it, a column as wide as half the font's widest character (a full-width one takes
  // two), and never narrower than its average one.
  const int column = std::max<int>({1, text.tmAveCharWidth, text.tmMaxCharWidth / 2});
  // Wine's box wraps at about a third of the screen. The Japanese face keeps the half its
  // words were fitted to (its widest character counts two columns, which leaves room enough);
  // a Latin font's widest is no wider than a few of its average ones, so the English face
  // counts a column of a third of the screen.
  const int share = face_ == rovanta::Face::kEnglish ? 3 : 2;
  room.columns = std::max(rovanta::kMessageLineColumns, width / share / column);
  return room;
}

void CRovantaDlg::OnShowStartProblems() { Tell(start_problems_, MB_OK | MB_ICONWARNING); }

void CRovantaDlg::Tell(const std::wstring& text, UINT type) {
  rovanta::win::ShowMessageBox(hwnd(), text, type);
  // The box gives the focus back to what had it, the button after a press by mouse: the
  // digits typed next would go nowhere and Enter would press again for the old count. The
  // dialog manager's own move also makes the button the default again, as it looks.
  HWND edit = GetDlgItem(hwnd(), IDC_EDIT_COUNT);
  SendMessageW(hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
  // Selected, so that the next digits typed replace the count rather than add to it.
  SendMessageW(edit, EM_SETSEL, 0, -1);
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
  HWND edit = GetDlgItem(hwnd(), IDC_EDIT_COUNT);
  // An empty box asks for nothing, whatever position the control still holds or reports.
  if (GetWindowTextLengthW(edit) == 0) return;
  const DWORD position = m_spinCount.GetPos();
  // Text in the box that is no valid count: the control keeps its last position, which is
  // not what the player typed, so nothing is written.
  if (HIWORD(position) != 0) {
    Tell(rovanta::DescribeInvalidCount(session_.MaxCount(), face_), MB_OK | MB_ICONWARNING);
    return;
  }
  const int count = LOWORD(position);
  const rovanta::PressResult press = session_.Press(count);
  if (press.outcome == rovanta::PressOutcome::kNothingAsked) return;
  if (press.outcome != rovanta::PressOutcome::kWritten) {
    Tell(rovanta::DescribePressFailure(press, count, rovanta::win::WideFromCodePage932, face_),
         MB_OK | MB_ICONWARNING);
    return;
  }
  Tell(rovanta::DescribeCreated(face_), MB_OK);
}

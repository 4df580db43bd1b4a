#include <windows.h>

#include "WindowsPortError.h"
#include "elements/WindowsText.h"

PortError portErrorFromWindows(unsigned long code, PortStep step) {
  switch (code) {
    case ERROR_SUCCESS: return PortError::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_UNIT: return PortError::NotFound;
    // Windows answers an open of a port that another program holds with "access denied"; it has
    // no separate answer for a user without the right to the port, so both count as held.
    case ERROR_ACCESS_DENIED: return step == PortStep::Open ? PortError::Busy : PortError::LineGone;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY: return PortError::Busy;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED: return PortError::NotATerminal;
    case ERROR_INVALID_PARAMETER: return step == PortStep::Open ? PortError::SettingsRefused : PortError::Failed;
    // An adapter pulled while open: waits, queries and transfers fail with these.
    case ERROR_BAD_COMMAND:
    case ERROR_OPERATION_ABORTED:
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE: return PortError::LineGone;
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT: return PortError::TimedOut;
    default: return PortError::Failed;
  }
}

std::string windowsErrorText(unsigned long code) {
  wchar_t* message = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring text = length > 0 && message != nullptr ? std::wstring(message, length) : std::wstring();
  if (message != nullptr) LocalFree(message);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  const std::string number = "(error " + std::to_string(code) + ")";
  return text.empty() ? number : utf8FromWide(text) + " " + number;
}

PortOutcome windowsFailure(unsigned long code, PortStep step, const std::string& what) {
  return {portErrorFromWindows(code, step), what + ": " + windowsErrorText(code)};
}

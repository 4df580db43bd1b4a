// The port list on Win32: a drop-down COMBOBOX whose field the user may type into.

#include "app/win32/Win32Window.h"

#include <commctrl.h>

namespace {

// Room for the opened list below the field; the closed box keeps its own height.
constexpr int kListHeight = 160;

class Win32ComboBox : public Win32Control<NativeComboBox> {
 public:
  Win32ComboBox(Win32Window& window, const ComboBoxSettings& settings, std::function<void(int)> picked,
                std::function<void()> droppingDown)
      : Win32Control(window,
                     window.createChild(L"COMBOBOX", L"",
                                        WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0,
                                        {settings.place.left, settings.place.top, settings.place.width,
                                         settings.place.height + kListHeight}),
                     settings.background),
        picked_(std::move(picked)),
        droppingDown_(std::move(droppingDown)) {
    setFont(settings.fontPoints, false);
    fitClosedHeight(settings.place.height);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(handle_, &info) && info.hwndItem) {
      field_ = info.hwndItem;
      watchKeys(field_);
    }
  }

  HWND focusHandle() const override { return field_ ? field_ : handle_; }
  bool userActsOn() const override { return true; }
  // Left and right move the caret, up and down pick the neighbouring entry.
  bool usesKey(WPARAM key) const override {
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
  }

  void addEntry(const std::string& cp1251) override {
    const LRESULT index = SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wideFromCp1251(cp1251).c_str()));
    if (index >= 0) SendMessageW(handle_, CB_SETITEMDATA, WPARAM(index), 0);
  }
  void removeEntry(int index) override {
    const int selected = selectedIndex();
    if (SendMessageW(handle_, CB_DELETESTRING, WPARAM(index), 0) == CB_ERR) return;
    if (index != selected) return;
    SendMessageW(handle_, CB_SETCURSEL, WPARAM(-1), 0);
    SetWindowTextW(handle_, L"");
  }
  int selectedIndex() const override { return int(SendMessageW(handle_, CB_GETCURSEL, 0, 0)); }
  int entryCount() const override { return int(SendMessageW(handle_, CB_GETCOUNT, 0, 0)); }

  // The list reports a changed selection while it is still changing it; the pick is raised from
  // the message loop, once it has finished. Changes reported before that pick is raised (keys
  // pressed faster than the loop runs) make that one pick of the entry reached, not one pick of it
  // per change: each pick reopens the port and asks the device again.
  // The list is about to open (CBN_DROPDOWN comes before it shows): entries changed now are shown.
  void notified(WORD code) override {
    if (code == CBN_DROPDOWN && droppingDown_) droppingDown_();
    if (code == CBN_SELCHANGE && !pickPending_) {
      pickPending_ = true;
      PostMessageW(window_.handle(), Win32Window::kDeferredNotification, 0, reinterpret_cast<LPARAM>(handle_));
    }
  }
  void deferredNotified() override {
    pickPending_ = false;
    picked_(selectedIndex());
  }
  // A port may have come or gone: the entries are brought up to date as for an opened list.
  void devicesChanged() override {
    if (droppingDown_) droppingDown_();
  }

 private:
  // The closed box is as tall as its field, whose height is set so that the box gets `height`.
  // Systems count the field's edge differently, so the request is corrected by what came out.
  void fitClosedHeight(int height) {
    int requested = int(SendMessageW(handle_, CB_GETITEMHEIGHT, WPARAM(-1), 0));
    for (int attempt = 0; attempt < 4 && requested > 0 && place().height != height; ++attempt) {
      requested += height - place().height;
      SendMessageW(handle_, CB_SETITEMHEIGHT, WPARAM(-1), requested);
    }
  }

  std::function<void(int)> picked_;
  std::function<void()> droppingDown_;
  HWND field_ = nullptr;
  bool pickPending_ = false;
};

}  // namespace

namespace toolkit {

std::unique_ptr<NativeComboBox> createComboBox(NativeWindow& window, const ComboBoxSettings& settings,
                                               std::function<void(int index)> picked,
                                               std::function<void()> droppingDown) {
  return std::make_unique<Win32ComboBox>(static_cast<Win32Window&>(window), settings, std::move(picked),
                                         std::move(droppingDown));
}

}  // namespace toolkit

// Labels, buttons and edits on Win32: STATIC, BUTTON and EDIT.

#include "app/win32/Win32Window.h"

namespace {

// Every window handed to these factories must be a Win32Window; the cast is not checked.
Win32Window& win32Window(NativeWindow& window) { return static_cast<Win32Window&>(window); }

// SS_NOTIFY makes the label report clicks, and SS_NOPREFIX shows '&' as itself instead of a
// mnemonic underline. Points and weight are kept so that textSize measures with the font the label
// draws with.
class Win32Label : public Win32Control<NativeLabel> {
 public:
  Win32Label(Win32Window& window, const LabelSettings& settings)
      : Win32Control(window,
                     window.createChild(L"STATIC", wideFromCp1251(settings.text),
                                        WS_VISIBLE | SS_NOTIFY | SS_NOPREFIX |
                                            (settings.alignment == TextAlignment::Centre ? SS_CENTER : SS_LEFT),
                                        0, settings.place),
                     settings.background),
        points_(settings.fontPoints),
        bold_(settings.bold) {
    setFont(points_, bold_);
  }

  // Labels are passed over by the focus order and never chosen by the window.
  bool takesFocus() const override { return false; }

  void setText(const std::string& cp1251) override { SetWindowTextW(handle_, wideFromCp1251(cp1251).c_str()); }

  // DT_CALCRECT only computes the extent from a zero rectangle without drawing. The label's font
  // must be selected first, since a fresh context holds the system font; without DT_WORDBREAK
  // nothing wraps, so only line breaks in the text add height.
  PixelSize textSize() const override {
    const std::wstring text = textOf(handle_);
    HDC context = GetDC(handle_);
    HGDIOBJ previous = SelectObject(context, window_.look().font(points_, bold_));
    RECT extent{0, 0, 0, 0};
    DrawTextW(context, text.c_str(), int(text.size()), &extent, DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
    // The previous object goes back before the context is released.
    SelectObject(context, previous);
    ReleaseDC(handle_, context);
    return {int(extent.right - extent.left), int(extent.bottom - extent.top)};
  }

 private:
  const int points_;
  const bool bold_;
};

// BS_MULTILINE wraps a caption wider than the button. clicked_ runs for a mouse click (BN_CLICKED)
// and for Enter.
class Win32Button : public Win32Control<NativeControl> {
 public:
  Win32Button(Win32Window& window, const ButtonSettings& settings, std::function<void()> clicked)
      : Win32Control(window,
                     window.createChild(L"BUTTON", wideFromCp1251(settings.text),
                                        WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE, 0, settings.place),
                     settings.background),
        clicked_(std::move(clicked)) {
    setFont(settings.fontPoints, false);
  }

  // This makes the button a candidate for the window's wantedControl.
  bool userActsOn() const override { return true; }
  // Enter presses the focused button, as in the system's dialogs; Space is the button's own.
  bool pressedByKey(WPARAM key) override {
    // Other keys return false, so the key procedure goes on to treat them as navigation.
    if (key != VK_RETURN) return false;
    clicked_();
    return true;
  }

  // The click arrives as the parent's WM_COMMAND, which the window routes here by the sender's
  // handle.
  void notified(WORD code) override {
    if (code == BN_CLICKED) clicked_();
  }

 private:
  std::function<void()> clicked_;
};

class Win32Edit : public Win32Control<NativeEdit> {
 public:
  // ES_AUTOHSCROLL scrolls text past the edit's width; typed_ gets the whole text in Windows-1251
  // after each change the user makes.
  Win32Edit(Win32Window& window, const EditSettings& settings, std::function<void(std::string)> typed)
      : Win32Control(window,
                     window.createChild(L"EDIT", wideFromCp1251(settings.text),
                                        WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL |
                                            (settings.readOnly ? ES_READONLY : 0),
                                        WS_EX_CLIENTEDGE, settings.place),
                     settings.background),
        typed_(std::move(typed)) {
    setFont(settings.fontPoints, false);
  }

  // Left and right move the caret; up and down move the focus.
  bool usesKey(WPARAM key) const override { return key == VK_LEFT || key == VK_RIGHT; }

  // The edit sends EN_CHANGE while SetWindowTextW runs, so the flag around the call keeps notified
  // from passing the program's own text to typed_.
  void setText(const std::string& cp1251) override {
    settingText_ = true;
    SetWindowTextW(handle_, wideFromCp1251(cp1251).c_str());
    settingText_ = false;
    // The caret goes to the start with nothing selected, which keeps the beginning of a long text
    // in view.
    SendMessageW(handle_, EM_SETSEL, 0, 0);
  }

  void notified(WORD code) override {
    if (code == EN_CHANGE && !settingText_) typed_(cp1251FromWide(textOf(handle_)));
  }

 private:
  std::function<void(std::string)> typed_;
  bool settingText_ = false;  // the edit reports the program's own changes too
};

}  // namespace

namespace toolkit {

// Each control adds itself to the window's focus order in its constructor; destroying the returned
// object removes it and destroys its native window.
std::unique_ptr<NativeLabel> createLabel(NativeWindow& window, const LabelSettings& settings) {
  return std::make_unique<Win32Label>(win32Window(window), settings);
}

std::unique_ptr<NativeControl> createButton(NativeWindow& window, const ButtonSettings& settings,
                                            std::function<void()> clicked) {
  return std::make_unique<Win32Button>(win32Window(window), settings, std::move(clicked));
}

std::unique_ptr<NativeEdit> createEdit(NativeWindow& window, const EditSettings& settings,
                                       std::function<void(std::string cp1251)> typed) {
  return std::make_unique<Win32Edit>(win32Window(window), settings, std::move(typed));
}

}  // namespace toolkit

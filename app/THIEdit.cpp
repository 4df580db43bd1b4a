/*
 * Keeps the edit's text in a coalesced setting: doText stores it from any thread and the UI thread
 * shows it, typing replaces it without a showing, and text() copies it under the lock.
 */
#include "THIEdit.h"

#include <string_view>

#include "app/THISimpleForm.h"

THIEdit::THIEdit(THISimpleForm& form, EditSettings settings)
    : THIControl(form, toolkit::createEdit(
                           form.native(), settings,
                           [this](const std::string& typed) { text_.keep(typed); })),
      text_(form.updates(), this, settings.text,
            [this](const std::string& text) { edit().setText(text); },
            [this] { return native().shown(); }) {}

void THIEdit::doText(const TData& value) {
  // A value that already holds a string is used as it is, with no conversion.
  if (const std::string* held = value.heldStr())
    text_.set(*held);
  else
    text_.set(value.toStr());
}

TData THIEdit::text() const {
  return text_.read([](const std::string& text) { return TData(std::string_view(text)); });
}

#include "THIEdit.h"

#include "app/THISimpleForm.h"

THIEdit::THIEdit(THISimpleForm& form, EditSettings settings)
    : THIControl(form, toolkit::createEdit(form.native(), settings,
                                           [this](std::string typed) {
                                             std::lock_guard lock(textMutex_);
                                             text_ = std::move(typed);
                                           })),
      text_(settings.text) {}

void THIEdit::doText(const TData& value) {
  std::string text = value.toStr();
  {
    std::lock_guard lock(textMutex_);
    text_ = text;
  }
  update(kText, UiUpdateQueue::Policy::KeepLatest, TData(std::move(text)),
         [this](const TData& v) { edit().setText(v.toStr()); });
}

TData THIEdit::text() const {
  std::lock_guard lock(textMutex_);
  return TData(text_);
}

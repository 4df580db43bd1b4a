#include "THIComboBox.h"

#include "app/THISimpleForm.h"

namespace {
// Entries added by the program carry the integer data 0.
constexpr int kEntryData = 0;
}  // namespace

THIComboBox::THIComboBox(THISimpleForm& form, ComboBoxSettings settings)
    : THIControl(form, toolkit::createComboBox(form.native(), settings,
                                               [this](int index) { raiseSelection(index); })) {}

void THIComboBox::doAdd(const TData& value) {
  update(kAddEntry, UiUpdateQueue::Policy::KeepAll, value, [this](const TData& v) {
    std::string text = v.toStr();
    list().addEntry(text);
    entries_.push_back(std::move(text));
  });
}

void THIComboBox::raiseSelection(int index) {
  if (index < 0 || index >= int(entries_.size())) return;
  TData value(entries_[static_cast<std::size_t>(index)]);
  value.chain(TData(kEntryData));
  onSelect.fire(value);
}

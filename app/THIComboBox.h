#pragma once
// Drop-down list with an editable field, entries in the order added. onSelect fires when the user
// picks an entry, from the message loop after the list has finished changing its selection, with
// the entry's text and the entry's integer data chained behind it. Typing into the field picks
// nothing. onDropDown fires when the user opens the list, before it shows, so that what it fires
// (entries added or removed) is what the opened list shows; on Windows also when the system tells
// of a device that came or went. doRefresh, from any thread, raises
// onRefresh on the UI thread (refreshes asked for before it runs count once), so that the entries
// can be brought up to date while the list is closed.

#include <string>
#include <vector>

#include "app/THIControl.h"

// Threads: doAdd, doRemove and doRefresh from any thread (never dropped), applied on the UI thread
// in call order; onSelect, onDropDown and onRefresh on the UI thread.
class THIComboBox : public THIControl {
 public:
  THIComboBox(THISimpleForm& form, ComboBoxSettings settings);

  // Appends the value taken as a string; the field's text and the selection stay as they are.
  void doAdd(const TData& value);
  // Removes the first entry whose text is the value taken as a string; nothing when there is none.
  // The selection and the field stay, unless the entry removed was the one selected: then no entry
  // is selected and the field is empty.
  void doRemove(const TData& value);
  void doRefresh(const TData& value);

  Event onSelect;
  Event onDropDown;
  Event onRefresh;

  NativeComboBox& list() const { return static_cast<NativeComboBox&>(native()); }
  const std::vector<std::string>& entries() const { return entries_; }  // UI thread

 private:
  void raiseSelection(int index);

  std::vector<std::string> entries_;  // Windows-1251, as added
};

#include "hiSimpleForm_24C8870.h"

#include <atomic>
#include <iostream>
#include <string>

#include "elements/Cp1251.h"
#include "program/RecordedFacts.h"
#include "record/Sha256.h"
#include "resources/EmbeddedFirmware.h"

namespace {

std::atomic<TClassSimpleForm_24C8870*> currentUnit{nullptr};

constexpr std::uint32_t kButtonFace = 0xFF00000F;
constexpr std::uint32_t kWindowColour = 0xFF000005;
constexpr std::uint32_t kButtonShadow = 0xFF000010;
constexpr std::uint32_t kLight3D = 0xFF000016;

std::string text(const char* utf8) { return cp1251FromUtf8(utf8); }

std::string successMessage() {
  return std::string(29, ' ') + text("ПО успешно обновлено!") + "\r\n" + std::string(24, ' ') +
         text("Сбросьте настройки по умолчанию!");
}

}  // namespace

TClassSimpleForm_24C8870* TClassSimpleForm_24C8870::current() { return currentUnit.load(); }

// The creation table: every element is created and configured here, in this order, and nowhere
// else; the controls among them take the keyboard focus in the same order.
TClassSimpleForm_24C8870::TClassSimpleForm_24C8870(MainWindowOptions options)
    : options_(std::move(options)), elements_(options_.elementDestroyed) {
  currentUnit.store(this);

  mainWindow_ = &elements_.create<THISimpleForm>("mainWindow", FormSettings{
      .caption = kMainWindowCaption, .left = 200, .top = 200,
      .clientWidth = 610, .clientHeight = 137, .background = kButtonFace, .icon = kMainWindowIcon});
  THISimpleForm& form = *mainWindow_;

  errorTitle_ = &elements_.create<THILabel>("errorTitle", form, LabelSettings{
      .text = text("Ошибка при передаче данных!"), .fontPoints = 10,
      .alignment = TextAlignment::Centre, .sizing = LabelSizing::TopAligned});
  errorTitle_->doVisible(TData(0));

  errorHint_ = &elements_.create<THILabel>("errorHint", form, LabelSettings{
      .text = text("Проверьте все соединения и попробуйте ещё раз."), .fontPoints = 10,
      .alignment = TextAlignment::Centre, .sizing = LabelSizing::TopAligned});
  errorHint_->doVisible(TData(0));

  writeButton_ = &elements_.create<THIButton>("writeButton", form, ButtonSettings{
      .place = {5, 50, 85, 30}, .text = text("Записать"), .clickValue = TData(0)});
  writeButton_->doEnabled(TData(0));

  statusLine_ = &elements_.create<THIEdit>("statusLine", form, EditSettings{
      .place = {110, 10, 320, 25}, .text = text("Выберите порт с подключённым устройством."),
      .background = kLight3D, .readOnly = true});

  portList_ = &elements_.create<THIComboBox>("portList", form, ComboBoxSettings{
      .place = {10, 10, 85, 24}, .background = kWindowColour});

  sendMerge_ = &elements_.create<THIHub>("sendMerge", 1);
  identificationUnit_ = &elements_.create<TClassMultiElementEx_25386E0>("identificationUnit");
  uploadUnit_ = &elements_.create<TClassMultiElementEx_2538BB0>("uploadUnit", options_.silenceInterval);
  receiveRouter_ = &elements_.create<THICommutator>("receiveRouter", 2);
  serialPort_ = &elements_.create<THIComAsync>("serialPort", options_.ports);
  writePressedFan_ = &elements_.create<THIHub>("writePressedFan", 4);

  uploadProgress_ = &elements_.create<THIProgressBar>("uploadProgress", form, ProgressBarSettings{
      .place = {5, 90, 600, 30}, .minimum = 0, .maximum = 1015,
      .barColour = kButtonShadow, .background = kButtonFace});

  foundFan_ = &elements_.create<THIHub>("foundFan", 2);
  portListLocker_ = &elements_.create<THIDoData>("portListLocker", TData(0));
  closePortMerge_ = &elements_.create<THIHub>("closePortMerge", 1);

  updateVersionLabel_ = &elements_.create<THILabel>("updateVersionLabel", form, LabelSettings{
      .place = {110, 55, 272, 20}, .text = text("Версия ПО для обновления:") + kImageVersion,
      .sizing = LabelSizing::ToText});

  crcField_ = &elements_.create<THIEdit>("crcField", form, EditSettings{
      .place = {45, 145, 85, 25}, .text = "FFFF", .background = kWindowColour});
  crcField_->doVisible(TData(0));

  crcReceivedCaption_ = &elements_.create<THILabel>("crcReceivedCaption", form, LabelSettings{
      .place = {140, 150, 101, 20}, .text = text("CRC принятый:"), .sizing = LabelSizing::ToText});

  crcCaption_ = &elements_.create<THILabel>("crcCaption", form, LabelSettings{
      .place = {10, 150, 35, 20}, .text = "CRC:", .sizing = LabelSizing::ToText});

  writeEnableMerge_ = &elements_.create<THIHub>("writeEnableMerge", 1);
  selectedPort_ = &elements_.create<THIEventFromData>("selectedPort");
  portChosenFan_ = &elements_.create<THIHub>("portChosenFan", 3);
  finishFan_ = &elements_.create<THIHub>("finishFan", 2);
  hideValue_ = &elements_.create<THIDoData>("hideValue", TData(0));
  showValue_ = &elements_.create<THIDoData>("showValue", TData(1));
  normalViewFan_ = &elements_.create<THIHub>("normalViewFan", 5);
  windowEnableMerge_ = &elements_.create<THIHub>("windowEnableMerge", 1);
  finishShowFan_ = &elements_.create<THIHub>("finishShowFan", 2);

  okButton_ = &elements_.create<THIButton>("okButton", form, ButtonSettings{
      .place = {245, 60, 115, 30}, .text = "OK", .clickValue = TData()});
  okButton_->doVisible(TData(0));

  successText_ = &elements_.create<THILabel>("successText", form, LabelSettings{
      .place = {5, 0, 502, 59}, .text = successMessage(), .fontPoints = 10, .bold = true,
      .alignment = TextAlignment::Centre});
  successText_->doVisible(TData(0));

  successFan_ = &elements_.create<THIHub>("successFan", 3);
  successShowValue_ = &elements_.create<THIDoData>("successShowValue", TData(1));
  errorViewValue_ = &elements_.create<THIDoData>("errorViewValue", TData(1));
  errorFan_ = &elements_.create<THIHub>("errorFan", 2);
  errorViewFan_ = &elements_.create<THIHub>("errorViewFan", 3);

  errorPicture_ = &elements_.create<THIImage>("errorPicture", form, ImageSettings{
      .place = {145, 3, 15, 14}, .picture = "BITMAP0", .background = kButtonFace});
  errorPicture_->doVisible(TData(0));

  errorViewGate_ = &elements_.create<THIEventFromData>("errorViewGate");
  gateCloser_ = &elements_.create<THIDoData>("gateCloser", TData(0));
  doneSwitch_ = &elements_.create<THISwitch>("doneSwitch");
  errorCheck_ = &elements_.create<THIIf_else>("errorCheck", TData(0));
  successDelay_ = &elements_.create<THISleep>("successDelay", options_.successHold);
  // The window's close first ends a success hold under way on the receive thread, then closes the
  // port, whose close waits for that thread.
  windowClosedFan_ = &elements_.create<THIHub>("windowClosedFan", 2);
  // The ports are listed again when the user opens the list or the system tells of a port that
  // came or went, until "Записать" is pressed: the upload's port is then left as it is.
  uploadStartedSwitch_ = &elements_.create<THISwitch>("uploadStartedSwitch");
  relistCheck_ = &elements_.create<THIIf_else>("relistCheck", TData(0));
  // The port picked last went away before the upload: the user is told, and may pick again.
  portGoneFan_ = &elements_.create<THIHub>("portGoneFan", 4);
  listUnlocker_ = &elements_.create<THIDoData>("listUnlocker", TData(1));
  writeLocker_ = &elements_.create<THIDoData>("writeLocker", TData(0));
  // The taskbar entry follows the progress and the end of the update beside the window's views.
  taskbarEntry_ = &elements_.create<THITaskbarEntry>("taskbarEntry", form, 1015, options_.taskbarEntry);

  if (options_.recordFile) {
    const std::span<const std::uint8_t> image = embeddedFirmware();
    recorder_ = std::make_unique<UpdateRecorder>(*options_.recordFile, std::cerr, UpdateRecorder::Facts{
        .versionWritten = kImageVersion,
        .imageSha256 = sha256Hex(image),
        .pagesTotal = static_cast<int>(image.size() / 256),
        .portName = [this] { return serialPort_->currentPortName(); },
        .adapter = [this] {
          const std::optional<CatalogPort> port = options_.ports->portFor(serialPort_->currentPortName());
          return port ? adapterDetailsOf(*port, options_.ports->listingRoot(), PortCatalog::defaultDeviceRoot()) : AdapterDetails{};
        },
        .portLost = [this] { return serialPort_->isOpen() && !serialPort_->receiving(); },
    });
  }

  makeLinks();
  letTheRecorderWatch();
  // The two units are complete once created: their insides (the identification unit's, then the
  // upload unit's with the firmware image) were built by their constructors, in creation order.
  form.enableKeyboardNavigation();
}

TClassSimpleForm_24C8870::~TClassSimpleForm_24C8870() noexcept {
  // The receive thread and the timer thread reach elements that are released before the serial
  // port element and the upload unit; both threads end first. (The port is normally closed already,
  // from onClose.)
  successDelay_->doStop(TData());
  serialPort_->doClosePort(TData());
  uploadUnit_->endSilenceTimer();
  // An upload that no end reached (the loop ended without a close) is recorded as interrupted.
  if (recorder_) recorder_->windowClosing(TData());
  elements_.destroyAll();
  TClassSimpleForm_24C8870* self = this;
  currentUnit.compare_exchange_strong(self, nullptr);
}

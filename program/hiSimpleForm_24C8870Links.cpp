// The main window's scheme: every link between its elements, made once after the last element
// exists. The first table holds the links between elements in the order they are made; the second
// the fan-outs' and senders' outputs, each fan-out's outputs in the order it serves them; the third
// the data links. Nothing else in the program decides what reacts to what.

#include "hiSimpleForm_24C8870.h"

#include <cstddef>
#include <string_view>
#include <utility>

namespace {

template <typename Element, typename Declarer>
WorkPoint to(Element& element, void (Declarer::*point)(const TData&)) {
  return workPoint(&element, point);
}

// `first`, then `second`, each with the value as it arrived; either may be unlinked.
WorkPoint thenAlso(WorkPoint first, WorkPoint second) {
  return [first = std::move(first), second = std::move(second)](const TData& value) {
    const TData asArrived = value;
    if (first) first(value);
    if (second) second(asArrived);
  };
}

// Lets `observer` see each value of `event` before the point it is linked to gets it.
void watch(Event& event, WorkPoint observer) { event.link(thenAlso(std::move(observer), event.target())); }

}  // namespace

void TClassSimpleForm_24C8870::makeLinks() {
  THISimpleForm& window = *mainWindow_;
  THIComAsync& port = *serialPort_;
  TClassMultiElementEx_25386E0& identification = *identificationUnit_;
  TClassMultiElementEx_2538BB0& upload = *uploadUnit_;
  THICommutator& router = *receiveRouter_;

  // Points of the two units by index, as their container elements number them.
  using IdentificationWork = TClassMultiElementEx_25386E0::WorkIndex;
  using IdentificationEvent = TClassMultiElementEx_25386E0::EventIndex;
  using IdentificationData = TClassMultiElementEx_25386E0::DataIndex;
  using UploadWork = TClassMultiElementEx_2538BB0::WorkIndex;
  using UploadEvent = TClassMultiElementEx_2538BB0::EventIndex;
  using UploadData = TClassMultiElementEx_2538BB0::DataIndex;

  // Source event                                              target work point
  const std::pair<Event*, WorkPoint> links[] = {
      {&window.onCreate,                                       to(port, &THIComAsync::doListPorts)},
      {&window.onClose,                                        to(*windowClosedFan_, &THIHub::doEvent)},
      {&port.onPortListed,                                     to(*portList_, &THIComboBox::doAdd)},
      // A pick counts only while no device has been identified: the receive thread may identify one
      // while picks the user made before that still wait in the message loop.
      {&portList_->onSelect,                                   identification.work(IdentificationWork::doPickPort)},
      {&identification.event(IdentificationEvent::onPickAccepted), to(*portChosenFan_, &THIHub::doEvent)},
      {&identification.event(IdentificationEvent::onOpenPort), to(port, &THIComAsync::doOpenPort)},
      {&port.onOpenResult,                                     identification.work(IdentificationWork::doIdentify)},
      {&identification.event(IdentificationEvent::onSend),     to(*sendMerge_, &THIHub::doEvent)},
      {&upload.event(UploadEvent::onSend),                     to(*sendMerge_, &THIHub::doEvent)},
      {&port.onSent,                                           upload.work(UploadWork::doSent)},
      {&identification.event(IdentificationEvent::onStatus),   to(*statusLine_, &THIEdit::doText)},
      {&identification.event(IdentificationEvent::onFound),    to(*foundFan_, &THIHub::doEvent)},
      // identification onNotFound: not connected
      {&port.onQueued,                                         to(port, &THIComAsync::doReadQueued)},
      {&port.onReceived,                                       to(router, &THICommutator::doRoute)},
      {&router.output(0),                                      identification.work(IdentificationWork::doReply)},
      {&router.output(1),                                      upload.work(UploadWork::doReply)},
      {&writeButton_->onClick,                                 to(*writePressedFan_, &THIHub::doEvent)},
      {&upload.event(UploadEvent::onProgress),                 to(*uploadProgress_, &THIProgressBar::doPosition)},
      {&upload.event(UploadEvent::onCrcText),                  to(*crcField_, &THIEdit::doText)},
      {&upload.event(UploadEvent::onUploadDone),               to(*doneSwitch_, &THISwitch::doSwitch)},
      {&upload.event(UploadEvent::onUploadError),              to(*errorCheck_, &THIIf_else::doCompare)},
      // upload onReplyEcho: not connected
      {&doneSwitch_->onSwitch,                                 to(*successDelay_, &THISleep::doSleep)},
      {&successDelay_->onSleep,                                to(*successFan_, &THIHub::doEvent)},
      {&errorCheck_->onTrue,                                   to(*errorFan_, &THIHub::doEvent)},
      {&okButton_->onClick,                                    to(window, &THISimpleForm::doClose)},
      {&portList_->onDropDown,                                 to(*relistCheck_, &THIIf_else::doCompare)},
      {&port.onPortsChanged,                                   to(*portList_, &THIComboBox::doRefresh)},
      {&portList_->onRefresh,                                  to(*relistCheck_, &THIIf_else::doCompare)},
      {&relistCheck_->onTrue,                                  to(port, &THIComAsync::doRelistPorts)},
      {&port.onPortRemoved,                                    to(*portList_, &THIComboBox::doRemove)},
      {&port.onPickedPortRemoved,                              to(*portGoneFan_, &THIHub::doEvent)},
  };

  // Fan-out or sender output                                  target work point
  const std::pair<Event*, WorkPoint> outputs[] = {
      {&sendMerge_->output(0),                                 to(port, &THIComAsync::doSend)},
      // The button and the window are disabled before the first page goes out: the device's answer
      // to it is judged on the receive thread, and a rejection that came before the click's own
      // disabling would leave the error view disabled, with no way to press OK or close.
      {&writePressedFan_->output(0),                           to(*writeEnableMerge_, &THIHub::doEvent)},
      {&writePressedFan_->output(1),                           to(*windowEnableMerge_, &THIHub::doEvent)},
      {&writePressedFan_->output(2),                           upload.work(UploadWork::doStartUpload)},
      {&writePressedFan_->output(3),                           to(*uploadStartedSwitch_, &THISwitch::doSwitch)},
      {&foundFan_->output(0),                                  to(*portListLocker_, &THIDoData::doData)},
      {&foundFan_->output(1),                                  to(*writeEnableMerge_, &THIHub::doEvent)},
      {&portListLocker_->onEventData,                          to(*portList_, &THIControl::doEnabled)},
      {&closePortMerge_->output(0),                            to(port, &THIComAsync::doClosePort)},
      {&writeEnableMerge_->output(0),                          to(*writeButton_, &THIControl::doEnabled)},
      {&portChosenFan_->output(0),                             to(*closePortMerge_, &THIHub::doEvent)},
      {&portChosenFan_->output(1),                             to(*selectedPort_, &THIEventFromData::doData)},
      {&portChosenFan_->output(2),                             identification.work(IdentificationWork::doSelectPort)},
      {&finishFan_->output(0),                                 to(*hideValue_, &THIDoData::doData)},
      {&finishFan_->output(1),                                 to(*showValue_, &THIDoData::doData)},
      {&hideValue_->onEventData,                               to(*normalViewFan_, &THIHub::doEvent)},
      {&normalViewFan_->output(0),                             to(*portList_, &THIControl::doVisible)},
      {&normalViewFan_->output(1),                             to(*statusLine_, &THIControl::doVisible)},
      {&normalViewFan_->output(2),                             to(*uploadProgress_, &THIControl::doVisible)},
      {&normalViewFan_->output(3),                             to(*writeButton_, &THIControl::doVisible)},
      {&normalViewFan_->output(4),                             to(*updateVersionLabel_, &THIControl::doVisible)},
      {&showValue_->onEventData,                               to(*finishShowFan_, &THIHub::doEvent)},
      {&windowEnableMerge_->output(0),                         to(window, &THISimpleForm::doEnabled)},
      {&finishShowFan_->output(0),                             to(*windowEnableMerge_, &THIHub::doEvent)},
      {&finishShowFan_->output(1),                             to(*okButton_, &THIControl::doVisible)},
      {&successFan_->output(0),                                to(*finishFan_, &THIHub::doEvent)},
      {&successFan_->output(1),                                to(*gateCloser_, &THIDoData::doData)},
      {&successFan_->output(2),                                to(*successShowValue_, &THIDoData::doData)},
      {&successShowValue_->onEventData,                        to(*successText_, &THIControl::doVisible)},
      {&gateCloser_->onEventData,                              to(*errorViewGate_, &THIEventFromData::doData)},
      {&errorFan_->output(0),                                  to(*finishFan_, &THIHub::doEvent)},
      {&errorFan_->output(1),                                  to(*errorViewValue_, &THIDoData::doData)},
      {&errorViewValue_->onEventData,                          to(*errorViewFan_, &THIHub::doEvent)},
      {&errorViewFan_->output(0),                              to(*errorHint_, &THIControl::doVisible)},
      {&errorViewFan_->output(1),                              to(*errorTitle_, &THIControl::doVisible)},
      {&errorViewFan_->output(2),                              to(*errorPicture_, &THIControl::doVisible)},
      {&windowClosedFan_->output(0),                           to(*successDelay_, &THISleep::doStop)},
      {&windowClosedFan_->output(1),                           to(*closePortMerge_, &THIHub::doEvent)},
      {&portGoneFan_->output(0),                               to(*statusLine_, &THIEdit::doText)},
      {&portGoneFan_->output(1),                               identification.work(IdentificationWork::doForgetDevice)},
      {&portGoneFan_->output(2),                               to(*listUnlocker_, &THIDoData::doData)},
      {&portGoneFan_->output(3),                               to(*writeLocker_, &THIDoData::doData)},
      {&listUnlocker_->onEventData,                            to(*portList_, &THIControl::doEnabled)},
      {&writeLocker_->onEventData,                             to(*writeEnableMerge_, &THIHub::doEvent)},
  };

  // Reader                                                    data point read
  const std::pair<DataLink*, DataPoint> dataLinks[] = {
      {&port.PortName,                                         dataPoint(selectedPort_, &THIEventFromData::value)},
      {&router.RouteIndex,                                     identification.data(IdentificationData::Identified)},
      {&upload.dataLink(UploadData::CrcState),                 dataPoint(crcField_, &THIEdit::text)},
      {&errorCheck_->firstOperand,                             dataPoint(doneSwitch_, &THISwitch::value)},
      {&errorViewValue_->data,                                 dataPoint(errorViewGate_, &THIEventFromData::value)},
      {&relistCheck_->firstOperand,                            dataPoint(uploadStartedSwitch_, &THISwitch::value)},
  };

  // What the receive thread hands on without waiting out the gather gap: a reply that the unit it
  // would now be routed to can judge whole (the upload unit's acknowledgements; the identification
  // reply, whose length is not known, always waits the gap).
  constexpr std::size_t routedToUpload = 1;  // the router's output linked to the upload unit above
  router.setCompleteness(routedToUpload, [&upload](std::string_view bytes) { return upload.replyComplete(bytes); });
  port.setReplyCompleteness([&router](std::string_view bytes) { return router.replyComplete(bytes); });

  // What the taskbar entry follows beside the window's own views: each of these events reaches
  // its target above first, then the entry.
  const std::pair<Event*, WorkPoint> taskbarFollows[] = {
      {&upload.event(UploadEvent::onProgress),                 to(*taskbarEntry_, &THITaskbarEntry::doProgress)},
      {&successDelay_->onSleep,                                to(*taskbarEntry_, &THITaskbarEntry::doSuccess)},
      {&errorViewValue_->onEventData,                          to(*taskbarEntry_, &THITaskbarEntry::doError)},
  };

  for (const auto& [source, target] : links) source->link(target);
  for (const auto& [source, target] : outputs) source->link(target);
  for (const auto& [reader, point] : dataLinks) reader->link(point);
  for (const auto& [source, follower] : taskbarFollows) source->link(thenAlso(source->target(), follower));
}

// The record of updates watches these events; each handler only notes the value, and the scheme's
// own reaction follows unchanged.
void TClassSimpleForm_24C8870::letTheRecorderWatch() {
  if (!recorder_) return;
  UpdateRecorder& recorder = *recorder_;
  TClassMultiElementEx_25386E0& identification = *identificationUnit_;
  TClassMultiElementEx_2538BB0& upload = *uploadUnit_;
  using IdentificationEvent = TClassMultiElementEx_25386E0::EventIndex;
  using UploadEvent = TClassMultiElementEx_2538BB0::EventIndex;

  // Watched event                                             recorder's handler
  const std::pair<Event*, WorkPoint> watched[] = {
      {&receiveRouter_->output(0),                             to(recorder, &UpdateRecorder::identificationReply)},
      {&identification.event(IdentificationEvent::onFound),    to(recorder, &UpdateRecorder::deviceFound)},
      {&writeButton_->onClick,                                 to(recorder, &UpdateRecorder::uploadStarting)},
      {&upload.event(UploadEvent::onProgress),                 to(recorder, &UpdateRecorder::pageAcknowledged)},
      {&upload.event(UploadEvent::onUploadDone),               to(recorder, &UpdateRecorder::uploadDone)},
      {&upload.event(UploadEvent::onUploadError),              to(recorder, &UpdateRecorder::uploadFailed)},
      {&mainWindow_->onClose,                                  to(recorder, &UpdateRecorder::windowClosing)},
  };
  for (const auto& [event, handler] : watched) watch(*event, handler);
}

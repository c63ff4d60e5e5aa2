#pragma once
// The cancel tokens the render thread hands to the pages: one over the PDF library's event,
// one over the text library's. Both are set for good under the event's own mutex.
#include <memory>

#include "Kax/Wrappers/iabortevent.h"
#include "pdf/render/event.h"
#include "textlib/event.h"

namespace Velmora::Kax {

class PdfAbortEvent : public IAbortEvent {
 public:
  PdfAbortEvent() : event_(std::make_shared<Mosk::Event>()) {}
  void Abort() override { event_->Set(); }
  bool IsAborted() const override { return event_->IsSet(); }
  std::shared_ptr<Mosk::Event> GetEvent() const { return event_; }

 private:
  std::shared_ptr<Mosk::Event> event_;
};

class TextAbortEvent : public IAbortEvent {
 public:
  TextAbortEvent() : event_(std::make_shared<Fenn::Event>()) {}
  void Abort() override { event_->Set(true); }
  bool IsAborted() const override { return event_->IsSet(); }
  std::shared_ptr<Fenn::Event> GetEvent() const { return event_; }

 private:
  std::shared_ptr<Fenn::Event> event_;
};

}  // namespace Velmora::Kax

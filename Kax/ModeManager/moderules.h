#pragma once
// The rules ModeManager::SetMode asks before it changes the mode: one per mode, all of which
// allow, and one per sub-mode, which allows only under the mode the sub-mode belongs to. A
// rule judges the manager's current mode; rules live for one SetMode call.
#include "Kax/ModeManager/documentinteraction.h"

namespace Velmora::Kax {

class ModeManager;

class ModeRule {
 public:
  explicit ModeRule(ModeManager* manager) : manager_(manager) {}
  virtual ~ModeRule() = default;
  virtual bool IsAllowed() const = 0;

 protected:
  // True when the manager's current mode is `mode`.
  bool CurrentModeIs(DocumentInteractionMode mode) const;

  ModeManager* manager_;
};

// Rules that always allow.
class NoDocumentModeRule : public ModeRule {
 public:
  using ModeRule::ModeRule;
  bool IsAllowed() const override { return true; }
};

class ConversionModeRule : public ModeRule {
 public:
  using ModeRule::ModeRule;
  bool IsAllowed() const override { return true; }
};

class PDFEditModeRule : public ModeRule {
 public:
  using ModeRule::ModeRule;
  bool IsAllowed() const override { return true; }
};

class ReadOnlyModeRule : public ModeRule {
 public:
  using ModeRule::ModeRule;
  bool IsAllowed() const override { return true; }
};

// Sub-mode rules of the conversion mode.
class SnapshotSubModeRule : public ModeRule {
 public:
  using ModeRule::ModeRule;
  bool IsAllowed() const override { return CurrentModeIs(DocumentModeConversion); }
};

class ConversionSubModeRule : public ModeRule {
 public:
  using ModeRule::ModeRule;
  bool IsAllowed() const override { return CurrentModeIs(DocumentModeConversion); }
};

class CustomSpreadsheetConversionSubModeRule : public ConversionSubModeRule {
 public:
  using ConversionSubModeRule::ConversionSubModeRule;
};

// Sub-mode rules of the PDF editing mode; they share one test.
class EditAcroFormsSubModeRule : public ModeRule {
 public:
  using ModeRule::ModeRule;
  bool IsAllowed() const override { return CurrentModeIs(DocumentModePdfEditing); }
};

class EditAnnotationsSubModeRule : public EditAcroFormsSubModeRule {
 public:
  using EditAcroFormsSubModeRule::EditAcroFormsSubModeRule;
};

class EditPageContentAndLayoutSubModeRule : public EditAcroFormsSubModeRule {
 public:
  using EditAcroFormsSubModeRule::EditAcroFormsSubModeRule;
};

class PageManipulationSubModeRule : public EditAcroFormsSubModeRule {
 public:
  using EditAcroFormsSubModeRule::EditAcroFormsSubModeRule;
};

class DocumentPropertiesSubModeRule : public EditAcroFormsSubModeRule {
 public:
  using EditAcroFormsSubModeRule::EditAcroFormsSubModeRule;
};

class DocumentSecuritySubModeRule : public EditAcroFormsSubModeRule {
 public:
  using EditAcroFormsSubModeRule::EditAcroFormsSubModeRule;
};

class ReadOnlySubModeRule : public ModeRule {
 public:
  using ModeRule::ModeRule;
  bool IsAllowed() const override { return CurrentModeIs(DocumentModeReadOnly); }
};

class BusySubModeRule : public ModeRule {
 public:
  using ModeRule::ModeRule;
  bool IsAllowed() const override { return CurrentModeIs(DocumentModeBusy); }
};

}  // namespace Velmora::Kax

#pragma once
// The document model's view of a PDF action: what a bookmark, a link or a screen annotation
// does. Create reads a typed action dictionary and picks the class from its kind; the
// application also makes go-to, remote go-to, launch and URI actions of its own. Seven kinds
// have a class of their own; every other kind reads as a plain Action of type 8.
//
// Type codes (GetActionType): 0 go-to, 1 remote go-to, 2 launch, 4 URI, 5 submit-form,
// 6 reset-form, 7 rendition, 8 any other PDF action kind.
//
// An action read from a document writes back the very dictionary it was read from
// (MakeSarnObject), so every key it has, modelled here or not, and its Next chain stay as
// they were. Only an action the application made is written as a new dictionary.
//
// The Next chain comes from the file: reading it stops at the first action met again (the
// actions before it are kept), and a chain nested deeper than Limits::kMaxTreeDepth is
// ERR_PDF_STRUCTURE.
//
// Nothing here performs an action. File names, launch parameters, URIs and submit targets
// are data from the file: callers show them to the user, use only a sanitised base name (no
// directory part, no "..") where a file name is suggested, and launch, open or submit only
// after the user has confirmed a dialog that shows the target, never through a shell.
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/core/core.h"
#include "pdf/dal/destination.h"
#include "pdf/memory.h"
#include "pdf/string.h"
#include "pdf/typed/dictionaryaction.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class Dictionary_Annotation;
class Dictionary_Rendition;
class TextStream;
class TextString;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::DAL {

class Action;
class Rendition;
using ActionPtr = std::shared_ptr<Action>;
using ActionDictionaryPtr = Sarn::SwapablePtr<Sarn::Dictionary_Action>;

// The actions met while one Create reads a Next chain.
struct ActionReadState;

class Action : public Memory::MemCountable {
 public:
  enum Type : std::int32_t {
    kGoTo = 0,
    kRemoteGoTo = 1,
    kLaunch = 2,
    kURI = 4,
    kSubmitForm = 5,
    kResetForm = 6,
    kRendition = 7,
    kOther = 8,
  };

  // ERR_WRONG_PARAM for an empty dictionary; ERR_INCONSISTENCY (secondary code: the kind)
  // for a kind outside the eighteen.
  static ActionPtr Create(const ActionDictionaryPtr& dictionary, const CorePtr& core);

  // Reads the Next chain of `dictionary`. ERR_WRONG_PARAM for an empty dictionary, then for
  // an empty core. `state` is the reading Create's, null for a chain of its own.
  Action(std::int32_t type, const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state = nullptr);
  virtual ~Action() = default;

  std::int32_t GetActionType() const { return type_; }
  const std::vector<ActionPtr>& GetNextActions() const { return next_; }
  // The dictionary read from the document; empty for an action the application made.
  const ActionDictionaryPtr& GetSourceDictionary() const { return source_; }

  // The dictionary read from, or for a new action a new direct dictionary.
  virtual ActionDictionaryPtr MakeSarnObject() const;

 protected:
  // A new action of the application.
  explicit Action(std::int32_t type) : type_(type) {}
  // Throws ERR_INCONSISTENCY (naming `function`) unless the dictionary is of `kind`.
  static void CheckKind(const ActionDictionaryPtr& dictionary, Sarn::Dictionary_Action::Kind kind,
                        const char* function);

  std::vector<ActionPtr> next_;
  CorePtr core_;
  std::int32_t type_ = kOther;
  ActionDictionaryPtr source_;
};

class GoToAction : public Action {
 public:
  GoToAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state = nullptr);
  // ERR_WRONG_PARAM for an empty destination. A destination made from a page number is
  // written referring to the page of the document of `core` (then required).
  explicit GoToAction(DestinationPtr destination, CorePtr core = nullptr);
  DestinationPtr GetDestination() const { return destination_; }
  ActionDictionaryPtr MakeSarnObject() const override;

 private:
  DestinationPtr destination_;
};

class RemoteGoToAction : public Action {
 public:
  RemoteGoToAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state = nullptr);
  // ERR_WRONG_PARAM for an empty file name or destination, or an explicit destination
  // without page number. The page of the other document is written counted from 0.
  RemoteGoToAction(const String& fileName, DestinationPtr destination, std::int32_t newWindow);
  // The file name is data from the file; see the note at the top.
  String GetFileName() const { return fileName_; }
  DestinationPtr GetDestination() const { return destination_; }
  // 0 new window, 1 this window, 2 the viewer's choice.
  std::int32_t GetNewWindow() const { return newWindow_; }
  ActionDictionaryPtr MakeSarnObject() const override;

 private:
  String fileName_;
  DestinationPtr destination_;
  std::int32_t newWindow_ = 2;
};

class LaunchAction : public Action {
 public:
  LaunchAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state = nullptr);
  // ERR_WRONG_PARAM for an empty file name.
  LaunchAction(const String& fileName, std::int32_t newWindow, const String& defaultDirectory,
               std::int32_t operation, const String& parameters);
  // The file, directory and parameters are data from the file: nothing is ever launched
  // without the user's confirmation, and never through a shell.
  String GetFileName() const { return fileName_; }
  std::int32_t GetNewWindow() const { return newWindow_; }
  String GetDefaultDirectory() const { return defaultDirectory_; }
  // 0 open, 1 print.
  std::int32_t GetOperation() const { return operation_; }
  String GetParameters() const { return parameters_; }
  ActionDictionaryPtr MakeSarnObject() const override;

 private:
  String fileName_;
  std::int32_t newWindow_ = 2;
  String defaultDirectory_;
  std::int32_t operation_ = 0;
  String parameters_;
};

class URIAction : public Action {
 public:
  URIAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state = nullptr);
  // ERR_WRONG_PARAM for an empty URI.
  URIAction(const String& uri, bool isMap);
  // The bytes as stored. Opened only after the user has confirmed it.
  String GetURI() const { return uri_; }
  bool IsMap() const { return isMap_; }
  ActionDictionaryPtr MakeSarnObject() const override;

 private:
  String uri_;
  bool isMap_ = false;
};

class SubmitFormAction : public Action {
 public:
  SubmitFormAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state = nullptr);
  SubmitFormAction() : Action(kSubmitForm) {}
  // The target of the submission: data from the file, submitted only after the user has
  // confirmed it.
  String GetURL() const { return url_; }
  ActionDictionaryPtr MakeSarnObject() const override;

 private:
  String url_;
};

class ResetFormAction : public Action {
 public:
  ResetFormAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state = nullptr);
  ResetFormAction() : Action(kResetForm) {}
  ActionDictionaryPtr MakeSarnObject() const override;
};

class RenditionAction : public Action {
 public:
  RenditionAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state = nullptr);
  RenditionAction() : Action(kRendition) {}
  // A new rendition over R; ERR_WRONG_PARAM without one (from Rendition::Create).
  std::shared_ptr<Rendition> GetRendition() const;
  // The OP value, 0 to 4 (0 when absent).
  std::int32_t GetOperation() const { return operation_; }
  ActionDictionaryPtr MakeSarnObject() const override;

 private:
  Sarn::SwapablePtr<Sarn::Dictionary_Rendition> rendition_;
  Sarn::SwapablePtr<Sarn::Dictionary_Annotation> annotation_;
  std::int32_t operation_ = 0;
  Sarn::SwapablePtr<Sarn::TextString> scriptText_;
  Sarn::SwapablePtr<Sarn::TextStream> scriptStream_;
};

}  // namespace Velmora::Mosk::DAL

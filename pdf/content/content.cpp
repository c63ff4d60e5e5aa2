#include "pdf/content/content.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/limits.h"
#include "pdf/snapshotsynchronizer.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/stream.h"

namespace Velmora::Mosk::DAL {

namespace {

constexpr const char* kContentConstructor = "Velmora::Mosk::DAL::Content::Content";

// True when `stream` loads as a stream. A part of a page's Contents that names a missing
// object, or an object that is no stream or cannot be read, does not: it costs that part
// alone. Running out of memory or resources still ends the read.
bool IsReadableStream(Sarn::SwapablePtr<Sarn::Stream> stream) {
  try {
    (void)stream.operator->();
    return true;
  } catch (const Error& e) {
    if (e.GetCode() == ERR_NOT_ENOUGH_MEMORY || e.GetCode() == ERR_NOT_ENOUGH_RESOURCES) throw;
    return false;
  }
}
constexpr const char* kGetResources = "Velmora::Mosk::DAL::Content::GetResources";
constexpr const char* kInsert = "Velmora::Mosk::DAL::Content::InsertOperator";
constexpr const char* kReplace = "Velmora::Mosk::DAL::Content::ReplaceOperator";
constexpr const char* kContentRemove = "Velmora::Mosk::DAL::Content::RemoveOperator";
constexpr const char* kBackup = "Velmora::Mosk::DAL::Content::BackupOperator";
constexpr const char* kContentRedo = "Velmora::Mosk::DAL::Content::Redo";

using Sarn::Content::Operator;
using Sarn::Content::Operator_Null;
using OperatorPtr = std::unique_ptr<Operator>;

// Every owner of an operator list compresses inline images the same way.
COS::EncodingSettings InlineImageEncoding() { return COS::EncodingSettings{1, 100, 0, 0, 0}; }

std::int32_t VersionOf(const Sarn::Document* document) { return document ? document->GetFormat().version : 7; }

bool IsPlaceholder(const Operator* op) {
  return op == nullptr || op->GetId() == Sarn::Content::kOperatorNull ||
         op->GetId() == Sarn::Content::kOperatorUndocumented;
}

// The list element a position denotes: its address stays the same while the element lives,
// and the list never loses an element, so it identifies the position within a step.
const void* KeyOf(Content::Position position) { return &*position; }

// Parses `text` into `operators`.
void LoadFrom(Sarn::Content::Operators& operators, const String& text) {
  operators.Load(std::make_shared<IO::ConstStringBuffer>(&text));
}

}  // namespace

// One recorded change: what the operator at `position` was before the step (kinds 1 and
// 2), or, in a redo step, the operator the undo took out.
struct Content::Backup {
  std::int32_t kind = kNew;
  OperatorPtr op;
  Position position;
  // False once an insertion and a removal in the same step have cancelled out.
  bool live = true;
};

struct Content::Step : public Memory::MemCountable {
  explicit Step(bool modifiedWhenOpened) : modified(modifiedWhenOpened) {}

  // Appends a record and indexes it by its position.
  void Add(std::int32_t kind, OperatorPtr op, Position position) {
    records.push_back(Backup{kind, std::move(op), position, true});
    try {
      byPosition[KeyOf(position)] = records.size() - 1;
    } catch (...) {
      records.pop_back();
      throw;
    }
  }
  // Room for `count` more records, so that an undo or redo step can be filled without
  // failing half-way.
  void Reserve(std::size_t count) {
    records.reserve(records.size() + count);
    byPosition.reserve(byPosition.size() + count);
  }

  std::vector<Backup, Memory::Allocator<Backup>> records;
  std::unordered_map<const void*, std::size_t, std::hash<const void*>, std::equal_to<const void*>,
                     Memory::Allocator<std::pair<const void* const, std::size_t>>>
      byPosition;
  bool modified = false;
};

Content::Content(Sarn::Document* document, SnapshotSynchronizer* synchronizer, std::int32_t stepLimit,
                 const Sarn::SwapablePtr<Sarn::Dictionary_Page>& page)
    : document_(document),
      stepLimit_(stepLimit < 0 ? 0 : stepLimit),
      page_(page),
      operators_(InlineImageEncoding(), VersionOf(document)),
      synchronizer_(synchronizer) {
  if (document_ == nullptr || page_.IsNull()) throw Error(ERR_WRONG_PARAM, kContentConstructor, __LINE__);
  // Pinned, so that loading the streams cannot swap out what is being read.
  Sarn::Memory::AutoLockPtr pagePin(page_);
  const Sarn::SwapablePtr<Sarn::Stream> single = page_->Contents_Stream;
  const Sarn::SwapablePtr<Sarn::Array<Sarn::SwapablePtr<Sarn::Stream>>> parts = page_->Contents_Array;
  if (single.IsNotNull()) {
    // A Contents reference to nothing, or to an object that is no stream, is empty content.
    if (!IsReadableStream(single)) return;
    Sarn::Memory::AutoLockPtr pin(single);
    LoadFrom(operators_, single->Data);
  } else if (parts.IsNotNull()) {
    // The parts joined, each after one space: a token split across two streams stays two
    // tokens, as a reader of the whole page sees them. A part that names a missing or
    // unreadable object reads as empty: the page's other parts still count.
    Sarn::Memory::AutoLockPtr arrayPin(parts);
    String text;
    for (const Sarn::SwapablePtr<Sarn::Stream>& part : *parts) {
      if (part.IsNull() || !IsReadableStream(part)) continue;
      Sarn::Memory::AutoLockPtr pin(part);
      const String& data = part->Data;
      // The same stream may stand in the array any number of times.
      if (data.size() + 1 > Limits::kMaxDecodedStreamSize - text.size()) {
        throw Error(ERR_NOT_ENOUGH_RESOURCES, kContentConstructor, __LINE__, 0,
                    "joined content streams exceed Limits::kMaxDecodedStreamSize");
      }
      text += ' ';
      text += data;
    }
    LoadFrom(operators_, text);
  }
}

Content::Content(Sarn::Document* document, SnapshotSynchronizer* synchronizer, std::int32_t stepLimit,
                 const Sarn::SwapablePtr<Sarn::Stream_XObject_Form>& form)
    : document_(document),
      stepLimit_(stepLimit < 0 ? 0 : stepLimit),
      form_(form),
      operators_(InlineImageEncoding(), VersionOf(document)),
      synchronizer_(synchronizer) {
  if (document_ == nullptr || form_.IsNull()) throw Error(ERR_WRONG_PARAM, kContentConstructor, __LINE__);
  Sarn::Memory::AutoLockPtr pin(form_);
  LoadFrom(operators_, form_->Data);
}

Content::~Content() {
  try {
    Save();
  } catch (...) {
    // A content going away has nobody left to tell.
  }
}

std::uint64_t Content::GetDocumentChangeStamp() const { return document_ ? document_->GetChangeStamp() : 0; }

void Content::DropChanges() {
  undoSteps_.clear();
  redoSteps_.clear();
  modified_ = false;
}

void Content::Save() {
  // The typed document drops its steps when it saves; the content's go with them, so that
  // the two keep stepping together.
  undoSteps_.clear();
  redoSteps_.clear();
  if (!modified_) return;
  // Printed first: a failure here leaves the document untouched.
  String text;
  operators_.Save(std::make_shared<IO::StringBuffer>(&text));
  if (page_.IsNotNull()) {
    const bool ownStream = savedStream_.IsNotNull() && page_->Contents_Array.IsNull() &&
                           page_->Contents_Stream.GetRep() == savedStream_.GetRep();
    if (ownStream) {
      savedStream_.MakeWritable();
      savedStream_->Data = std::move(text);
    } else {
      // A new stream rather than the page's old one, which other pages may share.
      Sarn::SwapablePtr<Sarn::Stream> stream(new Sarn::Stream());
      stream->Data = std::move(text);
      document_->AddNewObject(stream);
      page_.MakeWritable();
      page_->Contents_Array.Reset(nullptr);
      page_->Contents_Stream = stream;
      savedStream_ = stream;
    }
  } else {
    form_.MakeWritable();
    form_->Data = std::move(text);
  }
  modified_ = false;
}

Sarn::SwapablePtr<Sarn::Dictionary_Resource> Content::GetResources() const {
  if (form_.IsNotNull()) return form_->Resources;
  if (page_.IsNull()) return {};
  if (page_->Resources.IsNotNull()) return page_->Resources;
  // The nearest ancestor with resources. A damaged tree whose Parent links loop, or that is
  // deeper than any real one, is refused rather than walked for ever.
  std::unordered_set<const void*> visited;
  Sarn::SwapablePtr<Sarn::Dictionary_PageTreeNode> node = page_->Parent;
  for (int depth = 0; node.IsNotNull(); ++depth) {
    if (depth >= Limits::kMaxTreeDepth || !visited.insert(node.GetRep()).second) {
      throw Error(ERR_PDF_STRUCTURE, kGetResources, __LINE__, 0,
                  "page tree Parent chain loops or exceeds Limits::kMaxTreeDepth");
    }
    if (node->Resources.IsNotNull()) return node->Resources;
    const Sarn::SwapablePtr<Sarn::Dictionary_PageTreeNode> parent = node->Parent;
    node = parent;
  }
  return {};
}

void Content::InsertOperator(Position position, Sarn::Content::Operator* op) {
  OperatorPtr owned(op);
  if (IsPlaceholder(op)) throw Error(ERR_WRONG_PARAM, kInsert, __LINE__);
  modified_ = true;
  Sarn::Content::Operators::OperatorList& list = operators_.operators;
  const Position at = list.insert(position, op);
  owned.release();
  try {
    if (Operator::CarriesCTMCache(op->GetId())) operators_.CalcCTMCache(at);
    BackupOperator(at, kNew);
  } catch (...) {
    // Nothing was recorded: the operator goes again, so that the list is as it was.
    delete *at;
    list.erase(at);
    RethrowAsError(kInsert, __LINE__);
  }
}

void Content::ReplaceOperator(Position position, Sarn::Content::Operator* op) {
  OperatorPtr owned(op);
  if (op == nullptr || position == operators_.operators.end()) throw Error(ERR_WRONG_PARAM, kReplace, __LINE__);
  modified_ = true;
  const Sarn::Transformation* oldCache = (*position)->GetCTMCache();
  const Sarn::Transformation transformation = oldCache ? *oldCache : Sarn::Transformation();
  BackupOperator(position, kChanged);
  delete *position;
  *position = owned.release();
  if (Sarn::Transformation* cache = op->GetCTMCache()) *cache = transformation;
}

void Content::RemoveOperator(Position position) {
  if (position == operators_.operators.end()) throw Error(ERR_WRONG_PARAM, kContentRemove, __LINE__);
  OperatorPtr placeholder(new Operator_Null());
  BackupOperator(position, kRemoved);
  delete *position;
  *position = placeholder.release();
}

void Content::BackupOperator(Position position, std::int32_t kind) {
  modified_ = true;
  ++changeCount_;
  if (kind < kNew || kind > kRemoved || position == operators_.operators.end() || IsPlaceholder(*position)) {
    throw Error(ERR_WRONG_PARAM, kBackup, __LINE__);
  }
  if (stepLimit_ == 0 || undoSteps_.empty()) return;
  // A new change makes every redo step of the document meaningless.
  if (synchronizer_ != nullptr) synchronizer_->ClearSnapshots();
  ClearRedoSteps();
  Step& step = *undoSteps_.back();
  const auto found = step.byPosition.find(KeyOf(position));
  if (found != step.byPosition.end()) {
    Backup& record = step.records[found->second];
    if (record.kind == kRemoved) {
      throw Error(ERR_INCONSISTENCY, kBackup, __LINE__, 0, "operator already removed in this step");
    }
    if (kind == kNew) throw Error(ERR_INCONSISTENCY, kBackup, __LINE__, 0, "operator already recorded in this step");
    if (kind == kChanged) return;  // the first backup in a step holds the state to go back to
    if (record.kind == kNew) {
      // Inserted and removed within one step: no trace.
      record.live = false;
      record.op.reset();
      step.byPosition.erase(found);
    } else {
      record.kind = kRemoved;
    }
    return;
  }
  OperatorPtr clone(kind == kNew ? nullptr : (*position)->Clone());
  step.Add(kind, std::move(clone), position);
}

std::int32_t Content::TakeSnapshot() {
  if (stepLimit_ == 0) return 0;
  redoSteps_.clear();
  if (static_cast<std::int32_t>(undoSteps_.size()) >= stepLimit_) {
    const auto excess = static_cast<std::ptrdiff_t>(undoSteps_.size() + 1 - static_cast<std::size_t>(stepLimit_));
    undoSteps_.erase(undoSteps_.begin(), undoSteps_.begin() + excess);
  }
  undoSteps_.push_back(std::make_unique<Step>(modified_));
  return GetUndoSteps();
}

std::int32_t Content::Undo(bool keepForRedo) {
  if (stepLimit_ == 0) return 0;
  ++changeCount_;
  if (undoSteps_.empty()) {
    // A content made after the snapshot being undone had nothing in it; an empty redo step
    // keeps its redo steps lined up with the document's, so that a redo re-applies what
    // belongs to the snapshot the document re-applies.
    if (keepForRedo) redoSteps_.push_back(std::make_unique<Step>(modified_));
    return 0;
  }
  Step& step = *undoSteps_.back();
  // Everything that can fail is done before the list changes.
  std::unique_ptr<Step> redo;
  if (keepForRedo) {
    redo = std::make_unique<Step>(modified_);
    redo->Reserve(step.records.size());
    redoSteps_.reserve(redoSteps_.size() + 1);
  }
  std::vector<OperatorPtr> placeholders;
  for (const Backup& record : step.records) {
    if (record.live && record.kind == kNew) placeholders.emplace_back(new Operator_Null());
  }
  auto placeholder = placeholders.begin();
  for (Backup& record : step.records) {
    if (!record.live) continue;
    OperatorPtr current(*record.position);
    switch (record.kind) {
      case kNew:
        *record.position = (placeholder++)->release();
        break;
      case kChanged:
        *record.position = record.op.release();
        break;
      default:  // kRemoved: the current operator is the removal's placeholder
        *record.position = record.op.release();
        current.reset();
        break;
    }
    if (redo) redo->Add(record.kind, std::move(current), record.position);
  }
  modified_ = step.modified;
  undoSteps_.pop_back();
  if (redo) redoSteps_.push_back(std::move(redo));
  return GetUndoSteps();
}

std::int32_t Content::Redo() {
  if (stepLimit_ == 0) return 0;
  ++changeCount_;
  if (redoSteps_.empty()) throw Error(ERR_OBJECT_NOT_FOUND, kContentRedo, __LINE__);
  Step& step = *redoSteps_.back();
  auto undo = std::make_unique<Step>(modified_);
  undo->Reserve(step.records.size());
  undoSteps_.reserve(undoSteps_.size() + 1);
  std::vector<OperatorPtr> placeholders;
  for (const Backup& record : step.records) {
    if (record.live && record.kind == kRemoved) placeholders.emplace_back(new Operator_Null());
  }
  auto placeholder = placeholders.begin();
  for (Backup& record : step.records) {
    if (!record.live) continue;
    OperatorPtr current(*record.position);
    switch (record.kind) {
      case kNew:
        *record.position = record.op.release();
        current.reset();
        break;
      case kChanged:
        *record.position = record.op.release();
        break;
      default:  // kRemoved
        *record.position = (placeholder++)->release();
        break;
    }
    undo->Add(record.kind, std::move(current), record.position);
  }
  modified_ = step.modified;
  redoSteps_.pop_back();
  // The undo that made this redo step freed the place it takes again.
  undoSteps_.push_back(std::move(undo));
  return GetRedoSteps();
}

void Content::ClearRedoSteps() { redoSteps_.clear(); }

std::int32_t Content::GetUndoSteps() const { return static_cast<std::int32_t>(undoSteps_.size()); }
std::int32_t Content::GetRedoSteps() const { return static_cast<std::int32_t>(redoSteps_.size()); }

}  // namespace Velmora::Mosk::DAL

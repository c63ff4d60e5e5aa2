#include "pdf/content/operators.h"

#include "pdf/content/operator_graphics.h"
#include "pdf/cos/readerwriter.h"

namespace Velmora::Mosk::Sarn::Content {

namespace {

constexpr const char* kOnOperatorCreated = "Velmora::Mosk::Sarn::Content::Operators::OnOperatorCreated";
constexpr const char* kOperatorsSave = "Velmora::Mosk::Sarn::Content::Operators::Save";
constexpr const char* kCalcCTMCache = "Velmora::Mosk::Sarn::Content::Operators::CalcCTMCache";

// Errors that say the operator itself is bad, as opposed to the machine running out of
// memory or a size limit being reached, which end loading.
bool IsOperatorFault(const Error& e) {
  return e.GetCode() != ERR_NOT_ENOUGH_MEMORY && e.GetCode() != ERR_NOT_ENOUGH_RESOURCES;
}

}  // namespace

Operators::Operators(const COS::EncodingSettings& inlineImageEncoding, std::int32_t version)
    : COS::Content::Operators(version), inlineImageEncoding_(inlineImageEncoding) {}

Operators::~Operators() { DeleteOperators(); }

void Operators::DeleteOperators() noexcept {
  for (Operator* op : operators) delete op;
  operators.clear();
}

void Operators::ApplyCm(Matrix& ctm, const Matrix& m) {
  const Matrix product = m * ctm;
  if (product.IsFinite()) ctm = product;
}

void Operators::Load(const IO::InputStreamPtr& stream) {
  compatibilityDepth_ = 0;
  currentCTM_ = Matrix();
  savedCTMs_.clear();
  malformedCount_ = 0;
  DeleteOperators();
  COS::Content::Operators::Load(stream);
}

bool Operators::OnOperatorCreated(UntypedOperator& op) {
  const bool inlineImage = op.GetName() == COS::Content::Operators::kInlineImage;
  Operator* typed = nullptr;
  bool malformed = false;
  try {
    if (inlineImage) {
      // The image is typed from a decoded copy; the operator as read stays for the case
      // that it turns out malformed and has to be written back unchanged.
      // An image that cannot be drawn as read (no size, or raw samples of unknown depth)
      // is kept as a malformed operator, as read.
      CheckInlineImage(op.GetOperand(0)->GetDictionary());
      UntypedOperator decoded(op);
      DecodeOperator(decoded);
      typed = Operator::Create(decoded, IsStrict(), GetVersion());
    } else {
      typed = Operator::Create(op, IsStrict(), GetVersion());
    }
  } catch (const Error& e) {
    if (IsStrict() || !IsOperatorFault(e)) throw;
    typed = new Operator_Undocumented(op, true);
    malformed = true;
  }

  if (op.GetName() == "BX") {
    ++compatibilityDepth_;
  } else if (op.GetName() == "EX" && compatibilityDepth_ > 0) {
    --compatibilityDepth_;
  }
  if (typed == nullptr) throw Error(ERR_UNKNOWN, kOnOperatorCreated, __LINE__);
  if (typed->GetId() == kOperatorUndocumented && !malformed && compatibilityDepth_ == 0 && IsStrict()) {
    delete typed;
    throw Error(ERR_PDF_STREAM_CORRUPTED, kOnOperatorCreated, __LINE__, 0, "unknown operator");
  }

  try {
    switch (typed->GetId()) {
      case kOperator_q:
        savedCTMs_.push_back(currentCTM_);
        break;
      case kOperator_Q:
        if (!savedCTMs_.empty()) {
          currentCTM_ = savedCTMs_.back();
          savedCTMs_.pop_back();
        }
        break;
      case kOperator_cm:
        ApplyCm(currentCTM_, static_cast<const Operator_cm*>(typed)->matrix);
        break;
      default:
        if (Transformation* cache = typed->GetCTMCache()) cache->SetMatrix(currentCTM_);
        break;
    }
  } catch (...) {
    delete typed;
    throw;
  }
  if (malformed) ++malformedCount_;
  return AddOperator(typed);
}

bool Operators::AddOperator(Operator* op) {
  try {
    operators.push_back(op);
  } catch (...) {
    delete op;
    throw;
  }
  return true;
}

void Operators::Save(const IO::InputStreamPtr& stream) {
  try {
    if (!stream) throw Error(ERR_WRONG_PARAM, kOperatorsSave, __LINE__);
    COS::ReaderWriter writer(stream, nullptr, GetVersion(), IsStrict());
    writer.SetWritePos(0);
    UntypedOperator untyped;
    for (const Operator* op : operators) {
      op->SaveSerialize(untyped);
      if (untyped.GetName().empty()) continue;
      if (op->GetId() == kOperator_BI_ID_EI) {
        try {
          EncodeOperator(untyped, inlineImageEncoding_);
        } catch (const Error& e) {
          if (!IsOperatorFault(e)) throw;
          // Parameters the encoders cannot work with (a bit depth no image has, say):
          // ASCIIHex needs none, and its end is found again without them.
          EncodeOperatorInternal(inlineImageEncoding_, untyped, kASCIIHex, false, 0, 0, 0, {});
        }
      }
      Error failure = WriteOperator(*stream, writer, untyped);
      if (failure.GetCount() != 0 && failure.GetCode() != ERR_SUCCESS) {
        failure.Push();
        throw failure;
      }
    }
    CutTail(*stream, writer.GetWritePos());
  } catch (...) {
    RethrowAsError(kOperatorsSave, __LINE__);
  }
}

void Operators::CalcCTMCache(OperatorList::iterator position) {
  if (position == operators.end()) throw Error(ERR_WRONG_PARAM, kCalcCTMCache, __LINE__);
  Transformation* cache = (*position)->GetCTMCache();
  if (cache == nullptr) return;
  Matrix ctm;
  std::vector<Matrix, Mosk::Memory::Allocator<Matrix>> saved;
  for (auto it = operators.begin(); it != position; ++it) {
    switch ((*it)->GetId()) {
      case kOperator_q:
        saved.push_back(ctm);
        break;
      case kOperator_Q:
        if (!saved.empty()) {
          ctm = saved.back();
          saved.pop_back();
        }
        break;
      case kOperator_cm:
        ApplyCm(ctm, static_cast<const Operator_cm*>(*it)->matrix);
        break;
      default:
        break;
    }
  }
  cache->SetMatrix(ctm);
}

}  // namespace Velmora::Mosk::Sarn::Content

#pragma once
// The typed operator list of one content stream (a page, a form XObject, a tiling
// pattern, a Type 3 glyph, an appearance stream). It parses the stream with the file
// layer's codec, turns every operator into a typed one, tracks the current transformation
// matrix through q, Q and cm and stores it in every operator that carries a CTM cache,
// counts the nesting of BX/EX sections, and prints the typed operators back.
//
// One malformed operator does not make the content unreadable: a known operator whose
// operands fail their checks ("3 J", a cm with five numbers), and an inline image whose
// data its filters cannot decode, is kept as an Operator_Undocumented flagged malformed
// that holds its name and operands as read and writes them back unchanged; the CTM
// tracking ignores it, and GetMalformedCount counts these. Errors of the parser itself (a
// broken string, array or dictionary) still end Load.
#include <cstdint>
#include <list>
#include <vector>

#include "pdf/content/operator.h"
#include "pdf/cos/encodingsettings.h"
#include "pdf/cos/operators.h"
#include "pdf/geometry/matrix.h"

namespace Velmora::Mosk::Sarn::Content {

class Operators : public COS::Content::Operators {
 public:
  // Positions stay valid while other elements are inserted and erased.
  using OperatorList = std::list<Operator*, Mosk::Memory::Allocator<Operator*>>;

  // `inlineImageEncoding`: how the data of inline images is compressed on saving (every
  // caller passes compression mode 1, quality 100, the rest 0); `version`: the PDF minor
  // version of the document.
  Operators(const COS::EncodingSettings& inlineImageEncoding, std::int32_t version);
  ~Operators() override;

  // Deletes the operators and the tracking state, then parses the whole stream. On an
  // error the operators read before it stay in the list.
  void Load(const IO::InputStreamPtr& stream) override;
  // Prints every operator in list order from the start of the stream, inline images
  // compressed again; Operator_Null prints nothing. The stream is cut after the last one.
  void Save(const IO::InputStreamPtr& stream) override;
  // Types one parsed operator, updates the tracking state and hands it to AddOperator.
  bool OnOperatorCreated(UntypedOperator& op) override;
  // Appends `op` (the list takes it over, and deletes it if appending fails).
  virtual bool AddOperator(Operator* op);

  // Recomputes the CTM cache of the operator at `position` by replaying q, Q and cm from
  // the start of the list; operators without a CTM cache are left alone. The end
  // position is ERR_WRONG_PARAM.
  void CalcCTMCache(OperatorList::iterator position);

  // Known operators whose operands failed their checks, kept as read since the last Load.
  std::uint32_t GetMalformedCount() const { return malformedCount_; }
  // The parse state at the end of the last Load.
  std::uint32_t GetCompatibilityDepth() const { return compatibilityDepth_; }
  const Matrix& GetCurrentCTM() const { return currentCTM_; }
  std::size_t GetSavedCTMCount() const { return savedCTMs_.size(); }
  const COS::EncodingSettings& GetInlineImageEncoding() const { return inlineImageEncoding_; }

  // What "cm" with `m` does to the CTM: CTM := m × CTM. A product that would not be
  // finite (huge factors multiplied) leaves the CTM as it was, so that no NaN or infinity
  // reaches the caches from finite operands.
  static void ApplyCm(Matrix& ctm, const Matrix& m);

  // The typed operators in stream order, owned by the list. Users traverse and edit it
  // directly (insert, erase, replace); whatever they put in, the list deletes.
  OperatorList operators;

 private:
  void DeleteOperators() noexcept;

  COS::EncodingSettings inlineImageEncoding_;
  std::uint32_t compatibilityDepth_ = 0;
  Matrix currentCTM_;
  std::vector<Matrix, Mosk::Memory::Allocator<Matrix>> savedCTMs_;
  std::uint32_t malformedCount_ = 0;
};

}  // namespace Velmora::Mosk::Sarn::Content

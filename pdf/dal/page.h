#pragma once
// A handle to one page of an open document: the document core and the typed page
// dictionary. It answers a viewer's questions (number, user unit, media and crop boxes
// inherited through the page tree, rotation) and hands out an editor over the page's
// cached editable content. Handles are cheap, made afresh on every query, and compare
// equal when they denote the same page object.
#include <cstdint>
#include <memory>

#include "pdf/dal/core.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::DAL {

class ContentEditor;

// A box in default user-space units: lower-left x, y and upper-right x, y.
struct Rect {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
};

class Page : public Memory::MemCountable {
 public:
  // ERR_WRONG_PARAM for an empty core or page.
  Page(CorePtr core, PagePtr page);
  virtual ~Page() = default;

  bool operator==(const Page& other) const;
  bool operator!=(const Page& other) const;

  // Counted from 1.
  std::int32_t GetPageNo() const;
  // The page's UserUnit from PDF 1.6 on, else 1.
  double GetUserUnit() const;
  // Inherited through the page tree; Letter when no node has one.
  Rect GetMediaBox() const;
  // Inherited; the media box when no node has one.
  Rect GetCropBox() const;
  // The effective rotation, inherited and reduced to 0, 90, 180 or 270.
  std::uint16_t GetRotation() const;
  // Writes the page's own Rotate. The angle is unsigned: callers holding a signed angle
  // reduce it to 0..359 first (((a % 360) + 360) % 360).
  void SetRotation(std::uint16_t angle);
  // An editor over the page's cached content; every editor of a page shares that content.
  std::shared_ptr<ContentEditor> GetContentEditor();

  const CorePtr& GetCore() const { return core_; }
  const PagePtr& GetDictionary() const { return page_; }

 private:
  CorePtr core_;
  PagePtr page_;
};

using PageHandle = std::shared_ptr<Page>;

}  // namespace Velmora::Mosk::DAL

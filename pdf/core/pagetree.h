#pragma once
// Walks over typed PDF structures that the document model, the content editing and the
// annotations share: the page tree (a page by number, all pages, a page's number), a
// resource dictionary's named graphics states and fonts, a page's annotation names, the
// special colour-space families, and the interactive form's field hierarchy.
//
// Every walk keeps a set of the nodes it has visited and stops at the tree-depth limit, so a
// damaged tree can neither hang a walk nor overflow the stack. A deeper tree is
// ERR_PDF_STRUCTURE. The page-tree walks that visit every node (CollectPageObjs,
// GetPageRelativePos) cut a node reached a second time and pass over kids that are neither
// nodes nor pages, keeping the pages the rest of the tree holds; FindPage passes over such
// kids too, and a node it reaches twice is ERR_PDF_STRUCTURE, as it is in the form-field walk.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pdf/core/core.h"
#include "pdf/string.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class ColorSpace;
class Dictionary_Font;
class Dictionary_GraphicsStateParameter;
class Dictionary_PageTreeNode;
class Dictionary_Resource;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::DAL {

using PageTreeNodePtr = Sarn::SwapablePtr<Sarn::Dictionary_PageTreeNode>;
using ResourcePtr = Sarn::SwapablePtr<Sarn::Dictionary_Resource>;
using AnnotationArrayPtr = Sarn::SwapablePtr<Sarn::Dictionary_Page::AnnotationArray>;

Sarn::SwapablePtr<Sarn::Dictionary_GraphicsStateParameter> MapGSNameToGS(const std::string& name,
                                                                          ResourcePtr resources);
Sarn::SwapablePtr<Sarn::Dictionary_Font> MapFontNameToFont(const std::string& name, ResourcePtr resources);
bool IsAnnotationNameUnique(const WString& name, AnnotationArrayPtr annots);
// `pageNo` counts from 1 within `node`.
PagePtr FindPage(PageTreeNodePtr node, std::uint32_t pageNo);
void CollectPageObjs(PageTreeNodePtr node, std::vector<PagePtr>& pages);
// Hands every page CollectPageObjs collects, in the same order, to `visit` together with the
// nodes from `node` down to the page's parent as the walk reached it (`node` first), so that a
// caller can take what the page inherits from the path it was reached by. Errors are named
// after `function`; errors `visit` throws end the walk and pass through.
using PageVisitor = std::function<void(const PagePtr& page, const std::vector<PageTreeNodePtr>& path)>;
void WalkPages(PageTreeNodePtr node, const char* function, const PageVisitor& visit);
// Counts page leaves in document order into `counter` (each added before it is compared):
// called with 0 and the root, a true result leaves the page's number counted from 1.
bool GetPageRelativePos(std::int32_t& counter, PageTreeNodePtr node, PagePtr page);
bool IsSpecialColorSpace(Sarn::SwapablePtr<Sarn::ColorSpace> space);
// True when `field` carries none of a field's own entries and so is only a widget: no FT and
// no Parent, or a Parent and no field entry. A widget with a Parent, without T and without
// Kids counts as one even when it repeats its field's FT, Ff, DA or value.
bool FormFieldEntriesMissing(FieldPtr field);
// True when `field` is a widget: it carries widget entries and holds no kids. Some writers give
// a field that has kids a Subtype (even a Rect) of its own; its kids make it a node of the tree.
bool IsWidgetDictionary(const Sarn::Dictionary_InteractiveForm_Field& field);
// 0 not a widget, 1 a field merged with its widget, 2 a widget of a field.
std::int32_t GetFieldWidgetKind(FieldPtr field);
// Appends the terminal fields below `field` (itself included) to `list`. A kid without T and
// without a widget that holds widgets only is walked as part of its parent: its widgets are
// the parent's. A field whose widgets sit beside fields of their own, and a widget at the top
// that no field holds, cannot be placed: they go to `skipped` and the walk goes on.
void EnumTerminalFormChildFields(TerminalFieldList& list, FieldPtr field, std::vector<FieldPtr>& skipped);
// The widgets of a terminal field: the field itself when it has no kids, else its kids in
// order, a nameless holder among them giving its own widgets in its place.
void CollectFieldWidgets(const FieldPtr& field, std::vector<FieldPtr>& widgets);
// The full name of `field`: the T of each level up its Parent chain, joined by "." (levels
// without T left out); a loop ends the walk where it closes. Errors are named after `function`.
WString FieldFullName(const FieldPtr& field, const char* function);
// The node whose Kids hold `widget`: `field` itself, a nameless holder below it, or none.
FieldPtr FindWidgetHolder(const FieldPtr& field, const FieldPtr& widget);
// True when `field` is set and reads as a field: a reference to nothing, or to an object
// that is no dictionary, does not (nor does it throw, unless memory runs out).
bool IsField(const FieldPtr& field);

}  // namespace Velmora::Mosk::DAL

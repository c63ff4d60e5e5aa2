#pragma once
// One page of the page tree: a leaf holding its own entries only. Nothing inherited is
// resolved here (MediaBox, CropBox, Resources and Rotate may stand in a node above), no
// range is checked and Rotate is kept as read; callers that need the effective values walk
// Parent themselves with a visited set. References are bound lazily, except that Contents
// and the Annots elements are looked at (header only) to tell their kinds apart.
//
// Annots slots hold a form field (a widget, or a dictionary without /Subtype) or an
// annotation (any other /Subtype); a direct element that neither class builds is carried
// and written back in its place, so a damaged annotation never makes the page unreadable.
#include "pdf/typed/array.h"
#include "pdf/typed/array2.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/date.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

// Several of these name the page in turn; their headers follow the class.
class Dictionary_PageTreeNode;
class Dictionary_Resource;
class Dictionary_BoxColorInformation;
class Dictionary_GroupAttributes;
class Dictionary_Bead;
class Dictionary_Transition;
class Dictionary_InteractiveForm_Field;
class Dictionary_Annotation;
class Dictionary_AdditionalActions;
class Stream_Metadata;
class Dictionary_PagePiece;
class Dictionary_Separation;
class Dictionary_NavigationNode;
class Dictionary_Viewport;

class Dictionary_Page : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Page, DictionaryBase)
 public:
  // One slot of Annots: at most one side is set.
  using AnnotationArray =
      Array2<SwapablePtr<Dictionary_InteractiveForm_Field>, SwapablePtr<Dictionary_Annotation>>;

  SwapablePtr<Dictionary_PageTreeNode> Parent;
  SwapablePtr<Date> LastModified;
  SwapablePtr<Dictionary_Resource> Resources;
  SwapablePtr<Rectangle> MediaBox;
  SwapablePtr<Rectangle> CropBox;
  SwapablePtr<Rectangle> BleedBox;
  SwapablePtr<Rectangle> TrimBox;
  SwapablePtr<Rectangle> ArtBox;
  SwapablePtr<Dictionary_BoxColorInformation> BoxColorInfo;
  // /Contents is one stream or an array of streams; reading sets at most one of the two.
  // When a caller sets both, the array is written.
  SwapablePtr<Stream> Contents_Stream;
  SwapablePtr<Array<SwapablePtr<Stream>>> Contents_Array;
  // As read: 450 and -90 stay 450 and -90.
  SwapablePtr<Integer> Rotate;
  SwapablePtr<Dictionary_GroupAttributes> Group;
  SwapablePtr<Stream> Thumb;
  SwapablePtr<Array<SwapablePtr<Dictionary_Bead>>> B;
  SwapablePtr<Number> Dur;
  SwapablePtr<Dictionary_Transition> Trans;
  SwapablePtr<AnnotationArray> Annots;
  SwapablePtr<Dictionary_AdditionalActions> AA;
  SwapablePtr<Stream_Metadata> Metadata;
  SwapablePtr<Dictionary_PagePiece> PieceInfo;
  SwapablePtr<Integer> StructParents;
  SwapablePtr<ByteString> ID;
  SwapablePtr<Number> PZ;
  SwapablePtr<Dictionary_Separation> SeparationInfo;
  SwapablePtr<Name> Tabs;
  SwapablePtr<Name> TemplateInstantiated;
  SwapablePtr<Dictionary_NavigationNode> PresSteps;
  // Written only when it is not 1.
  double UserUnit = 1.0;
  SwapablePtr<Array<SwapablePtr<Dictionary_Viewport>>> VP;
};

}  // namespace Velmora::Mosk::Sarn

#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/navigation/dictionaryadditionalactions.h"
#include "pdf/typed/navigation/dictionarybead.h"
#include "pdf/typed/navigation/dictionarynavigationnode.h"
#include "pdf/typed/navigation/dictionarytransition.h"
#include "pdf/typed/resources/dictionarygroupattributes.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/structure/dictionaryboxcolorinformation.h"
#include "pdf/typed/structure/dictionarypagepiece.h"
#include "pdf/typed/structure/dictionaryseparation.h"
#include "pdf/typed/structure/dictionaryviewport.h"
#include "pdf/typed/structure/streammetadata.h"

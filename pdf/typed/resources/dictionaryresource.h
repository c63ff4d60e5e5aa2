#pragma once
// A resource dictionary: the named graphics states, colour spaces, patterns, shadings,
// XObjects, fonts, procedure sets and property lists a content stream refers to. Pages,
// page-tree nodes, Type 3 fonts, forms, tiling patterns and the interactive form's DR hold
// one, all through the plain loader (a reference binds unread; a direct dictionary is
// built).
//
// Each category is a map from name to typed pointer, in ascending byte order of the names.
// Patterns have two maps (tiling in First, shading in Second) and XObjects three (images
// in First, PostScript XObjects in Second, forms in Third): a name lands in the map of the
// first class that accepts its value. Deciding that reads the header of a referenced
// pattern, image or PostScript XObject (never its data); every other entry binds unread,
// so reading the dictionary builds none of the objects it names. A direct entry that fails
// to build is carried and written back as read (GetCarried of its map); one that no class
// accepts is dropped.
//
// Users look names up in the map of the class they need and include that class's header
// (the classes are only declared here, since several of them hold a resource dictionary
// themselves).
#include "pdf/string.h"
#include "pdf/typed/dictionary.h"
#include "pdf/typed/dictionary2.h"
#include "pdf/typed/dictionary3.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/list.h"
#include "pdf/typed/stub.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_GraphicsStateParameter;
class ColorSpace;
class Stream_Pattern_Type1;
class Dictionary_Pattern_Type2;
class Shading;
class Stream_XObject_Image;
class Stream_XObject_PostScript;
class Stream_XObject_Form;
class Dictionary_Font;

class Dictionary_Resource : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Resource, DictionaryBase)
 public:
  // Every map and the list empty: written as an empty dictionary.
  Dictionary_Resource() = default;

  Dictionary<SwapablePtr<Dictionary_GraphicsStateParameter>> ExtGState;
  Dictionary<SwapablePtr<Sarn::ColorSpace>> ColorSpace;
  Dictionary2<SwapablePtr<Stream_Pattern_Type1>, SwapablePtr<Dictionary_Pattern_Type2>> Pattern;
  Dictionary<SwapablePtr<Sarn::Shading>> Shading;
  Dictionary3<SwapablePtr<Stream_XObject_Image>, SwapablePtr<Stream_XObject_PostScript>,
              SwapablePtr<Stream_XObject_Form>>
      XObject;
  Dictionary<SwapablePtr<Dictionary_Font>> Font;
  // The names of ProcSet in order, repeats kept; elements that are no name are skipped.
  List<Mosk::String> ProcSet;
  Dictionary<SwapablePtr<Stub>> Properties;
};

}  // namespace Velmora::Mosk::Sarn

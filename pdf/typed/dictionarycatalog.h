#pragma once
// The document catalog (the trailer's /Root): the door to the page tree, the form, the
// outlines, the name dictionary and everything else typed. Every key is read lazily: a
// reference becomes an unloaded pointer, so opening a document reads only the catalog's
// own dictionary (the two forms of /OpenAction fetch their target to tell them apart).
// Keys it does not model, and values of a kind no member takes, are kept and written
// back, so that rewriting the catalog loses nothing.
#include <cstdint>

#include "pdf/typed/array.h"
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionary2.h"
#include "pdf/typed/dictionaryaction.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/dictionaryinteractiveform.h"
#include "pdf/typed/dictionarynumbertreenode.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/navigation/destination.h"
#include "pdf/typed/navigation/dictionaryadditionalactions.h"
#include "pdf/typed/navigation/dictionarycollection.h"
#include "pdf/typed/navigation/dictionarydestination.h"
#include "pdf/typed/navigation/dictionaryname.h"
#include "pdf/typed/navigation/dictionaryoutline.h"
#include "pdf/typed/navigation/dictionarypagelabel.h"
#include "pdf/typed/navigation/dictionarythread.h"
#include "pdf/typed/navigation/dictionaryuri.h"
#include "pdf/typed/navigation/dictionaryviewerpreferences.h"
#include "pdf/typed/resources/arrayvelmsysfonts.h"
#include "pdf/typed/resources/dictionaryvelmstdfonts.h"
#include "pdf/typed/structure/dictionarylegalattestation.h"
#include "pdf/typed/structure/dictionarymarkinformation.h"
#include "pdf/typed/structure/dictionaryocproperty.h"
#include "pdf/typed/structure/dictionarypagepiece.h"
#include "pdf/typed/structure/dictionarypdfxoutputintent.h"
#include "pdf/typed/structure/dictionarypermissions.h"
#include "pdf/typed/structure/dictionaryrequirement.h"
#include "pdf/typed/structure/dictionarystructuretreeroot.h"
#include "pdf/typed/structure/dictionarywebcaptureinformation.h"
#include "pdf/typed/structure/streammetadata.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Catalog : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Catalog, DictionaryBase)
 public:
  using PageLabelTree = Dictionary_NumberTreeNode<SwapablePtr<Dictionary_PageLabel>>;
  using DestinationMap = Dictionary2<SwapablePtr<Destination>, SwapablePtr<Dictionary_Destination>>;

  enum Layout : std::int32_t {
    kSinglePage = 0,
    kOneColumn,
    kTwoColumnLeft,
    kTwoColumnRight,
    kTwoPageLeft,
    kTwoPageRight
  };
  enum Mode : std::int32_t { kUseNone = 0, kUseOutlines, kUseThumbs, kFullScreen, kUseOC, kUseAttachments };

  SwapablePtr<Name> Version;
  SwapablePtr<Dictionary_PageTreeNode> Pages;
  SwapablePtr<PageLabelTree> PageLabels;
  SwapablePtr<Dictionary_Name> Names;
  SwapablePtr<DestinationMap> Dests;
  SwapablePtr<Dictionary_ViewerPreferences> ViewerPreferences;
  std::int32_t PageLayout = kSinglePage;
  std::int32_t PageMode = kUseNone;
  SwapablePtr<Dictionary_Outline> Outlines;
  SwapablePtr<Array<SwapablePtr<Dictionary_Thread>>> Threads;
  SwapablePtr<Destination> OpenAction_Destination;
  SwapablePtr<Dictionary_Action> OpenAction_Action;
  SwapablePtr<Dictionary_AdditionalActions> AA;
  SwapablePtr<Dictionary_URI> URI;
  SwapablePtr<Dictionary_InteractiveForm> AcroForm;
  SwapablePtr<Stream_Metadata> Metadata;
  SwapablePtr<Dictionary_StructureTreeRoot> StructTreeRoot;
  SwapablePtr<Dictionary_MarkInformation> MarkInfo;
  SwapablePtr<TextString> Lang;
  SwapablePtr<Dictionary_WebCapture_Information> SpiderInfo;
  SwapablePtr<Array<SwapablePtr<Dictionary_PDF_X_OutputIntent>>> OutputIntents;
  SwapablePtr<Dictionary_PagePiece> PieceInfo;
  SwapablePtr<Dictionary_OC_Property> OCProperties;
  SwapablePtr<Dictionary_Permissions> Perms;
  SwapablePtr<Dictionary_LegalAttestation> Legal;
  SwapablePtr<Array<SwapablePtr<Dictionary_Requirement>>> Requirements;
  SwapablePtr<Dictionary_Collection> Collection;
  SwapablePtr<Boolean> NeedsRendering;
  // The library's private font lists.
  SwapablePtr<Dictionary_VelmStdFonts> VelmStdFonts;
  SwapablePtr<Array_VelmSysFonts> VelmSysFonts;
};

}  // namespace Velmora::Mosk::Sarn

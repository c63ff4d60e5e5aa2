#pragma once
// The document's name dictionary (the catalog's Names): the roots of its name trees, each
// mapping byte-string names to one kind of object. A tree reached by reference is read when
// it is first used; a tree held directly is read with the dictionary. Keys other than the
// ten trees are kept as read and written back after them.
//
// The document model reads the named destinations (Dests) and the attachments
// (EmbeddedFiles) through it, and builds an empty one with the default constructor when a
// document without one gets its first attachment.
#include "pdf/typed/dictionaryaction.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/dictionarynametreenode.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/destination.h"
#include "pdf/typed/navigation/dictionarydestination.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/navigation/dictionaryrendition.h"
#include "pdf/typed/navigation/dictionaryslideshow.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/structure/dictionarywebcapturecontentset.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Name : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Name, DictionaryBase)
 public:
  // The trees, by the class of their values.
  using DestinationTree =
      Dictionary_NameTreeNode2<SwapablePtr<Destination>, SwapablePtr<Dictionary_Destination>>;
  using AppearanceTree = Dictionary_NameTreeNode<SwapablePtr<Stream_XObject_Form>>;
  using ActionTree = Dictionary_NameTreeNode<SwapablePtr<Dictionary_Action>>;
  using PageTree = Dictionary_NameTreeNode<SwapablePtr<Dictionary_Page>>;
  using ContentSetTree = Dictionary_NameTreeNode<SwapablePtr<Dictionary_WebCapture_ContentSet>>;
  using FilespecTree = Dictionary_NameTreeNode<SwapablePtr<Dictionary_Filespec>>;
  using SlideshowTree = Dictionary_NameTreeNode<SwapablePtr<Dictionary_Slideshow>>;
  using RenditionTree = Dictionary_NameTreeNode<SwapablePtr<Dictionary_Rendition>>;

  // All ten trees empty: written as an empty dictionary.
  Dictionary_Name() = default;

  SwapablePtr<DestinationTree> Dests;
  SwapablePtr<AppearanceTree> AP;
  SwapablePtr<ActionTree> JavaScript;  // document-level scripts
  SwapablePtr<PageTree> Pages;
  SwapablePtr<PageTree> Templates;
  SwapablePtr<ContentSetTree> IDS;   // web-capture content sets by digital identifier
  SwapablePtr<ContentSetTree> URLS;  // web-capture content sets by URL
  SwapablePtr<FilespecTree> EmbeddedFiles;
  SwapablePtr<SlideshowTree> AlternatePresentations;
  SwapablePtr<RenditionTree> Renditions;
};

}  // namespace Velmora::Mosk::Sarn

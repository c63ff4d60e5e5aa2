// The PPTX package: its generated parts, the slide skeleton with the page picture, and the
// template parts that complete it.
#include <cmath>
#include <ctime>

#include "engine/base/texthelpers.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

// Builds a PPTX package around one slide body held in pptxSlide. StartPptxSlide opens the
// skeleton, WritePptxPagePicture may add a picture behind the text, the token writer appends runs,
// and EndPptxSlide closes, counts and stores the slide. The parts that list the slides wait for
// FinishPptx, because they need the final count. Slides, pictures and relationships refer to each
// other only by number, so the numbering in these methods has to agree. pptxSlidePictures keeps
// one flag per started slide until its relationships are written.
constexpr const char* kPptxDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Opens the element only; each method that uses it appends its own relationships and the closing
// tag.
constexpr const char* kPptxRelationshipsStart =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n";
// Ends in a slash so that a short type name completes it: "slide" gives ".../relationships/slide".
// The core properties type has another base and is therefore spelled out in full where it is used.
constexpr const char* kPptxRelationshipTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Copying char by char into UTF-16 is enough because the digits are ASCII: 12 becomes u"12".
std::u16string PptxNumber(std::int32_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// Neither name nor type is escaped, so callers pass text that is already valid in an XML
// attribute. The name is absolute within the package and starts with a slash.
void PptxOverride(std::string& out, const std::string& name, const char* type) {
  out += "<Override PartName=\"" + name + "\" ContentType=\"" + type + "\" />\n";
}

// Writes the layouts in the order given. The calls in WritePptxContentTypes together name 1 to 11
// once each; a part may not have two overrides, so a number moved to another call must leave its
// old one.
void PptxLayouts(std::string& out, std::initializer_list<int> numbers) {
  for (const int i : numbers)
    PptxOverride(out, "/ppt/slideLayouts/slideLayout" + std::to_string(i) + ".xml",
                 "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml");
}

}  // namespace

// The text depends on nothing in the document, so OpenPackage can write it before the first page.
// Vector sizes must match their entries: two name and count pairs make 4 variants, and one theme
// plus one slide title make 2 strings.
void PDF2Document::WritePptxAppProperties() {
  std::string out = kPptxDeclaration;
  out +=
      " <Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\"\n"
      " xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">\n"
      " <Application>Microsoft Office PowerPoint</Application>\n"
      " <PresentationFormat>On-screen Show (4:3)</PresentationFormat>\n"
      " <ScaleCrop>false</ScaleCrop>\n"
      " <HeadingPairs>\n"
      "   <vt:vector size=\"4\" baseType=\"variant\">\n"
      "     <vt:variant>\n"
      "       <vt:lpstr>Theme</vt:lpstr>\n"
      "     </vt:variant>\n"
      "     <vt:variant>\n"
      "       <vt:i4>1</vt:i4>\n"
      "     </vt:variant>\n"
      "     <vt:variant>\n"
      "       <vt:lpstr>Slide Titles</vt:lpstr>\n"
      "     </vt:variant>\n"
      "     <vt:variant>\n"
      "       <vt:i4>1</vt:i4>\n"
      "     </vt:variant>\n"
      "   </vt:vector>\n"
      " </HeadingPairs>\n"
      " <TitlesOfParts>\n"
      "   <vt:vector size=\"2\" baseType=\"lpstr\">\n"
      "     <vt:lpstr>Office Theme</vt:lpstr>\n"
      "     <vt:lpstr>Voduvu1</vt:lpstr>\n"
      "   </vt:vector>\n"
      " </TitlesOfParts>\n"
      " <Company>Velmora</Company>\n"
      " <LinksUpToDate>false</LinksUpToDate>\n"
      " <SharedDoc>false</SharedDoc>\n"
      " <HyperlinksChanged>false</HyperlinksChanged>\n"
      " <AppVersion>12.0000</AppVersion>\n"
      "</Properties>\n";
  WritePackagePart(u"docProps\\app.xml", out);
}

void PDF2Document::WritePptxCoreProperties() {
  // One reading of the clock, in UTC as the "Z" says.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // The reentrant form fills the local struct instead of a buffer shared with other threads.
  gmtime_r(&now, &utc);
  std::string date;
  std::string time;
  FormatIsoDate(utc, date);
  FormatIsoTime(utc, time);
  const std::string stamp = date + "T" + time + "Z";
  std::string out = kPptxDeclaration;
  out +=
      "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
      " <dc:creator>Rov_Azodid</dc:creator>\n"
      " <cp:lastModifiedBy>Rov_Azodid</cp:lastModifiedBy>\n";
  // Created and modified carry the same stamp, taken when the package is opened rather than when
  // it is finished.
  out += " <dcterms:created xsi:type=\"dcterms:W3CDTF\">" + stamp + "</dcterms:created>\n";
  out += " <dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + stamp + "</dcterms:modified>\n";
  out += "</cp:coreProperties>\n";
  WritePackagePart(u"docProps\\core.xml", out);
}

// The ids need only be unique within this part, so their order does not matter. Targets are
// relative to the package root. The main part, ppt/presentation.xml, is named here long before
// FinishPptx stores it.
void PDF2Document::WritePptxPackageRelationships() {
  std::string out = kPptxDeclaration;
  out += kPptxRelationshipsStart;
  out +=
      " <Relationship Id=\"rId3\" "
      "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
      "Target=\"docProps/core.xml\" />\n"
      " <Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"ppt/presentation.xml\" />\n"
      " <Relationship Id=\"rId4\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
      "Target=\"docProps/app.xml\" />\n"
      "</Relationships>\n";
  WritePackagePart(u"_rels\\.rels", out);
}

// Takes the final number of slides, since every stored slide needs its own override; with 0 the
// loop adds none.
void PDF2Document::WritePptxContentTypes(std::int32_t slides) {
  std::string out = kPptxDeclaration;
  out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n";
  PptxLayouts(out, {7, 8});
  PptxOverride(out, "/ppt/slideMasters/slideMaster1.xml",
               "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml");
  PptxOverride(out, "/ppt/presProps.xml", "application/vnd.openxmlformats-officedocument.presentationml.presProps+xml");
  PptxLayouts(out, {4, 5, 6});
  for (std::int32_t n = 1; n <= slides; ++n)
    PptxOverride(out, "/ppt/slides/slide" + std::to_string(n) + ".xml",
                 "application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
  PptxOverride(out, "/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
  PptxLayouts(out, {2, 3});
  // Defaults apply by extension where no override names the part. Page pictures rely on the jpeg
  // entry, so the extension used in WritePptxPagePicture has to stay the same as here.
  out +=
      "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\" />\n"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\" />\n"
      "<Default Extension=\"xml\" ContentType=\"application/xml\" />\n";
  PptxOverride(out, "/ppt/presentation.xml",
               "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml");
  PptxLayouts(out, {1});
  PptxOverride(out, "/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  PptxOverride(out, "/ppt/tableStyles.xml",
               "application/vnd.openxmlformats-officedocument.presentationml.tableStyles+xml");
  PptxLayouts(out, {11, 10});
  PptxOverride(out, "/ppt/viewProps.xml", "application/vnd.openxmlformats-officedocument.presentationml.viewProps+xml");
  PptxLayouts(out, {9});
  PptxOverride(out, "/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  out += "</Types>\n";
  WritePackagePart(u"[Content_Types].xml", out);
}

// Appends one level of the default text style to the caller's string and stores nothing itself.
// The margin is in EMU, and sz 1800 means 18 points, in hundredths. The level is part of the
// element name, so the opening and closing tags must use the same number.
void PDF2Document::WritePptxTextLevel(std::string& out, std::int32_t level, std::int64_t margin) {
  const std::string l = std::to_string(level);
  out += "   <a:lvl" + l + "pPr marL=\"" + std::to_string(margin) +
         "\" algn=\"l\" defTabSz=\"914400\" rtl=\"0\" eaLnBrk=\"1\" latinLnBrk=\"0\" hangingPunct=\"1\">\n";
  out +=
      "     <a:defRPr sz=\"1800\" kern=\"1200\">"
      "       <a:solidFill><a:schemeClr val=\"tx1\" /></a:solidFill>"
      "       <a:latin typeface=\"+mn-lt\" /> "
      "       <a:ea typeface=\"+mn-ea\" /> "
      "       <a:cs typeface=\"+mn-cs\" /> "
      "     </a:defRPr>";
  out += "   </a:lvl" + l + "pPr>\n";
}

// Width and height come in whole points. The slide ids and relationship ids written here must
// match what WritePptxPresentationRelationships produces for the same slide count.
void PDF2Document::WritePptxPresentation(std::int32_t slides, std::int32_t width, std::int32_t height) {
  std::string out = kPptxDeclaration;
  out +=
      "<p:presentation xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" saveSubsetFonts=\"1\">\n"
      "   <p:sldMasterIdLst>\n"
      "     <p:sldMasterId id=\"2147483648\" r:id=\"rId1\" />\n"
      "   </p:sldMasterIdLst>\n"
      "   <p:sldIdLst>\n";
  // Slide ids start at 256, the lowest the format allows, and relationship ids at 2 because rId1
  // is the slide master. Three slides get ids 256 to 258 with rId2 to rId4.
  for (std::int32_t i = 0; i < slides; ++i)
    out += "     <p:sldId id=\"" + std::to_string(i + 256) + "\" r:id=\"rId" + std::to_string(i + 2) + "\" />\n";
  out += "   </p:sldIdLst>\n";
  // A point is 12700 EMU, so 612 points become 7772400. Widening before the multiplication
  // matters: a 32-bit product would overflow above 169093 points.
  out += "   <p:sldSz cx=\"" + std::to_string(static_cast<std::int64_t>(width) * 12700) + "\" cy=\"" +
         std::to_string(static_cast<std::int64_t>(height) * 12700) + "\" />\n";
  out +=
      "   <p:notesSz cx=\"6858000\" cy=\"9144000\" />\n"
      "   <p:defaultTextStyle>\n"
      "     <a:defPPr><a:defRPr lang=\"en-US\" /></a:defPPr>\n";
  // Each level is indented half an inch, 457200 EMU, more than the one before: level 1 gets 0 and
  // level 9 gets 3657600.
  for (std::int32_t level = 1; level <= 9; ++level) WritePptxTextLevel(out, level, (level - 1) * 457200LL);
  out += "   </p:defaultTextStyle>\n</p:presentation>\n";
  WritePackagePart(u"ppt\\presentation.xml", out);
}

// Ids run without gaps: the master, then the slides, then four shared parts. With three slides the
// master is rId1, the slides are rId2 to rId4, and presProps to tableStyles take rId5 to rId8.
void PDF2Document::WritePptxPresentationRelationships(std::int32_t slides) {
  std::string out = kPptxDeclaration;
  out += kPptxRelationshipsStart;
  const auto line = [&](std::int32_t id, const char* type, const std::string& target) {
    out += " <Relationship Id=\"rId" + std::to_string(id) + "\" Type=\"" + kPptxRelationshipTypes + type +
           "\" Target=\"" + target + "\" />\n";
  };
  line(1, "slideMaster", "slideMasters/slideMaster1.xml");
  // Slide n gets id n + 1, the same pairing as the slide list in WritePptxPresentation. Changing
  // the offset in one place alone would make the list point at wrong parts.
  for (std::int32_t n = 1; n <= slides; ++n) line(n + 1, "slide", "slides/slide" + std::to_string(n) + ".xml");
  // These ids begin right after the last slide's id, slides + 1, so they cannot collide with it
  // however many slides there are.
  line(slides + 2, "presProps", "presProps.xml");
  line(slides + 3, "viewProps", "viewProps.xml");
  line(slides + 4, "theme", "theme/theme1.xml");
  line(slides + 5, "tableStyles", "tableStyles.xml");
  out += "</Relationships>\n";
  WritePackagePart(u"ppt\\_rels\\presentation.xml.rels", out);
}

// The slide number counts from 1, while pptxSlidePictures is indexed from 0. It runs after all
// slides have ended, when every picture flag is final.
void PDF2Document::WritePptxSlideRelationships(std::int32_t slide) {
  std::string out = kPptxDeclaration;
  out += kPptxRelationshipsStart;
  // Every slide uses layout 7. The target climbs one folder because it is resolved from
  // ppt/slides, where the slide lies, not from the _rels folder.
  out += std::string(" <Relationship Id=\"rId1\" Type=\"") + kPptxRelationshipTypes +
         "slideLayout\" Target=\"../slideLayouts/slideLayout7.xml\" />\n";
  // Only a slide that shows its page picture refers to one: a target never stored would break
  // the package.
  const auto index = static_cast<std::size_t>(slide - 1);
  // The bounds check comes first, so a slide number without an entry is treated as having no
  // picture.
  if (index < pptxSlidePictures.size() && pptxSlidePictures[index]) {
    // rId2 is the id that the blip in WritePptxPagePicture embeds, and the image carries the
    // slide's own number.
    out += std::string(" <Relationship Id=\"rId2\" Type=\"") + kPptxRelationshipTypes +
           "image\" Target=\"../media/image" + std::to_string(slide) + ".jpeg\" />\n";
  }
  out += "</Relationships>\n";
  WritePackagePart(u"ppt\\slides\\_rels\\slide" + PptxNumber(slide) + u".xml.rels", out);
}

// Leaves the shape tree open for the picture and the text boxes; EndPptxSlide closes it. The
// tree's own group takes shape id 1.
void PDF2Document::StartPptxSlide() {
  pptxSlide.Clear();
  pptxSlide << kPptxDeclaration
            << "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
               "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">\n"
               "<p:cSld>\n"
               "  <p:spTree>\n"
               "    <p:nvGrpSpPr>\n"
               "      <p:cNvPr id=\"1\" name=\"\"/>\n"
               "      <p:cNvGrpSpPr/>\n"
               "      <p:nvPr/>\n"
               "    </p:nvGrpSpPr>\n"
               "    <p:grpSpPr>\n"
               "      <a:xfrm>\n"
               "        <a:off x=\"0\" y=\"0\"/>\n"
               "        <a:ext cx=\"0\" cy=\"0\"/>\n"
               "        <a:chOff x=\"0\" y=\"0\"/>\n"
               "        <a:chExt cx=\"0\" cy=\"0\"/>\n"
               "      </a:xfrm>\n"
               "    </p:grpSpPr>\n";
  // The entry is added at the start, so during a slide the vector's size is already that slide's
  // number, while pptxSlideCount still holds the number of finished slides.
  pptxSlidePictures.push_back(false);
  // Text boxes count from 2, or from 3 after the picture's id 2.
  pptxShapeId = 2;
}

// Must run between StartPptxSlide and EndPptxSlide and before any text box: shapes later in the
// tree are drawn on top, and the shape id is reset at the end.
void PDF2Document::WritePptxPagePicture(std::string_view jpeg) {
  // On the third slide the vector holds 3 entries but pptxSlideCount is still 2, so the size gives
  // the right name, image3.jpeg.
  const std::int32_t n = static_cast<std::int32_t>(pptxSlidePictures.size());
  WritePackagePart(u"ppt\\media\\image" + PptxNumber(n) + u".jpeg", jpeg);
  if (!pptxSlidePictures.empty()) pptxSlidePictures.back() = true;
  // The size is cut to whole points before conversion: a difference of 595.3 gives 595, written as
  // 7556500 EMU. The picture sits at the slide's origin, and the left and top margins are taken
  // off its extent.
  const auto w = static_cast<std::int64_t>(std::trunc(pageWidth - marginLeft));
  const auto h = static_cast<std::int64_t>(std::trunc(pageHeight - marginTop));
  pptxSlide << "    <p:pic>\n"
               "      <p:nvPicPr>\n"
               "        <p:cNvPr id=\"2\" name=\"Picture 1\" />\n"
               "        <p:cNvPicPr> <a:picLocks /> </p:cNvPicPr>\n"
               "        <p:nvPr />\n"
               "      </p:nvPicPr>\n"
               "      <p:blipFill>\n"
               "        <a:blip r:embed=\"rId2\" cstate=\"print\" />\n"
               "        <a:stretch> <a:fillRect /> </a:stretch>\n"
               "      </p:blipFill>\n"
               "      <p:spPr>\n"
               "        <a:xfrm>\n"
               "          <a:off x=\"0\" y=\"0\" />\n"
               "          <a:ext cx=\""
            << w * 12700 << "\" cy=\"" << h * 12700
            << "\" />\n"
               "        </a:xfrm>\n"
               "        <a:prstGeom prst=\"rect\"> <a:avLst /> </a:prstGeom>\n"
               "      </p:spPr>\n"
               "    </p:pic>\n";
  // The picture has used id 2, and shape ids must be unique within a slide.
  pptxShapeId = 3;
}

void PDF2Document::EndPptxSlide() {
  pptxSlide << "  </p:spTree>\n</p:cSld>\n<p:clrMapOvr>\n  <a:masterClrMapping/>\n</p:clrMapOvr>\n</p:sld>\n";
  // Counting before naming makes the first slide slide1.xml, the name that the content types and
  // the presentation relationships expect.
  ++pptxSlideCount;
  WriteBodyPart(u"ppt\\slides\\slide" + PptxNumber(pptxSlideCount) + u".xml", pptxSlide);
  pptxSlide.Clear();
}

// Runs once, after the last EndPptxSlide, since a slide added later would be missing from every
// list written here. With no slides, the lists are empty and the templates are still copied.
void PDF2Document::FinishPptx() {
  const std::int32_t n = pptxSlideCount;
  WritePptxContentTypes(n);
  WritePptxPresentation(n, pageWidth, pageHeight);
  WritePptxPresentationRelationships(n);
  for (std::int32_t i = 1; i <= n; ++i) WritePptxSlideRelationships(i);
  for (const char16_t* name : {u"ppt\\theme\\theme1.xml", u"ppt\\slideMasters\\slideMaster1.xml",
                               u"ppt\\slideMasters\\_rels\\slideMaster1.xml.rels"})
    CopyTemplatePart(u"PPTX", name);
  // The bound 11 matches the layouts declared in WritePptxContentTypes; each layout comes with a
  // relationships part of its own.
  for (std::int32_t i = 1; i <= 11; ++i) {
    CopyTemplatePart(u"PPTX", u"ppt\\slideLayouts\\slideLayout" + PptxNumber(i) + u".xml");
    CopyTemplatePart(u"PPTX", u"ppt\\slideLayouts\\_rels\\slideLayout" + PptxNumber(i) + u".xml.rels");
  }
  for (const char16_t* name : {u"ppt\\presProps.xml", u"ppt\\tableStyles.xml", u"ppt\\viewProps.xml"})
    CopyTemplatePart(u"PPTX", name);
  // Comes last because every part above goes into the open archive; FinishPackage detaches
  // outputGuard only after this returns.
  CloseArchive();
}

}  // namespace Velmora::Tolk

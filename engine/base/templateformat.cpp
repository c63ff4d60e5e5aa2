/*
 * Tells the template format from the root element's exact name, then checks what that envelope
 * also needs: a child element for one, a version attribute for another. A root that does not fit
 * throws, so TEMPLATE_FORMAT_NONE is not a result here.
 */
#include "engine/base/templateformat.h"

#include "engine/base/error.h"

namespace Velmora::Tolk {

int GetTemplateFormat(XML::Node root) {
  constexpr const char* kFunction = "Velmora::Tolk::Document::GetTemplateFormat";
  if (root.IsNull()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  std::u16string name = root.GetName();
  if (name == u"Template") return TEMPLATE_FORMAT_7_0_CLIENT;
  if (name == u"Ondrel") {
    if (root.GetNode(u"Parameters").IsNull()) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__);
    return TEMPLATE_FORMAT_7_0_SERVER;
  }
  if (name == u"Tolk") {
    std::u16string version;
    if (!root.GetAttribute(u"Version", version) || version != u"8.0")
      throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__);
    return TEMPLATE_FORMAT_CURRENT;
  }
  throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__);
}

}  // namespace Velmora::Tolk

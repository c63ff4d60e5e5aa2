/*
 * Walks a document's page tree from its root and gathers decoded content text, each piece with the
 * references it came from and a label for test messages. A page's resources are searched before
 * its own content is stored, so newly found forms precede the page in the result. Page nodes and
 * XObjects share one set of visited object numbers, which lists a form used by several pages once
 * and ends cycles. Listing a folder's files is a separate step that opens none of them.
 */
#pragma once
// The page and form XObject contents of real files, for the typed content tests.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/error.h"

namespace Velmora::Mosk::Sarn::Content::Testing {

namespace fs = std::filesystem;

// One content of a file: a page (its streams, joined) or a form XObject.
struct ContentStreams {
  std::vector<COS::ObjectPtr> references;
  String data;
  std::string where;
};

// Every page content and every form XObject reachable from the pages' resources.
inline std::vector<ContentStreams> CollectContents(COS::Document& document) {
  std::vector<ContentStreams> contents;
  std::set<std::int64_t> visited;
  auto resolve = [&](const COS::ObjectPtr& value) {
    return value && value->IsReference() ? document.ReadIndirectObject(value) : value;
  };
  auto decoded = [&](const COS::ObjectPtr& reference, String& into) {
    const COS::ObjectPtr stream = resolve(reference);
    if (!stream || !stream->IsStream()) return false;
    // Decoding changes the object it is given, so it works on a clone of the stream.
    COS::ObjectPtr copy = stream->Clone();
    document.DecodeIndirectObject(*copy);
    // The newline keeps tokens of adjoining streams apart: "q" and "Q" join as "q\nQ", not "qQ".
    if (!into.empty()) into += '\n';
    into += copy->GetStreamData();
    return true;
  };
  std::function<void(const COS::ObjectPtr&, int)> forms = [&](const COS::ObjectPtr& resources, int depth) {
    const COS::ObjectPtr dictionary = resolve(resources);
    // A page's resources are depth 0, so forms nested up to nine levels are collected.
    if (!dictionary || !dictionary->IsDictionary() || depth > 8) return;
    const COS::ObjectPtr xobjects = resolve(dictionary->GetDictionary().Get("XObject"));
    if (!xobjects || !xobjects->IsDictionary()) return;
    for (const COS::DictionaryEntry& entry : xobjects->GetDictionary()) {
      const COS::ObjectPtr& reference = entry.GetValue();
      // The number is marked before the type is checked, so a shared image is also read only once.
      if (!reference->IsReference() || !visited.insert(reference->GetObjectNumber()).second) continue;
      const COS::ObjectPtr form = resolve(reference);
      if (!form || !form->IsStream()) continue;
      const COS::ObjectPtr subtype = form->GetDictionary().Get("Subtype");
      if (!subtype || !subtype->IsName("Form")) continue;
      ContentStreams content;
      content.where = "form " + std::to_string(reference->GetObjectNumber());
      // A form that fails to decode is dropped together with the forms only its own resources
      // reach.
      try {
        if (!decoded(reference, content.data)) continue;
      } catch (const Error&) {
        continue;  // damaged data is the filters' concern
      }
      content.references.push_back(reference);
      contents.push_back(std::move(content));
      forms(form->GetDictionary().Get("Resources"), depth + 1);
    }
  };
  int pageNumber = 0;
  std::function<void(const COS::ObjectPtr&, int)> pages = [&](const COS::ObjectPtr& reference, int depth) {
    if (!reference || !reference->IsReference() || depth > 64) return;
    if (!visited.insert(reference->GetObjectNumber()).second) return;
    const COS::ObjectPtr node = document.ReadIndirectObject(reference);
    if (!node->IsDictionary()) return;
    if (const COS::ObjectPtr kids = resolve(node->GetDictionary().Get("Kids")); kids && kids->IsArray()) {
      for (const COS::ObjectPtr& kid : kids->GetArray()) pages(kid, depth + 1);
      return;
    }
    // Counts every leaf reached, even one that yields no content, so labels keep matching page
    // positions.
    ++pageNumber;
    forms(node->GetDictionary().Get("Resources"), 0);
    const COS::ObjectPtr contentsValue = node->GetDictionary().Get("Contents");
    if (!contentsValue) return;
    ContentStreams content;
    content.where = "page " + std::to_string(pageNumber);
    if (const COS::ObjectPtr direct = resolve(contentsValue); direct && direct->IsArray()) {
      content.references.assign(direct->GetArray().begin(), direct->GetArray().end());
    } else {
      content.references.push_back(contentsValue);
    }
    // A page is stored whole or not at all: one part that is direct, not a stream or undecodable
    // drops it, while its forms stay listed. An empty array still gives an entry with empty data.
    try {
      for (const COS::ObjectPtr& part : content.references) {
        if (!part->IsReference() || !decoded(part, content.data)) return;
      }
    } catch (const Error&) {
      return;
    }
    contents.push_back(std::move(content));
  };
  const COS::ObjectPtr root = document.ReadIndirectObjectOrDefault(
      static_cast<std::int64_t>(document.GetRootNumber()), document.GetRootGeneration());
  if (root && root->IsDictionary()) pages(root->GetDictionary().Get("Pages"), 0);
  return contents;
}

// The PDF files directly inside `folder`, sorted; none when it is absent.
inline std::vector<fs::path> PdfsUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // The match is case-sensitive, so "a.PDF" is left out.
    if (entry.is_regular_file() && entry.path().extension() == ".pdf") files.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting makes runs repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace Velmora::Mosk::Sarn::Content::Testing

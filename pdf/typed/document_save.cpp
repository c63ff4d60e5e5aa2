// Saving the store: changed objects appended to the file as an incremental update, a copy
// saved into another stream, the whole file rewritten when the security handler changes,
// and saving over the document's own file through a new file renamed into place.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/io/file.h"
#include "pdf/io/tempfile.h"
#include "pdf/limits.h"
#include "pdf/typed/document.h"
#include "platform/random.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kDocumentSaveSave = "Velmora::Mosk::Sarn::Document::Save";
constexpr const char* kSaveTo = "Velmora::Mosk::Sarn::Document::SaveTo";
constexpr const char* kSaveObjects = "Velmora::Mosk::Sarn::Document::SaveObjects";
constexpr const char* kRewriteTo = "Velmora::Mosk::Sarn::Document::RewriteTo";

namespace fs = std::filesystem;

const IO::File* AsFile(const IO::InputStreamPtr& stream) {
  return dynamic_cast<const IO::File*>(stream.get());
}

// A name for a new file beside `path`: hidden, unpredictable, and with the same folder,
// so that renaming it over `path` replaces the file in one step.
fs::path BesidePath(const fs::path& path) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Platform::RandomU64()));
  return path.parent_path() / ("." + path.filename().string() + "." + hex + ".tmp");
}

// Gives the streams that reading `value` moved out of its dictionaries (current numbers the
// new file has not claimed) numbers of the new file, writes them there and points `value`'s
// references at them.
void WriteMovedStreams(COS::Document& current, COS::Document& rewritten, COS::Object& value, int depth) {
  if (depth > Limits::kMaxNestingDepth) return;
  const auto visit = [&](COS::ObjectPtr& element) {
    if (!element) return;
    if (element->IsReference()) {
      const auto number = static_cast<std::uint64_t>(element->GetObjectNumber());
      if (!current.IsMovedStream(number) || rewritten.HasIndirectObject(number, element->GetGeneration())) return;
      COS::ObjectPtr stream = current.ReadIndirectObjectOrDefault(element->GetObjectNumber(), element->GetGeneration());
      if (!stream->IsStream()) return;
      std::uint64_t newNumber = 0;
      std::uint16_t newGeneration = 0;
      rewritten.CRTGetFreeEntry(newNumber, newGeneration, false, false);
      current.EncodeIndirectObject(*stream);
      rewritten.WriteIndirectObject(newNumber, newGeneration, *stream);
      element = COS::Object::NewReference(static_cast<std::int64_t>(newNumber), newGeneration);
    } else if (element->IsArray() || element->IsDictionary() || element->IsStream()) {
      WriteMovedStreams(current, rewritten, *element, depth + 1);
    }
  };
  if (value.IsArray()) {
    COS::Array& elements = value.GetArray();
    for (std::uint32_t i = 0; i < elements.GetCount(); ++i) {
      COS::ObjectPtr element = elements.Get(i);
      const COS::ObjectPtr before = element;
      visit(element);
      if (element != before) elements.Set(i, element);
    }
  } else if (value.IsDictionary() || value.IsStream()) {
    for (COS::Dictionary::Entry& entry : value.GetDictionary()) {
      COS::ObjectPtr element = entry.GetValue();
      const COS::ObjectPtr before = element;
      visit(element);
      if (element != before) entry.SetValue(element);
    }
  }
}

// Lossless image encoding (image compression mode 0) must not change a pixel. Encoding the
// decoded samples anew cannot promise that for every filter: decoders of JBIG2, JPEG, JPEG
// 2000 and damaged fax data differ between readers, and a JPEG 2000 image's opacity and /Matte
// have no place in Flate data. So an image whose samples are still those its file encoding
// gives keeps that encoding (unless ASCII85 armour is asked for, which needs encoding anew).
bool KeepsImageEncoding(COS::Document& file, const COS::Object& stream) {
  const COS::EncodingSettings& settings = file.GetEncodingSettings();
  if (settings.imageCompressionMode != 0 || settings.ascii85) return false;
  const COS::ObjectPtr subtype = stream.GetDictionary().Get("Subtype");
  return subtype && subtype->IsName("Image");
}

}  // namespace

void Document::DropAllSteps() {
  undoSteps_.clear();
  redoSteps_.clear();
  fileStructure_->ClearUndoSteps();
  fileStructure_->ClearRedoSteps();
}

void Document::SetSavingSecurityHandler(std::shared_ptr<COS::SecurityHandler> handler) {
  savingSecurityHandler_ = std::move(handler);
}

bool Document::IsOwnFile(const IO::InputStreamPtr& target) const {
  if (target == stream_) return true;
  const IO::File* a = AsFile(target);
  const IO::File* b = AsFile(stream_);
  if (a == nullptr || b == nullptr) return false;
  // By the open handles, not the names: a name may have come to stand for another file (the
  // document's file renamed over, or deleted and made anew) since either was opened.
  try {
    return a->GetState().IsSameFile(b->GetState());
  } catch (const Error&) {
    return false;
  }
}

void Document::KeepStepsOffTheFile() {
  for (UndoStepList* list : {&undoSteps_, &redoSteps_}) {
    for (const std::unique_ptr<UndoStep>& step : *list) {
      for (const UndoEntry& entry : step->entries) {
        const auto number = static_cast<std::uint64_t>(entry.number);
        if (entry.action == BackupAction::Added || step->states.HasIndirectObject(number, entry.generation) ||
            !fileStructure_->HasIndirectObject(number, entry.generation))
          continue;
        try {
          step->states.WriteIndirectObject(number, entry.generation,
                                           ReadFromFile(entry.number, entry.generation));
        } catch (const Error&) {
          // An object the file cannot give keeps pointing there; the save itself does not
          // rewrite it, as it was not changed.
        }
      }
    }
  }
}

void Document::SaveKeepingSteps(const std::function<void()>& save) {
  // The steps hold every state they need before the file structure changes, and go only
  // once the save is complete: after a failed one, undo and redo work as before it.
  KeepStepsOffTheFile();
  try {
    save();
  } catch (...) {
    // Saving may open cross-reference entries, which ends the file structure's redo steps;
    // the store's go with them, so that both keep the same count.
    if (fileStructure_ && fileStructure_->GetRedoStepCount() != redoSteps_.size()) {
      redoSteps_.clear();
      fileStructure_->ClearRedoSteps();
    }
    if (fileStructure_ && fileStructure_->GetUndoStepCount() != undoSteps_.size()) DropAllSteps();
    throw;
  }
  DropAllSteps();
}

void Document::Save() {
  if (!stream_) throw Error(ERR_NOT_INITIALIZED, kDocumentSaveSave, __LINE__);
  if (stream_->IsReadOnly()) throw Error(ERR_FILE_READ_ONLY, kDocumentSaveSave, __LINE__);
  if (!fileStructure_) throw Error(ERR_INCONSISTENCY, kDocumentSaveSave, __LINE__);
  SaveKeepingSteps([this] { SaveInPlace(); });
}

void Document::SaveInPlace() {
  // An earlier save over the own file that failed left the file structure on a copy: the
  // own file is still as it was and gets the whole update now.
  if (fileStructure_->GetStream() != stream_ && AsFile(stream_) != nullptr) {
    SaveOverOwnFile();
    return;
  }
  if (securityHandler_ == savingSecurityHandler_) {
    if (fileStructure_->GetStream() != stream_) {
      stream_->Resize(0);
      fileStructure_->SwitchStream(stream_);
    }
    SaveObjects(true);
    return;
  }
  if (AsFile(stream_) != nullptr) {
    SaveOverOwnFile();
    return;
  }
  fileStructure_->SwitchStream(std::make_shared<IO::TempFile>("sarn", "pdf"));
  SaveObjects(false, true);
  RewriteTo(stream_);
  securityHandler_ = savingSecurityHandler_;
}

void Document::SaveTo(IO::InputStreamPtr target) {
  if (!target) throw Error(ERR_WRONG_PARAM, kSaveTo, __LINE__);
  if (target->IsReadOnly()) throw Error(ERR_FILE_READ_ONLY, kSaveTo, __LINE__);
  if (!fileStructure_) throw Error(ERR_INCONSISTENCY, kSaveTo, __LINE__);
  if (stream_ && IsOwnFile(target)) {
    // Emptying the target would destroy the very bytes the copy is made from: a file is
    // written anew beside itself, any other stream is updated in place.
    if (AsFile(stream_) == nullptr) {
      Save();
      return;
    }
    if (stream_->IsReadOnly()) throw Error(ERR_FILE_READ_ONLY, kSaveTo, __LINE__);
    SaveKeepingSteps([this] { SaveOverOwnFile(); });
    return;
  }
  SaveKeepingSteps([&] {
    if (securityHandler_ == savingSecurityHandler_) {
      target->Resize(0);
      fileStructure_->SwitchStream(target);
      SaveObjects(true);
    } else {
      if (stream_) fileStructure_->SwitchStream(std::make_shared<IO::TempFile>("sarn", "pdf"));
      SaveObjects(false, true);
      RewriteTo(target);
      securityHandler_ = savingSecurityHandler_;
    }
    stream_ = std::move(target);
  });
}

void Document::SaveOverOwnFile() {
  const fs::path path(ToStdString(AsFile(stream_)->GetPath()));
  const fs::path beside = BesidePath(path);
  auto output = std::make_shared<IO::File>(beside.string(), true, false);
  try {
    if (securityHandler_ == savingSecurityHandler_) {
      fileStructure_->SwitchStream(output);
      SaveObjects(true);
    } else {
      fileStructure_->SwitchStream(std::make_shared<IO::TempFile>("sarn", "pdf"));
      SaveObjects(false, true);
      RewriteTo(output);
      securityHandler_ = savingSecurityHandler_;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) ::chmod(beside.c_str(), st.st_mode & 07777);
    std::error_code ec;
    fs::rename(beside, path, ec);
    if (ec) throw Error(ERR_FILE_SAVE, kDocumentSaveSave, __LINE__, ec.value(), path.string());
  } catch (...) {
    // The own file was not touched. The file structure may now read from the new file,
    // which stays readable through its open handle once its name is gone.
    std::error_code ec;
    fs::remove(beside, ec);
    RethrowAsError(kDocumentSaveSave, __LINE__);
  }
  // The document reads the renamed file from now on, under its proper name.
  auto reopened = std::make_shared<IO::File>(path.string(), false, false);
  fileStructure_->ReplaceStream(reopened);
  stream_ = std::move(reopened);
}

bool Document::SaveObjects(bool encodeStreams, bool withAdopted) {
  // The changed entries are gathered first: serializing an object may load others, and a
  // load may re-sort or grow the table.
  std::vector<Memory::ObjRepPtr> changed;
  bool onlyAdopted = !withAdopted && !fileStructure_->IsModified();
  for (const Memory::ObjRepPtr& entry : table_) {
    const Memory::ObjRep* rep = entry.GetRep();
    if (rep == nullptr || rep->objNum == 0) throw Error(ERR_MM_GENERAL_FAILURE, kSaveObjects, __LINE__);
    if (!rep->modified) continue;
    changed.push_back(entry);
    if (adopted_.count(rep->objNum) == 0) onlyAdopted = false;
  }
  // Adopted objects say what the file says: alone, they leave the file as it is.
  if (onlyAdopted) return false;
  // The objects written so far, and whether each was read from the swap store.
  std::vector<std::pair<Memory::ObjRep*, bool>> written;
  bool finalized = false;
  try {
    for (Memory::ObjRepPtr& entry : changed) {
      Memory::ObjRep* rep = entry.GetRep();
      if (!rep->modified) continue;
      const auto number = static_cast<std::uint64_t>(rep->objNum);
      const bool fromSwap = rep->object == nullptr;
      // A swapped-out state is read without dropping its record, so that a failed save
      // loses nothing; the record goes once the save is complete.
      COS::ObjectPtr value =
          fromSwap ? swap_.ReadIndirectObject(number, rep->genNum, false) : rep->object->SaveSerialize();
      if (value->IsStream() && KeepsImageEncoding(*fileStructure_, *value))
        fileStructure_->KeepFileEncoding(number, rep->genNum, *value);
      if (encodeStreams && value->IsStream()) fileStructure_->EncodeIndirectObject(*value);
      fileStructure_->WriteIndirectObject(number, rep->genNum, *value);
      rep->modified = false;
      written.emplace_back(rep, fromSwap);
    }
    finalized = fileStructure_->Finalize();
  } catch (...) {
    // The save is not complete: every object written that still holds its state (loaded, or
    // in the swap store) counts as changed again, so that it is read from there and written
    // by the next save. One unloaded since reads what was written, which is that state.
    for (const auto& [rep, fromSwap] : written) {
      if (rep->object != nullptr ||
          (fromSwap && swap_.HasIndirectObject(static_cast<std::uint64_t>(rep->objNum), rep->genNum)))
        rep->modified = true;
    }
    throw;
  }
  for (const auto& [rep, fromSwap] : written) {
    if (fromSwap && !rep->modified)
      swap_.DeleteIndirectObject(static_cast<std::uint64_t>(rep->objNum), rep->genNum);
  }
  adopted_.clear();
  return finalized;
}

void Document::RewriteTo(IO::InputStreamPtr target) {
  if (!target || !fileStructure_) throw Error(ERR_WRONG_PARAM, kRewriteTo, __LINE__);
  COS::Document& current = *fileStructure_;
  const COS::PDFFormat format = current.GetFormat();
  const std::uint64_t rootNumber = current.GetRootNumber();
  const std::uint16_t rootGeneration = current.GetRootGeneration();
  const std::uint64_t infoNumber = current.GetInfoNumber();
  const std::uint16_t infoGeneration = current.GetInfoGeneration();
  target->Resize(0);

  COS::DocumentOptions options;
  options.cacheObjectStreams = true;
  options.reuseFreeNumbers = true;
  options.objectStreamLimit = 200;
  options.smallObjectStreamLimit = 100;
  auto rewritten = std::allocate_shared<COS::Document>(
      Mosk::Memory::Allocator<COS::Document>(), false, current.GetFirstId(), format, rootNumber,
      rootGeneration, infoNumber, infoGeneration, current.GetSecondId(), undoDepth_, options, target,
      savingSecurityHandler_);

  COS::Document::ObjectIdList objects;
  current.GetIndirectObjectList(objects);
  // An in-use entry of generation 65535 can be neither read nor written; an object under
  // the catalog's or the information dictionary's number with another generation (a
  // trailer naming a generation the file does not have) cannot share the number with it.
  std::erase_if(objects, [&](const auto& id) {
    const auto [number, generation] = id;
    return generation == COS::XRefEntry::kMaxGeneration ||
           (number == rootNumber && generation != rootGeneration) ||
           (number == infoNumber && generation != infoGeneration);
  });
  // Every number is claimed before anything is written: the object streams the writer opens
  // and the cross-reference stream then take numbers no object of the file uses.
  for (auto [number, generation] : objects) {
    const bool reserved = (number == rootNumber && generation == rootGeneration) ||
                          (number == infoNumber && generation == infoGeneration);
    if (!reserved) rewritten->CRTGetFreeEntry(number, generation, true, true);
  }
  rewritten->SetModified(true);
  // An image holding its opacity in its samples may be given a new soft-mask object when it
  // is encoded. Such images are encoded by the new file, where every number of the current
  // one is claimed, so that the mask takes a number of its own.
  std::vector<std::tuple<std::uint64_t, std::uint16_t, COS::ObjectPtr>> withOpacity;
  std::size_t moved = current.GetMovedStreamCount();
  for (auto [number, generation] : objects) {
    // An object that cannot be read comes back as null in lenient mode and is written so.
    COS::ObjectPtr value = current.ReadIndirectObjectOrDefault(static_cast<std::int64_t>(number), generation);
    if (current.GetMovedStreamCount() != moved) {
      moved = current.GetMovedStreamCount();
      WriteMovedStreams(current, *rewritten, *value, 0);
    }
    if (value->IsStream() && current.ColourComponentsWithOpacity(*value) != 0) {
      withOpacity.emplace_back(number, generation, std::move(value));
      continue;
    }
    if (value->IsStream()) current.EncodeIndirectObject(*value);
    rewritten->WriteIndirectObject(number, generation, *value);
  }
  rewritten->GetEncodingSettings() = current.GetEncodingSettings();
  for (auto& [number, generation, value] : withOpacity) {
    rewritten->EncodeIndirectObject(*value);
    rewritten->WriteIndirectObject(number, generation, *value);
  }
  // A catalog the table does not list as an object (its entry free, or under another
  // generation) is written as it reads: the default catalog.
  if (!rewritten->HasRoot()) {
    rewritten->WriteIndirectObject(
        rootNumber, rootGeneration,
        *current.ReadIndirectObjectOrDefault(static_cast<std::int64_t>(rootNumber), rootGeneration));
  }
  rewritten->Finalize();
  fileStructure_ = std::move(rewritten);
}

}  // namespace Velmora::Mosk::Sarn

// The proof of a save. After the write run, the written file (direct mode) or sidecar is read
// back whole and checked two ways:
// - each saved field's new value is in every copy the write targeted (in the file: the field's
//   EXIF, XMP and, where text goes into IPTC, IPTC copies; in a sidecar: the field's XMP tag),
//   and every keyword copy the file holds lists the keywords the user set;
// - no copy of a changed field, in any namespace, still holds an old value, and no keyword list
//   a removed keyword. The copies are the tags of the field's role (tag_roles.h), found by value
//   (tag_value_search.h), so the copies other programs keep (digiKam, MediaPro, ACDSee,
//   Lightroom hierarchies, Windows' lists, programs nobody listed) are found too; a tag of
//   another role is never written, whatever it holds (a city named like the old title, a
//   resolution equal to a removed keyword, a face region named like the old artist). Lists change
//   element by element; a hierarchy loses the entries whose last level was removed.
// - the rating's percentage copies (Windows') hold the new rating's percentage, and a read of the
//   file gives the saved ISO: one the camera's maker notes hold, which no save changes, fails the
//   photo at once.
// What is found is rewritten or cleared in one more ExifTool run and read again; a copy still
// wrong then fails the photo's save, naming the copies and ExifTool's warnings (a "[minor]" one
// tells that ExifTool skipped a part of the file it could not parse, such as XMP with a property
// given twice), and the edit stays pending. Nothing answers "updated" unproven.
//
// The reads of the photos of one save batch, written at once on the ExifTool pool, share ExifTool
// runs: a photo whose write ends while every read run allowed is busy joins the next one, and a
// few read runs go at once on the pool, so that reading back keeps up with the writes
// (ReadBacks).
// Thread-safety: ReadBacks::read may be called from many threads at once; the check functions are
// pure; prove_save blocks on ExifTool.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/exiftool/exif_json.h"
#include "app/src/keywords/keyword_changes.h"

namespace phorvex {

// One field a save wrote.
struct SavedField {
  std::string key;                   // the editable field's key
  std::optional<std::string> value;  // the value text written; none when the field was cleared
  std::vector<std::string> old;      // the values the field's copies held before
};

// What a photo's written file or sidecar must hold after the save.
struct SaveExpectation {
  bool sidecar = false;
  bool iptc_text = false;  // direct mode: the field texts went into the file's IPTC too
  std::vector<SavedField> fields;
  std::optional<std::vector<std::string>> keywords;  // the list every keyword copy holds
  std::vector<std::string> gone_keywords;            // keywords no copy may hold
};

// The values the copies of field `key` hold in `record` (a grouped record, as the catalog keeps
// it): every tag of one of the field's names in EXIF, IPTC and XMP, each value once.
std::vector<std::string> stored_field_values(const ExifValue& record, std::string_view key);

// The keywords no copy may hold once `write` is written over `target` (the lists the file held
// before): those the user removed and those only another copy held.
std::vector<std::string> gone_keywords(const KeywordLists& target, const KeywordWrite& write);

// What the check of one read-back found: the copies that don't hold what was saved, named by
// group and tag ("XMP-dc:Creator") with the field's label, and the ExifTool arguments that
// rewrite or clear them.
struct ReadBackFindings {
  struct Copy {
    std::string tag;
    std::string label;
  };
  std::vector<Copy> copies;
  std::vector<std::string> fixes;
  // The labels of saved fields a read of the file takes from where no save writes (an ISO the
  // maker notes hold): no run mends them, and the save fails with maker_notes_iso_message.
  std::vector<std::string> unwritable;

  bool empty() const { return copies.empty() && unwritable.empty(); }
};

// Checks `record` (the written file or sidecar read with "-j -a -G0:1 -n -u", EXIF, IPTC and
// XMP) against `expect`.
ReadBackFindings check_read_back(const nlohmann::ordered_json& record, const SaveExpectation& expect);

// Reads written files back, many in one ExifTool run: a caller whose file no run has taken
// starts one when fewer than `runs` are running, else joins the run that starts next.
class ReadBacks {
 public:
  explicit ReadBacks(size_t runs = 1) : runs_(runs == 0 ? 1 : runs) {}

  // The record of `path` as a save writes it: every EXIF, IPTC and XMP tag ("-j -a -G0:1 -n -u",
  // the configured command). Throws Error when ExifTool can't read it.
  nlohmann::ordered_json read(const std::string& path);

 private:
  struct Request;
  std::mutex mu_;
  std::condition_variable cv_;
  const size_t runs_;
  size_t running_ = 0;
  std::vector<std::shared_ptr<Request>> queue_;
};

// The failure of a direct save of an ISO that a read of the file takes from the camera's maker
// notes, which no save writes.
std::string maker_notes_iso_message();

// Reads `target` back (through `reads`), checks it against `expect`, and rewrites what is found
// in one more run over `target` (a sidecar with "-overwrite_original"), then reads and checks it
// again. Throws Error naming the copies still wrong and ExifTool's `warnings` of the write, with
// the fix run's own. Once the process is quitting (quit_request.h) no fix run starts: what the
// first read found is named at once.
void prove_save(ReadBacks& reads, const std::string& target, const SaveExpectation& expect,
                const std::vector<std::string>& warnings);

}  // namespace phorvex

// RecordListDecoder<R>: decodes a record-list argument element by element while the argument text
// is parsed (a ListElementSink), so a long list is never held whole as JSON values. Records that
// each name a photo (PhotoRecord: `listed_photo` and `fold_repeat` beside the record's command)
// are folded as they come: a photo stays where it is first listed and later records for it are
// merged into that one. Such a list may name any number of repeats, but once it names more
// distinct photos than the catalog can account for (photo_list_bound, asked only past
// kPhotosAnyListMayName photos) nothing more is kept: the rest is only counted, and reading the
// list throws the sentence of listed_ids.h. The first element that is not a record ends the
// decoding; reading the list then throws its ValueMismatch.
// Thread-safety: one per call, used by the thread that parses the call's arguments.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/src/catalog/listed_ids.h"
#include "app/src/commands/command_records.h"
#include "app/src/commands/json_value_reader.h"
#include "app/src/commands/list_element_sink.h"
#include "app/src/core/error.h"

namespace phorvex {

template <typename R>
concept PhotoRecord = requires(R& first, R&& later) {
  { listed_photo(first) } -> std::convertible_to<int64_t>;
  fold_repeat(first, std::move(later));
};

template <typename R>
class RecordListDecoder final : public ListElementSink {
 public:
  // `bound` is asked at most once per list, from the parsing thread.
  explicit RecordListDecoder(std::function<PhotoListBound()> bound) : bound_lookup_(std::move(bound)) {}

  void begin() override {
    reset();
    streamed_ = true;
  }
  void forget() override {
    reset();
    streamed_ = false;
  }

  void element(const nlohmann::json& value) override {
    if (fault_ || mismatch_) return;
    try {
      take_element(value);
    } catch (const ValueMismatch& e) {
      mismatch_ = e.what();
      records_ = {};
    } catch (...) {
      fault_ = std::current_exception();
    }
  }

  // Whether the argument's value was a list, decoded here.
  bool streamed() const { return streamed_; }

  // The records, folded; throws as said above.
  std::vector<R> take() {
    if (fault_) std::rethrow_exception(fault_);
    if (mismatch_) throw ValueMismatch(*mismatch_);
    if (beyond_) {
      throw Error(too_long_list_message(place_.size(), "photos", bound_->held, "the catalog"));
    }
    return std::move(records_);
  }

 private:
  void reset() {
    records_ = {};
    place_ = {};
    bound_.reset();
    beyond_ = false;
    mismatch_.reset();
    fault_ = nullptr;
  }

  void take_element(const nlohmann::json& value) {
    R record = read_record_value<R>(value);
    if constexpr (PhotoRecord<R>) {
      auto [at, first] = place_.try_emplace(listed_photo(record), records_.size());
      if (beyond_) return;  // only counted
      if (!first) {
        fold_repeat(records_[at->second], std::move(record));
        return;
      }
      if (place_.size() > kPhotosAnyListMayName) {
        if (!bound_) bound_ = bound_lookup_();
        if (place_.size() > bound_->most) {
          beyond_ = true;
          records_ = {};
          return;
        }
      }
    }
    records_.push_back(std::move(record));
  }

  std::function<PhotoListBound()> bound_lookup_;
  bool streamed_ = false;
  std::vector<R> records_;
  std::unordered_map<int64_t, size_t> place_;  // photo id -> its record
  std::optional<PhotoListBound> bound_;
  bool beyond_ = false;
  std::optional<std::string> mismatch_;
  std::exception_ptr fault_;
};

}  // namespace phorvex

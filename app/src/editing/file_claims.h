// File claims: the files that work writing (or moving) photos and sidecars is busy with, so two
// such jobs running at once never reach one file, whatever path each was given. A file is known
// by its identity (file_identity.h), not by the text of its path.
// Thread-safety: FileClaims is process-wide and safe from any thread; a Claim has one owner.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/src/core/file_identity.h"

namespace phorvex {

class FileClaims {
 public:
  static FileClaims& global();

  // Holds the files of one job until it goes away.
  class Claim {
   public:
    Claim(Claim&& other) noexcept : owner_(other.owner_), keys_(std::move(other.keys_)) {
      other.owner_ = nullptr;
    }
    Claim& operator=(Claim&&) = delete;
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim();

   private:
    friend class FileClaims;
    Claim(FileClaims* owner, std::set<std::string> keys) : owner_(owner), keys_(std::move(keys)) {}
    FileClaims* owner_;
    std::set<std::string> keys_;
  };

  // Waits until no other claim holds any of the files `paths` reach, then holds them all.
  Claim claim(const std::vector<std::string>& paths);

  // Holds the files `paths` reach when no other claim holds any of them; none otherwise.
  std::optional<Claim> try_claim(const std::vector<std::string>& paths);

 private:
  void release(const std::set<std::string>& keys);

  std::mutex mu_;
  std::condition_variable freed_;
  std::set<std::string> held_;
};

}  // namespace phorvex

/*
 * Grants jobs exclusive hold of files: paths become identity keys, which join held_ once none of
 * them clash, and the Claim handed out removes them when it is destroyed.
 */
#include "app/src/editing/file_claims.h"

namespace phorvex {

FileClaims& FileClaims::global() {
  static FileClaims claims;
  return claims;
}

FileClaims::Claim FileClaims::claim(const std::vector<std::string>& paths) {
  std::set<std::string> keys;
  for (const std::string& path : paths) keys.merge(file_identity_keys(path));
  std::unique_lock<std::mutex> lock(mu_);
  // The check and the insert share one lock, so two waiting jobs can't both take a file.
  freed_.wait(lock, [&] { return !same_file(keys, held_); });
  held_.insert(keys.begin(), keys.end());
  return Claim(this, std::move(keys));
}

std::optional<FileClaims::Claim> FileClaims::try_claim(const std::vector<std::string>& paths) {
  std::set<std::string> keys;
  for (const std::string& path : paths) keys.merge(file_identity_keys(path));
  std::lock_guard<std::mutex> lock(mu_);
  if (same_file(keys, held_)) return std::nullopt;
  held_.insert(keys.begin(), keys.end());
  return Claim(this, std::move(keys));
}

void FileClaims::release(const std::set<std::string>& keys) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (const std::string& key : keys) held_.erase(key);
  }
  freed_.notify_all();
}

FileClaims::Claim::~Claim() {
  // A moved-from Claim has no owner, so its keys are released once.
  if (owner_) owner_->release(keys_);
}

}  // namespace phorvex

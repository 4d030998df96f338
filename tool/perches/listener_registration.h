// A poll's claim on its perch: registered on construction, given back on
// destruction so that the record never claims a process that has gone.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tool {

class ListenerRegistration {
 public:
  // Creates the perch where it is missing (inbox, ready, record) and writes
  // a record naming this process, and the state of the agent whose perch it
  // is (kAgentField), if any. The inbox is kept as it is, messages
  // included, unless `reset_inbox`. `previous` is the record found there.
  // The caller holds the perch's lock. `before_record`, when given, runs
  // once the inbox is laid out and before the record names this process:
  // what is in the inbox then was there before the registration.
  static std::optional<ListenerRegistration> claim(const std::filesystem::path& dir,
                                                   nlohmann::json record,
                                                   std::optional<nlohmann::json> previous,
                                                   bool reset_inbox, std::string& error,
                                                   const std::function<void()>& before_record = {});

  ListenerRegistration(ListenerRegistration&& other) noexcept;
  ListenerRegistration& operator=(ListenerRegistration&&) = delete;
  // Gives the perch back under its lock: to a chain root that is still
  // running or to a live agent, stopped if `live stop` said so meanwhile;
  // else the record stays, offline.
  ~ListenerRegistration();

  // How the perch is locked to be given back: by default its PerchLock. A
  // deliberate fault locks it another way; the lock is held as long as the
  // pointer lives.
  using GiveBackLock = std::function<std::shared_ptr<void>(const std::filesystem::path& dir)>;
  void lock_give_back_with(GiveBackLock lock) { give_back_lock_ = std::move(lock); }

 private:
  ListenerRegistration(std::filesystem::path dir, nlohmann::json record,
                       std::optional<nlohmann::json> previous)
      : dir_(std::move(dir)), record_(std::move(record)), previous_(std::move(previous)) {}

  std::filesystem::path dir_;  // empty once moved from
  nlohmann::json record_;
  std::optional<nlohmann::json> previous_;
  GiveBackLock give_back_lock_;
};

}  // namespace tool

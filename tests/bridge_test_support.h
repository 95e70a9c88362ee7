// Test support for the page bridge: a set-up application (temporary HOME, catalog, FakeShell)
// and a synchronous way to make one page call and read its envelope.
// Test-only; one test thread at a time (it sets HOME for the process).
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/platform/fake_shell.h"
#include "app/platform/task_runtime.h"
#include "app/src/commands/page_bridge.h"
#include "app/src/startup/setup_app.h"
#include "tests/test_support.h"

namespace phorvex::testing {

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() : runtime_(2), bridge_(shell_, state_, runtime_) { setup_app(shell_, state_); }

  // Makes one call and waits for its envelope.
  std::string call(const std::string& name, const std::string& args_json = "{}",
                   const std::string& label = "main") {
    auto answer = std::make_shared<std::promise<std::string>>();
    auto future = answer->get_future();
    bridge_.handle(PageCall{label, name, args_json,
                            [answer](std::string envelope) { answer->set_value(std::move(envelope)); }});
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << name << " was not answered";
      return "";
    }
    return future.get();
  }

  // The error text of a call that must fail.
  std::string error_of(const std::string& name, const std::string& args_json = "{}",
                       const std::string& label = "main") {
    auto envelope = nlohmann::json::parse(call(name, args_json, label));
    if (!envelope.contains("err")) {
      ADD_FAILURE() << name << " succeeded: " << envelope.dump();
      return "";
    }
    return envelope["err"].get<std::string>();
  }

  // The value of a call that must succeed.
  nlohmann::ordered_json value_of(const std::string& name, const std::string& args_json = "{}",
                                  const std::string& label = "main") {
    auto envelope = nlohmann::ordered_json::parse(call(name, args_json, label));
    if (!envelope.contains("ok")) {
      ADD_FAILURE() << name << " failed: " << envelope.dump();
      return nullptr;
    }
    return envelope["ok"];
  }

  CatalogState& catalog() { return state_.require_catalog(); }

  ScopedHome home_;
  FakeShell shell_;
  AppState state_;
  TaskRuntime runtime_;
  PageBridge bridge_;
};

}  // namespace phorvex::testing

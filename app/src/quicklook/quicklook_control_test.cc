/*
 * Tests the plug-in control at three levels: the listing parser on fixed text, the status and
 * switching functions against small shell scripts, and the whole path against the real
 * phorvex-plugins program. The scripts append their calls to one log in a temporary folder, so a
 * test can check which tools ran, with which arguments and in what order. Tests with the real
 * program point XDG_CONFIG_HOME at an empty temporary folder, so they start with nothing
 * registered and leave the user's own settings alone.
 */
#include "app/src/quicklook/quicklook_control.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/platform/paths.h"
#include "app/platform/process_runner.h"
#include "tests/exiftool_testing.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using testing::TempDir;

constexpr const char* kHere = "/opt/phorvex/quicklook";

TEST(QuickLookControlTest, ListingLinesDecideInstalledAndEnabled) {
  struct Case {
    const char* output;
    QuickLookStatus status;
  };
  // Apart from the matching rules, the rows show that a line without a sign counts as on, and that
  // "\r\n" endings and trailing blanks do not hide the path. `built` is left out and so is false,
  // because the parser does not look at the disk.
  const Case cases[] = {
      {"-    com.kestrane.app.quicklook(1.0)\t/opt/phorvex/quicklook\n", {true, false}},
      {"+    com.kestrane.app.quicklook(1.0)\t/opt/phorvex/quicklook\n", {true, true}},
      {"     com.kestrane.app.quicklook(1.0)\t/opt/phorvex/quicklook\n", {true, true}},
      {"  \t-  com.kestrane.app.quicklook\t/opt/phorvex/quicklook\r\n", {true, false}},
      {"+    com.kestrane.app.quicklook\t/opt/phorvex/quicklook \t \n", {true, true}},
      // Another copy first, then this one: the line of this copy decides.
      {"+    com.kestrane.app.quicklook\t/home/me/old/quicklook\n"
       "-    com.kestrane.app.quicklook\t/opt/phorvex/quicklook\n",
       {true, false}},
      // The identifier without this copy's path, and a copy at a longer path ending the same way.
      {"+    com.kestrane.app.quicklook\n", {false, false}},
      {"+    com.kestrane.app.quicklook\t/srv/old/opt/phorvex/quicklook\n", {false, false}},
      {"+    com.kestrane.app.quicklook\t/opt/phorvex/quicklook-old\n", {false, false}},
      // This copy's path under another identifier.
      {"+    org.example.preview\t/opt/phorvex/quicklook\n", {false, false}},
      {"", {false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_plugin_listing(c.output, kHere), c.status) << c.output;
  }
}

// A stand-in tool: logs its arguments, prints `output`, exits with `code` (stderr `err`).
std::string stand_in(const TempDir& dir, const std::string& name, const std::string& output,
                     int code, const std::string& err = "") {
  std::filesystem::path script = dir / name;
  // Both texts are put between single quotes in the script, so neither may contain one. printf
  // '%s' adds no newline, so a listing has to bring its own. The log line is the tool's name
  // followed by its arguments.
  testing::write_file(script, "#!/bin/sh\necho \"" + name + " $*\" >> '" + (dir / "log").string() +
                                  "'\nprintf '%s' '" + output + "'\nprintf '%s' '" + err +
                                  "' >&2\nexit " + std::to_string(code) + "\n");
  ::chmod(script.c_str(), 0755);
  return script.string();
}

std::string log_of(const TempDir& dir) {
  std::error_code ec;
  // A tool that was not run leaves no log file, which reads as an empty log.
  if (!std::filesystem::exists(dir / "log", ec)) return "";
  return testing::read_file(dir / "log");
}

TEST(QuickLookControlTest, QueryIgnoresTheToolsExitStatus) {
  TempDir dir;
  // The script exits with 3, yet its listing counts. The folder "/q" holds no library, so `built`
  // is expected to be false.
  QuickLookTools tools{stand_in(dir, "plugins", "+    com.kestrane.app.quicklook\t/q\n", 3),
                       stand_in(dir, "reset", "", 0), "/q"};
  EXPECT_EQ(quicklook_status(tools), (QuickLookStatus{true, true}));
  EXPECT_EQ(log_of(dir), "plugins -m -v -i com.kestrane.app.quicklook\n");
}

TEST(QuickLookControlTest, MissingToolOrPathIsNotInstalled) {
  QuickLookTools missing{"/nonexistent/plugins", "/nonexistent/reset", "/q"};
  EXPECT_EQ(quicklook_status(missing), QuickLookStatus{});
  // With no expected path the status is answered before any tool starts, so the tool named here
  // does not matter.
  QuickLookTools no_path{"/bin/true", "/bin/true", std::nullopt};
  EXPECT_EQ(quicklook_status(no_path), QuickLookStatus{});
  // The change stops at its first status query, so a missing tool gives the "no preview" message
  // and not the one for a failed change.
  EXPECT_EQ(testing::error_message([&] { set_quicklook_state(missing, true); }),
            "This copy of Phorvex has no Quick Look preview to change.");
}

TEST(QuickLookControlTest, SwitchingRunsTheElectionThenTheReset) {
  for (bool on : {false, true}) {
    TempDir dir;
    // The script prints "-" whatever it is asked, so switching on also ends as {true, false}: the
    // answer comes from the second query and not from the argument. The reset exits with 1, which
    // must not turn into an error.
    QuickLookTools tools{stand_in(dir, "plugins", "-    com.kestrane.app.quicklook\t/q\n", 0),
                         stand_in(dir, "reset", "", 1), "/q"};
    // The status is read again afterwards, whatever was asked for.
    EXPECT_EQ(set_quicklook_state(tools, on), (QuickLookStatus{true, false}));
    std::string election = on ? "use" : "ignore";
    // Both tools write to the same log, so this fixes the order across them as well as the
    // arguments.
    EXPECT_EQ(log_of(dir), "plugins -m -v -i com.kestrane.app.quicklook\n"
                           "plugins -e " + election + " -i com.kestrane.app.quicklook\n"
                           "reset -r\n"
                           "plugins -m -v -i com.kestrane.app.quicklook\n");
  }
}

TEST(QuickLookControlTest, RefusalsAndToolFailures) {
  {
    TempDir dir;
    // The identifier is registered, but for another folder. The single query in the log shows that
    // no election was sent that would have changed the other copy.
    QuickLookTools tools{stand_in(dir, "plugins", "+    com.kestrane.app.quicklook\t/other\n", 0),
                         stand_in(dir, "reset", "", 0), "/q"};
    EXPECT_EQ(testing::error_message([&] { set_quicklook_state(tools, false); }),
              "This copy of Phorvex has no Quick Look preview to change.");
    EXPECT_EQ(log_of(dir), "plugins -m -v -i com.kestrane.app.quicklook\n");
  }
  {
    TempDir dir;
    // The same script exits with 1 for both calls: the query ignores that and finds the plug-in,
    // while the election takes it as a refusal. The blanks around its stderr text are trimmed from
    // the message.
    QuickLookTools tools{stand_in(dir, "plugins", "+    com.kestrane.app.quicklook\t/q\n", 1,
                                  "  not allowed \n"),
                         stand_in(dir, "reset", "", 0), "/q"};
    EXPECT_EQ(testing::error_message([&] { set_quicklook_state(tools, false); }),
              "Couldn't change the Quick Look setting: not allowed");
  }
  {
    TempDir dir;
    // With nothing on stderr the message ends right after the prefix, including its trailing
    // space.
    QuickLookTools tools{stand_in(dir, "plugins", "+    com.kestrane.app.quicklook\t/q\n", 1),
                         stand_in(dir, "reset", "", 0), "/q"};
    EXPECT_EQ(testing::error_message([&] { set_quicklook_state(tools, false); }),
              "Couldn't change the Quick Look setting: ");
  }
  {
    // The query answers, the change cannot start: the query is a script that removes the tool.
    TempDir dir;
    std::filesystem::path tool = dir / "plugins";
    // The shell already has the script open when it deletes it, so the listing is still printed;
    // the election that follows then finds no file to start. The doubled backslashes reach the
    // script as \t and \n, which printf turns into a tab and a newline.
    testing::write_file(tool, "#!/bin/sh\nrm -f \"$0\"\nprintf '+    com.kestrane.app.quicklook\\t/q\\n'\n");
    ::chmod(tool.c_str(), 0755);
    QuickLookTools tools{tool.string(), "/bin/true", "/q"};
    EXPECT_EQ(testing::error_message([&] { set_quicklook_state(tools, true); }),
              "Couldn't change the Quick Look setting: No such file or directory");
  }
}

TEST(QuickLookControlTest, RealPluginToolRegistryRoundTrip) {
  TempDir config, plugin;
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  std::string tool = (testing::binary_dir() / "phorvex-plugins").string();
  // An empty file is enough: the status asks only for a regular file of this name, and the tool
  // accepts the folder with it.
  testing::write_file(plugin / kQuickLookLibraryName, "");
  // The listing is matched as text, so the same canonical spelling is used to register the folder
  // and to look for it.
  const std::string folder = std::filesystem::canonical(plugin.path()).string();
  QuickLookTools tools{tool, tool, folder};
  // The library is there but nothing is registered yet, so `built` is true on its own.
  EXPECT_EQ(quicklook_status(tools), (QuickLookStatus{false, false, true}));

  // The tool takes only a folder that holds a plug-in library.
  ProcessOutput refused = run_process(tool, {"-a", "/opt/phorvex/quicklook", "-i", kQuickLookBundleId});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.stderr_bytes,
            "phorvex-plugins: not a plug-in folder: /opt/phorvex/quicklook: No such file or directory\n");
  ProcessOutput added = run_process(tool, {"-a", folder, "-i", kQuickLookBundleId});
  // The steps below need the registration, so the test stops here with the tool's own message if
  // it failed.
  ASSERT_TRUE(added.success()) << added.stderr_bytes;
  EXPECT_EQ(quicklook_status(tools), (QuickLookStatus{true, true, true}));
  EXPECT_EQ(set_quicklook_state(tools, false), (QuickLookStatus{true, false, true}));
  EXPECT_EQ(set_quicklook_state(tools, true), (QuickLookStatus{true, true, true}));
  // Switching off and on again leaves one line with a "+" sign, in the form that
  // parse_plugin_listing reads.
  EXPECT_EQ(run_process(tool, {"-m", "-v", "-i", kQuickLookBundleId}).stdout_bytes,
            "+    com.kestrane.app.quicklook\t" + folder + "\n");

  // An election for an identifier that was not registered fails and explains itself on stderr, the
  // text that set_quicklook_state adds to its message.
  ProcessOutput unknown = run_process(tool, {"-e", "use", "-i", "org.example.none"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_FALSE(unknown.stderr_bytes.empty());
}

TEST(QuickLookControlTest, BuiltIsWhetherThePluginFolderHoldsTheLibraryRegisteredOrNot) {
  TempDir config, folder;
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  std::string tool = (testing::binary_dir() / "phorvex-plugins").string();
  QuickLookTools tools{tool, tool, folder.path().string()};
  // The folder exists but is empty, so all three values are false; writing the file changes
  // `built` alone, and registering then changes the other two.
  EXPECT_EQ(quicklook_status(tools), QuickLookStatus{});
  testing::write_file(folder / kQuickLookLibraryName, "");
  EXPECT_EQ(quicklook_status(tools), (QuickLookStatus{false, false, true}));
  ASSERT_TRUE(run_process(tool, {"-a", folder.path().string(), "-i", kQuickLookBundleId}).success());
  EXPECT_EQ(quicklook_status(tools), (QuickLookStatus{true, true, true}));
}

TEST(QuickLookControlTest, ThisBuildHasItsPluginBuiltButNotRegistered) {
  TempDir config;
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  // This goes through the command and for_this_copy, so it needs the plug-in library in the folder
  // that the running program works out for itself. Comparing the text also fixes the order of the
  // keys.
  EXPECT_EQ(get_quicklook_status().dump(), R"({"installed":false,"enabled":false,"built":true})");
  // The Error is thrown on the pool and reaches the caller through the future with its message
  // unchanged.
  EXPECT_EQ(testing::error_message([] { set_quicklook_enabled(true); }),
            "This copy of Phorvex has no Quick Look preview to change.");
}

}  // namespace
}  // namespace phorvex

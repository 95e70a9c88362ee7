/*
 * Passes menu ids to handle_menu_event on a FakeShell and compares what the shell recorded, then
 * checks the menu bar itself as plain data. The event tests set the focused window where it
 * matters, since focus decides the target of some ids and not of others. Ids are the only link
 * between the two halves: a click hands over nothing but the id, so the ids listed for the bar
 * have to be the ones the handler knows.
 */
#include "app/src/menu/menu_bar.h"

#include <gtest/gtest.h>

#include "app/platform/fake_shell.h"

namespace phorvex {
namespace {

using Event = FakeShell::Event;

// Reduces the recorded events to (target, name) pairs in sending order, so one comparison covers
// count, order and destination. The payload is checked on the way, which makes the JSON text
// "null" a condition of the tests that use this helper.
std::vector<std::pair<std::string, std::string>> targets_and_names(FakeShell& shell) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Event& event : shell.events()) {
    EXPECT_EQ(event.payload_json, "null");
    out.emplace_back(event.target, event.name);
  }
  return out;
}

TEST(MenuEvents, OwnItemsReachEveryWindow) {
  const std::pair<const char*, const char*> cases[] = {
      {"settings", "menu://open-settings"},
      {"check_updates", "menu://check-updates"},
      {"import_folder", "menu://import-folder"},
      {"rescan_library", "menu://rescan-library"},
      {"export_csv", "menu://export-csv"},
      {"contact_sheet_classic", "menu://contact-sheet-classic"},
      {"contact_sheet_table", "menu://contact-sheet-table"},
      {"clear_library", "menu://clear-library"},
  };
  for (const auto& [id, event] : cases) {
    FakeShell shell;
    // A focused window is set on purpose: if these events followed the focus, the target would be
    // "inspector" and not "*".
    shell.set_focused("inspector");
    handle_menu_event(shell, id);
    EXPECT_EQ(targets_and_names(shell), (std::vector<std::pair<std::string, std::string>>{{"*", event}}))
        << id;
  }
}

TEST(MenuEvents, UndoAndShortcutsGoToTheFocusedWindowElseMain) {
  for (const std::string id : {"undo", "shortcuts"}) {
    FakeShell shell;
    handle_menu_event(shell, id);  // no window focused
    shell.set_focused("inspector");
    handle_menu_event(shell, id);
    shell.set_focused("main");
    handle_menu_event(shell, id);
    std::string name = "menu://" + id;
    // One shell takes all three calls, so the list shows that the target is looked up at each
    // call: main as the fallback, then inspector, then main by focus.
    EXPECT_EQ(targets_and_names(shell), (std::vector<std::pair<std::string, std::string>>{
                                            {"main", name}, {"inspector", name}, {"main", name}}));
  }
}

TEST(MenuEvents, HelpOpensTheHelpPageAndSendsNoEvent) {
  FakeShell shell;
  handle_menu_event(shell, "help");
  EXPECT_TRUE(shell.events().empty());
  EXPECT_EQ(shell.log(), std::vector<std::string>{"open_url https://phorvex.app/help"});
}

TEST(MenuEvents, UnknownAndStandardIdsDoNothing) {
  FakeShell shell;
  for (const char* id : {"quit", "copy", "about", "Import_Folder", "import_folder ", "", "menu://undo"}) {
    handle_menu_event(shell, id);
  }
  EXPECT_TRUE(shell.events().empty());
  EXPECT_TRUE(shell.log().empty());
}

TEST(MenuEvents, ReachTheHandlerTheSetUpStepRegisters) {
  FakeShell shell;
  shell.set_menu_handler([&shell](const std::string& id) { handle_menu_event(shell, id); });
  shell.click_menu("import_folder");
  // ASSERT stops the test here, because the next line indexes the first event.
  ASSERT_EQ(shell.events().size(), 1u);
  EXPECT_EQ(shell.events()[0].name, "menu://import-folder");
}

struct OwnItem {
  std::string menu, id, label, accelerator;
  bool operator==(const OwnItem&) const = default;
};

TEST(MenuBar, ElevenOwnItemsWithTheirLabelsAndAccelerators) {
  MenuBar bar = build_menu_bar();
  std::vector<std::string> titles;
  std::vector<OwnItem> own;
  for (const MenuItem& menu : bar.menus) {
    titles.push_back(menu.label);
    for (const MenuItem& item : menu.children) {
      // Only direct children of the top-level menus are visited, so an own item placed in a nested
      // submenu would be missing from this list.
      if (item.kind == MenuItem::Kind::kOwn) own.push_back({menu.label, item.id, item.label, item.accelerator});
    }
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Phorvex", "File", "Edit", "Window", "Help"}));
  EXPECT_EQ(bar.help_menu, "Help");
  EXPECT_EQ(own, (std::vector<OwnItem>{
                     {"Phorvex", "settings", "Settings\u2026", "CmdOrCtrl+,"},
                     {"Phorvex", "check_updates", "Check for Updates\u2026", ""},
                     {"File", "import_folder", "Import Folder\u2026", "CmdOrCtrl+O"},
                     {"File", "rescan_library", "Rescan Library", "CmdOrCtrl+R"},
                     {"File", "export_csv", "Export CSV\u2026", ""},
                     {"File", "contact_sheet_classic", "Contact Sheet (Grid)\u2026", ""},
                     {"File", "contact_sheet_table", "Contact Sheet (Table)\u2026", ""},
                     {"File", "clear_library", "Clear Library\u2026", ""},
                     {"Edit", "undo", "Undo", "CmdOrCtrl+Z"},
                     {"Help", "help", "Phorvex Help", ""},
                     {"Help", "shortcuts", "Keyboard Shortcuts", "CmdOrCtrl+/"},
                 }));
}

}  // namespace
}  // namespace phorvex

/*
 * Checks start_photo_drag end to end: which files it hands to the shell, in what order, which
 * image goes with them, and which error comes out when it can't drag. Tests build a DragScene,
 * fill it with photos, sidecars and thumbnails, start a drag, then read the result back from the
 * fake shell's log and its last drag image. The catalog row and the file on disk are set up
 * separately, so a test can have one without the other.
 */
#include "app/src/drag/photo_drag.h"

#include <gtest/gtest.h>

#include "app/platform/fake_shell.h"
#include "app/src/images/image_decoder.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/thumbnails/thumbnail_name.h"
#include "tests/catalog_fixture.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using testing::TempDir;

// One temporary folder serves as both the photo folder and the parent of the thumbnail cache. The
// catalog state is built in the constructor body because it is given the thumbnails directory,
// which is created just before.
struct DragScene {
  TempDir dir;
  std::unique_ptr<CatalogState> state;
  FakeShell shell;
  int64_t folder = 0;

  DragScene() {
    std::filesystem::create_directory(dir / "thumbnails");
    state = std::make_unique<CatalogState>(dir / "thumbnails", testing::memory_catalog());
    folder = state->db.with([&](Db& db) { return testing::add_folder(db, dir.path().string()); });
  }
  // Adds the row in either case; with `on_disk` false no file is written, which stands for a photo
  // that went missing after it was catalogued. The content is not a real image, so a drag image
  // can't come from decoding it.
  int64_t photo(const std::string& name, bool on_disk = true) {
    std::filesystem::path path = dir / name;
    if (on_disk) testing::write_file(path, "photo");
    return state->db.with([&](Db& db) { return testing::add_photo(db, folder, path.string()); });
  }
  void sidecar(const std::string& name) { testing::write_file(dir / name, "<x:xmpmeta/>"); }
  // A solid thumbnail of the given size and colour in the cache for `id`.
  void thumbnail(int64_t id, const std::string& name, uint32_t w, uint32_t h) {
    Image image(w, h);
    for (size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = 200;
    // The cache name is derived from both the id and the full path, so `name` has to be the one
    // given to photo() for this id, or the thumbnail would not be found.
    testing::write_file(dir / "thumbnails" / thumbnail_file_name(id, (dir / name).string()),
                        encode_jpeg(image, 90));
  }
  // Gives the first drag in the log, so a test that needs to look at a second drag needs a new
  // scene.
  std::string drag_line() {
    for (const std::string& line : shell.log()) {
      if (line.rfind("start_drag", 0) == 0) return line;
    }
    return "(no drag)";
  }
  std::string drag_png() {
    std::vector<unsigned char> png = shell.last_drag_image();
    return std::string(png.begin(), png.end());
  }
  std::string p(const std::string& name) const { return (dir / name).string(); }
};

TEST(PhotoDragTest, UnknownFirstIdTakesTheImageOfTheFirstPhotoFound) {
  DragScene s;
  int64_t a = s.photo("A.jpg");
  int64_t b = s.photo("B.jpg");
  s.photo("unlisted.jpg");  // the list stays within the catalog
  s.thumbnail(a, "A.jpg", 64, 48);
  // 999 has no row, so it drops out of the list and A.jpg, the first photo found, supplies the
  // image.
  start_photo_drag(*s.state, s.shell, "main", {999, a, b}, false);
  // The line is cut before " png:" so that the paths can be compared exactly, without the image
  // part.
  EXPECT_EQ(s.drag_line().substr(0, s.drag_line().find(" png:")),
            "start_drag main " + s.p("A.jpg") + " " + s.p("B.jpg"));
  Image image = decode_image(s.drag_png());
  // 64 x 48 is the size of A.jpg's thumbnail and differs from the 96 x 72 fallback, so it shows
  // which image was used.
  EXPECT_EQ(image.size(), (Size{64, 48}));
}

TEST(PhotoDragTest, MissingFirstFileStillUsesItsThumbnailOrTheFallback) {
  DragScene s;
  int64_t gone = s.photo("Gone.jpg", /*on_disk=*/false);
  s.photo("Here.jpg");
  // `gone + 1` is Here.jpg, since the two rows were added one after the other to a new catalog.
  start_photo_drag(*s.state, s.shell, "main", {gone, gone + 1}, false);
  EXPECT_NE(s.drag_line().find(s.p("Here.jpg")), std::string::npos);
  EXPECT_EQ(s.drag_line().find(s.p("Gone.jpg")), std::string::npos);
  // No thumbnail cached: the plain 96 x 72 image.
  Image image = decode_image(s.drag_png());
  // An assertion that stops the test, since the pixel read below needs an image that reaches (50,
  // 30).
  ASSERT_EQ(image.size(), (Size{96, 72}));
  EXPECT_EQ(image.pixel(50, 30)[0], 42);
  EXPECT_EQ(image.pixel(50, 30)[1], 38);
  EXPECT_EQ(image.pixel(50, 30)[2], 33);
}

TEST(PhotoDragTest, SidecarsFollowThePhotosInPhotoOrder) {
  DragScene s;
  int64_t raw = s.photo("IMG_1.CR2");
  int64_t plain = s.photo("IMG_2.jpg");
  int64_t third = s.photo("IMG_3.jpg");
  s.sidecar("IMG_1.xmp");
  s.sidecar("IMG_3.xmp");
  // With sidecars asked for, they come after all the photos instead of beside their own; IMG_2.jpg
  // has none and leaves no gap.
  start_photo_drag(*s.state, s.shell, "main", {raw, plain, third}, true);
  EXPECT_EQ(s.drag_line().substr(0, s.drag_line().find(" png:")),
            "start_drag main " + s.p("IMG_1.CR2") + " " + s.p("IMG_2.jpg") + " " +
                s.p("IMG_3.jpg") + " " + s.p("IMG_1.xmp") + " " + s.p("IMG_3.xmp"));
  // A second scene gives an empty log, as drag_line() would otherwise return the drag above.
  DragScene without;
  int64_t only = without.photo("IMG_1.CR2");
  without.sidecar("IMG_1.xmp");
  start_photo_drag(*without.state, without.shell, "main", {only}, false);
  EXPECT_EQ(without.drag_line().find(".xmp"), std::string::npos);
}

TEST(PhotoDragTest, NothingOnDiskIsRefused) {
  DragScene s;
  int64_t gone = s.photo("Gone.jpg", /*on_disk=*/false);
  // Three ways to end up with no file: a row whose file is missing, an empty list, and an id
  // without a row.
  for (const std::vector<int64_t>& ids : {std::vector<int64_t>{gone}, std::vector<int64_t>{},
                                          std::vector<int64_t>{12345}}) {
    EXPECT_EQ(testing::error_message([&] { start_photo_drag(*s.state, s.shell, "main", ids, true); }),
              "None of these photos' files could be found on disk");
  }
  // Checked once after the loop, since the log would still hold a drag from any of the three
  // calls.
  EXPECT_EQ(s.drag_line(), "(no drag)");
}

TEST(PhotoDragTest, TheShellsFailureIsTheAnswer) {
  // Returning a message instead of nullopt is how a shell reports that the drag failed; the test
  // expects that text unchanged as the error.
  struct RefusingShell : FakeShell {
    std::optional<std::string> start_drag(const std::string&, const std::vector<std::string>&,
                                          const std::vector<unsigned char>&) override {
      return "No window labelled nowhere";
    }
  };
  DragScene s;
  int64_t a = s.photo("A.jpg");
  RefusingShell shell;
  EXPECT_EQ(testing::error_message([&] { start_photo_drag(*s.state, shell, "nowhere", {a}, false); }),
            "No window labelled nowhere");
}

}  // namespace
}  // namespace phorvex

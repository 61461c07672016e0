/*
 * Tests the Qt picture loader through SpriteScene::addImage. Every image naming one file, even
 * through a symbolic link, shares a single decode. The transparent and the opaque version of that
 * file are each a separate ready copy counted in decodedBytes. A memory budget refuses a picture
 * before decoding it. Files that are not pictures fail with their name in lastFailure and are
 * never decoded.
 */
#include "platform/qt/qt_picture_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <filesystem>

#include "test_util.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

// Writes a white picture with one magenta pixel at its bottom-left corner (0, h - 1), the pixel
// whose alpha the tests read.
std::string savePicture(const test::TempDir& dir, const std::string& name, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  img.setPixel(0, h - 1, qRgb(255, 0, 255));
  const std::string path = dir.file(name);
  EXPECT_TRUE(img.save(QString::fromStdString(path)));
  return path;
}

TEST(QtPictureLoader, AFileNamedManyTimesIsDecodedOnce) {
  test::TempDir dir;
  const std::string panel = savePicture(dir, "panel.bmp", 200, 100);
  // A second name for the same file; the test still expects one decode in all.
  fs::create_symlink(panel, dir.file("same.bmp"));
  QtPictureLoader loader;
  SpriteScene scene;
  for (int i = 0; i < 500; ++i) {
    ASSERT_GE(scene.addImage(loader, "p" + std::to_string(i), panel, 0, 0, true), 0) << i;
  }
  ASSERT_GE(scene.addImage(loader, "link", dir.file("same.bmp"), 0, 0, true), 0);
  EXPECT_EQ(loader.decodeCount(), 1);
  // The decoded picture and its one copy with the transparent colour applied.
  EXPECT_EQ(loader.decodedBytes(), 2 * 200 * 100 * 4);
  EXPECT_EQ(loader.picture(0).constBits(), loader.picture(499).constBits());  // shared pixels
  // Image 500 is the one named through the link; its corner pixel has come out fully transparent.
  EXPECT_EQ(qAlpha(loader.picture(500).pixel(0, 99)), 0);

  // The same file without a transparent colour is a second ready picture, not a second decode.
  ASSERT_GE(scene.addImage(loader, "opaque", panel, 0, 0, false), 0);
  EXPECT_EQ(loader.decodeCount(), 1);
  // Three copies of 200 × 100 × 4 bytes: the decoded picture plus one ready copy for each
  // transparency choice.
  EXPECT_EQ(loader.decodedBytes(), 3 * 200 * 100 * 4);
  EXPECT_EQ(qAlpha(loader.picture(501).pixel(0, 99)), 255);

  loader.clear();
  EXPECT_EQ(loader.decodedBytes(), 0);
  EXPECT_TRUE(loader.picture(0).isNull());
}

TEST(QtPictureLoader, PicturesBeyondTheBudgetAreRefusedWithAReason) {
  test::TempDir dir;
  const std::string small = savePicture(dir, "small.png", 100, 100);  // 80 kB decoded and ready
  const std::string big = savePicture(dir, "big.png", 600, 600);      // 2.9 MB
  // A budget of 1 MB: the small picture's 80 kB fits, but the big one's two copies of 600 × 600 ×
  // 4 bytes do not.
  QtPictureLoader loader(1 << 20);
  SpriteScene scene;
  EXPECT_GE(scene.addImage(loader, "small", small, 0, 0, true), 0);
  EXPECT_EQ(scene.addImage(loader, "big", big, 0, 0, true), -1);
  EXPECT_NE(loader.lastFailure().find("more than 1 MB of memory"), std::string::npos)
      << loader.lastFailure();
  EXPECT_EQ(loader.decodeCount(), 1);  // the big picture was refused before it was decoded
  EXPECT_EQ(scene.images().size(), 1u);
}

TEST(QtPictureLoader, WhatIsNotAPictureFailsAtOnce) {
  test::TempDir dir;
  test::writeBytes(dir.file("text.png"), "not a picture");
  test::writeBytes(dir.file("cut.png"), std::string("\x89PNG\r\n\x1a\n", 8));
  fs::create_directory(dir.file("folder.png"));
  // A FIFO with no writer would block a plain open for reading, so this entry checks that the
  // loader fails on it instead of hanging.
  ASSERT_EQ(mkfifo(dir.file("fifo.png").c_str(), 0600), 0);
  QtPictureLoader loader;
  for (const char* name : {"text.png", "cut.png", "folder.png", "fifo.png", "missing.png"}) {
    EXPECT_FALSE(loader.load(0, dir.file(name))) << name;  // a FIFO never waits for a writer
    EXPECT_NE(loader.lastFailure().find(name), std::string::npos) << loader.lastFailure();
  }
  EXPECT_EQ(loader.decodeCount(), 0);
}

}  // namespace
}  // namespace rv

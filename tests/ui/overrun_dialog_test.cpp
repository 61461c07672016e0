/*
 * Checks the overrun dialog that AuxWindows builds: its three lines of text in order, a retry
 * button that starts disabled with the kOverrunRetryMissing tooltip, and that showOverrun makes it
 * visible under its title.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "ui/aux_windows.h"

namespace rv {
namespace {

TEST(OverrunDialog, SaysWhatHappenedAndWhyItsButtonCannotBeUsedYet) {
  AuxWindows aux;
  QStringList lines;
  for (auto* label : aux.overrun()->findChildren<QLabel*>()) lines << label->text();
  EXPECT_EQ(lines,
            (QStringList{"停止位置を行き過ぎました。", "ワンマン運転のため、後退ができません。",
                         "後部運転台に移動して停止位置を修正します（約3分かかります）。"}));
  EXPECT_EQ(aux.overrunRetry()->text(), "停止位置修正");
  EXPECT_FALSE(aux.overrunRetry()->isEnabled());
  EXPECT_EQ(aux.overrunRetry()->toolTip(), kOverrunRetryMissing);
  aux.showOverrun();
  EXPECT_TRUE(aux.overrun()->isVisible());
  EXPECT_EQ(aux.overrun()->windowTitle(), "オーバーラン");
}

}  // namespace
}  // namespace rv

/*
 * Checks card_mount_parents: a colon-separated list from VANTELLE_CARD_ROOTS with empty entries
 * dropped, else defaults built from USER.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "platform/card_roots.h"

using namespace vt;

TEST(CardWatch, MountParentsFromTheEnvironment) {
  ::setenv("VANTELLE_CARD_ROOTS", "/a::/b c:", 1);
  EXPECT_EQ(card_mount_parents(), (std::vector<std::string>{"/a", "/b c"}));
  ::unsetenv("VANTELLE_CARD_ROOTS");
  ::setenv("USER", "ana", 1);
  EXPECT_EQ(card_mount_parents(),
            (std::vector<std::string>{"/media/ana", "/run/media/ana", "/media", "/mnt"}));
}


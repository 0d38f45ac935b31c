#include "platform/clipboard.h"
#include <gtest/gtest.h>
TEST(Clipboard, Builds) {}

// The main roads of the branch and US builds in a real terminal.
#include <gtest/gtest.h>

#include "console/builds/e2e/desk_walk_testsupport.h"

namespace xq::e2e {
namespace {

}  // namespace
}  // namespace xq::e2e

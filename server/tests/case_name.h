#pragma once
// Names parameterised cases by the `name` field of their row, so a failure names its row.

#include <gtest/gtest.h>

#include <string>

namespace lintaro::testing {

struct CaseName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

}  // namespace lintaro::testing

// The tests that run the census kernel on every vector unit this machine has, one at a time.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include "kernel.h"

// A test whose parameter is a vector unit, the one the kernel plays on while the test runs.
class OnVectorUnit : public testing::TestWithParam<std::int64_t> {
  protected:
    void SetUp() override {
        kernel::UseKernelTarget(GetParam());
        ASSERT_EQ(std::string(kernel::KernelTarget()), hwy::TargetName(GetParam()));
    }
    void TearDown() override { kernel::UseKernelTarget(0); }
};

// A test's name for its vector unit: Highway's.
inline std::string VectorUnitName(const testing::TestParamInfo<std::int64_t>& info) {
    return hwy::TargetName(info.param);
}

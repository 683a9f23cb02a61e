#pragma once
// A fixture that fails a test which leaves COM objects alive.

#include <gtest/gtest.h>

#include "platform/com/CUnknown.h"

class LiveObjectsTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(CUnknown::LiveObjectCount(), liveAtStart_) << "objects leaked"; }
    LONG LiveAtStart() const { return liveAtStart_; }

private:
    LONG liveAtStart_ = CUnknown::LiveObjectCount();
};

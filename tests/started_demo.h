#pragma once

// A demo that has started on the recording fake, with the start-up's calls
// forgotten: what a test of its frames begins from.

#include <gtest/gtest.h>

#include <memory>

#include "demo/demo.h"
#include "demo/trail.h"
#include "recording_platform.h"

class StartedDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(demo::StartUp(*state, fake));
        fake.forget();
    }
    void TearDown() override { demo::trailList.clear(); }

    RecordingPlatform fake;
    std::unique_ptr<demo::Demo> state = std::make_unique<demo::Demo>();
};

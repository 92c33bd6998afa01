#pragma once
// Tests whose texts hold local times run in Asia/Shanghai (UTC+8; daylight saving from 1986 to
// 1991), whatever the machine's zone, and leave TZ as they found it.

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <string>

namespace vantle::test {

class ShanghaiTimeTest : public testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        saved_ = tz ? tz : "";
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool hadTz_ = false;
};

}  // namespace vantle::test

#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace wf {

// Runs a test in a time zone of its own choosing and puts the old TZ back afterwards.
class TimeZoneTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ")) {
            m_savedZone = tz;
        }
        useZone("Europe/Berlin");
    }

    void TearDown() override
    {
        if (m_savedZone) {
            setenv("TZ", m_savedZone->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    static void useZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

    // The moment of a civil time in the current zone.
    static std::chrono::system_clock::time_point local(int year, int month, int day, int hour, int minute)
    {
        std::tm civil{};
        civil.tm_year = year - 1900;
        civil.tm_mon = month - 1;
        civil.tm_mday = day;
        civil.tm_hour = hour;
        civil.tm_min = minute;
        civil.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&civil));
    }

private:
    std::optional<std::string> m_savedZone;
};

} // namespace wf

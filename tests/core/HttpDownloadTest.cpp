#include "core/app/HttpDownload.h"

#include <gtest/gtest.h>

using namespace dravel;

TEST(UpdateServer, RegisteredHostAndPortElseTheBuildsAndOffOnlyByZero) {
    struct Case {
        const wchar_t* registered;
        const char* buildTime;
        const char* host; // nullptr: nothing usable
        uint16_t port;
    } cases[] = {
        {L"update.example:8443", "127.0.0.1", "update.example", 8443},
        {L"", "127.0.0.1:8080", "127.0.0.1", 8080},
        // A damaged value never points the download elsewhere.
        {L"update.example:0", "127.0.0.1", "127.0.0.1", 80},
        {L"update.example:８０", "127.0.0.1", "127.0.0.1", 80},
        {L"user@update.example", "127.0.0.1", "127.0.0.1", 80},
        {L"a:1:2", "127.0.0.1", "127.0.0.1", 80},
        {L"", "h:99999999999999999999", nullptr, 0},
    };
    for (const Case& c : cases) {
        HostPort hp;
        ASSERT_EQ(ChooseUpdateServer(c.registered, c.buildTime, 80, hp), c.host != nullptr) << c.buildTime;
        if (c.host) {
            EXPECT_EQ((std::pair{hp.strHost, hp.nPort}), (std::pair{std::string(c.host), c.port}));
        }
    }
    EXPECT_TRUE(AutoUpdateSwitchedOff(0u, L"") && AutoUpdateSwitchedOff(std::nullopt, L" 0 "));
    EXPECT_FALSE(AutoUpdateSwitchedOff(1u, L"0") || AutoUpdateSwitchedOff(std::nullopt, L"") ||
                 AutoUpdateSwitchedOff(std::nullopt, L"00") || AutoUpdateSwitchedOff(std::nullopt, L"off"));
}

TEST(UpdateRedirect, FollowedOnlyOnTheSameOrigin) {
    struct Case {
        const char* location;
        bool bSecure;
        const char* path; // nullptr: refused
    } cases[] = {
        {"/Update/New.exe?v=2#part", false, "/Update/New.exe?v=2"},
        {"HTTP://UPDATE.example:8080?x", false, "/?x"},
        {"//update.example:8080/a", false, "/a"},
        {"https://update.example/a", true, "/a"},
        {"https://update.example:8080/a", false, nullptr}, // another scheme
        {"http://update.example/a", true, nullptr},        // a downgrade
        {"http://update.example/a", false, nullptr},       // another port
        {"http://update.example.evil:8080/a", false, nullptr},
        {"http://update.example:8080@evil/a", false, nullptr},
        {"file:///C:/x.exe", false, nullptr},
        {"New.exe", false, nullptr},
        {"/a\r\nSet-Cookie: x", false, nullptr},
        {"/\\evil/a", false, nullptr},
    };
    for (const Case& c : cases) {
        const HostPort origin{"update.example", static_cast<uint16_t>(c.bSecure ? 443 : 8080)};
        EXPECT_EQ(SameOriginRedirect(c.location, c.bSecure, origin),
                  c.path ? std::optional<std::string>(c.path) : std::nullopt)
            << c.location;
    }
}

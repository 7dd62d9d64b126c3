// Shell open requests over the user's pipe: a running copy opens each file a
// later start hands over once, takes nothing but a whole confirmed request,
// keeps the name against a second copy, and a start finds out quickly when
// nobody takes its file.
#include "shell/win32/ShellOpenPipe.h"
#include "shell/ShellOpenRequest.h"
#include "shell/win32/ShellOpenClient.h"
#include "shell/win32/ShellOpenServer.h"

#include "framework/win32/Win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A pipe name of this test's own, so that a Vesk of the same prefix running
// beside the test is left alone.
std::wstring TestPipeName(const char* tag) {
    return L"\\\\.\\pipe\\Vesk.ShellOpenTest." + std::to_wstring(GetCurrentProcessId()) + L"." +
           win32::Wide(tag);
}

// Runs work on a thread of its own (the client's blocking calls) while this
// thread runs the message loop that deliveries arrive through, then lets
// queued deliveries happen.
void RunBeside(const std::function<void()>& work) {
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
    });
    win32::PumpUntil([&] { return done.load(); }, 10);
    worker.join();
    const ULONGLONG settle = GetTickCount64() + 200;
    win32::PumpUntil([&] { return GetTickCount64() >= settle; }, 10);
}

std::string Request(const std::string& path) {
    std::string length(4, '\0');
    for (int i = 0; i < 4; ++i) {
        length[i] = static_cast<char>((path.size() >> (24 - 8 * i)) & 0xFF);
    }
    return length + path;
}

class ShellOpenPipeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Listen(m_name)); }

    // Sends raw bytes as a client would, then answers a 'K' with confirm
    // (empty: none); returns what the server sent back before it hung up.
    std::string Converse(const std::string& bytes, const std::string& confirm) {
        std::string reply;
        RunBeside([&] {
            HANDLE pipe = CreateFileW(m_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
            if (pipe == INVALID_HANDLE_VALUE) {
                return;
            }
            const ULONGLONG deadline = CShellOpenPipe::DeadlineIn(8000);
            CShellOpenPipe::Write(pipe, bytes, deadline);
            while (const std::optional<std::string> got =
                       CShellOpenPipe::Read(pipe, 64, deadline)) {
                reply += *got;
                if (reply == "K" && !confirm.empty()) {
                    CShellOpenPipe::Write(pipe, confirm, deadline);
                }
            }
            CloseHandle(pipe);
        });
        return reply;
    }

    std::wstring m_name = TestPipeName("main");
    std::vector<std::string> m_opened;
    CShellOpenServer m_server{[this](const std::string& path) { m_opened.push_back(path); }};
};

TEST_F(ShellOpenPipeTest, RunningCopyOpensEachHandedFileOnce) {
    const std::string longest = "C:\\" + std::string(CShellOpenRequest::kMaxPathBytes - 3, 'x');
    const std::vector<std::string> paths = {
        "C:\\Archives\\photos.vsk",
        "\\\\server\\share\\backup.vsk",
        "C:\\Archiv \xc3\xbc\\f\xc3\xbcr M\xc3\xbcller.vsk",
        longest,
    };
    for (const std::string& path : paths) {
        CShellOpenClient::Result result{};
        RunBeside([&] { result = CShellOpenClient::HandOff(path, m_name); });
        EXPECT_EQ(result, CShellOpenClient::Result::Delivered) << path.substr(0, 40);
    }
    EXPECT_EQ(m_opened, paths);
}

TEST_F(ShellOpenPipeTest, RelativeFileArrivesWithItsFullPath) {
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring expected = current;
    if (expected.back() != L'\\') {
        expected += L'\\';
    }
    CShellOpenClient::Result result{};
    RunBeside([&] { result = CShellOpenClient::HandOff("sub\\photos.vsk", m_name); });
    EXPECT_EQ(result, CShellOpenClient::Result::Delivered);
    EXPECT_EQ(m_opened, std::vector<std::string>{win32::Narrow(expected) + "sub\\photos.vsk"});
}

TEST_F(ShellOpenPipeTest, PathTooLongIsNotSent) {
    CShellOpenClient::Result result{};
    RunBeside([&] {
        result = CShellOpenClient::HandOff(
            "C:\\" + std::string(CShellOpenRequest::kMaxPathBytes, 'x'), m_name);
    });
    EXPECT_EQ(result, CShellOpenClient::Result::NotDelivered);
    EXPECT_TRUE(m_opened.empty());
}

// Nothing but a whole, well-formed, confirmed request opens a file; after any
// of these the running copy still takes a good one.
TEST_F(ShellOpenPipeTest, MalformedRequestsOpenNothing) {
    const std::string tooLong = std::string("\0\0\x10\x01", 4) + std::string(5000, 'x');
    const struct {
        const char* name;
        std::string bytes;
        std::string confirm;
        std::string expectedReply;
    } cases[] = {
        {"zero length", Request(""), "C", ""},
        {"length over the limit", tooLong, "C", ""},
        {"huge length",
         std::string("\xff\xff\xff\xff"
                     "C:\\x",
                     8),
         "C", ""},
        {"cut short", Request("C:\\a\\b.vsk").substr(0, 7), "C", ""},
        {"relative path", Request("a\\b.vsk"), "C", ""},
        {"drive without its folder", Request("C:b.vsk"), "C", ""},
        {"NUL inside", Request(std::string("C:\\a\0b.vsk", 10)), "C", ""},
        {"two requests at once", Request("C:\\a.vsk") + Request("C:\\b.vsk"), "C", ""},
        {"not confirmed", Request("C:\\a.vsk"), "", "K"},
        {"wrong confirmation", Request("C:\\a.vsk"), "X", "K"},
        {"confirmation and more", Request("C:\\a.vsk"), "CC", "K"},
        {"garbage", "GET / HTTP/1.0\r\n\r\n", "C", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Converse(c.bytes, c.confirm), c.expectedReply);
        EXPECT_TRUE(m_opened.empty());
    }
    CShellOpenClient::Result result{};
    RunBeside([&] { result = CShellOpenClient::HandOff("C:\\good.vsk", m_name); });
    EXPECT_EQ(result, CShellOpenClient::Result::Delivered);
    EXPECT_EQ(m_opened, std::vector<std::string>{"C:\\good.vsk"});
}

TEST_F(ShellOpenPipeTest, SecondCopyLeavesTheListeningOneInCharge) {
    std::vector<std::string> secondOpened;
    CShellOpenServer second([&](const std::string& path) { secondOpened.push_back(path); });
    EXPECT_FALSE(second.Listen(m_name));
    CShellOpenClient::Result result{};
    RunBeside([&] { result = CShellOpenClient::HandOff("C:\\a.vsk", m_name); });
    EXPECT_EQ(result, CShellOpenClient::Result::Delivered);
    EXPECT_EQ(m_opened, std::vector<std::string>{"C:\\a.vsk"});
    EXPECT_TRUE(secondOpened.empty());
}

// Several starts at once each get through: a slow one holds up nobody.
TEST_F(ShellOpenPipeTest, StartsAtOnceAreEachServed) {
    HANDLE stalled = CreateFileW(m_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(stalled, INVALID_HANDLE_VALUE); // connected, and says nothing
    std::atomic<int> delivered = 0;
    RunBeside([&] {
        std::vector<std::thread> starts;
        for (int i = 0; i < 4; ++i) {
            starts.emplace_back([&, i] {
                if (CShellOpenClient::HandOff("C:\\" + std::to_string(i) + ".vsk", m_name) ==
                    CShellOpenClient::Result::Delivered) {
                    ++delivered;
                }
            });
        }
        for (std::thread& start : starts) {
            start.join();
        }
    });
    CloseHandle(stalled);
    EXPECT_EQ(delivered, 4);
    EXPECT_EQ(m_opened.size(), 4u);
}

// Only this user may open the pipe: its security descriptor holds one entry,
// the user's, and inherits none.
TEST_F(ShellOpenPipeTest, OnlyTheUserMayOpenThePipe) {
    HANDLE pipe = CShellOpenPipe::CreateInstance(TestPipeName("acl"), true);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    ASSERT_EQ(GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor),
              ERROR_SUCCESS);
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    LPWSTR sid = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(const_cast<DWORD*>(&allowed->SidStart), &sid));
    EXPECT_EQ(std::wstring(sid), CShellOpenPipe::CurrentUserSid());
    LocalFree(sid);
    LocalFree(descriptor);
    CloseHandle(pipe);
}

TEST(ShellOpenClientTest, NoRunningCopyIsKnownWithoutWaiting) {
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(CShellOpenClient::HandOff("C:\\a.vsk", TestPipeName("nobody"), 10000),
              CShellOpenClient::Result::NoRunningCopy);
    EXPECT_EQ(CShellOpenClient::HandOff("C:\\a.vsk", std::wstring(), 10000),
              CShellOpenClient::Result::NoRunningCopy);
    EXPECT_LT(GetTickCount64() - start, 2000u);
}

// A copy holding the name that does not answer: the start gives up at its
// timeout and opens the file itself.
TEST(ShellOpenClientTest, SilentRunningCopyMeansNotDelivered) {
    const std::wstring name = TestPipeName("silent");
    HANDLE pipe = CShellOpenPipe::CreateInstance(name, true);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(CShellOpenClient::HandOff("C:\\a.vsk", name, 300),
              CShellOpenClient::Result::NotDelivered);
    EXPECT_LT(GetTickCount64() - start, 2000u);
    CloseHandle(pipe);
}

// A copy that ends between taking a file and opening it: its message, which
// comes after, opens nothing and touches nothing of it.
TEST(ShellOpenClientTest, FileTakenByACopyThatEndsOpensNothing) {
    const std::wstring name = TestPipeName("ending");
    std::vector<std::string> opened;
    {
        CShellOpenServer server([&](const std::string& path) { opened.push_back(path); });
        ASSERT_TRUE(server.Listen(name));
        EXPECT_EQ(CShellOpenClient::HandOff("C:\\a.vsk", name),
                  CShellOpenClient::Result::Delivered);
    }
    const ULONGLONG settle = GetTickCount64() + 200;
    win32::PumpUntil([&] { return GetTickCount64() >= settle; }, 10);
    EXPECT_TRUE(opened.empty());
}

TEST(ShellOpenPipeNameTest, NamesTheUserAndTheSession) {
    const std::wstring sid = CShellOpenPipe::CurrentUserSid();
    ASSERT_EQ(sid.rfind(L"S-1-", 0), 0u);
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    EXPECT_EQ(CShellOpenPipe::DefaultName(),
              L"\\\\.\\pipe\\Vesk.ShellOpen." + sid + L"." + std::to_wstring(session));
}

} // namespace

// Messaging mode in the real program on a virtual display: a tutor announces
// itself and writes, the student answers through the send dialog, a burst
// of messages opens no more than ten windows, and the list holds every row.

#include "EndToEnd.h"
#include "ShellTestSupport.h"

#include "utils/BufferedSocket.h"
#include "utils/SettingsStore.h"
#include "vexdesk/shell/SettingsTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using vexdesk_e2e::CChild;
using vexdesk_e2e::Contains;

// One call is one connection: the socket lives only in this function, so each block the tests send
// arrives on a connection of its own.
void SendBlock(int port, const std::string& block)
{
    qor_utils::CSocket socket;
    qor_utils::SocketCreate(socket, 0, qor_utils::SocketType::Stream);
    qor_utils::SocketConnect(socket, "127.0.0.1", port);
    qor_utils::SocketSendString(socket, block);
}

TEST(TutorEndToEnd, PresenceMessageSendAndTheWindowCap)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    vexdesk_e2e::CIsolatedFolders folders;
    // With port 0 stored before the start, the port in use is not known here; the test reads it
    // from the program's state below.
    utils::WriteRegistryDword(std::string(vexdesk::ProgramKey) + "\\Settings\\Messaging", "Port", 0);
    const auto pause = std::chrono::milliseconds(100);
    // Gives AskUntil a question it can repeat. The program is captured by reference and must
    // outlive the returned function.
    const auto state = [](CChild& program) { return [&program] { return program.Ask("state"); }; };

    // The tutor's own listener, where the student's message must arrive.
    qor_utils::CSocket tutor;
    qor_utils::SocketCreate(tutor, 0, qor_utils::SocketType::Stream, "127.0.0.1");
    // Listening begins before the address is announced, so the student's connection finds a
    // listener.
    qor_utils::SocketListen(tutor, 1);
    const std::string tutorAddress = "127.0.0.1:" + std::to_string(tutor.GetLocalPort());
    std::string received;
    std::atomic<bool> readerDone{false};
    // Accept blocks, so it has a thread of its own. The reader collects until Receive gives 0 or
    // less, and sets readerDone even when no connection was accepted. The main thread reads the
    // text only after the join.
    std::thread reader([&] {
        qor_utils::CSocket connection;
        if (tutor.Accept(connection)) {
            char chunk[256];
            for (int64_t got; (got = connection.Receive(chunk, sizeof chunk)) > 0;)
                received.append(chunk, static_cast<std::size_t>(got));
        }
        readerDone = true;
    });

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {"-c"}));
    const std::string first = vexdesk_e2e::AskUntil(state(program), "\"tutor\":{\"port\":", 300, pause);
    int port = 0;
    // The scan must start exactly at this key, since sscanf matches its literal text from the
    // first character.
    const std::size_t at = first.find("\"tutor\":{\"port\":");
    ASSERT_NE(at, std::string::npos) << first;
    ASSERT_EQ(std::sscanf(first.c_str() + at, "\"tutor\":{\"port\":%d", &port), 1) << first;
    ASSERT_GT(port, 0) << first;
    EXPECT_TRUE(Contains(first, "\"tutors\":[],\"rows\":0,\"openWindows\":0")) << first;

    SendBlock(port, "x\nenter:Ann@" + tutorAddress + "\n");
    // The third line is the length of the body: "line1\nl2" is 5 + 1 + 2 = 8 bytes.
    SendBlock(port, "Ann@" + tutorAddress + "\nHello\n8\nline1\nl2");
    const std::string arrived =
        vexdesk_e2e::AskUntil(state(program), "\"tutors\":[\"Ann\"],\"rows\":1,\"openWindows\":1", 300, pause);
    EXPECT_TRUE(Contains(arrived, "\"tutors\":[\"Ann\"],\"rows\":1,\"openWindows\":1")) << arrived;
    EXPECT_TRUE(Contains(arrived, "\"title\":\"Message from Tutor\"")) << arrived;

    // The answer does not wait for the dialog to be closed, so its title is polled for before the
    // fields are filled.
    EXPECT_EQ(program.Ask("cmd 6123"), "ok");
    const std::string dialog =
        vexdesk_e2e::AskUntil(state(program), "\"title\":\"Send Message to Tutor\"", 300, pause);
    ASSERT_TRUE(Contains(dialog, "\"title\":\"Send Message to Tutor\"")) << dialog;
    EXPECT_EQ(program.Ask("select 1385 0"), "ok");
    EXPECT_EQ(program.Ask("set 1253 Question"), "ok");
    EXPECT_EQ(program.Ask("set 1014 Body text"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    // A sent message takes a row too: one received and one sent make 2.
    const std::string sent = vexdesk_e2e::AskUntil(state(program), "\"rows\":2", 300, pause);
    EXPECT_TRUE(Contains(sent, "\"rows\":2")) << sent;
    // The row shows when the message is handed to the sender, which may not
    // have connected yet: the reader ends when the program closes.
    for (int i = 0; i < 600 && !readerDone; ++i)
        std::this_thread::sleep_for(pause);
    // After at most 600 waits of 100 ms the reader may still sit in Accept; this comes before the
    // join so that the join can end.
    tutor.CancelBlockingCall();
    reader.join();
    // The student's block starts with the bare local address, without a name and @, and "Body
    // text" is 9 bytes long.
    EXPECT_EQ(received, qor_utils::GetLocalAddressText() + "\nQuestion\n9\nBody text");

    for (int i = 0; i < 20; ++i)
        SendBlock(port, "Ann@" + tutorAddress + "\nS" + std::to_string(i) + "\n1\nx");
    // The 2 rows so far and the 20 of the burst make 22, while the open windows stay at 10.
    const std::string burst = vexdesk_e2e::AskUntil(state(program), "\"rows\":22", 300, pause);
    EXPECT_TRUE(Contains(burst, "\"rows\":22,\"openWindows\":10")) << burst;

    // The list is filled while it is still hidden; the command only has to show it.
    EXPECT_TRUE(Contains(burst, "\"listRows\":22,\"listShown\":false")) << burst;
    EXPECT_EQ(program.Ask("cmd 6205"), "ok");
    const std::string listed = vexdesk_e2e::AskUntil(state(program), "\"listShown\":true", 300, pause);
    EXPECT_TRUE(Contains(listed, "\"listRows\":22,\"listShown\":true")) << listed;

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace

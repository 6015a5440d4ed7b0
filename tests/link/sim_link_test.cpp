/*
 * Runs the simulator link against FakeFsuipc with a FakeClock: connecting through LinkPoll, the
 * version query, paced commands through the mailbox, the framework restart, screen messages and
 * sim folder reads. SimLinkTest puts the fake transport and clock into the shared fpcUser,
 * linkState, command queue and link clock before each test. It puts the platform transport and
 * system clock back afterwards, so no test sees another's queue, state or fake. Time moves only
 * through clock.advance or through sleeps the clock records, so every pacing check below is exact
 * to the millisecond.
 */
#include "app/program_state.h"
#include "link/fpc_user.h"
#include "link/framework_restart.h"
#include "link/sim_link.h"
#include "link/version_query.h"
#include "state/folders.h"
#include "util/text.h"

#include "link/fake_fsuipc.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace mervo;
using test::FakeClock;
using test::FakeFsuipc;

namespace {

// Every TEST_F below gets a fresh temp folder, a fresh FakeFsuipc and a FakeClock starting at 1000
// ms.
class SimLinkTest : public ::testing::Test {
protected:
    // The identity is handed to FakeFsuipc. Left at its default, it gives the server that the
    // later checks expect, such as version text "6.0.9" and sim 12.
    explicit SimLinkTest(IpcServerIdentity id = {}) : fsuipc(id) {}
    // The aircraft path is written before any poll, so the first successful LinkPoll has a path to
    // copy into linkState.
    void SetUp() override {
        initialiseProgramState(dir.path());
        commandQueue().clear();
        // linkState and the command queue outlive a single test, so both are reset here as well as
        // in TearDown.
        linkState() = {};
        fpcUser().setTransport(std::make_unique<test::FakeTransport>(fsuipc));
        fpcUser().setClock(clock);
        // The command pacing and the restart steps read this clock, not only the IPC user.
        setLinkClock(&clock);
        fsuipc.space.setText(linkoff::AircraftPath, 256,
                             "C:\\P3D\\SimObjects\\Airplanes\\B737\\b737.air");
    }
    // LinkDisconnect and close run while the fake transport is still installed, before the
    // platform transport replaces it.
    void TearDown() override {
        LinkDisconnect();
        fpcUser().close();
        fpcUser().setTransport(makePlatformIpcTransport());
        fpcUser().setClock(systemClock());
        setLinkClock(nullptr);
        setLinkConnectedHandler(nullptr);
        commandQueue().clear();
    }
    // Being a void helper, it can use ASSERT; on failure it prints the result code. The writes log
    // is cleared so later write checks see only what the test itself sent.
    void connect() {
        uint32_t r = 0;
        ASSERT_TRUE(LinkPoll(r)) << r;
        fsuipc.writes.clear();
    }

    test::TempDir dir;
    FakeFsuipc fsuipc;
    // Starting at 1000 is why the wrap test subtracts 1000 as well as its 40 ms margin.
    FakeClock clock{1000};
};

} // namespace

// Per the table, the top two nibbles give the major and minor numbers and the next byte a build
// shown without a leading zero. 0x61050000 gives "6.1.5", not "6.1.05". A nonzero low byte adds a
// letter: 1 gives "a" and 0x0F gives "o".
TEST(LinkTexts, VersionAndSimTexts) {
    struct {
        uint32_t v;
        const char* text;
    } versions[] = {{0x61800000, "6.1.80"},
                    {0x49740001, "4.9.74a"},
                    {0x61050000, "6.1.5"},
                    {0x6009000F, "6.0.9o"},
                    {0x00000000, "0.0.0"}};
    for (const auto& c : versions)
        EXPECT_EQ(fsuipcVersionText(c.v), c.text) << std::hex << c.v;
    // The build number is shown in tenths: 45 becomes "4.5" and 255 becomes "25.5".
    EXPECT_EQ(simBuildText(0), "0.0");
    EXPECT_EQ(simBuildText(45), "4.5");
    EXPECT_EQ(simBuildText(255), "25.5");
    // Numbers without a known name fall back to "Sim " and the number, as 13 does.
    EXPECT_EQ(simName(0), "NK");
    EXPECT_EQ(simName(8), "FSX");
    EXPECT_EQ(simName(12), "P3D-64");
    EXPECT_EQ(simName(13), "Sim 13");
}

// Each LinkPoll reflects the fake server's current kind. The connected handler fires only on the
// step from disconnected to connected, not on every successful poll.
TEST_F(SimLinkTest, PollConnectsFollowsTheAircraftAndDisconnects) {
    int connectedCalls = 0;
    setLinkConnectedHandler([&] { ++connectedCalls; });
    uint32_t r = 99;
    // With no server, the poll fails and the link stays down.
    fsuipc.kind = IpcServerKind::None;
    EXPECT_FALSE(LinkPoll(r));
    EXPECT_FALSE(linkState().connected);

    fsuipc.kind = IpcServerKind::Uipc;
    EXPECT_TRUE(LinkPoll(r));
    EXPECT_EQ(r, ipcres::Ok);
    EXPECT_TRUE(linkState().connected);
    EXPECT_EQ(linkState().aircraftPath, "C:\\P3D\\SimObjects\\Airplanes\\B737\\b737.air");
    EXPECT_EQ(connectedCalls, 1);

    // The same path leaves the identified module alone; a new one clears it.
    linkState().aircraftModuleName = "B737";
    // Polling again with an unchanged aircraft path keeps the module name that was set by hand
    // above.
    EXPECT_TRUE(LinkPoll(r));
    EXPECT_EQ(linkState().aircraftModuleName, "B737");
    fsuipc.space.setText(linkoff::AircraftPath, 256, "C:\\P3D\\SimObjects\\Airplanes\\A320\\a.air");
    // A different path replaces linkState().aircraftPath and empties the module name. The handler
    // count stays at 1 because the link never dropped.
    EXPECT_TRUE(LinkPoll(r));
    EXPECT_EQ(linkState().aircraftModuleName, "");
    EXPECT_EQ(linkState().aircraftPath, "C:\\P3D\\SimObjects\\Airplanes\\A320\\a.air");
    EXPECT_EQ(connectedCalls, 1);

    // Only FSUIPC's own window counts: WideClient's fallback one disconnects.
    fsuipc.kind = IpcServerKind::Fs98;
    // The failing poll also closes the IPC user, not just the connected flag.
    EXPECT_FALSE(LinkPoll(r));
    EXPECT_FALSE(linkState().connected);
    EXPECT_FALSE(fpcUser().isOpen());
}

TEST_F(SimLinkTest, PollReportsTheOpenResult) {
    // The server version 0x5FFFFFFF is below what the open accepts. The poll fails and the open's
    // result, ipcres::Version, is handed back through r.
    FakeFsuipc old(IpcServerIdentity{0x5FFFFFFF, 12, 0xFADE, 0});
    fpcUser().setTransport(std::make_unique<test::FakeTransport>(old));
    uint32_t r = 0;
    EXPECT_FALSE(LinkPoll(r));
    EXPECT_EQ(r, ipcres::Version);
    EXPECT_FALSE(linkState().connected);
}

TEST_F(SimLinkTest, QueryVersionsFillsTheTextsAndTheFlag) {
    connect();
    test::LogCapture log;
    uint32_t r = 0;
    // One pass fills the version texts, the sim number and name, the build text and sim64 from the
    // fake's default identity, and logs the version line.
    ASSERT_TRUE(QueryVersions(r));
    const LinkState& s = linkState();
    EXPECT_EQ(s.fsuipcVersionText, "6.0.9");
    EXPECT_EQ(s.simNumber, 12);
    EXPECT_EQ(s.simName, "P3D-64");
    EXPECT_EQ(s.simBuildText, "5.2");
    EXPECT_TRUE(linkState().sim64);
    EXPECT_TRUE(log.fileHas("[MAIN]  FSUIPC Version = 6.0.9"));
    ASSERT_EQ(fsuipc.writesTo(linkoff::LibVersion).size(), 1u); // first pass only
    EXPECT_EQ(fsuipc.writesTo(linkoff::LibVersion)[0], std::string("\xD5\x07", 2));

    // Below 6 the flag is clear and the FSUIPC 4 names are used.
    fsuipc.space.setValue(linkoff::FsuipcVersion, 4, 0x5FFFFFFF);
    ASSERT_TRUE(QueryVersions(r));
    EXPECT_FALSE(linkState().sim64);
    eventLog().settings() = {3, true, false, true};
    test::LogCapture console(true);
    eventLog().settings() = {3, true, false, true};
    // With sim64 false the FSUIPC 4 file names are chosen, and one console line reports the ini
    // and dll paths.
    SelectFsuipcFiles(linkState().sim64);
    EXPECT_EQ(programFolders().fsuipcIniFile.filename(), "fsuipc4.ini");
    EXPECT_EQ(programFolders().fsuipcLogFile.filename(), "fsuipc4.log");
    ASSERT_EQ(console.console.size(), 1u);
    EXPECT_EQ(console.console[0], "[MERVO] [MAIN]  32-bit Flt Sim " +
                                      text::pathToUtf8(programFolders().fsuipcIniFile) + " " +
                                      text::pathToUtf8(programFolders().fsuipcDllFile));
    // Passing true switches back to the 6 names regardless of linkState.
    SelectFsuipcFiles(true);
    EXPECT_EQ(programFolders().fsuipcIniFile.filename(), "fsuipc6.ini");
}

// A send failure during the query closes the IPC user, but linkState().connected stays true until
// the next LinkPoll finds it cannot reopen. The version text is reset to "0.0.0".
TEST_F(SimLinkTest, FailedQueryClosesTheIpcLinkButStaysConnected) {
    connect();
    fsuipc.failSends = true;
    uint32_t r = 0;
    EXPECT_FALSE(QueryVersions(r));
    EXPECT_EQ(r, ipcres::SendFailed);
    EXPECT_TRUE(linkState().connected);
    EXPECT_FALSE(fpcUser().isOpen());
    EXPECT_EQ(linkState().fsuipcVersionText, "0.0.0");

    // The next poll opens the IPC link again; while that fails the link counts as down.
    EXPECT_FALSE(LinkPoll(r));
    EXPECT_FALSE(linkState().connected);
    // Once sends work again, a poll reopens the link and a new query restores "6.0.9".
    fsuipc.failSends = false;
    EXPECT_TRUE(LinkPoll(r));
    EXPECT_TRUE(fpcUser().isOpen());
    EXPECT_TRUE(QueryVersions(r));
    EXPECT_EQ(linkState().fsuipcVersionText, "6.0.9");
}

// Commands are spaced at least 100 ms apart. "OD:_all_" arrives 10 ms after the first, so it is
// queued. At 99 ms the pump still holds it, and at 100 ms it is written.
TEST_F(SimLinkTest, CommandsGoOneAtATimeWithTheSpacing) {
    connect();
    SendCommand("GL:_clear_");
    clock.advance(10);
    SendCommand("OD:_all_");
    EXPECT_EQ(fsuipc.taken, std::vector<std::string>{"GL:_clear_"});
    EXPECT_EQ(queuedCommandCount(), 1u);
    clock.advance(89); // 99 ms since the first
    PumpCommands();
    EXPECT_EQ(fsuipc.taken.size(), 1u);
    clock.advance(1);
    PumpCommands();
    EXPECT_EQ(fsuipc.taken, (std::vector<std::string>{"GL:_clear_", "OD:_all_"}));
    EXPECT_EQ(queuedCommandCount(), 0u);
    // One command is the text write and the flag write.
    EXPECT_EQ(fsuipc.writesTo(linkoff::MailboxFlag), (std::vector<std::string>{"\x01", "\x01"}));
}

// With frameworkTakes off, the flag stays set after "RS:". The waiting "DD:3" may replace it only
// when more than 5000 ms have passed: at 4000 and at exactly 5000 nothing is written, and at 5001
// it is.
TEST_F(SimLinkTest, UntakenMailboxIsOverwrittenAfterFiveSeconds) {
    connect();
    fsuipc.frameworkTakes = false;
    SendCommand("RS:");
    SendCommand("DD:3");
    clock.advance(4000);
    PumpCommands();
    EXPECT_EQ(fsuipc.textsTo(linkoff::Mailbox), std::vector<std::string>{"RS:"});
    clock.advance(1000); // exactly 5000: still waiting
    PumpCommands();
    EXPECT_EQ(fsuipc.textsTo(linkoff::Mailbox).size(), 1u);
    clock.advance(1);
    PumpCommands();
    EXPECT_EQ(fsuipc.textsTo(linkoff::Mailbox), (std::vector<std::string>{"RS:", "DD:3"}));
}

// The mailbox holds 60 bytes. A 60-character command is written whole with no terminator, and a
// 63-character one is cut to its first 60.
TEST_F(SimLinkTest, MailboxWidthAndCutting) {
    connect();
    const std::string sixty(60, 'A');
    SendCommand(sixty);
    ASSERT_EQ(fsuipc.writesTo(linkoff::Mailbox).size(), 1u);
    EXPECT_EQ(fsuipc.writesTo(linkoff::Mailbox)[0], sixty); // no terminating zero

    clock.advance(100);
    SendCommand(std::string(59, 'B') + "CDEF");
    EXPECT_EQ(fsuipc.writesTo(linkoff::Mailbox)[1], std::string(59, 'B') + "C");
    // 8-bit text: each character as one byte.
    clock.advance(100);
    // The UTF-8 pair for é becomes the single byte 0xE9 in the mailbox.
    SendCommand("SL:L:Caf\xC3\xA9=1");
    EXPECT_EQ(fsuipc.textsTo(linkoff::Mailbox)[2], "SL:L:Caf\xE9=1");
}

// QueueCommand refuses to grow the queue past 16. Of 20 commands, the first is written at once, 16
// wait and 3 are dropped. SendCommand still appends as the 17th.
TEST_F(SimLinkTest, QueueCommandIsBoundedSendCommandIsNot) {
    connect();
    fsuipc.frameworkTakes = false;
    for (int i = 0; i < 20; ++i)
        QueueCommand("PR:06A307620:" + std::to_string(i));
    // The first went out at once; 16 wait, the rest were dropped.
    EXPECT_EQ(queuedCommandCount(), 16u);
    SendCommand("ST:");
    EXPECT_EQ(queuedCommandCount(), 17u);
    EXPECT_EQ(commandQueue().back(), "ST:");
}

// While disconnected, both SendCommand and QueueCommand drop the command instead of queueing it.
TEST_F(SimLinkTest, NothingIsQueuedOrPumpedWhileDisconnected) {
    SendCommand("RS:");
    QueueCommand("RS:");
    EXPECT_EQ(queuedCommandCount(), 0u);
    // A queue left from before a disconnect waits for the next connect.
    connect();
    // The fake leaves "A" untaken in the mailbox, so "B" waits in the queue.
    fsuipc.frameworkTakes = false;
    SendCommand("A");
    SendCommand("B");
    fsuipc.kind = IpcServerKind::None;
    uint32_t r = 0;
    // After this failed poll, even 6000 ms, past the overwrite limit, does not make the pump send
    // "B"; it stays queued.
    LinkPoll(r);
    clock.advance(6000);
    PumpCommands();
    EXPECT_EQ(queuedCommandCount(), 1u);
    fsuipc.kind = IpcServerKind::Uipc;
    fsuipc.frameworkTakes = true;
    // The flag is cleared by hand so that after reconnecting the mailbox is free. "B" then goes
    // out, and "A", never taken, is absent from taken.
    fsuipc.space.setValue(linkoff::MailboxFlag, 1, 0);
    ASSERT_TRUE(LinkPoll(r));
    PumpCommands();
    EXPECT_EQ(fsuipc.taken, std::vector<std::string>{"B"});
}

// Once sent in the same millisecond, the four commands are still delivered in order, because
// DrainCommands waits out the spacing within its 2000 ms limit.
TEST_F(SimLinkTest, DrainDeliversTheShutdownCommandsInOrder) {
    connect();
    for (const char* c : {"GL:_clear_", "OD:_all_", "ST:", "SC:"})
        SendCommand(c);
    EXPECT_TRUE(DrainCommands(2000));
    EXPECT_EQ(fsuipc.taken, (std::vector<std::string>{"GL:_clear_", "OD:_all_", "ST:", "SC:"}));

    // A framework that takes nothing: the wait is bounded.
    fsuipc.frameworkTakes = false;
    // With nothing taken, "A" sits in the mailbox and "B" stays queued. The drain gives up and
    // returns false within about its 1000 ms limit; the check allows 10 ms over.
    SendCommand("A");
    SendCommand("B");
    const uint32_t before = clock.tickMs();
    EXPECT_FALSE(DrainCommands(1000));
    EXPECT_LE(clock.tickMs() - before, 1010u);
    EXPECT_EQ(queuedCommandCount(), 1u);
}

// The clock goes from 1000 to 0xFFFFFFFF - 40. After 60 ms it has wrapped to 19, and unsigned
// subtraction still gives 60 ms, which is under the 100 ms spacing. After 40 more, 100 ms have
// passed and "B" goes out.
TEST_F(SimLinkTest, SpacingSurvivesTheTickCounterWrapping) {
    clock.advance(0xFFFFFFFFu - 1000 - 40); // 40 ms before the wrap
    connect();
    SendCommand("A");
    SendCommand("B");
    clock.advance(60); // across the wrap, 60 ms later
    PumpCommands();
    EXPECT_EQ(fsuipc.taken.size(), 1u);
    clock.advance(40);
    PumpCommands();
    EXPECT_EQ(fsuipc.taken, (std::vector<std::string>{"A", "B"}));
}

// The blocking form writes three control texts, each padded to a 60-byte write with a
// two-zero-byte parameter. It sleeps 1000, 1000 and 100 ms between them, shows one screen message,
// and logs each step to the console in order.
TEST_F(SimLinkTest, RestartFrameworkStepsAndTexts) {
    connect();
    test::LogCapture log(true);
    eventLog().settings() = {3, true, false, true};
    clock.sleeps.clear();
    RestartFramework();
    EXPECT_EQ(fsuipc.textsTo(linkoff::LuaControlText),
              (std::vector<std::string>{"LuaKill init", "LuaKill mervo", "Lua mervo"}));
    EXPECT_EQ(fsuipc.writesTo(linkoff::LuaControlText)[0].size(), 60u);
    EXPECT_EQ(fsuipc.writesTo(linkoff::LuaControlParam),
              std::vector<std::string>(3, std::string("\0\0", 2)));
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{1000, 1000, 100}));
    EXPECT_EQ(fsuipc.textsTo(linkoff::MessageText),
              std::vector<std::string>{"MERVO restarting ..."});
    EXPECT_EQ(fsuipc.writesTo(linkoff::MessageSeconds),
              std::vector<std::string>{std::string("\x0A\0", 2)});
    EXPECT_EQ(log.console, (std::vector<std::string>{
                               "[MERVO] Restarting LUA Engine...", "[MERVO] Stopping INIT.LUA ...",
                               "[MERVO] Stopping MERVO.LUA ...", "[MERVO] Starting MERVO.LUA ...",
                               "[MERVO] MERVO restarting ...", "[MERVO] LUA Engine Restarted..."}));
    EXPECT_TRUE(log.fileHas("[MAIN]  Restarting LUA Engine..."));
    EXPECT_TRUE(log.fileHas("[MAIN]  LUA Engine Restarted..."));
}

// The stepped form never sleeps. start writes the first control, and each advance either performs
// the next due step or returns the milliseconds left. After start, 1000 is due; at 999 ms, 1 is
// left; at 1000 the second control is written and the next is due in 1000. At 2000 the third is
// written and 100 is due, and at 2100 the message is shown and advance returns nullopt.
TEST_F(SimLinkTest, RestartRunsAsTimedStepsAndHoldsTheQueue) {
    connect();
    test::LogCapture log(true);
    eventLog().settings() = {3, true, false, true};
    clock.sleeps.clear();
    FrameworkRestart& restart = frameworkRestart();
    QueueCommand("RS:"); // goes out at once, before the first control
    ASSERT_TRUE(restart.start());
    EXPECT_FALSE(restart.start()) << "a restart under way is not started twice";
    SendCommand("DD:3"); // queued while the framework is being stopped
    const auto controls = [&] { return fsuipc.textsTo(linkoff::LuaControlText); };
    using Controls = std::vector<std::string>;
    EXPECT_EQ(controls(), Controls{"LuaKill init"});

    // Each step is due after its wait; before that the caller is told how long is left.
    struct {
        uint32_t advanceMs;
        // What advance should return after the clock moves: ms until the next step, or nullopt
        // once the restart has finished.
        std::optional<uint32_t> next;
        Controls controls;
    } steps[] = {
        {0, 1000, {"LuaKill init"}},
        {999, 1, {"LuaKill init"}},
        {1, 1000, {"LuaKill init", "LuaKill mervo"}},
        {1000, 100, {"LuaKill init", "LuaKill mervo", "Lua mervo"}},
        {99, 1, {"LuaKill init", "LuaKill mervo", "Lua mervo"}},
        {1, std::nullopt, {"LuaKill init", "LuaKill mervo", "Lua mervo"}},
    };
    for (const auto& s : steps) {
        clock.advance(s.advanceMs);
        PumpCommands();
        // While the restart runs, PumpCommands sends nothing, even though "DD:3" is well past its
        // spacing.
        EXPECT_EQ(fsuipc.taken, std::vector<std::string>{"RS:"}) << "the queue holds";
        EXPECT_EQ(restart.advance(), s.next) << clock.tickMs();
        EXPECT_EQ(controls(), s.controls);
    }
    EXPECT_FALSE(restart.running());
    EXPECT_TRUE(clock.sleeps.empty()) << "nothing sleeps";
    EXPECT_EQ(fsuipc.textsTo(linkoff::MessageText),
              std::vector<std::string>{"MERVO restarting ..."});
    EXPECT_TRUE(log.fileHas("[MAIN]  LUA Engine Restarted..."));

    // The command queued meanwhile goes out after the restart's last step.
    PumpCommands();
    EXPECT_EQ(fsuipc.taken, (std::vector<std::string>{"RS:", "DD:3"}));
    std::vector<uint32_t> order;
    for (const auto& w : fsuipc.writes)
        if (w.offset == linkoff::LuaControlText || w.offset == linkoff::MessageText ||
            w.offset == linkoff::Mailbox)
            order.push_back(w.offset);
    // Only mailbox, Lua control and message writes are kept. The order shows the restart fitted
    // between the two commands.
    EXPECT_EQ(order, (std::vector<uint32_t>{linkoff::Mailbox, linkoff::LuaControlText,
                                            linkoff::LuaControlText, linkoff::LuaControlText,
                                            linkoff::MessageText, linkoff::Mailbox}));
}

// start fails while disconnected. Once started, a poll that loses the server ends the restart, and
// advance then writes nothing further.
TEST_F(SimLinkTest, RestartNeedsTheLinkAndEndsWithIt) {
    EXPECT_FALSE(frameworkRestart().start());
    EXPECT_FALSE(frameworkRestart().running());
    connect();
    ASSERT_TRUE(frameworkRestart().start());
    // FSUIPC goes away between the steps: the rest would reach nobody, and the queue is free
    // again for the next connection.
    fsuipc.kind = IpcServerKind::None;
    uint32_t r = 0;
    EXPECT_FALSE(LinkPoll(r));
    EXPECT_FALSE(frameworkRestart().running());
    clock.advance(1000);
    EXPECT_EQ(frameworkRestart().advance(), std::nullopt);
    EXPECT_EQ(fsuipc.textsTo(linkoff::LuaControlText), std::vector<std::string>{"LuaKill init"});
}

// A version of 0 counts as no answer. Each pass is one batch, followed by a 100 ms pause whose
// remainder advance reports: after 60 ms, 40 is left.
TEST_F(SimLinkTest, VersionPassesAreTimedSteps) {
    connect();
    const uint32_t version = fsuipc.space.value(linkoff::FsuipcVersion, 4);
    fsuipc.space.setValue(linkoff::FsuipcVersion, 4, 0); // FSUIPC still starting
    clock.sleeps.clear();
    const int before = fsuipc.batches;
    VersionQuery query;
    query.start();
    EXPECT_EQ(fsuipc.batches, before + 1);
    EXPECT_EQ(query.advance(), 100u);
    clock.advance(60);
    EXPECT_EQ(query.advance(), 40u);
    EXPECT_EQ(fsuipc.batches, before + 1);
    clock.advance(40);
    EXPECT_EQ(query.advance(), 100u);
    EXPECT_EQ(fsuipc.batches, before + 2);
    // The third pass gets an answer: the query ends there, without a pause after it.
    fsuipc.space.setValue(linkoff::FsuipcVersion, 4, version);
    clock.advance(100);
    EXPECT_EQ(query.advance(), std::nullopt);
    EXPECT_TRUE(query.ok());
    EXPECT_EQ(fsuipc.batches, before + 3);
    EXPECT_EQ(linkState().fsuipcVersionText, "6.0.9");
    EXPECT_EQ(fsuipc.writesTo(linkoff::LibVersion).size(), 1u); // first pass only
    EXPECT_TRUE(clock.sleeps.empty());

    // Five passes at most; the blocking form sleeps the same pauses.
    fsuipc.space.setValue(linkoff::FsuipcVersion, 4, 0);
    uint32_t r = 0;
    EXPECT_TRUE(QueryVersions(r));
    EXPECT_EQ(fsuipc.batches, before + 8);
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>(4, 100));
    EXPECT_EQ(linkState().fsuipcVersionText, "0.0.0");
}

// A 130-character message is cut to 127 characters plus a terminating zero, to fill the 128-byte
// write.
TEST_F(SimLinkTest, ScreenMessageReloadAndSimFolder) {
    connect();
    ShowSimMessage(std::string(130, 'x'), 5);
    auto msg = fsuipc.writesTo(linkoff::MessageText).at(0);
    EXPECT_EQ(msg, std::string(127, 'x') + '\0');

    // A reload writes 1 to the reload offset and shows its own confirmation message.
    RequestConfigReload();
    EXPECT_EQ(fsuipc.writesTo(linkoff::Reload), std::vector<std::string>{"\x01"});
    EXPECT_EQ(fsuipc.textsTo(linkoff::MessageText).back(), "MERVO Configs reloaded...");

    fsuipc.space.setText(linkoff::SimFolder, 256, "C:\\Prepar3D v5\\");
    EXPECT_EQ(ReadSimFolder(), "C:\\Prepar3D v5\\");
    EXPECT_EQ(linkState().simFolder, "C:\\Prepar3D v5\\");
    // 8-bit texts: a Windows-1252 byte and a UTF-8 sequence both come out as UTF-8.
    fsuipc.space.setText(linkoff::SimFolder, 256, "D:\\Sim\xE9\\Caf\xC3\xA9");
    // The lone byte 0xE9 is read as é and turned into its UTF-8 pair, while the bytes that are
    // already UTF-8 are kept.
    EXPECT_EQ(ReadSimFolder(), "D:\\Sim\xC3\xA9\\Caf\xC3\xA9");
    fsuipc.space.setValue(linkoff::MailboxFlag, 1, 2);
    EXPECT_EQ(ReadMailboxFlag(), 2);
    // After disconnecting, the flag read gives 0, and messages and reloads write nothing.
    LinkDisconnect();
    EXPECT_EQ(ReadMailboxFlag(), 0);
    fsuipc.writes.clear();
    ShowSimMessage("hidden", 5);
    RequestConfigReload();
    EXPECT_TRUE(fsuipc.writes.empty());
}

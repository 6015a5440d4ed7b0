// `mervo --send` against FSUIPC played in the test: a command still waiting in the mailbox is
// not replaced.
#include "link/fpc_user.h"
#include "link/sim_link.h"

#include "link/fake_fsuipc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>

using namespace mervo;
using test::FakeFsuipc;

namespace {

// Time moves only by sleeping; the framework takes the waiting command once `takeAtMs` is
// reached, and the clock notes when "DD:3" first lies in the mailbox.
class FrameworkClock final : public Clock {
public:
    FrameworkClock(FakeFsuipc& f, std::optional<uint32_t> takeAtMs) : f_(f), takeAt_(takeAtMs) {}
    uint32_t tickMs() override {
        look();
        return now_;
    }
    void sleepMs(uint32_t ms) override {
        now_ += ms;
        look();
        if (takeAt_ && now_ >= *takeAt_ && f_.space.value(linkoff::MailboxFlag, 1) == 1) {
            f_.taken.push_back(f_.space.text(linkoff::Mailbox, linkoff::TextWidth));
            f_.space.setValue(linkoff::MailboxFlag, 1, 0);
        }
    }
    std::optional<uint32_t> ours; // when the mailbox first held our command

private:
    void look() {
        if (!ours && f_.space.text(linkoff::Mailbox, linkoff::TextWidth) == "DD:3")
            ours = now_;
    }

    FakeFsuipc& f_;
    std::optional<uint32_t> takeAt_;
    uint32_t now_ = 0;
};

} // namespace

TEST(SendTool, AWaitingCommandIsNotOverwritten) {
    struct Case {
        const char* name;
        std::optional<uint32_t> frameworkTakesAt; // nullopt: the framework takes nothing
        int rc;
        std::vector<std::string> taken;
        uint32_t oursNotBefore;
    } cases[] = {
        {"taken after 300 ms", 300, 0, {"OLD:1", "DD:3"}, 300},
        {"never taken: overwritten after 5 s", std::nullopt, 3, {}, linkpace::OverwriteAfterMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        FakeFsuipc fsuipc;
        fsuipc.frameworkTakes = c.frameworkTakesAt.has_value();
        // Another sender's command, not taken yet.
        fsuipc.space.setText(linkoff::Mailbox, linkoff::TextWidth, "OLD:1");
        fsuipc.space.setValue(linkoff::MailboxFlag, 1, 1);
        FrameworkClock clock(fsuipc, c.frameworkTakesAt);
        linkState() = {};
        commandQueue().clear();
        fpcUser().setTransport(std::make_unique<test::FakeTransport>(fsuipc));
        fpcUser().setClock(clock);
        setLinkClock(&clock);

        EXPECT_EQ(runSendCommand("DD:3"), c.rc);
        EXPECT_EQ(fsuipc.taken, c.taken);
        ASSERT_TRUE(clock.ours.has_value());
        EXPECT_GE(*clock.ours, c.oursNotBefore);

        fpcUser().close();
        fpcUser().setTransport(makePlatformIpcTransport());
        fpcUser().setClock(systemClock());
        setLinkClock(nullptr);
    }
}

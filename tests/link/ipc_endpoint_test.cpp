#include "link/ipc_endpoint.h"
#include "link/ipc_socket_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace mervo {
namespace {

using test::TempDir;

TEST(IpcEndpoint, EnvironmentOverridesTheFolderForBothSides) {
    const char* old = std::getenv(IpcEndpointEnv);
    // The previous value is kept so the variable can be restored afterwards, or removed if it was
    // not set before.
    const std::string saved = old ? old : "";
    ::setenv(IpcEndpointEnv, "/tmp/some-endpoint", 1);
    EXPECT_EQ(ipcEndpointSocket("UIPCMAIN"), std::filesystem::path("/tmp/some-endpoint/UIPCMAIN"));
    EXPECT_EQ(standinControlSocket(), std::filesystem::path("/tmp/some-endpoint/standin-control"));
    if (old)
        ::setenv(IpcEndpointEnv, saved.c_str(), 1);
    else
        ::unsetenv(IpcEndpointEnv);
    // This check runs after the restore and expects a different folder, which shows that the
    // folder is read from the environment again on each call.
    EXPECT_NE(ipcEndpointDir(), std::filesystem::path("/tmp/some-endpoint"));
}

TEST(IpcEndpoint, OnlyThisUserCanReachTheServer) {
    TempDir dir;
    IpcServerThread server;
    ASSERT_TRUE(server.start(dir / "ep"));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "ep").c_str(), &st), 0);
    // Only the owner's bits may be set: 0700 on the folder and 0600 on the socket.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((dir / "ep" / "UIPCMAIN").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IpcEndpoint, AFolderOthersMayWriteIsRefused) {
    TempDir dir;
    const auto open = dir / "open";
    std::filesystem::create_directory(open);
    ::chmod(open.c_str(), 0777);
    std::string error;
    EXPECT_FALSE(ensurePrivateDir(open, &error));
    EXPECT_NE(error.find("writable by other users"), std::string::npos) << error;
    IpcServerThread server;
    // The server runs the same check and refuses to start in that folder.
    EXPECT_FALSE(server.start(open, &error));
}

TEST(IpcEndpoint, ASecondServerDoesNotStealALiveEndpoint) {
    TempDir dir;
    IpcServerThread first;
    ASSERT_TRUE(first.start(dir / "ep"));
    IpcServerThread second;
    std::string error;
    EXPECT_FALSE(second.start(dir / "ep", &error));
    EXPECT_NE(error.find("already listening"), std::string::npos) << error;
}

} // namespace
} // namespace mervo
